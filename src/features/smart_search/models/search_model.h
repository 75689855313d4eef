#pragma once

#include <QList>
#include <QMap>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "utils/backend/models/back_end_external_document.h"

namespace corvanta {

// One loaded hit and its position in the whole result. Hits are shared between the copies of a
// result, so that applying one page never copies the others.
struct SearchHitSlot {
    int position = 0;
    std::shared_ptr<const BackEndExternalDocumentResult> hit;
    bool operator==(const SearchHitSlot& other) const {
        return position == other.position &&
               (hit == other.hit || (hit && other.hit && *hit == *other.hit));
    }
};

// The loaded hits of one page of 60, by ascending position.
using SearchHitPage = std::vector<SearchHitSlot>;

// One result set: a slot per hit, in pages of 60, of which only the loaded hits are kept (a
// total of millions costs nothing until its pages are asked for). The loaded hits are kept by
// page and shared between copies, so that a new state record copies no hit and applying a page
// touches that page alone, however many were loaded before.
struct SearchModel {
    static constexpr int pageSize = 60;

    // Hits the backend reported for the query.
    int totalItems = 0;
    // The number of result slots (hits, loaded or not).
    int slotCount = 0;
    // The loaded hits by page (position / 60); a page without hits has no entry.
    QMap<int, std::shared_ptr<const SearchHitPage>> loaded;
    // The page shown, 0-based.
    int curPage = 0;
    // True for a page whose hits are loaded and current.
    QMap<int, bool> loadedPages;
    // Until the first page answer was applied.
    bool loading = true;

    // Pages compare by their hits, not by where they are kept.
    bool operator==(const SearchModel& other) const;

    // How many hits are loaded, and all of them by ascending position.
    int loadedCount() const;
    std::vector<SearchHitSlot> loadedSlots() const;

    // The hit at a position; null when its page is not loaded.
    const BackEndExternalDocumentResult* at(int position) const;
    // The slots of a page, at most 60, null for a hit not loaded; empty beyond the end.
    std::vector<const BackEndExternalDocumentResult*> pageItems(int page) const;
    std::vector<const BackEndExternalDocumentResult*> curPageItems() const {
        return pageItems(curPage);
    }
    bool curPageLoading() const { return !loadedPages.value(curPage, false); }
    bool pageLoaded(int page) const { return loadedPages.value(page, false); }
    // ⌈slots / 60⌉.
    int pageCount() const { return int((qint64(slotCount) + pageSize - 1) / pageSize); }
    // Rows of the current page: 60, or the rest on the last page.
    int curPageRowCount() const;

    // Puts hits at `first` on (replacing what was there), at most up to the last slot.
    void place(int first, const std::vector<BackEndExternalDocumentResult>& hits);
    // Removes every loaded hit with that id; later hits move up by one per removed hit.
    void removeHits(const QString& documentGuid);
    // The position of the first loaded hit with that id; none when none.
    std::optional<int> positionOf(const QString& documentGuid) const;
    // The first loaded hit with that id; null when none.
    const BackEndExternalDocumentResult* findHit(const QString& documentGuid) const;
    // Changes a copy of the first loaded hit with that id in place of it; false when none.
    bool updateHit(const QString& documentGuid,
                   const std::function<void(BackEndExternalDocumentResult&)>& change);
};

}  // namespace corvanta
