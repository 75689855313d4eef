#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "models/tenant_info.h"
#include "utils/backend/models/back_end_document_type.h"

class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;

namespace corvanta {

class CVButton;

// Where the document type choices find their types and connections.
struct DocumentTypeSource {
    // The drive ids of the connected libraries, in registry order.
    std::function<QStringList()> libraryIds;
    // The document types of those drives (only active ones when asked); the empty list on
    // failure.
    std::function<QCoro::Task<std::vector<BackEndDocumentTypeResult>>(QStringList driveIds,
                                                                      bool active)>
        load;
    // The connection of a document type, or none when it is not known.
    std::function<std::optional<TenantInfo>(const BackEndDocumentTypeResult&)> tenantOf;
};

// The key of a document type in the lists: its library, or its connection when it has none.
QString documentTypeKey(const BackEndDocumentTypeResult& type);
// Whether the type's name holds any word of the search text, ignoring case (the rule of every
// searchable picker).
bool documentTypeMatches(const BackEndDocumentTypeResult& type, const QString& search);

// A closed field showing the choice and a search list that opens below it.
class DocumentTypeChoiceBase : public QWidget {
    Q_OBJECT
public:
    QLineEdit* searchField() const { return search_; }
    QListWidget* list() const { return list_; }
    CVButton* button() const { return button_; }
    bool isOpen() const;
    void open();
    void close();
    const std::vector<BackEndDocumentTypeResult>& items() const { return items_; }
    void setItems(std::vector<BackEndDocumentTypeResult> items);

protected:
    DocumentTypeChoiceBase(QString label, bool required, QString note, bool multiple,
                           DocumentTypeSource source, QWidget* parent);
    virtual bool isChosen(const BackEndDocumentTypeResult& type) const = 0;
    virtual void toggled(const BackEndDocumentTypeResult& type) = 0;
    virtual QString shownText() const = 0;
    // The third line of an item: the connection's custom name when `preferCustomName`.
    QString connectionLine(const BackEndDocumentTypeResult& type, bool preferCustomName) const;
    // The row of a type: its library tile (name, connection, the connection kind's icon).
    QWidget* tileFor(const BackEndDocumentTypeResult& type) const;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void refill();
    void refreshClosed();
    bool preferCustomName_ = true;

private:
    DocumentTypeSource source_;
    bool multiple_;
    std::vector<BackEndDocumentTypeResult> items_;
    CVButton* button_;
    QFrame* popup_;
    QLineEdit* search_;
    QListWidget* list_;
};

// The searchable single choice of a document type. Without given options it loads the active
// types of every connected library once, when it is made.
class DocumentTypeSelect : public DocumentTypeChoiceBase {
    Q_OBJECT
public:
    struct Settings {
        std::optional<BackEndDocumentTypeResult> selected;
        std::optional<std::vector<BackEndDocumentTypeResult>> options;
        std::function<void(const std::optional<BackEndDocumentTypeResult>&)> onChanged;
        bool enabled = true;
        bool required = false;
        QString label;  // empty: the standard label
    };
    DocumentTypeSelect(Settings settings, DocumentTypeSource source, QWidget* parent = nullptr);
    std::optional<BackEndDocumentTypeResult> selected() const { return selected_; }
    bool loading() const { return loading_; }

Q_SIGNALS:
    void loaded();

protected:
    bool isChosen(const BackEndDocumentTypeResult& type) const override;
    void toggled(const BackEndDocumentTypeResult& type) override;
    QString shownText() const override;

private:
    QCoro::Task<void> load(DocumentTypeSource source);
    Settings settings_;
    std::optional<BackEndDocumentTypeResult> selected_;
    bool loading_ = false;
};

// The searchable multiple choice of document types from a given list.
class DocumentTypeMultiSelect : public DocumentTypeChoiceBase {
public:
    struct Settings {
        std::vector<BackEndDocumentTypeResult> selected;
        std::vector<BackEndDocumentTypeResult> options;
        std::function<void(const std::vector<BackEndDocumentTypeResult>&)> onChanged;
        bool enabled = true;
        QString label;
        QString note;  // a line under the field
    };
    DocumentTypeMultiSelect(Settings settings, DocumentTypeSource source,
                            QWidget* parent = nullptr);
    const std::vector<BackEndDocumentTypeResult>& selected() const { return selected_; }

protected:
    bool isChosen(const BackEndDocumentTypeResult& type) const override;
    void toggled(const BackEndDocumentTypeResult& type) override;
    QString shownText() const override;

private:
    Settings settings_;
    std::vector<BackEndDocumentTypeResult> selected_;
};

}  // namespace corvanta
