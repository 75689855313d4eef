#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QStringList>
#include <vector>

namespace corvanta {

// The search words of a query: trimmed, lower-cased, split at blanks, empty words and repeats
// dropped. An item matches when the query is empty or any word occurs in its lower-cased text;
// a query of blanks only matches nothing.
QStringList searchWords(const QString& query);
bool searchMatches(const QString& query, const QString& itemText);

// The same rule with the words split once, for filtering many texts per keystroke.
class SearchMatcher {
public:
    explicit SearchMatcher(const QString& query);
    bool matchesEverything() const { return all_; }
    bool matches(const QString& text) const;

private:
    bool all_;
    QStringList words_;
};

// The entries of a searchable picker: the caller's item texts, of which the rows show those that
// match the query, in the items' order. Rows carry their item's index under `ItemIndexRole`.
class SearchListModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int ItemIndexRole = Qt::UserRole + 1;
    explicit SearchListModel(QObject* parent = nullptr);

    void setItems(QStringList texts);
    const QStringList& items() const { return texts_; }
    void setQuery(const QString& query);
    const QString& query() const { return query_; }
    // The item index of a row, or −1.
    int itemIndex(int row) const;
    // The row of an item index, or −1 when it is not shown.
    int rowOf(int itemIndex) const;
    const std::vector<int>& shown() const { return shown_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    void refilter();
    QStringList texts_;
    QString query_;
    std::vector<int> shown_;
};

// The indexes of the texts that match a query, in order.
std::vector<int> matchingIndexes(const QStringList& texts, const QString& query);

}  // namespace corvanta
