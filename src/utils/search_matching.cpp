/*
 * Filters item texts by a query and offers the matches as a flat list model. SearchMatcher splits
 * the query once, matchingIndexes() runs it over the texts, and SearchListModel keeps the
 * resulting indexes in shown_, through which rows are read. A change of texts or query goes
 * through refilter(), which keeps shown_ in step with both.
 */
#include "utils/search_matching.h"

#include <QSet>

namespace corvanta {

QStringList searchWords(const QString& query) {
    QStringList words;
    QSet<QString> seen;
    for (const QString& w : query.trimmed().toLower().split(u' ', Qt::SkipEmptyParts)) {
        // Keeps the first of equal words in its place: "Red blue RED" gives red, blue.
        if (seen.contains(w)) continue;
        seen.insert(w);
        words << w;
    }
    return words;
}

bool searchMatches(const QString& query, const QString& itemText) {
    return SearchMatcher(query).matches(itemText);
}

SearchMatcher::SearchMatcher(const QString& query)
    : all_(query.isEmpty()), words_(searchWords(query)) {}

bool SearchMatcher::matches(const QString& text) const {
    if (all_) return true;
    // Case-insensitive search finds the lower-cased word without lower-casing every text.
    for (const QString& w : words_)
        if (text.contains(w, Qt::CaseInsensitive)) return true;
    return false;
}

std::vector<int> matchingIndexes(const QStringList& texts, const QString& query) {
    const SearchMatcher matcher(query);
    std::vector<int> out;
    out.reserve(texts.size());
    for (int i = 0; i < texts.size(); ++i)
        if (matcher.matches(texts[i])) out.push_back(i);
    return out;
}

SearchListModel::SearchListModel(QObject* parent) : QAbstractListModel(parent) {}

void SearchListModel::setItems(QStringList texts) {
    if (texts == texts_) return;
    texts_ = std::move(texts);
    refilter();
}

void SearchListModel::setQuery(const QString& query) {
    if (query == query_) return;
    query_ = query;
    refilter();
}

void SearchListModel::refilter() {
    // Worked out before the reset begins, so only the swap of shown_ lies between the two reset
    // calls.
    std::vector<int> next = matchingIndexes(texts_, query_);
    beginResetModel();
    shown_ = std::move(next);
    endResetModel();
}

int SearchListModel::itemIndex(int row) const {
    return row >= 0 && row < int(shown_.size()) ? shown_[row] : -1;
}

int SearchListModel::rowOf(int itemIndex) const {
    // The binary search needs shown_ in rising order, as matchingIndexes() builds it. With 0, 2, 5
    // shown, item 2 is row 1; item 3 lands on 5 and gives -1.
    const auto it = std::lower_bound(shown_.begin(), shown_.end(), itemIndex);
    return it != shown_.end() && *it == itemIndex ? int(it - shown_.begin()) : -1;
}

int SearchListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(shown_.size());
}

QVariant SearchListModel::data(const QModelIndex& index, int role) const {
    const int item = index.isValid() ? itemIndex(index.row()) : -1;
    if (item < 0) return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return texts_[item];
    if (role == ItemIndexRole) return item;
    return {};
}

}  // namespace corvanta
