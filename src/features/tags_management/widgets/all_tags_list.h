#pragma once

#include <qcoro/qcorotask.h>
#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "utils/backend/models/back_end_custom_field.h"

class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class QSortFilterProxyModel;

namespace corvanta {

class CVButton;
struct DocumentLibrariesState;
struct DocumentTypesServices;

// One row of a list of tags, document types or other backend records: what it shows.
struct RecordRow {
    QString title;
    QString subtitle;
    QString third;
    QString iconPath;
    bool globe = false;     // a globe instead of the provider icon
    bool disabled = false;  // greyed and not choosable
    bool tinted = false;    // drawn on the error tint
};

// The rows of a record list; the filter proxy matches the title.
class RecordRowsModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        subtitleRole = Qt::UserRole + 1,
        thirdRole,
        iconRole,
        globeRole,
        disabledRole,
        tintedRole,
        indexRole
    };
    using QAbstractListModel::QAbstractListModel;
    void setRows(std::vector<RecordRow> rows);
    const std::vector<RecordRow>& rows() const { return rows_; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::vector<RecordRow> rows_;
};

// Paints a record row: provider icon or globe, bold title, subtitle and a third line.
class RecordRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // A button drawn at the end of every row (an icon glyph); none: no button.
    std::optional<char16_t> action;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// A searchable list of records over a model and a title filter; the view most lists here use.
class RecordListView : public QWidget {
    Q_OBJECT
public:
    explicit RecordListView(const QString& accessibleName, QWidget* parent = nullptr);
    QLineEdit* search() const { return search_; }
    QListView* view() const { return view_; }
    RecordRowsModel* model() const { return model_; }
    QSortFilterProxyModel* proxy() const { return proxy_; }
    QProgressBar* progress() const { return progress_; }
    QLabel* error() const { return error_; }
    CVButton* retry() const { return retry_; }
    // The source rows shown, in order.
    std::vector<int> shownRows() const;
    void setLoading(bool loading);
    // Draws a button with the glyph at the end of every row; a press on it reports `rowAction`
    // instead of choosing the row.
    void setRowAction(char16_t glyph, const QString& tooltip);
    // Whether a point of the view's viewport lies on a row's button.
    bool onRowAction(const QPoint& viewportPos) const;
    // Shows the text and the retry button; an empty text hides both.
    void setError(const QString& text);
    // The text shown in place of rows while none is listed and nothing loads; empty: none.
    void setEmptyText(const QString& text);
    QLabel* emptyLabel() const { return empty_; }

Q_SIGNALS:
    // A row that is not disabled was chosen (source row).
    void chosen(int row);
    void rowAction(int row);
    void retryRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* search_;
    QProgressBar* progress_;
    QLabel* error_;
    QLabel* empty_;
    CVButton* retry_;
    QListView* view_;
    RecordRowsModel* model_;
    QSortFilterProxyModel* proxy_;
    RecordRowDelegate* delegate_;
    QString actionTooltip_;
    QString emptyText_;
    bool loading_ = false;
    void showEmpty();
};

// The row of a tag: its name, its library ("site | library", or "Global" without one), its
// connection and the connection's icon.
RecordRow tagRow(const BackEndcustomFieldResult& tag, const DocumentLibrariesState* registry,
                 bool disabled);

struct AllTagsOptions {
    std::vector<int> disabledIds;
    bool selectMode = false;
    QStringList selectedDriveIds;
    std::optional<QString> selectedTenantId;
};

// Every tag of the chosen libraries or connection, sorted by name, with a search and "create".
class AllTagsList : public QWidget {
    Q_OBJECT
public:
    using Tapped = std::function<QCoro::Task<void>(BackEndcustomFieldResult)>;
    using Created = std::function<void(BackEndcustomFieldResult)>;
    AllTagsList(const DocumentTypesServices& services, AllTagsOptions options, Tapped onTapped,
                Created onCreated, QWidget* parent = nullptr);
    ~AllTagsList() override;
    RecordListView* list() const { return list_; }
    CVButton* createButton() const { return create_; }
    const std::vector<BackEndcustomFieldResult>& tags() const { return tags_; }
    bool loading() const { return loading_; }
    // Loads again; only the newest load is shown.
    QCoro::Task<void> load();
    QCoro::Task<void> tap(int row);
    QCoro::Task<void> create();

private:
    std::unique_ptr<DocumentTypesServices> services_;
    AllTagsOptions options_;
    Tapped onTapped_;
    Created onCreated_;
    RecordListView* list_;
    CVButton* create_;
    std::vector<BackEndcustomFieldResult> tags_;
    bool loading_ = false;
    int generation_ = 0;
};

}  // namespace corvanta
