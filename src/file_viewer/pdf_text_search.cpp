/*
 * Finds literal terms in page text, holds the matches with a current position, and turns a match
 * into outlines. TextMatch links these steps: findInText fills in the page and character range,
 * PdfTextSearchResult steps through the matches, and matchBounds passes the range to the document.
 * PdfPageTexts loads a page's text on first request and gives empty text until reset has set a
 * document.
 */
#include "file_viewer/pdf_text_search.h"

#include "utils/pdf_module.h"

namespace corvanta::pdf {

namespace {
// Non-spacing marks count as word characters, so a combining accent after a letter does not end
// the word.
bool isWordChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c.category() == QChar::Mark_NonSpacing;
}
}  // namespace

TextSearchOption searchOptionFor(bool matchCase, bool wholeWord) {
    if (matchCase && wholeWord) return TextSearchOption::both;
    if (matchCase) return TextSearchOption::caseSensitive;
    if (wholeWord) return TextSearchOption::wholeWords;
    return TextSearchOption::none;
}

std::vector<TextMatch> findInText(const QString& text, const QString& term, TextSearchOption option,
                                  int page) {
    std::vector<TextMatch> found;
    // An empty term would be found at the same place forever, as the search advances by the term's
    // length.
    if (term.isEmpty() || text.size() < term.size()) return found;
    const bool caseSensitive =
        option == TextSearchOption::caseSensitive || option == TextSearchOption::both;
    const bool whole = option == TextSearchOption::wholeWords || option == TextSearchOption::both;
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const qsizetype n = term.size();
    qsizetype at = text.indexOf(term, 0, cs);
    while (at >= 0) {
        bool ok = true;
        if (whole) {
            const bool before = at > 0 && isWordChar(text.at(at - 1));
            const bool after = at + n < text.size() && isWordChar(text.at(at + n));
            // A term that itself starts or ends in a non-word character is bounded there.
            ok = !(before && isWordChar(term.front())) && !(after && isWordChar(term.back()));
        }
        if (ok) {
            found.push_back({page, static_cast<int>(at), static_cast<int>(n)});
            at = text.indexOf(term, at + n, cs);
        } else {
            // A rejected hit advances by one, since a valid match may overlap it: for the whole
            // word "a-a" in "ba-a-a", index 1 fails after the "b", but index 3 matches.
            at = text.indexOf(term, at + 1, cs);
        }
    }
    return found;
}

void PdfPageTexts::reset(Document* document) {
    document_ = document;
    const int pages = document ? document->pageCount() : 0;
    texts_.assign(static_cast<size_t>(std::max(0, pages)), QString());
    read_.assign(texts_.size(), false);
}

// The reference points into the cache and is valid until the next reset. An unknown page gives
// empty text.
const QString& PdfPageTexts::text(int page) {
    static const QString empty;
    if (page < 0 || static_cast<size_t>(page) >= texts_.size() || !document_) return empty;
    // The separate flag lets a page without text count as read, so it is not fetched again on each
    // call.
    if (!read_[page]) {
        texts_[page] = document_->pageText(page);
        read_[page] = true;
    }
    return texts_[page];
}

PdfTextSearchResult::PdfTextSearchResult(std::vector<TextMatch> matches, QObject* parent)
    : QObject(parent), matches_(std::move(matches)) {}

const TextMatch* PdfTextSearchResult::currentMatch() const {
    return matches_.empty() ? nullptr : &matches_[static_cast<size_t>(current_)];
}

void PdfTextSearchResult::nextInstance() {
    if (matches_.empty()) return;
    current_ = (current_ + 1) % totalInstanceCount();
    Q_EMIT changed();
}

void PdfTextSearchResult::previousInstance() {
    if (matches_.empty()) return;
    // Adding the total first keeps the dividend from going negative: with 3 matches, stepping back
    // from 0 gives 2.
    current_ = (current_ + totalInstanceCount() - 1) % totalInstanceCount();
    Q_EMIT changed();
}

void PdfTextSearchResult::clear() {
    const bool had = !matches_.empty();
    matches_.clear();
    current_ = 0;
    if (had) Q_EMIT changed();
}

QList<QPolygonF> matchBounds(Document& document, const TextMatch& match) {
    return document.bounds(match.page, match.index, match.length);
}

}  // namespace corvanta::pdf
