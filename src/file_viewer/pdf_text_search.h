#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QPolygonF>
#include <QString>
#include <vector>

namespace corvanta::pdf {

class Document;

// The options of a text search.
enum class TextSearchOption { none, caseSensitive, wholeWords, both };
TextSearchOption searchOptionFor(bool matchCase, bool wholeWord);

// One match: `length` characters from character `index` of a page's text.
struct TextMatch {
    int page = 0;
    int index = 0;
    int length = 0;
    bool operator==(const TextMatch&) const = default;
};

// The matches of `term` in one page's text, in reading order, without overlaps. The term is
// taken literally. A whole-word match has no letter, digit or underscore right before or after
// it.
std::vector<TextMatch> findInText(const QString& text, const QString& term, TextSearchOption option,
                                  int page = 0);

// The text of every page of a document, read once and kept while the document stays loaded.
class PdfPageTexts {
public:
    // The document stays alive until the next reset.
    void reset(Document* document);
    const QString& text(int page);

private:
    Document* document_ = nullptr;
    std::vector<QString> texts_;
    std::vector<bool> read_;
};

// The answer of a search: every match of the document and the current one. Stepping wraps
// around. Cleared results have no matches.
class PdfTextSearchResult : public QObject {
    Q_OBJECT
public:
    explicit PdfTextSearchResult(QObject* parent = nullptr) : QObject(parent) {}
    PdfTextSearchResult(std::vector<TextMatch> matches, QObject* parent);

    // 1-based; 0 without matches.
    int currentInstanceIndex() const { return matches_.empty() ? 0 : current_ + 1; }
    int totalInstanceCount() const { return static_cast<int>(matches_.size()); }
    bool hasResult() const { return !matches_.empty(); }
    const std::vector<TextMatch>& matches() const { return matches_; }
    const TextMatch* currentMatch() const;

    void nextInstance();
    void previousInstance();
    void clear();

Q_SIGNALS:
    // The current match moved, or the result was cleared.
    void changed();

private:
    std::vector<TextMatch> matches_;
    int current_ = 0;
};

// The outline polygons of a match on its page, in page points.
QList<QPolygonF> matchBounds(Document& document, const TextMatch& match);

}  // namespace corvanta::pdf
