#pragma once

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "file_viewer/pdf_text_search.h"
#include "utils/pdf_module.h"

class QAbstractItemModel;
class QPdfDocument;
class QTreeView;

namespace corvanta::pdf {

enum class InteractionMode { selection, pan };
enum class PageLayoutMode { continuous, singlePage };
enum class ScrollDirection { vertical, horizontal };

class PdfViewer;
class PdfPagesView;

// The handle through which the toolbar, the search panel and the host drive one viewer: page,
// page count and zoom, page moves, zoom, the selection and text search. `changed` follows every
// change of page, page count or zoom.
class PdfViewerController : public QObject {
    Q_OBJECT
public:
    explicit PdfViewerController(QObject* parent = nullptr) : QObject(parent) {}

    // 1-based; 0 while no document is loaded.
    int pageNumber() const;
    // 0 while no document is loaded.
    int pageCount() const;
    // 1.0 is 100 %.
    double zoomLevel() const;

    void jumpToPage(int page);
    void nextPage();
    void previousPage();
    // Kept inside the viewer's zoom range.
    void setZoomLevel(double zoom);
    void clearSelection();
    // Searches the whole document; the viewer highlights the matches and follows the current
    // one. The result belongs to the viewer and lives until the next search.
    PdfTextSearchResult* searchText(const QString& text, TextSearchOption option);

    PdfViewer* viewer() const { return viewer_; }

Q_SIGNALS:
    void changed();

private:
    friend class PdfViewer;
    QPointer<PdfViewer> viewer_;
};

// The look of the viewer around the pages.
struct PdfViewerTheme {
    bool light = true;
    QColor backgroundColor;
};
PdfViewerTheme pdfViewerTheme(bool light);

// A PDF document viewer on Qt PDF (loaded with the first document opened): pages in a continuous
// column or row, or one page at a time; zoom; text selection or panning; search highlights; a
// bookmark panel.
class PdfViewer : public QWidget {
    Q_OBJECT
public:
    explicit PdfViewer(PdfViewerController& controller, QWidget* parent = nullptr);
    ~PdfViewer() override;

    // Opens the file (again), with a password when given. Ends in `documentLoaded` or
    // `documentLoadFailed`, before it returns. Only regular files are opened.
    void open(const QString& path, const std::optional<QString>& password = std::nullopt);
    // Qt PDF's document; null before the first open.
    QPdfDocument* document() const;
    bool isLoaded() const { return loaded_; }

    void setInteractionMode(InteractionMode mode);
    InteractionMode interactionMode() const { return interaction_; }
    void setPageLayoutMode(PageLayoutMode mode);
    PageLayoutMode pageLayoutMode() const { return layout_; }
    void setScrollDirection(ScrollDirection direction);
    ScrollDirection scrollDirection() const { return direction_; }
    void setTheme(const PdfViewerTheme& theme);
    const PdfViewerTheme& theme() const { return theme_; }

    int pageNumber() const;
    int pageCount() const;
    double zoomLevel() const { return zoom_; }
    void jumpToPage(int page);
    void setZoomLevel(double zoom);

    // The selected text and its outline on the page (page points); empty when nothing is.
    QString selectedText() const { return selection_.text; }
    // Selects the text between two points of a page (page points), as a drag would.
    void selectText(int pageIndex, QPointF from, QPointF to);
    void clearSelection();

    PdfTextSearchResult* searchText(const QString& text, TextSearchOption option);
    PdfTextSearchResult* searchResult() const { return search_; }

    void openBookmarkView();
    void closeBookmarkView();
    bool isBookmarkViewOpen() const;
    // The document's outline; null before the first open.
    QAbstractItemModel* bookmarkModel() const { return bookmarks_; }

    // The view that draws the pages (for tests and the host's pointer handling).
    QWidget* pagesView() const;
    // Where a page is drawn, in the pages view's coordinates.
    QRectF pageRect(int pageIndex) const;

Q_SIGNALS:
    void documentLoaded();
    // `description` names the reason; it contains "password" when a password is needed or
    // the one given is wrong.
    void documentLoadFailed(const QString& description);
    // The selected text (empty when the selection ended) and its region on screen.
    void textSelectionChanged(const QString& text, const QRectF& globalRegion);
    // Any pointer press on the pages.
    void pointerPressed();
    // A right-click on the pages, at a global position.
    void contextRequested(const QPointF& globalPosition);

private:
    friend class PdfPagesView;
    struct Selection {
        int page = -1;
        QString text;
        QList<QPolygonF> bounds;
    };
    void changed();
    void followSearch();
    // The document, made with the first open (which loads Qt PDF); false without the module.
    bool makeDocument();

    PdfViewerController& controller_;
    std::unique_ptr<Document> document_;
    QAbstractItemModel* bookmarks_ = nullptr;
    QTreeView* bookmarkView_ = nullptr;
    PdfPagesView* pages_ = nullptr;
    PdfPageTexts texts_;
    QPointer<PdfTextSearchResult> search_;
    Selection selection_;
    InteractionMode interaction_ = InteractionMode::selection;
    PageLayoutMode layout_ = PageLayoutMode::continuous;
    ScrollDirection direction_ = ScrollDirection::vertical;
    PdfViewerTheme theme_ = pdfViewerTheme(true);
    double zoom_ = 1.0;
    bool loaded_ = false;
};

}  // namespace corvanta::pdf
