#include "features/smart_search/models/search_model.h"

#include <algorithm>

namespace corvanta {

namespace {

auto lowerBound(const QList<SearchHitSlot>& list, int position) {
    return std::lower_bound(list.cbegin(), list.cend(), position,
                            [](const SearchHitSlot& s, int p) { return s.position < p; });
}

}  // namespace

const BackEndExternalDocumentResult* SearchModel::at(int position) const {
    const auto it = lowerBound(loaded, position);
    return it != loaded.cend() && it->position == position ? it->hit.get() : nullptr;
}

std::vector<const BackEndExternalDocumentResult*> SearchModel::pageItems(int page) const {
    std::vector<const BackEndExternalDocumentResult*> out;
    const qint64 wide = qint64(page) * pageSize;
    if (page < 0 || wide >= slotCount) return out;
    const int first = int(wide);
    const int end = int(std::min<qint64>(slotCount, wide + pageSize));
    out.assign(std::size_t(end - first), nullptr);
    for (auto it = lowerBound(loaded, first); it != loaded.cend() && it->position < end; ++it)
        out[std::size_t(it->position - first)] = it->hit.get();
    return out;
}

int SearchModel::curPageRowCount() const {
    const qint64 first = qint64(curPage) * pageSize;
    if (curPage < 0 || first >= slotCount) return 0;
    return int(std::min<qint64>(pageSize, slotCount - first));
}

void SearchModel::place(int first, const std::vector<BackEndExternalDocumentResult>& hits) {
    first = std::max(0, first);
    const int end = int(std::min<qint64>(slotCount, qint64(first) + qint64(hits.size())));
    if (end <= first) return;
    QList<SearchHitSlot> next;
    next.reserve(loaded.size() + (end - first));
    auto it = loaded.cbegin();
    for (; it != loaded.cend() && it->position < first; ++it) next.push_back(*it);
    for (int p = first; p < end; ++p)
        next.push_back({p, std::make_shared<const BackEndExternalDocumentResult>(
                               hits[std::size_t(p - first)])});
    // The placed range replaces what was loaded there.
    while (it != loaded.cend() && it->position < end) ++it;
    for (; it != loaded.cend(); ++it) next.push_back(*it);
    loaded = std::move(next);
}

void SearchModel::removeHits(const QString& documentGuid) {
    QList<SearchHitSlot> next;
    next.reserve(loaded.size());
    int removed = 0;
    for (const SearchHitSlot& slot : std::as_const(loaded)) {
        if (slot.hit && slot.hit->documentGuid == documentGuid) {
            ++removed;
            continue;
        }
        next.push_back({slot.position - removed, slot.hit});
    }
    if (removed == 0) return;
    loaded = std::move(next);
    slotCount = std::max(0, slotCount - removed);
}

const BackEndExternalDocumentResult* SearchModel::findHit(const QString& documentGuid) const {
    for (const SearchHitSlot& slot : loaded)
        if (slot.hit && slot.hit->documentGuid == documentGuid) return slot.hit.get();
    return nullptr;
}

bool SearchModel::updateHit(const QString& documentGuid,
                            const std::function<void(BackEndExternalDocumentResult&)>& change) {
    for (qsizetype i = 0; i < loaded.size(); ++i) {
        const SearchHitSlot& slot = loaded.at(i);
        if (!slot.hit || slot.hit->documentGuid != documentGuid) continue;
        auto copy = std::make_shared<BackEndExternalDocumentResult>(*slot.hit);
        change(*copy);
        loaded[i].hit = std::move(copy);
        return true;
    }
    return false;
}

}  // namespace corvanta
