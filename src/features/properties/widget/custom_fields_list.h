#pragma once

#include <qcoro/qcorotask.h>
#include <QMap>
#include <QString>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "features/storage/models/file_manager_file.h"
#include "models/library_selection_item.h"
#include "utils/backend/models/back_end_document_type.h"
#include "utils/backend/models/back_end_tag_suggestion.h"

class QVBoxLayout;

namespace corvanta {

class CVForm;
class Clock;
class CubitBase;
class IFileManagerRepository;
class Timer;
class UserPhotos;

// What decides a custom-field grid's fields and their settings; a change builds them anew.
struct CustomFieldsShape {
    // The stored values could not be loaded: the grid offers a retry instead of fields.
    bool valuesError = false;
    std::optional<std::vector<BackEndCustomFieldOrder>> customFields;
    std::optional<BackEndDocumentTypeResult> docType;
    bool isMobile = false;
    // The library and connection of the values (earlier values are asked for there).
    std::optional<QString> docLibId;
    std::optional<QString> tenantId;
    // Where people fields search; none: no people are offered.
    std::shared_ptr<IFileManagerRepository> repo;
    std::vector<LibrarySelectionItem> libraryItems;
    // Further connections whose libraries library fields offer.
    QStringList additionalTenants;
    // A tenant-global type's library field cannot be changed here (a stored document).
    bool libraryFieldsReadOnly = false;
    // Each field offers its value to the other files of a batch.
    bool defaultForAll = false;
    // Predicted values by field id, shown where no value is held.
    std::optional<QMap<int, QString>> predictions;
    // The holder's own reasons to start afresh (another item, another file of a batch).
    QString identity;
    bool operator==(const CustomFieldsShape&) const = default;
};

// What a custom-field grid shows and where its edits go. The properties dialog and smart upload
// each hold their values their own way and hand the grid this view of them.
class CustomFieldsHolder {
public:
    using Suggestions = std::function<QCoro::Task<std::vector<BackEndTagSuggestion>>(
        int customFieldId, int documentTypeId, QString text, std::optional<QString> tenantId,
        std::optional<QString> libraryId)>;

    virtual ~CustomFieldsHolder() = default;
    // Reports each new state; the grid follows it.
    virtual CubitBase& changes() const = 0;
    virtual CustomFieldsShape shape() const = 0;
    // The values the fields start with ("cf_" and the id).
    virtual QVariantMap values() const = 0;
    // True: every later value the holder holds shows in its field too. False: the form holds
    // the edits, and the values only start the fields.
    virtual bool followsValues() const = 0;
    // The fields take no input meanwhile.
    virtual bool loading() const { return false; }
    // Empty required fields are marked a moment after the grid shows and again whenever this
    // changes; none: they are marked only once the user edited them.
    virtual std::optional<QString> markingScope() const { return std::nullopt; }
    // The form the fields go into; null: the grid's own.
    virtual CVForm* form() const { return nullptr; }
    virtual Clock* clock() const { return nullptr; }
    // Earlier values of a field; none: no suggestions.
    virtual Suggestions suggestions() const { return {}; }
    // The document people fields search for (a service may search people only for one).
    virtual std::optional<FileManagerFile> peopleDocument() const { return std::nullopt; }
    // The people's photos; null: their initials.
    virtual UserPhotos* photos() const { return nullptr; }

    virtual void valueChanged(const QString& key, const QVariant& value) = 0;
    virtual void suggestionChosen(const QString& key, const BackEndTagSuggestion& chosen) = 0;
    // The fields were made anew.
    virtual void fieldsReady() {}
    virtual void retry() {}
    // A field's value for the other files: all of them, or those where it is empty.
    virtual void defaultForAll(int /*customFieldId*/, const QVariant& /*value*/,
                               bool /*overwrite*/) {}
};

// The custom fields by group, two to a row (one above the other when narrow), each an auto form
// field with its name above it, reporting edits to the holder. It follows every state the holder
// publishes: a new shape (a type loaded or edited, another item or file, a retried load) builds
// the grid anew, and with a following holder every value it holds shows in its field, so that
// nothing is saved that the user did not see.
class CustomFieldsList : public QWidget {
public:
    static constexpr int kValidateAfterMs = 500;
    using Shape = CustomFieldsShape;
    explicit CustomFieldsList(std::unique_ptr<CustomFieldsHolder> holder,
                              QWidget* parent = nullptr);
    ~CustomFieldsList() override;
    CVForm* form() const { return form_; }
    QWidget* fieldWidget(int customFieldId) const;
    // The shown text of a field as its form holds it; none while no field shows it.
    std::optional<QString> shownValue(int customFieldId) const;
    // The three-dot menu of a field of a batch; null without one.
    QWidget* defaultForAllButton(int customFieldId) const;

private:
    void build();
    void follow();
    void syncValues();
    void scheduleValidation();
    void clearGrid();
    // Gives the focus to the field of that id (made anew by a rebuild).
    void refocus(int customFieldId);
    QWidget* makeField(const BackEndCustomFieldOrder& order, const QVariantMap& values);
    std::unique_ptr<CustomFieldsHolder> holder_;
    CVForm* form_;
    QVBoxLayout* column_;
    QWidget* grid_ = nullptr;
    std::map<int, QWidget*> fields_;
    std::map<int, QWidget*> menus_;
    quint64 suggestionRequest_ = 0;
    Shape shape_;
    bool rebuildPending_ = false;
    // Values shown from the holder are not reported back to it.
    bool syncing_ = false;
    // Empty required fields are marked once the validation ran.
    bool validated_ = false;
    std::unique_ptr<Timer> validation_;
    std::optional<QString> validationScope_;
};

// A group's grid: ⌈(highest order + 1) / 2⌉ rows; row i holds the fields at positions 2i and
// 2i+1 of the group's fields sorted by order.
std::vector<std::pair<const BackEndCustomFieldOrder*, const BackEndCustomFieldOrder*>> fieldGrid(
    const std::vector<const BackEndCustomFieldOrder*>& groupFields);
// A field the user cannot edit here.
bool fieldReadOnly(const BackEndCustomFieldOrder& order, bool libraryFieldsReadOnly);
// A predicted value as its field takes it: a decimal with two places ("12,5" gives "12.50"), a
// date as a date-time; none when it does not read.
QVariant predictedFieldValue(const BackEndcustomFieldResult& field, const QString& predicted);

}  // namespace corvanta
