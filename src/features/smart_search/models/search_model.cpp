/*
 * Holds a search result as sparse pages of hits, keyed by page number, with the slots of a page in
 * ascending position. Reads find the page by division and then the slot by binary search or a
 * scan. Pages and hits are shared between copies of the model, so the changing methods build new
 * pages and put them in the map instead of writing to existing ones. Positions count from 0 over
 * the whole result, and slotCount bounds what can be placed or shown.
 */
#include "features/smart_search/models/search_model.h"

#include <algorithm>

namespace corvanta {

namespace {

// Finds the first slot at or after the position. It needs the page sorted, and the caller must
// still check for an exact match, as positions may be missing.
auto lowerBound(const SearchHitPage& list, int position) {
    return std::lower_bound(list.cbegin(), list.cend(), position,
                            [](const SearchHitSlot& s, int p) { return s.position < p; });
}

int pageOf(int position) {
    return position / SearchModel::pageSize;
}

}  // namespace

// The cheap fields go first. Equal map sizes let one loop walk both maps in key order, and pages
// shared by both models are not compared slot by slot.
bool SearchModel::operator==(const SearchModel& other) const {
    if (totalItems != other.totalItems || slotCount != other.slotCount ||
        curPage != other.curPage || loadedPages != other.loadedPages || loading != other.loading ||
        loaded.size() != other.loaded.size())
        return false;
    for (auto a = loaded.cbegin(), b = other.loaded.cbegin(); a != loaded.cend(); ++a, ++b)
        if (a.key() != b.key() || (a.value() != b.value() && *a.value() != *b.value()))
            return false;
    return true;
}

int SearchModel::loadedCount() const {
    int n = 0;
    for (const auto& page : loaded) n += int(page->size());
    return n;
}

// Comes out in position order, because QMap iterates by key and each page is sorted.
std::vector<SearchHitSlot> SearchModel::loadedSlots() const {
    std::vector<SearchHitSlot> out;
    for (const auto& page : loaded) out.insert(out.end(), page->begin(), page->end());
    return out;
}

const BackEndExternalDocumentResult* SearchModel::at(int position) const {
    // Division rounds towards zero, so without this check -1 would be looked up on page 0.
    if (position < 0) return nullptr;
    const auto page = loaded.constFind(pageOf(position));
    if (page == loaded.cend()) return nullptr;
    const auto it = lowerBound(**page, position);
    return it != (*page)->cend() && it->position == position ? it->hit.get() : nullptr;
}

// Has an entry for each slot of the page, null where no hit is loaded, and is empty for a page out
// of range. With 60 to a page and 130 slots, page 2 covers 120 to 129 and gives 10 entries.
std::vector<const BackEndExternalDocumentResult*> SearchModel::pageItems(int page) const {
    std::vector<const BackEndExternalDocumentResult*> out;
    // Widened first, as a large page number times the page size could overflow an int.
    const qint64 wide = qint64(page) * pageSize;
    if (page < 0 || wide >= slotCount) return out;
    const int first = int(wide);
    const int end = int(std::min<qint64>(slotCount, wide + pageSize));
    out.assign(std::size_t(end - first), nullptr);
    const auto hits = loaded.constFind(page);
    if (hits == loaded.cend()) return out;
    for (const SearchHitSlot& slot : **hits)
        if (slot.position >= first && slot.position < end)
            out[std::size_t(slot.position - first)] = slot.hit.get();
    return out;
}

// Gives the same count as pageItems(curPage) without building the list.
int SearchModel::curPageRowCount() const {
    const qint64 first = qint64(curPage) * pageSize;
    if (curPage < 0 || first >= slotCount) return 0;
    return int(std::min<qint64>(pageSize, slotCount - first));
}

// slotCount must be set beforehand: hits that would land at or beyond it are dropped, and with no
// slots nothing is placed.
void SearchModel::place(int first, const std::vector<BackEndExternalDocumentResult>& hits) {
    first = std::max(0, first);
    const int end = int(std::min<qint64>(slotCount, qint64(first) + qint64(hits.size())));
    if (end <= first) return;
    // Each page the range touches is made anew: its hits outside the range, then the placed ones.
    for (int page = pageOf(first); page <= pageOf(end - 1); ++page) {
        // The part of the range on this page. With 60 to a page, 100 slots and 60 hits placed at
        // 50, page 0 takes 50 to 59 and page 1 takes 60 to 99; the last 10 hits are dropped.
        const int from = std::max(first, page * pageSize);
        const int to = std::min(end, (page + 1) * pageSize);
        // Filled with the lower kept slots, the placed hits and then the higher kept slots, which
        // keeps the page sorted for lowerBound. Old slots inside the range are replaced.
        auto next = std::make_shared<SearchHitPage>();
        next->reserve(std::size_t(pageSize));
        const auto old = loaded.constFind(page);
        if (old != loaded.cend())
            for (const SearchHitSlot& slot : **old)
                if (slot.position < from) next->push_back(slot);
        for (int p = from; p < to; ++p)
            next->push_back({p, std::make_shared<const BackEndExternalDocumentResult>(
                                    hits[std::size_t(p - first)])});
        if (old != loaded.cend())
            for (const SearchHitSlot& slot : **old)
                if (slot.position >= to) next->push_back(slot);
        loaded.insert(page, std::move(next));
    }
}

void SearchModel::removeHits(const QString& documentGuid) {
    if (!findHit(documentGuid)) return;
    // Rare: every later hit moves up, across pages, so the pages are made anew.
    QMap<int, std::shared_ptr<const SearchHitPage>> next;
    // Points to the page last put into next, which is still being filled; no other model can see
    // it yet.
    std::shared_ptr<SearchHitPage> building;
    int buildingPage = -1;
    int removed = 0;
    for (const auto& page : std::as_const(loaded))
        for (const SearchHitSlot& slot : *page) {
            if (slot.hit && slot.hit->documentGuid == documentGuid) {
                ++removed;
                continue;
            }
            // Slots are visited in ascending order, so removed counts the hits taken out before
            // this one. With 60 to a page, removing the hit at 3 moves slot 60 to 59, and so onto
            // page 0.
            const int position = slot.position - removed;
            if (!building || pageOf(position) != buildingPage) {
                buildingPage = pageOf(position);
                auto existing = next.constFind(buildingPage);
                building = existing != next.cend() ? std::make_shared<SearchHitPage>(**existing)
                                                   : std::make_shared<SearchHitPage>();
                next.insert(buildingPage, building);
            }
            building->push_back({position, slot.hit});
        }
    loaded = std::move(next);
    slotCount = std::max(0, slotCount - removed);
}

// Scans the loaded hits in order, so a guid that occurs twice gives its lowest position, and a hit
// not loaded is not found.
std::optional<int> SearchModel::positionOf(const QString& documentGuid) const {
    for (const auto& page : loaded)
        for (const SearchHitSlot& slot : *page)
            if (slot.hit && slot.hit->documentGuid == documentGuid) return slot.position;
    return std::nullopt;
}

const BackEndExternalDocumentResult* SearchModel::findHit(const QString& documentGuid) const {
    const auto position = positionOf(documentGuid);
    return position ? at(*position) : nullptr;
}

// Changes the first loaded hit with this guid and returns false, without calling change, if there
// is none.
bool SearchModel::updateHit(const QString& documentGuid,
                            const std::function<void(BackEndExternalDocumentResult&)>& change) {
    for (auto page = loaded.begin(); page != loaded.end(); ++page) {
        const SearchHitPage& slots = **page;
        for (std::size_t i = 0; i < slots.size(); ++i) {
            if (!slots[i].hit || slots[i].hit->documentGuid != documentGuid) continue;
            // The hit and its page are both copied, so other copies of the model keep the old
            // values and a comparison with them can see the difference.
            auto copy = std::make_shared<BackEndExternalDocumentResult>(*slots[i].hit);
            change(*copy);
            auto changed = std::make_shared<SearchHitPage>(slots);
            (*changed)[i].hit = std::move(copy);
            page.value() = std::move(changed);
            return true;
        }
    }
    return false;
}

}  // namespace corvanta
