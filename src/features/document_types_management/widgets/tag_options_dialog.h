#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>
#include <functional>

#include "features/document_types_management/cubit/document_type_edit/document_type_edit_cubit.h"

class QCheckBox;
class QComboBox;
class QVBoxLayout;

namespace corvanta {

class CorvantaDialog;
class CVButton;
class CVForm;

// The settings of one field inside a document type, on a working copy: default value, date
// formats, linked field, AI flags, required, workflow, overall search and history.
class TagOptionsDialog : public QWidget {
    Q_OBJECT
public:
    TagOptionsDialog(DocumentTypeEditCubit& cubit, BackEndCustomFieldOrder field,
                     QWidget* parent = nullptr);
    const BackEndCustomFieldOrder& workingCopy() const { return tag_; }
    // The copy as Close writes it: its link kept only where a link is offered.
    BackEndCustomFieldOrder closed() const;
    QCheckBox* row(const QString& titleKey) const;
    QComboBox* linkedField() const { return linked_; }
    QCheckBox* today() const { return today_; }
    CVButton* removeButton() const { return remove_; }
    CVForm* form() const { return form_; }

Q_SIGNALS:
    void removeRequested();

private:
    void build();
    void fillLinked();
    DocumentTypeEditCubit& cubit_;
    BackEndCustomFieldOrder field_;
    BackEndCustomFieldOrder tag_;
    bool isToday_;
    CVForm* form_;
    QVBoxLayout* column_;
    QComboBox* linked_ = nullptr;
    QCheckBox* today_ = nullptr;
    CVButton* remove_ = nullptr;
};

CorvantaDialog* makeTagOptionsDialog(QWidget* context, DocumentTypeEditCubit& cubit,
                                     BackEndCustomFieldOrder field,
                                     std::function<void(BackEndCustomFieldOrder)> onChange,
                                     std::function<void()> onDelete);
QCoro::Task<void> showTagOptionsDialog(QWidget* context, DocumentTypeEditCubit& cubit,
                                       BackEndCustomFieldOrder field,
                                       std::function<void(BackEndCustomFieldOrder)> onChange,
                                       std::function<void()> onDelete);

}  // namespace corvanta
