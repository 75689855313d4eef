#pragma once

#include <qcoro/qcorotask.h>
#include <QLabel>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

#include "features/properties/widget/custom_fields_list.h"
#include "features/properties/widget/properties_dialog.h"

class QHBoxLayout;
class QMimeData;
class QScrollArea;
class QTextDocument;
class QVBoxLayout;
class QTextEdit;
class QWebEnginePage;

namespace corvanta {

namespace web {
class WebView;
}
class CVButton;
class CVForm;
class CVToolbar;
class DocumentTypeActionsRow;
class PathBreadCrumbNavigation;
class Timer;

// ---- header ----
// The item's title and path, and previous/next through the list it comes from ("i of n").
class PropertiesDialogHeader : public QWidget {
public:
    PropertiesDialogHeader(PropertiesDialog& dialog, QWidget* parent = nullptr);
    QLabel* title() const { return title_; }
    QLabel* position() const { return position_; }
    CVButton* previous() const { return previous_; }
    CVButton* next() const { return next_; }
    void refresh();

    // The path bar, null while the path is shown as text or not at all.
    PathBreadCrumbNavigation* pathBar() const { return pathBar_; }
    QLabel* pathText() const { return path_; }
    DocumentTypeActionsRow* typeActions() const { return typeActions_; }

private:
    void refreshPath();
    void refreshTypeActions();
    PropertiesDialog& dialog_;
    QLabel* title_;
    QLabel* path_;
    QVBoxLayout* column_;
    QHBoxLayout* row_;
    PathBreadCrumbNavigation* pathBar_ = nullptr;
    QString pathShown_;
    DocumentTypeActionsRow* typeActions_ = nullptr;
    QString typeActionsShown_;
    QLabel* position_;
    QLabel* busy_;
    CVButton* previous_;
    CVButton* next_;
};
// The title: the file's name; for a task item its title field's value, or the field's name in
// double quotes while empty (`placeholder` tells which).
QString propertiesTitle(const PropertiesViewState& s, bool* placeholder = nullptr);

// ---- toolbar, actions, subscription, save ----
struct PropertiesToolbarEntry {
    QString key;
    QString label;
    char16_t icon;
    std::function<void()> run;
    bool busy = false;
    // A group: its entries, under a button without action of its own.
    std::vector<PropertiesToolbarEntry> subEntries = {};
};
// The entries of the item toolbar for a state, in order; a task item gets the task toolbar.
std::vector<PropertiesToolbarEntry> propertiesToolbarEntries(PropertiesDialog& dialog);

class PropertiesDialogToolbar : public QWidget {
public:
    PropertiesDialogToolbar(PropertiesDialog& dialog, QWidget* parent = nullptr);
    CVToolbar* toolbar() const { return toolbar_; }
    void refresh();

private:
    PropertiesDialog& dialog_;
    CVToolbar* toolbar_;
    // None until the first entries were shown.
    std::optional<QString> shown_;
};

// Subscribe or unsubscribe; nothing until the state is known, disabled while the change is on
// its way.
class SubscribeButton : public QWidget {
public:
    SubscribeButton(std::function<void()> onChanged, QWidget* parent = nullptr);
    void show(std::optional<bool> subscribed, bool busy);
    CVButton* button() const { return button_; }

private:
    CVButton* button_;
};

// The toolbar, the segments of the wide layout and the subscription.
class PropertiesDialogActions : public QWidget {
public:
    PropertiesDialogActions(PropertiesDialog& dialog, QWidget* parent = nullptr);
    SubscribeButton* subscribe() const { return subscribe_; }

private:
    SubscribeButton* subscribe_ = nullptr;
};

// "Save" and, from a list, "Save and continue" / "Save and close"; one button with a menu under
// 400 px.
class PropertiesSaveButtons : public QWidget {
public:
    static constexpr int kRowFrom = 400;
    // Side by side in a window at least 400 px wide, else one button with a menu.
    static bool asRow(int windowWidth) { return windowWidth >= kRowFrom; }
    PropertiesSaveButtons(PropertiesDialog& dialog, QWidget* parent = nullptr);
    void refresh();
    CVButton* save() const { return save_; }
    CVButton* saveNext() const { return saveNext_; }
    CVButton* menuButton() const { return menu_; }

private:
    PropertiesDialog& dialog_;
    CVButton* save_;
    CVButton* saveNext_;
    CVButton* menu_;
};

// ---- details ----
// One property row: bold label, copy button while hovered, value text or control.
class PropertyDisplay : public QWidget {
public:
    PropertyDisplay(const QString& label, std::optional<QString> value, QWidget* control,
                    QWidget* parent = nullptr);
    CVButton* copyButton() const { return copy_; }
    bool hovered() const { return hovered_; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void update();
    std::optional<QString> value_;
    CVButton* copy_;
    bool hovered_ = false;
};

// The rows of the property column for a state, as (label, value) pairs in the narrow order.
std::vector<std::pair<QString, QString>> propertyRows(const PropertiesViewState& s, bool narrow);

class PropertiesDialogDetails : public QWidget {
public:
    PropertiesDialogDetails(PropertiesDialog& dialog, QWidget* parent = nullptr);
    CustomFieldsList* fields() const { return fields_; }

private:
    // The property rows, built anew when what they show changed (a type or file loaded).
    void refreshRows();
    PropertiesDialog& dialog_;
    QVBoxLayout* rowsColumn_ = nullptr;
    QWidget* rows_ = nullptr;
    QString rowsShown_;
    CustomFieldsList* fields_ = nullptr;
};

// ---- preview and description ----
enum class PreviewKind { pdf, web, image, empty };
// Which preview an item gets: PDFs up to 5,000,000 bytes in the app's viewer, larger ones and
// other files through the repository's preview address, else its image.
PreviewKind previewKindOf(const PropertiesViewState& s);

class PropertiesDialogPreview : public QWidget {
public:
    PropertiesDialogPreview(PropertiesDialog& dialog, QWidget* parent = nullptr);
    ~PropertiesDialogPreview() override;
    // The web page of a previewed address, once one is shown.
    QWebEnginePage* webPage() const;
    QString shownState() const { return shown_; }
    void refresh();

private:
    void showWeb(const QString& url);
    QCoro::Task<void> askPermission(QUrl origin, int feature);
    PropertiesDialog& dialog_;
    QWidget* host_;
    web::WebView* web_ = nullptr;
    QString shown_;
    QString loadedUrl_;
};

// The rich-text description of a task item, kept as delta JSON.
class ProperteisMarkupField : public QWidget {
public:
    ProperteisMarkupField(PropertiesDialog& dialog, QWidget* parent = nullptr);
    QTextEdit* editor() const { return editor_; }
    void load();

private:
    PropertiesDialog& dialog_;
    QTextEdit* editor_;
    bool loading_ = false;
    bool wasGenerating_ = false;
};
// Fills the document from delta JSON; false (the text shown as it is) when it is not delta JSON.
bool deltaToDocument(const QString& delta, QTextDocument& document);
QString documentToDelta(const QTextDocument& document);

// ---- attachments ----
class AttachedFilesList : public QWidget {
public:
    AttachedFilesList(PropertiesDialog& dialog, QWidget* parent = nullptr);
    void refresh();
    // Scrolls the row of an attached document into view; false when no row shows it.
    bool scrollTo(const QString& documentGuid);
    // The row of an attached document in the viewport's coordinates; invalid when none.
    QRect rowRect(const QString& documentGuid) const;
    QWidget* viewport() const;

private:
    PropertiesDialog& dialog_;
    QScrollArea* scroll_;
    QWidget* list_;
    std::optional<std::vector<BackEndExternalDocumentResult>> shown_;
};

class PropertiesFileDropRegion : public QWidget {
public:
    PropertiesFileDropRegion(PropertiesDialog& dialog, QWidget* parent = nullptr);
    CVButton* button() const { return button_; }
    bool hovering() const { return hovering_; }
    // What a drop adds; public for tests.
    void drop(const QMimeData& data);
    bool accepts(const QMimeData& data) const;
    void refresh();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    PropertiesDialog& dialog_;
    CVButton* button_;
    QWidget* strip_;
    bool hovering_ = false;
    std::vector<CorvantaLocalFile> shown_;
};
// A dropped item that is not a file address: its content written into a fresh folder of its
// own under the bare base name `name`; the path, none when it cannot be written.
std::optional<QString> getAnyFile(const QMimeData& data, const QString& name);

}  // namespace corvanta
