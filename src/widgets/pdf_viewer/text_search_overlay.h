#pragma once

#include <QCheckBox>
#include <QColor>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "file_viewer/pdf_text_search.h"

class QLabel;

namespace corvanta {
class CVButton;
}

namespace corvanta::pdf {

class PdfViewerController;

// The search panel of the PDF viewer: a search field, the counter of the current match, previous
// and next, and the options "Match case" and "Whole word". Enter searches, and steps to the next
// match once the same text and options were searched.
class TextSearchOverlay : public QWidget {
    Q_OBJECT
public:
    TextSearchOverlay(PdfViewerController& controller, std::function<void()> onClose, bool light,
                      QColor primaryColor, QWidget* parent = nullptr);

    // Drops the current result, so the viewer removes its highlights.
    void clearSearchResult();

    bool isResultShown() const { return isResultShown_; }
    bool isSearched() const { return isSearched_; }
    PdfTextSearchResult* searchResult() const { return result_; }
    QLineEdit* field() const { return field_; }
    QCheckBox* matchCaseBox() const { return matchCase_; }
    QCheckBox* wholeWordBox() const { return wholeWord_; }
    CVButton* previousButton() const { return previous_; }
    CVButton* nextButton() const { return next_; }
    CVButton* closeButton() const { return close_; }
    CVButton* fieldButton() const { return fieldButton_; }
    // "2/5" while a result is shown; empty otherwise.
    QString counterText() const;

    void handleSearch();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void getSearchResult();
    void closeSearchMenu();
    void clearField();
    void refresh();

    PdfViewerController& controller_;
    std::function<void()> onClose_;
    bool light_;
    QColor primary_;
    bool isResultShown_ = false;
    bool isSearched_ = false;
    QPointer<PdfTextSearchResult> result_;
    PdfTextSearchResult empty_;
    QLineEdit* field_ = nullptr;
    CVButton* fieldButton_ = nullptr;
    QLabel* counter_ = nullptr;
    CVButton* previous_ = nullptr;
    CVButton* next_ = nullptr;
    CVButton* close_ = nullptr;
    QCheckBox* matchCase_ = nullptr;
    QCheckBox* wholeWord_ = nullptr;
};

}  // namespace corvanta::pdf
