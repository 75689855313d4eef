/*
 * Supplies two gallery pages, the document-type actions row and the tag order select, each as a
 * key with a factory that builds the widget on sample data under the parent it is given.
 */
#include "features/document_types_management/widgets/document_types_gallery.h"

#include "features/document_types_management/widgets/document_type_action_row.h"
#include "features/tags_management/widgets/tags_oder_select.h"

namespace corvanta {

std::vector<GalleryEntry> documentTypesGalleryEntries() {
    std::vector<GalleryEntry> entries;
    entries.push_back({"document_type_actions_row", [](QWidget* p) {
                           DocumentTypeActionsRow::Options options;
                           BackEndDocumentTypeResult type;
                           type.name = QStringLiteral("Invoice");
                           options.documentType = type;
                           // Default-constructed services suffice here, so the page needs no
                           // backend or permissions from its caller.
                           return static_cast<QWidget*>(
                               new DocumentTypeActionsRow(DocumentTypesServices{}, options, p));
                       }});
    entries.push_back({"tags_order_select", [](QWidget* p) {
                           std::vector<BackEndCustomFieldOrder> offered;
                           for (const char* name : {"Customer", "Amount", "Due date", "Status"}) {
                               BackEndCustomFieldOrder f;
                               f.customField.customFieldName = QString::fromUtf8(name);
                               // The size is read before the push_back, so it is the field's
                               // index: Customer gets id 1 and order 0, Status id 4 and order 3.
                               f.customField.customFieldId = int(offered.size()) + 1;
                               f.order = int(offered.size());
                               offered.push_back(f);
                           }
                           // The chosen list puts Due date before Customer, while their copied
                           // order values stay 2 and 0. The empty callback means changes are
                           // reported to nobody.
                           auto* select =
                               new TagsOrderSelect(offered, {offered[2], offered[0]},
                                                   QStringLiteral("Board tags"), {}, true, p);
                           select->setMinimumWidth(320);
                           return static_cast<QWidget*>(select);
                       }});
    return entries;
}

}  // namespace corvanta
