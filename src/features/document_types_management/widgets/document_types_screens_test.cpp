// The screens of document types and tags, offscreen: the editor's frame by kind of type, the
// tag editor by kind of tag, the folder browser's mends, and the lists against the backend peer.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_ui/button.h"
#include "corvanta_ui/color_picker.h"
#include "corvanta_ui/dialog.h"
#include "corvanta_ui/material_icons.h"
#include "corvanta_ui/template_text_field.h"
#include "features/document_library/cubit/document_libraries_cubit.h"
#include "features/document_types_management/utils/document_type_export.h"
#include "features/document_types_management/widgets/copy_document_type_selection.h"
#include "features/document_types_management/widgets/document_type_action_row.h"
#include "features/document_types_management/widgets/document_type_edit_dialog.h"
#include "features/document_types_management/widgets/document_type_edit_tags.h"
#include "features/document_types_management/widgets/document_types_settings_dialog.h"
#include "features/document_types_management/widgets/path_selection_dialog.h"
#include "features/document_types_management/widgets/tag_options_dialog.h"
#include "features/file_manager/cubit/file_manager_test_fakes.h"
#include "features/file_manager/utils/file_picker.h"
#include "features/file_manager/widget/search/search_dropdowns.h"
#include "features/permissions/permission_cubit.h"
#include "features/tags_management/widgets/all_tags_dialog.h"
#include "features/tags_management/widgets/all_tags_list.h"
#include "features/tags_management/widgets/edit_tag/edit_tag_dialog.h"
#include "features/tags_management/widgets/tags_oder_select.h"
#include "support/backend_client_peer_test.h"
#include "support/fake_backend.h"
#include "support/fake_clock.h"
#include "support/fixed_rights.h"
#include "support/mouse_drag.h"
#include "support/temp_hydrated_store.h"
#include "support/test_support.h"
#include "utils/backend/backend_client.h"
#include "utils/clock.h"
#include "utils/localization.h"
#include "utils/service_settings.h"

using namespace corvanta;
using namespace corvanta::test;

namespace {

QString screen(const char* name) {
    return screensDir("document_types") + QLatin1Char('/') + name + ".png";
}

void settleScreens() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

CorvantaDialog* shownDialogNamed(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<CorvantaDialog*>(w);
            d && d->isVisible() && d->accessibleName() == name)
            return d;
    return nullptr;
}

QWidget* actionOf(CorvantaDialog* dialog, const char* key) {
    for (QWidget* w : dialog->actionWidgets())
        if (w->objectName() == QLatin1String(key)) return w;
    return nullptr;
}

BackEndCustomFieldOrder screenField(int id, const char* name, bool required, int kind = 0) {
    BackEndCustomFieldOrder p;
    p.required = required;
    p.groupGuid = "g1";
    p.customField.customFieldId = id;
    p.customField.customFieldName = name;
    p.customField.typeNumber = kind;
    p.customField.docLibId = "lib-1";
    return p;
}

BackEndDocumentTypeResult storedInvoice() {
    BackEndDocumentTypeResult t;
    t.name = "Invoice";
    t.documentTypeId = 501;
    t.documentLibraryGuid = "lib-1";
    t.tenantId = "T1";
    t.isActive = true;
    t.namingTemplate = "[[!11]]";
    t.pathTemplate = "Invoices/[[!11]]";
    t.tagGroups = {{QString("Data"), QString("g1"), 0}, {QString("More"), QString("g2"), 1}};
    t.customFields = {screenField(11, "Supplier", true), screenField(12, "Paid", false, 1)};
    return t;
}

}  // namespace

// The editor's title, actions and save tooltip for a new type, a stored one and a copy; the
// connection switch only for types not stored yet.
TEST(DocumentTypeEditorScreens, TitlesActionsAndTooltips) {
    struct Case {
        const char* name;
        BackEndDocumentTypeResult type;
        const char* title;
        const char* saveText;
        bool deletable;
        bool switchEnabled;
    };
    auto copy = storedInvoice().copyToTemplate();
    for (const Case& c : std::vector<Case>{
             {"new", BackEndDocumentTypeResult::newItem(),
              "file_manager.document_types_management.create_document_type", "common.create", false,
              true},
             {"stored", storedInvoice(),
              "file_manager.document_types_management.edit_document_type", "common.save", true,
              false},
             {"copy", copy, "file_manager.document_types_management.create_document_type",
              "common.create", false, true}}) {
        auto result = std::make_shared<std::optional<BackEndDocumentTypeResult>>();
        CorvantaDialog* dialog = makeDocumentTypeEditDialog(nullptr, {}, c.type, {}, result);
        dialog->resize(1100, 700);
        dialog->show();
        settleScreens();
        EXPECT_EQ(dialog->accessibleName(), corvanta::tr(c.title)) << c.name;
        auto* save = qobject_cast<CVButton*>(actionOf(dialog, "save"));
        ASSERT_TRUE(save) << c.name;
        EXPECT_EQ(save->text(), corvanta::tr(c.saveText)) << c.name;
        EXPECT_FALSE(save->isEnabled()) << c.name << ": nothing changed yet";
        EXPECT_EQ(save->toolTip(),
                  corvanta::tr("file_manager.document_types_management.save_no_changes"));
        EXPECT_EQ(actionOf(dialog, "delete") != nullptr, c.deletable) << c.name;
        auto* header = dialog->findChild<DocumentTypeEditHeader*>();
        ASSERT_TRUE(header);
        EXPECT_EQ(header->tenantGlobal()->isEnabled(), c.switchEnabled) << c.name;
        dialog->grab().save(screen((std::string("editor_") + c.name).c_str()));
        delete dialog;
    }

    // A stored type: a change enables Save; AI without a key column keeps it off with its
    // tooltip; a removed field's placeholder shows "removed" and blocks saving.
    auto result = std::make_shared<std::optional<BackEndDocumentTypeResult>>();
    CorvantaDialog* dialog = makeDocumentTypeEditDialog(nullptr, {}, storedInvoice(), {}, result);
    dialog->show();
    auto* header = dialog->findChild<DocumentTypeEditHeader*>();
    auto* details = dialog->findChild<DocumentTypeEditDetails*>();
    auto* save = actionOf(dialog, "save");
    header->name()->setText("Bills");
    Q_EMIT header->name()->textEdited("Bills");
    EXPECT_TRUE(save->isEnabled());
    details->aiActive()->click();
    EXPECT_FALSE(save->isEnabled());
    EXPECT_EQ(save->toolTip(),
              corvanta::tr("file_manager.document_types_management.save_no_ai_key_field"));
    EXPECT_TRUE(details->aiOptions()->isVisibleTo(dialog));
    details->aiActive()->click();
    EXPECT_TRUE(details->pathTemplate()->labelFor("99").second) << "an unknown field";
    EXPECT_EQ(details->pathTemplate()->labelFor("99").first, corvanta::tr("common.removed"));
    // The path panel's buttons leave the focus in the field: a click that moved it would take
    // the panel, and the button under the mouse, away before the click ends.
    QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(details->pathTemplate(), &in);
    ASSERT_TRUE(details->pathTemplate()->panel());
    const auto buttons = details->pathTemplate()->panel()->findChildren<CVButton*>();
    ASSERT_GE(buttons.size(), 3);
    for (CVButton* b : buttons) EXPECT_EQ(b->focusPolicy(), Qt::NoFocus) << b->text().toStdString();
    delete dialog;
}

// The tag list of a stored type: groups with their titles, a drop moves a field between
// groups, deleting a group drops its fields.
TEST(DocumentTypeEditorScreens, TagListShowsGroupsAndApplies) {
    FakeClock clock;
    auto type = storedInvoice();
    type.customFields[1].groupGuid = "g2";
    DocumentTypeEditCubit cubit(type, {}, clock);
    QWidget window;
    window.resize(500, 500);
    auto* tags = new DocumentTypeEditTags(cubit, {}, &window);
    tags->resize(500, 500);
    window.show();
    settleScreens();
    // Supplier, an empty slot, the header of "More", Paid, an empty slot.
    ASSERT_EQ(tags->list()->count(), 5);
    EXPECT_TRUE(window.grab().save(screen("tag_list")));
    tags->reorder(3, 1);
    const auto& fields = cubit.state().documentType.customFields;
    EXPECT_EQ(fields[1].groupGuid, "g1");
    EXPECT_EQ(fields[1].order, 1);
    EXPECT_EQ(tags->list()->count(), 5) << "both fields in the first group, then the empty group";
    auto* more = tags->list()->findChildren<TagGroupTitle*>().value(0);
    ASSERT_TRUE(more);
    EXPECT_EQ(more->menuEntries(),
              QStringList{corvanta::tr("file_manager.document_types_management.delete_group")})
        << "the only further group moves neither up nor down";
    // A new group made by Enter without a name has no name and shows "add name".
    tags->newGroupTitle()->startEditing();
    tags->newGroupTitle()->confirm();
    settleScreens();
    EXPECT_EQ(cubit.state().documentType.tagGroups.size(), 3u);
    EXPECT_FALSE(cubit.state().documentType.tagGroups.back().name.has_value());
}

namespace {

// The names of the tag list's rows as assistive tools read them ("" for a drop slot).
QStringList tagRows(const DocumentTypeEditTags& tags) {
    QStringList rows;
    for (int i = 0; i < tags.list()->count(); ++i)
        rows << tags.list()->item(i)->data(Qt::AccessibleTextRole).toString();
    return rows;
}

// Each field's (name, group, order) in the type, by group and order.
std::vector<std::tuple<QString, QString, int>> placements(const BackEndDocumentTypeResult& type) {
    std::vector<std::tuple<QString, QString, int>> out;
    for (const auto& f : type.customFields)
        out.emplace_back(f.customField.customFieldName, f.groupGuid.value_or(QString()), f.order);
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        return std::tie(std::get<1>(a), std::get<2>(a)) < std::tie(std::get<1>(b), std::get<2>(b));
    });
    return out;
}

}  // namespace

// Drops in the tag list: the row lands where it was dropped, the fields are numbered again per
// group, a chip's options afterwards edit the field at its new place, and the saved type keeps
// that order.
TEST(DocumentTypeEditorScreens, ADroppedFieldLandsInItsPlaceAndKeepsItAfterASave) {
    FakeClock clock;
    auto type = storedInvoice();
    type.customFields = {screenField(11, "Supplier", true), screenField(12, "Paid", false, 1),
                         screenField(13, "Amount", false), screenField(14, "Due", false)};
    for (int i = 0; i < 4; ++i) type.customFields[std::size_t(i)].order = i;
    auto notes = screenField(15, "Notes", false);
    notes.groupGuid = "g2";
    type.customFields.push_back(notes);
    auto stored = std::make_shared<std::optional<BackEndDocumentTypeResult>>();
    DocumentTypeEditServices services;
    services.storeType =
        [stored](
            BackEndDocumentTypeResult t) -> QCoro::Task<std::optional<BackEndDocumentTypeResult>> {
        *stored = t;
        co_return t;
    };
    DocumentTypeEditCubit cubit(type, services, clock);
    QWidget window;
    window.resize(500, 600);
    auto* tags = new DocumentTypeEditTags(cubit, {}, &window);
    tags->resize(500, 600);
    window.show();
    settleScreens();
    ASSERT_EQ(tagRows(*tags),
              (QStringList{"Supplier", "Paid", "Amount", "Due", "", "More", "Notes", ""}));

    using P = std::vector<std::tuple<QString, QString, int>>;
    // The dragged row's index and the index it lands at.
    struct Case {
        const char* name;
        int from;
        int to;
        QStringList rows;
        P placed;
    };
    const std::vector<Case> cases{
        {"down within the group",
         0,
         2,
         {"Paid", "Amount", "Supplier", "Due", "", "More", "Notes", ""},
         {{"Paid", "g1", 0},
          {"Amount", "g1", 1},
          {"Supplier", "g1", 2},
          {"Due", "g1", 3},
          {"Notes", "g2", 0}}},
        {"up to the top",
         3,
         0,
         {"Due", "Paid", "Amount", "Supplier", "", "More", "Notes", ""},
         {{"Due", "g1", 0},
          {"Paid", "g1", 1},
          {"Amount", "g1", 2},
          {"Supplier", "g1", 3},
          {"Notes", "g2", 0}}},
        {"into the other group",
         2,
         6,
         {"Due", "Paid", "Supplier", "", "More", "Notes", "Amount", ""},
         {{"Due", "g1", 0},
          {"Paid", "g1", 1},
          {"Supplier", "g1", 2},
          {"Notes", "g2", 0},
          {"Amount", "g2", 1}}},
        {"back above the other group",
         5,
         2,
         {"Due", "Paid", "Notes", "Supplier", "", "More", "Amount", ""},
         {{"Due", "g1", 0},
          {"Paid", "g1", 1},
          {"Notes", "g1", 2},
          {"Supplier", "g1", 3},
          {"Amount", "g2", 0}}},
    };
    for (const Case& c : cases) {
        tags->reorder(c.from, c.to);
        settleScreens();
        EXPECT_EQ(tagRows(*tags), c.rows) << c.name;
        EXPECT_EQ(placements(cubit.state().documentType), c.placed) << c.name;
    }

    // The options of a moved field change that field where it is now: its number and group stay.
    CVButton* options = nullptr;
    for (CVButton* b : tags->findChildren<CVButton*>())
        if (b->accessibleName() == QLatin1String("Options of Amount")) options = b;
    ASSERT_TRUE(options);
    options->click();
    settleScreens();
    CorvantaDialog* dialog = shownDialogNamed(QStringLiteral("Amount"));
    ASSERT_TRUE(dialog);
    dialog->findChild<TagOptionsDialog*>()->row("common.required")->click();
    qobject_cast<CVButton*>(actionOf(dialog, "close"))->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settleScreens();
    const auto& fields = cubit.state().documentType.customFields;
    const auto amount = std::find_if(fields.begin(), fields.end(), [](const auto& f) {
        return f.customField.customFieldName == QLatin1String("Amount");
    });
    ASSERT_NE(amount, fields.end());
    EXPECT_TRUE(amount->required);
    EXPECT_EQ(placements(cubit.state().documentType), cases.back().placed);
    EXPECT_EQ(tagRows(*tags), cases.back().rows);

    // The saved type is the one shown.
    ASSERT_TRUE(runTaskDriving(clock, cubit.save()));
    ASSERT_TRUE(stored->has_value());
    EXPECT_EQ(placements(**stored), cases.back().placed);
}

// The tag editor by kind: which inputs show, what can be changed, Delete only outside
// templates.
TEST(TagEditorScreens, InputsByKind) {
    struct Case {
        const char* name;
        int kind;
        bool isTemplate;
        bool kindShown;
        bool numbers;
        bool aiLabels;
        bool autofill;
        bool options;
    };
    for (const Case& c :
         std::vector<Case>{{"text", 0, false, true, false, false, true, false},
                           {"double", 3, false, true, true, false, false, false},
                           {"date", 4, false, true, false, false, true, false},
                           {"select", 7, false, true, false, false, false, true},
                           {"tags", 8, true, true, false, true, false, false},
                           {"library", 9, false, false, false, false, false, false}}) {
        BackEndcustomFieldResult tag;
        tag.customFieldName = c.name;
        tag.customFieldId = 5;
        tag.typeNumber = c.kind;
        tag.tenantId = "T1";
        tag.docLibId = "lib-1";
        tag.isTemplate = c.isTemplate;
        tag.dropdownItems =
            std::vector<BackEndCustomFieldSelectionItem>{{"Open", QString("FF2E7D32"), 0, 1, {}}};
        EditTagDialogOptions options;
        options.customField = tag;
        options.isTemplate = c.isTemplate;
        auto result = std::make_shared<std::optional<BackEndcustomFieldResult>>();
        CorvantaDialog* dialog = makeEditTagDialog(nullptr, {}, options, result);
        dialog->show();
        settleScreens();
        auto* details = dialog->findChild<EditTagDetails*>();
        ASSERT_TRUE(details) << c.name;
        EXPECT_EQ(details->kind()->isVisibleTo(dialog), c.kindShown) << c.name;
        EXPECT_EQ(details->kind()->isEnabled(), c.isTemplate) << c.name;
        EXPECT_EQ(details->numberOptions()->isVisibleTo(dialog), c.numbers) << c.name;
        EXPECT_EQ(details->aiImageLabeling()->isVisibleTo(dialog), c.aiLabels) << c.name;
        EXPECT_EQ(details->autofill()->isVisibleTo(dialog), c.autofill) << c.name;
        EXPECT_EQ(details->options()->isVisibleTo(dialog), c.options) << c.name;
        EXPECT_EQ(actionOf(dialog, "delete") != nullptr, !c.isTemplate) << c.name;
        EXPECT_FALSE(actionOf(dialog, "save")->isEnabled()) << c.name << ": no rights known";
        if (c.numbers) {
            // Two leading zeros when the tag has no pattern of its own.
            EXPECT_EQ(details->examples(), (QStringList{"100.000,00", "00,00"}));
        }
        dialog->grab().save(screen((std::string("tag_editor_") + c.name).c_str()));
        delete dialog;
    }
    // The examples follow the format: two decimals and one leading zero.
    EXPECT_EQ(numberExamples(NumberDisplayFormat::commaThousandsDotDecimals, 2, QString(",##0.00")),
              (QStringList{"100,000.00", "0.00"}));
}

namespace {

// The editor of the select tag "Status" with `options`, made over `context`'s window.
CorvantaDialog* makeSelectTagEditor(std::vector<BackEndCustomFieldSelectionItem> options,
                                    QWidget* context = nullptr) {
    BackEndcustomFieldResult tag;
    tag.customFieldName = "Status";
    tag.customFieldId = 5;
    tag.typeNumber = 7;
    tag.tenantId = "T1";
    tag.docLibId = "lib-1";
    tag.dropdownItems = std::move(options);
    EditTagDialogOptions edit;
    edit.customField = tag;
    return makeEditTagDialog(context, {}, edit,
                             std::make_shared<std::optional<BackEndcustomFieldResult>>());
}

// The same editor, shown at 700 × 700.
CorvantaDialog* showSelectTagEditor(std::vector<BackEndCustomFieldSelectionItem> options) {
    CorvantaDialog* dialog = makeSelectTagEditor(std::move(options));
    dialog->resize(700, 700);
    dialog->show();
    dialog->activateWindow();
    settleScreens();
    return dialog;
}

}  // namespace

// A select tag's options in the editor: "add option" opens an empty row for typing, Confirm
// keeps its text and colour; a row dragged by its handle moves (orders renumbered), also when
// dropped at the end; Alt+Up moves by one; Delete removes the option being edited.
TEST(TagEditorScreens, SelectOptionsAddMoveAndRemove) {
    CorvantaDialog* dialog = showSelectTagEditor(
        {{"Open", QString("FF2E7D32"), 0, 1, {}}, {"Done", QString("FF1565C0"), 1, 2, {}}});
    auto* list = dialog->findChild<SelectOptions*>();
    ASSERT_TRUE(list);
    const auto shownTexts = [&] {
        QStringList out;
        for (int i = 0; i < list->count(); ++i) out << list->item(i)->workingCopy().text;
        return out;
    };
    const auto stored = [&] {
        QStringList out;
        for (const auto& o : *dialog->findChild<EditTagCubit*>()->state().tag.dropdownItems)
            out << o.text + u'@' + QString::number(o.order.value_or(-1)) + u'#' +
                       o.color.value_or(QString());
        return out;
    };

    list->addButton()->click();
    settleScreens();
    ASSERT_EQ(list->count(), 3);
    SelectItem* added = list->item(2);
    ASSERT_TRUE(added->editing() && added->textEdit());
    EXPECT_FALSE(list->addButton()->isEnabled()) << "one option edited at a time";
    EXPECT_FALSE(list->item(0)->dragHandle()->isEnabled());
    QTest::keyClicks(added->textEdit(), "Waiting");
    // The colour from the colour dialog, as a user picks it: its red quick choice, then Save.
    added->colorButton()->click();
    ColorPickerContent* picker = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                if (auto* c = w->findChild<ColorPickerContent*>()) picker = c;
        return picker != nullptr;
    }));
    picker->quickChoices()[3]->click();
    auto* pickerDialog = qobject_cast<CorvantaDialog*>(picker->window());
    ASSERT_TRUE(pickerDialog);
    qobject_cast<CVButton*>(actionOf(pickerDialog, "colorSave"))->click();
    settleScreens();
    ASSERT_EQ(list->item(2), added) << "the row that asked for the colour is still shown";
    EXPECT_EQ(added->workingCopy().color, QString("FFF54242"));
    added->doneButton()->click();
    settleScreens();
    EXPECT_EQ(stored(), (QStringList{"Open@0#FF2E7D32", "Done@1#FF1565C0", "Waiting@2#FFF54242"}));
    EXPECT_TRUE(list->addButton()->isEnabled());

    // Drags by the handle, dropped over another row's upper or lower half.
    struct Drag {
        int from;
        int overRow;
        bool lowerHalf;
        QStringList after;
    };
    for (const Drag& d : std::vector<Drag>{{2, 0, false, {"Waiting", "Open", "Done"}},
                                           {0, 2, true, {"Open", "Done", "Waiting"}},
                                           {1, 1, true, {"Open", "Done", "Waiting"}}}) {
        SCOPED_TRACE(d.from * 10 + d.overRow);
        const QRect target = list->item(d.overRow)->geometry();
        dragWidgetTo(
            list->item(d.from)->dragHandle(), list->list(),
            QPoint(target.center().x(), d.lowerHalf ? target.bottom() - 2 : target.top() + 2));
        settleScreens();
        EXPECT_EQ(shownTexts(), d.after);
    }
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::AltModifier);
    QApplication::sendEvent(list->item(2)->dragHandle(), &up);
    settleScreens();
    EXPECT_EQ(stored(), (QStringList{"Open@0#FF2E7D32", "Waiting@1#FFF54242", "Done@2#FF1565C0"}));

    list->item(1)->editButton()->click();
    settleScreens();
    ASSERT_TRUE(list->item(1)->editing());
    list->item(1)->deleteButton()->click();
    settleScreens();
    EXPECT_EQ(stored(), (QStringList{"Open@0#FF2E7D32", "Done@1#FF1565C0"}));
    EXPECT_TRUE(list->addButton()->isEnabled());
    delete dialog;
}

// Options moved with the keyboard as a user does: a click on an option's name takes the keyboard
// to its row, Alt+Down moves it, and the moved row keeps the keyboard, so that the next Alt+Down
// moves it on (the rows are drawn anew on every move).
TEST(TagEditorScreens, AnOptionMovedByKeysKeepsTheKeyboard) {
    CorvantaDialog* dialog = showSelectTagEditor(
        {{"Open", {}, 0, 1, {}}, {"Approved", {}, 1, 2, {}}, {"Archived", {}, 2, 3, {}}});
    auto* list = dialog->findChild<SelectOptions*>();
    ASSERT_TRUE(list);
    const auto order = [&] {
        QStringList out;
        for (const auto& o : *dialog->findChild<EditTagCubit*>()->state().tag.dropdownItems)
            out << o.text;
        return out;
    };
    QLabel* name = nullptr;
    for (auto* label : list->item(0)->findChildren<QLabel*>())
        if (label->text() == "Open") name = label;
    ASSERT_TRUE(name);
    QTest::mouseClick(name, Qt::LeftButton, {}, name->rect().center());
    EXPECT_EQ(dialog->focusWidget(), list->item(0)->dragHandle()) << "the click gave no focus";
    for (const QStringList& after : {QStringList{"Approved", "Open", "Archived"},
                                     QStringList{"Approved", "Archived", "Open"}}) {
        QWidget* focused = dialog->focusWidget();
        ASSERT_TRUE(focused);
        QTest::keyClick(focused, Qt::Key_Down, Qt::AltModifier);
        settleScreens();
        EXPECT_EQ(order(), after);
        const int at = int(after.indexOf("Open"));
        EXPECT_EQ(dialog->focusWidget(), list->item(at)->dragHandle()) << "the moved row lost it";
    }
    QTest::keyClick(dialog->focusWidget(), Qt::Key_Up, Qt::AltModifier);
    settleScreens();
    EXPECT_EQ(order(), (QStringList{"Approved", "Open", "Archived"}));
    // The row with the keyboard shows it: its handle is framed in the theme's colour, the
    // others are not, and the frame moves nothing.
    const int focusedAt = int(order().indexOf("Open"));
    const int otherAt = focusedAt == 0 ? 1 : 0;
    ASSERT_EQ(dialog->focusWidget(), list->item(focusedAt)->dragHandle());
    const auto framed = [&](QWidget* handle) {
        const QImage image = handle->grab().toImage();
        const QColor primary = cvThemeOf(handle).primaryColor();
        int hits = 0;
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, 0);
            hits += std::abs(c.red() - primary.red()) + std::abs(c.green() - primary.green()) +
                        std::abs(c.blue() - primary.blue()) <
                    24;
        }
        return hits > image.width() / 2;
    };
    EXPECT_TRUE(framed(list->item(focusedAt)->dragHandle())) << "the focus is not shown";
    EXPECT_FALSE(framed(list->item(otherAt)->dragHandle()));
    EXPECT_EQ(list->item(focusedAt)->dragHandle()->size(),
              list->item(otherAt)->dragHandle()->size());
    list->item(focusedAt)->window()->grab().save(screen("option_focus"));
    delete dialog;
}

// "Edit tag" of an existing select field opens over the program's window at its own size with
// its option rows whole: none squeezed below its height, each colour dot inside its row.
TEST(TagEditorScreens, AnExistingFieldsOptionRowsOpenWhole) {
    std::vector<BackEndCustomFieldSelectionItem> options;
    for (int i = 0; i < 8; ++i)
        options.push_back({QStringLiteral("Option %1").arg(i + 1), QString("FF2E7D32"), i, i + 1,
                           QStringLiteral("What option %1 means").arg(i + 1)});
    QWidget window;
    window.resize(1280, 800);
    window.show();
    CorvantaDialog* dialog = makeSelectTagEditor(options, &window);
    dialog->show();
    settleScreens();
    auto* list = dialog->findChild<SelectOptions*>();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->count(), 8);
    for (int i = 0; i < list->count(); ++i) {
        SCOPED_TRACE(i);
        SelectItem* row = list->item(i);
        EXPECT_GE(row->height(), row->sizeHint().height()) << "the row is squeezed";
        const QRect dot(row->colorButton()->mapTo(row, QPoint(0, 0)), row->colorButton()->size());
        EXPECT_TRUE(row->rect().contains(dot)) << "the colour dot is cut";
        EXPECT_GE(row->colorButton()->height(), 24);
    }
    dialog->grab().save(screen("tag_editor_existing_options"));
    delete dialog;
}

// Enter in a new option's value confirms the option, as its check button does, and leaves the
// field's dialog open: it does not save the field with the option unconfirmed.
TEST(TagEditorScreens, EnterInANewOptionsValueConfirmsIt) {
    CorvantaDialog* dialog = showSelectTagEditor({{"Open", {}, 0, 1, {}}});
    auto* list = dialog->findChild<SelectOptions*>();
    ASSERT_TRUE(list);
    list->addButton()->click();
    settleScreens();
    ASSERT_EQ(list->count(), 2);
    SelectItem* added = list->item(1);
    ASSERT_TRUE(added->editing() && added->textEdit());
    QTest::keyClicks(added->textEdit(), "Waiting");
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(key);
        if (key == Qt::Key_Enter) {
            list->item(1)->editButton()->click();
            settleScreens();
            ASSERT_TRUE(list->item(1)->editing());
        }
        QTest::keyClick(list->item(1)->textEdit(), key);
        settleScreens();
        QStringList stored;
        for (const auto& o : *dialog->findChild<EditTagCubit*>()->state().tag.dropdownItems)
            stored << o.text;
        EXPECT_EQ(stored, (QStringList{"Open", "Waiting"}));
        EXPECT_FALSE(list->item(1)->editing());
        EXPECT_TRUE(list->addButton()->isEnabled());
        EXPECT_TRUE(dialog->isVisible()) << "Enter closed the dialog";
    }
    delete dialog;
}

namespace {

class ListingRepository : public FakeRepository {
public:
    QCoro::Task<std::vector<FileManagerDirectory>> listFolderByPath(
        QString path, std::optional<QString> id) override {
        listed.emplace_back(path, id.value_or(QString()));
        co_await gates.pass(path);
        if (failing.contains(path)) throw std::runtime_error("listing refused");
        auto it = tree.find(path);
        co_return it == tree.end() ? std::vector<FileManagerDirectory>{} : it->second;
    }
    std::map<QString, std::vector<FileManagerDirectory>> tree;
    QStringList failing;
    std::vector<std::pair<QString, QString>> listed;
};

FileManagerDirectory folderOf(const QString& name, const QString& parent = {}) {
    auto f = makeFolder("id-" + name);
    f.name = name;
    f.path = parent + "/" + name;
    return f;
}

}  // namespace

// Placeholder-like names are not offered; a level added while going up stays the newest; a
// failed listing says so instead of showing an empty folder.
TEST(PathSelectionMends, NamesNavigationAndFailures) {
    auto repository = std::make_shared<ListingRepository>();
    repository->tree[""] = {folderOf("A"), folderOf("[[!12]]"), folderOf("x]]"), folderOf("[[y")};
    repository->tree["/A"] = {folderOf("B", "/A")};
    repository->failing = {"/Broken"};
    PathSelectionDialog view(repository, std::nullopt);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return !view.loading(); }));
    EXPECT_EQ(view.shownNames(), QStringList{"A"});
    runTask(view.addLevel("[[!12]]"));
    EXPECT_EQ(view.currentPath(), "");

    runTask(view.openEntry(0));
    runTask(view.openEntry(0));
    ASSERT_EQ(view.currentPath(), "/A/B");
    // Going up while the listing of /A waits; a level is added meanwhile.
    repository->gates.hold("/A");
    auto up = view.navigateBack();
    EXPECT_EQ(view.currentPath(), "/A");
    // While the folder lists, the ring stands in place of the list.
    EXPECT_TRUE(view.progress()->isVisibleTo(&view));
    EXPECT_FALSE(view.list()->isVisibleTo(&view));
    view.resize(520, 380);
    EXPECT_TRUE(view.grab().save(screen("path_selection_loading")));
    runTask(view.addLevel("New"));
    repository->gates.release("/A");
    QCoro::waitFor(std::move(up));
    EXPECT_EQ(view.currentPath(), "/A/New") << "the newest navigation counts";
    runTask(view.navigateBack());
    EXPECT_EQ(view.currentPath(), "/A");
    EXPECT_EQ(view.shownNames(), (QStringList{"New", "B"}));
    EXPECT_FALSE(view.progress()->isVisibleTo(&view));
    // The new level and the folder that exists are told apart by their icons.
    EXPECT_NE(view.list()->item(0)->icon().pixmap(22).toImage(),
              view.list()->item(1)->icon().pixmap(22).toImage());
    EXPECT_TRUE(view.grab().save(screen("path_selection_levels")));

    runTask(view.addLevel("Broken"));
    EXPECT_EQ(view.currentPath(), "/A/Broken");
    EXPECT_TRUE(view.error().isEmpty()) << "a level that does not exist lists nothing";
    repository->failing = {"/A/Broken"};
    runTask(view.navigateBack());
    runTask(view.openEntry(1));
    EXPECT_EQ(view.currentPath(), "/A/Broken");
    EXPECT_FALSE(view.error().isEmpty());
    EXPECT_TRUE(view.grab().save(screen("path_selection_failed")));

    // The dialog answers the folder shown when Confirm is pressed, though it is gone (with
    // its view) by the time the answer is read.
    repository->failing.clear();
    auto chosen = showPathSelectionDialog(nullptr, repository, QString("/A"));
    CorvantaDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<CorvantaDialog*>(w);
                d && d->isVisible() &&
                d->accessibleName() == corvanta::tr("common.select_directoy"))
                dialog = d;
        return dialog != nullptr;
    }));
    qobject_cast<CVButton*>(actionOf(dialog, "confirm"))->click();
    EXPECT_EQ(QCoro::waitFor(std::move(chosen)), std::optional<QString>("/A"));
}

// "Select folder" keeps its place and size as the user clicks into folders: neither the ring
// that stands in for the list while it loads nor a long path moves or widens it.
TEST(PathSelectionMends, TheDialogKeepsItsPlaceAndSizeAsFoldersOpen) {
    auto repository = std::make_shared<ListingRepository>();
    const QString first = "Quarterly reports and annual statements of the year 2024";
    const QString second = "Invoices of the northern region received in March and April";
    repository->tree[""] = {folderOf(first), folderOf("B")};
    repository->tree["/" + first] = {folderOf(second, "/" + first)};
    QWidget window;
    window.resize(1280, 800);
    window.show();
    auto chosen = showPathSelectionDialog(&window, repository, std::nullopt);
    CorvantaDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (auto* d : window.findChildren<CorvantaDialog*>())
            if (d->isVisible()) dialog = d;
        return dialog != nullptr;
    }));
    auto* view = dialog->findChild<PathSelectionDialog*>();
    ASSERT_TRUE(view);
    ASSERT_TRUE(waitUntil([&] { return !view->loading() && view->list()->count() == 2; }));
    settleScreens();
    const QRect opened = dialog->geometry();
    for (const QString& name : {first, second}) {
        SCOPED_TRACE(name.toStdString());
        QListWidgetItem* entry = view->list()->findItems(name, Qt::MatchExactly).value(0);
        ASSERT_TRUE(entry);
        const QRect at = view->list()->visualItemRect(entry);
        QTest::mouseClick(view->list()->viewport(), Qt::LeftButton, {}, at.center());
        ASSERT_TRUE(
            waitUntil([&] { return !view->loading() && view->currentPath().endsWith(name); }));
        settleScreens();
        EXPECT_EQ(dialog->geometry(), opened);
    }
    EXPECT_EQ(view->currentPath(), "/" + first + "/" + second);
    dialog->grab().save(screen("path_selection_long_path"));
    qobject_cast<CVButton*>(actionOf(dialog, "cancel"))->click();
    EXPECT_EQ(QCoro::waitFor(std::move(chosen)), std::nullopt);
}

// The tag order select: its chips scroll sideways instead of being cut off; its dialog gives
// the ticked entries in the order shown, numbered from 0, an empty list when nothing is ticked,
// and nothing on Cancel.
TEST(TagsOrderSelectScreens, ChipsScrollAndTheDialogAppliesTicksInShownOrder) {
    std::vector<BackEndCustomFieldOrder> offered;
    for (int i = 0; i < 8; ++i) offered.push_back(screenField(20 + i, "", false));
    for (int i = 0; i < 8; ++i)
        offered[std::size_t(i)].customField.customFieldName =
            QStringLiteral("Field with a long name %1").arg(i);
    std::vector<BackEndCustomFieldOrder> chosen = {offered[2], offered[0], offered[5], offered[6],
                                                   offered[7]};
    for (std::size_t i = 0; i < chosen.size(); ++i) chosen[i].order = int(i);
    std::vector<std::vector<BackEndCustomFieldOrder>> changes;
    TagsOrderSelect field(offered, chosen, QStringLiteral("Visible tags"),
                          [&](std::vector<BackEndCustomFieldOrder> v) { changes.push_back(v); });
    field.resize(360, field.sizeHint().height());
    field.show();
    settleScreens();
    EXPECT_EQ(field.chipWidgets().size(), 5);
    QScrollBar* bar = field.chipsArea()->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the chips that do not fit are reached by scrolling";
    QWheelEvent wheel(QPointF(100, 40), field.mapToGlobal(QPointF(100, 40)), {}, QPoint(0, -120),
                      Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&field, &wheel);
    EXPECT_GT(bar->value(), 0);
    EXPECT_TRUE(field.grab().save(screen("tags_order_select_scrolled")));

    // The field's own dialog, found as the user meets it.
    const auto openDialog = [&]() -> std::pair<CorvantaDialog*, TagsOrderSelectDialog*> {
        QTest::mouseClick(&field, Qt::LeftButton, {}, QPoint(20, 10));
        CorvantaDialog* dialog = nullptr;
        waitUntil([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<CorvantaDialog*>(w); d && d->isVisible()) dialog = d;
            return dialog != nullptr;
        });
        return {dialog, dialog ? dialog->findChild<TagsOrderSelectDialog*>() : nullptr};
    };
    const auto press = [](CorvantaDialog* dialog, const char* key) {
        qobject_cast<CVButton*>(actionOf(dialog, key))->click();
        settleScreens();
    };
    struct Case {
        const char* name;
        std::function<void(TagsOrderSelectDialog&)> work;
        const char* button;
        std::optional<QList<int>> ids;  // the ids applied, in order; none: nothing handed on
    };
    const Case cases[] = {
        {"cancel", [](TagsOrderSelectDialog& d) { d.toggle(0); }, "cancel", std::nullopt},
        {"renumbered",
         [](TagsOrderSelectDialog& d) {
             d.toggle(1);   // the first field out
             d.toggle(6);   // a field not chosen yet in
             d.move(4, 0);  // the last chosen one first
         },
         "apply", QList<int>{27, 22, 25, 26, 23}},
        {"nothing ticked",
         [](TagsOrderSelectDialog& d) {
             for (int row = 0; row < 8; ++row)
                 if (d.list()->item(row)->checkState() == Qt::Checked) d.toggle(row);
         },
         "apply", QList<int>{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = changes.size();
        const auto shownBefore = field.selected();
        auto [dialog, view] = openDialog();
        ASSERT_NE(view, nullptr);
        c.work(*view);
        if (QString(c.name) == "renumbered") {
            EXPECT_TRUE(dialog->grab().save(screen("tags_order_dialog")));
        }
        press(dialog, c.button);
        ASSERT_TRUE(waitUntil(
            [&] { return !qobject_cast<CorvantaDialog*>(QApplication::activeModalWidget()); }));
        settleScreens();
        if (!c.ids) {
            EXPECT_EQ(changes.size(), before);
            EXPECT_EQ(field.selected(), shownBefore);
            continue;
        }
        ASSERT_EQ(changes.size(), before + 1);
        QList<int> ids;
        for (std::size_t i = 0; i < changes.back().size(); ++i) {
            ids << changes.back()[i].customField.customFieldId.value_or(-1);
            EXPECT_EQ(changes.back()[i].order, int(i));
        }
        EXPECT_EQ(ids, *c.ids);
        EXPECT_EQ(field.selected(), changes.back());
        EXPECT_EQ(field.chipWidgets().size(), ids.size());
        // The chosen fields show in the field, within its row of chips.
        const QWidget* row = field.chipsArea()->widget();
        for (QWidget* chip : field.chipWidgets()) {
            EXPECT_TRUE(chip->isVisible());
            EXPECT_TRUE(QRect(QPoint(0, 0), row->size()).contains(chip->geometry()))
                << "chip outside its row of " << row->width() << " px";
        }
    }
}

namespace {

TenantInfo screenConnection(const char* id, bool primary) {
    TenantInfo c;
    c.tenantId = id;
    c.displayName = QStringLiteral("Connection ") + id;
    c.key = "SP";
    c.isPrimary = primary;
    return c;
}

DocumentLibraryInfo screenLibrary(const char* id, const char* tenant) {
    DocumentLibraryInfo l;
    l.lib.id = id;
    l.lib.name = QStringLiteral("Library ") + id;
    l.lib.webUrl = "https://x.test";
    l.site.id = "site";
    l.site.displayName = "Site";
    l.site.webUrl = "https://x.test";
    l.tenantId = tenant;
    return l;
}

struct OwnerRights : IConnectorRights {
    QCoro::Task<std::vector<std::pair<QString, bool>>> userIsOwner() override {
        co_return std::vector<std::pair<QString, bool>>{{"lib-1", true}};
    }
    QCoro::Task<bool> userIsAnyAdmin() override { co_return true; }
    QCoro::Task<QStringList> getAdminTenants() override { co_return QStringList{"T1"}; }
};

class DocumentTypeListsTest : public test::BackendClientPeerTest {
protected:
    DocumentTypeListsTest() : BackendClientPeerTest(3000) {}
    void SetUp() override {
        BackendClientPeerTest::SetUp();
        DocumentLibrariesState state;
        state.connections = std::vector<TenantInfo>{screenConnection("T1", true)};
        state.myLibraries = {screenLibrary("lib-1", "T1"), screenLibrary("lib-2", "T1")};
        libraries.emit(state);
        connections.drives = {{"lib-1", "T1"}, {"lib-2", "T1"}};
        services.backend = &client;
        services.libraries = &libraries;
        services.permissions = &permissions;
        services.clock = &clock;
    }
    TempHydratedStore temp;
    DocumentLibrariesCubit libraries{*temp.store, clock, DocumentLibraryServices{}};
    OwnerRights rights;
    PermissionCubit permissions{rights, [] { return true; }, clock};
    DocumentTypesServices services;
};

json typeOn(int id, const char* name, bool active, bool global = false) {
    return {{"documentTypeId", id},
            {"name", name},
            {"isActive", active},
            {"isTenantGlobal", global},
            {"tenantId", "T1"},
            {"pathTemplate", "P"},
            {"namingTemplate", "N"},
            {"isAiDetectionEnabled", false},
            {"aIScanPageNumber", 1},
            {"isListType", false},
            {"customFieldDocumentTypes", json::array()}};
}

}  // namespace

// The settings dialog: administered types only, each once, by the active switch and the
// search; a failed load shows its error and a retry that loads them.
TEST_F(DocumentTypeListsTest, SettingsDialogListsAndRetries) {
    peer.setScenario({{"data",
                       {{"documentTypesByDrive",
                         {{"lib-1", {typeOn(1, "beta", true), typeOn(2, "Alpha", false)}},
                          {"lib-2", {typeOn(3, "Not mine", true)}},
                          {"", {typeOn(4, "Receipt", true, true)}}}}}}});
    QWidget window;
    window.resize(800, 700);
    auto* dialog = new DocumentTypesSettingsDialog(services, std::nullopt, &window);
    dialog->resize(700, 600);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return !dialog->loading() && !dialog->shownTypes().empty(); }));
    const auto names = [&] {
        QStringList out;
        for (const auto& t : dialog->shownTypes()) out << t.name;
        return out;
    };
    EXPECT_EQ(names(), (QStringList{"beta", "Receipt"})) << "lib-2 is not owned";
    EXPECT_TRUE(window.grab().save(screen("settings_dialog")));
    dialog->showActive(false);
    EXPECT_EQ(names(), QStringList{"Alpha"});
    dialog->showActive(true);
    dialog->list()->search()->setText("REC");
    EXPECT_EQ(names(), QStringList{"Receipt"});
    EXPECT_FALSE(dialog->list()->emptyLabel()->isVisibleTo(&window));
    // Nothing left to list says so, as the tag list does.
    dialog->list()->search()->setText("nothing like it");
    EXPECT_TRUE(names().isEmpty());
    EXPECT_TRUE(dialog->list()->emptyLabel()->isVisibleTo(&window));
    EXPECT_EQ(dialog->list()->emptyLabel()->text(),
              corvanta::tr("file_manager.document_types_management.no_document_types"));
    EXPECT_TRUE(window.grab().save(screen("settings_dialog_empty")));
    dialog->list()->search()->clear();

    peer.setScenario({{"fail", "graphql"}, {"failOperation", "documentTypesByDriveGuids"}});
    runTask(dialog->load());
    EXPECT_TRUE(dialog->list()->error()->isVisibleTo(&window));
    EXPECT_TRUE(dialog->list()->retry()->isVisibleTo(&window));
    EXPECT_TRUE(window.grab().save(screen("settings_dialog_failed")));
    peer.setScenario(
        {{"data", {{"documentTypesByDrive", {{"lib-1", {typeOn(1, "beta", true)}}}}}}});
    dialog->list()->retry()->click();
    ASSERT_TRUE(waitUntil([&] { return !dialog->loading() && names() == QStringList{"beta"}; }));
    EXPECT_FALSE(dialog->list()->error()->isVisibleTo(&window));

    // A type answered for two libraries is listed once; others' types are left out.
    auto beta = BackEndDocumentTypeResult::fromBackEnd(typeOn(1, "beta", true));
    beta.documentLibraryGuid = "lib-1";
    auto other = beta;
    other.documentTypeId = 2;
    other.documentLibraryGuid = "lib-9";
    const auto kept = administeredTypes({beta, beta, other}, {"lib-1"}, {});
    ASSERT_EQ(kept.size(), 1u);
}

// The picker of a document type: fields of the type shown unavailable, taps on them ignored,
// the others chosen.
TEST_F(DocumentTypeListsTest, PickerShowsUnavailableFields) {
    for (const char* name : {"Supplier", "amount", "Customer"}) {
        auto f = BackEndcustomFieldResult::newItem(QString("lib-1"), QString("T1"));
        f.customFieldName = name;
        ASSERT_TRUE(runTask(client.updateCustomField(f)));
    }
    const auto fields = runTask(client.editorGetAllCustomFields(true, {"lib-1"}, std::nullopt));
    ASSERT_EQ(fields.size(), 3u);
    std::vector<BackEndcustomFieldResult> tapped;
    AllTagsOptions options;
    options.selectMode = true;
    options.selectedDriveIds = {"lib-1"};
    options.disabledIds = {*fields[0].customFieldId};
    QWidget window;
    window.resize(600, 500);
    auto* list = new AllTagsList(
        services, options,
        [&tapped](BackEndcustomFieldResult tag) -> QCoro::Task<void> {
            tapped.push_back(tag);
            co_return;
        },
        {}, &window);
    list->resize(600, 500);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return !list->loading() && list->tags().size() == 3; }));
    // Sorted by name without regard to case; the first written field is unavailable.
    EXPECT_EQ(list->tags()[0].customFieldName, "amount");
    const auto& rows = list->list()->model()->rows();
    EXPECT_TRUE(rows[2].disabled);
    EXPECT_EQ(rows[2].subtitle, "Site | Library lib-1");
    EXPECT_TRUE(window.grab().save(screen("tag_picker")));
    runTask(list->tap(0));
    Q_EMIT list->list()->chosen(2);
    EXPECT_EQ(tapped.size(), 1u);
    const QModelIndex disabled = list->list()->proxy()->index(2, 0);
    EXPECT_FALSE(disabled.flags() & Qt::ItemIsEnabled);
}

namespace {

// The save dialog's double: answers a path in a temporary folder, or none.
class PickedPath : public FilePicker {
public:
    QCoro::Task<QStringList> pickFiles(bool) override { co_return QStringList{}; }
    QCoro::Task<std::optional<QString>> pickFolder() override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> saveFile(QString name, QString extension) override {
        suggested = name;
        asked = extension;
        // A copy: GCC moves from a member named in co_return.
        co_return std::optional<QString>(answer);
    }
    std::optional<QString> answer;
    QString suggested;
    QString asked;
};

// The options dialog of the field "Paid", opened by its chip's options button in the tag list of
// an editor over `cubit` (shown in `window`); null when it does not open.
CorvantaDialog* openPaidOptions(DocumentTypeEditCubit& cubit, QWidget& window) {
    window.resize(600, 500);
    auto* tags = new DocumentTypeEditTags(cubit, {}, &window);
    tags->resize(600, 500);
    window.show();
    settleScreens();
    CVButton* options = nullptr;
    for (CVButton* b : tags->findChildren<CVButton*>())
        if (b->accessibleName() == QLatin1String("Options of Paid")) options = b;
    if (!options) return nullptr;
    options->click();
    settleScreens();
    return shownDialogNamed(QStringLiteral("Paid"));
}

}  // namespace

// The actions row: Copy hands the copy dialog the type itself (one copy suffix, the library
// cleared by the recreating choice); Export writes the type's JSON under its name.
TEST(DocumentTypeActionsRowScreens, CopyAndExport) {
    FakeClock clock;
    NoConnectorRights rights;
    PermissionCubit permissions(
        rights, [] { return true; }, clock);
    permissions.emit(PermissionState{true, {"lib-1"}, {}});
    PickedPath files;
    DocumentTypesServices services;
    services.permissions = &permissions;
    services.files = &files;
    DocumentTypeActionsRow::Options options;
    options.documentType = storedInvoice();
    options.documentType->name = "Invoice/2024";
    QWidget window;
    auto* row = new DocumentTypeActionsRow(services, options, &window);
    window.show();
    ASSERT_TRUE(row->createButton() && row->editButton() && row->copyButton() &&
                row->exportButton());
    EXPECT_TRUE(window.grab().save(screen("actions_row")));

    row->copyButton()->click();
    settleScreens();
    CorvantaDialog* copy =
        shownDialogNamed(corvanta::tr("file_manager.document_types_management.copy_info_title"));
    ASSERT_TRUE(copy);
    qobject_cast<CVButton*>(actionOf(copy, "recreate"))->click();
    settleScreens();
    CorvantaDialog* editor = shownDialogNamed(
        corvanta::tr("file_manager.document_types_management.create_document_type"));
    ASSERT_TRUE(editor);
    auto* header = editor->findChild<DocumentTypeEditHeader*>();
    EXPECT_EQ(header->name()->text(),
              "Invoice/2024 - " + corvanta::tr("file_manager.document_types_management.copy"));
    qobject_cast<CVButton*>(actionOf(editor, "cancel"))->click();
    settleScreens();
    EXPECT_FALSE(
        shownDialogNamed(corvanta::tr("file_manager.document_types_management.copy_info_title")))
        << "the copy dialog closes with the editor";

    // The export says where the file went, or that it was not written; a cancelled save says
    // nothing.
    std::vector<Toast> toasts;
    services.toast = [&toasts](const Toast& t) { toasts.push_back(t); };
    auto* told = new DocumentTypeActionsRow(services, options, &window);
    QTemporaryDir dir;
    files.answer = dir.filePath("out.json");
    EXPECT_TRUE(runTask(told->exportJson()));
    EXPECT_EQ(files.suggested, "Invoice_2024.json");
    EXPECT_EQ(files.asked, ".json");
    EXPECT_EQ(readFile(*files.answer), exportText(options.documentType->toJson()));
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].kind, Toast::Kind::success);
    EXPECT_EQ(toasts[0].message, corvanta::tr("file_manager.document_types_management.exported",
                                              {QDir::toNativeSeparators(*files.answer)}));
    files.answer = dir.filePath("missing folder/out.json");
    EXPECT_FALSE(runTask(told->exportJson()));
    ASSERT_EQ(toasts.size(), 2u);
    EXPECT_EQ(toasts[1].kind, Toast::Kind::error);
    files.answer.reset();
    EXPECT_FALSE(runTask(told->exportJson())) << "cancelled";
    EXPECT_EQ(toasts.size(), 2u);
}

// Saving the editor opened from the actions row hands the stored type to the callback, whole;
// repeated, as a user saves type after type. The awaited type was once read after it was freed
// (a build with -DCORVANTA_SANITIZE=address shows it, see the README).
TEST_F(DocumentTypeListsTest, ActionsRowSavesTheEditedType) {
    permissions.emit(PermissionState{true, {"lib-1"}, {}});
    const BackEndDocumentTypeResult stored = storedInvoice();
    std::vector<BackEndDocumentTypeResult> reported;
    DocumentTypeActionsRow::Options options;
    options.documentType = stored;
    options.onChanged = [&reported](BackEndDocumentTypeResult t) {
        reported.push_back(std::move(t));
    };
    QWidget window;
    auto* row = new DocumentTypeActionsRow(services, options, &window);
    window.show();
    ASSERT_TRUE(row->editButton());
    const QString title = corvanta::tr("file_manager.document_types_management.edit_document_type");
    for (int round = 1; round <= 3; ++round) {
        row->editButton()->click();
        ASSERT_TRUE(waitUntil([&] { return shownDialogNamed(title) != nullptr; })) << round;
        CorvantaDialog* editor = shownDialogNamed(title);
        auto* header = editor->findChild<DocumentTypeEditHeader*>();
        const QString name = QString("Invoice %1 of %2").arg(round).arg(3);
        header->name()->setText(name);
        Q_EMIT header->name()->textEdited(name);
        auto* save = qobject_cast<CVButton*>(actionOf(editor, "save"));
        ASSERT_TRUE(save && save->isEnabled()) << save->toolTip().toStdString();
        save->click();
        ASSERT_TRUE(waitUntil([&] { return reported.size() == size_t(round); })) << round;
        EXPECT_EQ(reported.back().name, name);
        EXPECT_EQ(reported.back().documentTypeId, stored.documentTypeId);
        EXPECT_EQ(reported.back().documentLibraryGuid, "lib-1");
        EXPECT_EQ(reported.back().customFields.size(), stored.customFields.size());
        EXPECT_TRUE(waitUntil([&] { return shownDialogNamed(title) == nullptr; })) << round;
    }
}

// The options of one field: required and workflow exclude each other; without history the link
// list goes and Close drops the link; the key column row only while no other field holds it,
// and switching it on clears every field's mark at once.
TEST(TagOptionsScreens, RowsFollowTheWorkingCopy) {
    FakeClock clock;
    auto type = storedInvoice();
    type.isAiActive = true;
    type.customFields[0].mappedField = 12;
    type.customFields[1].customField.typeNumber = 0;
    type.customFields[1].isAiKeyColumn = true;
    DocumentTypeEditCubit cubit(type, {}, clock);
    TagOptionsDialog options(cubit, cubit.state().documentType.customFields[0]);
    options.show();
    settleScreens();
    ASSERT_TRUE(options.linkedField());
    EXPECT_EQ(options.linkedField()->currentData().toInt(), 12);
    EXPECT_FALSE(options.row("file_manager.tags_management.ai_key_column"))
        << "another field is the key column";
    auto* workflow = options.row("file_manager.tags_management.workflow_managed");
    ASSERT_TRUE(workflow);
    workflow->click();
    settleScreens();
    EXPECT_TRUE(options.workingCopy().workflowManaged);
    EXPECT_FALSE(options.workingCopy().required);
    options.row("file_manager.tags_management.save_history")->click();
    settleScreens();
    EXPECT_FALSE(options.linkedField()) << "no link list without history";
    EXPECT_EQ(options.closed().mappedField, std::nullopt);
    EXPECT_TRUE(options.grab().save(screen("tag_options")));

    // The key column field's own dialog shows the row switched on; switching it off clears the
    // type's mark at once.
    TagOptionsDialog keyOptions(cubit, cubit.state().documentType.customFields[1]);
    keyOptions.show();
    settleScreens();
    auto* key = keyOptions.row("file_manager.tags_management.ai_key_column");
    ASSERT_TRUE(key);
    EXPECT_TRUE(key->isChecked());
    key->click();
    EXPECT_FALSE(cubit.state().documentType.customFields[1].isAiKeyColumn.value_or(false));
}

namespace {

// The confirmation a delete asks for, shown over `dialog`, confirmed.
bool confirmOver(CorvantaDialog* dialog) {
    CorvantaDialog* confirm = nullptr;
    if (!waitUntil([&] { return (confirm = dialog->findChild<CorvantaDialog*>()) != nullptr; }))
        return false;
    auto* yes = confirm->findChild<CVButton*>(QStringLiteral("dialogConfirm"));
    if (!yes) return false;
    yes->click();
    return true;
}

}  // namespace

// A delete the backend refuses or fails, and a field it does not create, keep the editor open
// with an error toast; a new try can follow at once.
TEST_F(DocumentTypeListsTest, RefusalsKeepTheEditorsOpen) {
    std::vector<Toast> toasts;
    services.toast = [&toasts](const Toast& t) { toasts.push_back(t); };
    auto tag = BackEndcustomFieldResult::newItem(QString("lib-1"), QString("T1"));
    tag.customFieldName = "Supplier";
    struct Case {
        const char* name;
        const char* op;
        const char* answer;
        bool typeEditor;
    };
    for (const Case& c :
         std::vector<Case>{{"type delete false", "deleteDocumentType", "false", true},
                           {"type delete error", "deleteDocumentType", "error", true},
                           {"tag delete false", "deleteCustomField", "false", false},
                           {"tag delete error", "deleteCustomField", "error", false}}) {
        toasts.clear();
        peer.setScenario(
            {{"data", {{"documentTypesByDrive", {{"lib-1", {typeOn(1, "beta", true)}}}}}},
             {"ops", {{c.op, {{"answer", c.answer}}}}}});
        CorvantaDialog* dialog = nullptr;
        if (c.typeEditor) {
            auto result = std::make_shared<std::optional<BackEndDocumentTypeResult>>();
            auto stored = BackEndDocumentTypeResult::fromBackEnd(typeOn(1, "beta", true));
            stored.documentLibraryGuid = "lib-1";
            dialog = makeDocumentTypeEditDialog(nullptr, services, stored, {}, result);
        } else {
            const auto created = runTask(client.updateCustomField(tag));
            ASSERT_TRUE(created && created->customFieldId) << c.name;
            EditTagDialogOptions options;
            options.customField = *created;
            auto result = std::make_shared<std::optional<BackEndcustomFieldResult>>();
            dialog = makeEditTagDialog(nullptr, services, options, result);
        }
        dialog->show();
        qobject_cast<CVButton*>(actionOf(dialog, "delete"))->click();
        ASSERT_TRUE(confirmOver(dialog)) << c.name;
        ASSERT_TRUE(waitUntil([&] { return !toasts.empty(); })) << c.name;
        EXPECT_EQ(toasts.front().kind, Toast::Kind::error) << c.name;
        EXPECT_TRUE(dialog->isVisible()) << c.name << ": the editor stays";
        EXPECT_TRUE(actionOf(dialog, "delete")->isEnabled()) << c.name;
        delete dialog;
    }

    // A field the backend does not create: the type is not sent, the toast says so and Create
    // can be pressed again.
    toasts.clear();
    peer.setScenario({{"ops", {{"updateCustomField", {{"answer", "hasError"}}}}}});
    auto copy = storedInvoice().copyToTemplate();
    auto result = std::make_shared<std::optional<BackEndDocumentTypeResult>>();
    CorvantaDialog* dialog = makeDocumentTypeEditDialog(nullptr, services, copy, {}, result);
    dialog->show();
    auto* cubit = dialog->findChild<DocumentTypeEditCubit*>();
    ASSERT_TRUE(cubit);
    cubit->updateDocumentLibrary("T1", QString("lib-1"));
    auto* save = actionOf(dialog, "save");
    ASSERT_TRUE(save->isEnabled()) << save->toolTip().toStdString();
    qobject_cast<CVButton*>(save)->click();
    ASSERT_TRUE(waitUntil([&] { return !toasts.empty(); }));
    EXPECT_EQ(toasts.front().kind, Toast::Kind::error);
    EXPECT_TRUE(waitUntil([&] { return save->isEnabled(); }));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(result->has_value());
    EXPECT_TRUE(dialog->grab().save(screen("editor_field_refused")));

    // The fields are made now, the type itself is refused: the toast says the save failed.
    toasts.clear();
    peer.setScenario({{"ops", {{"updateDocumentType", {{"answer", "error"}}}}}});
    qobject_cast<CVButton*>(save)->click();
    ASSERT_TRUE(waitUntil([&] { return !toasts.empty(); }));
    EXPECT_EQ(toasts.front().message, corvanta::tr("common.save_failed"));
    EXPECT_TRUE(waitUntil([&] { return save->isEnabled(); }));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(result->has_value());
    delete dialog;
}

// "Manage tags" over several connections: one that cannot be asked leaves the others' tags
// listed with a note naming it; a list with nothing to show says so.
TEST_F(DocumentTypeListsTest, ManagedTagsOfTheConnectionsThatAnswer) {
    auto tag = BackEndcustomFieldResult::newItem(QString("lib-1"), QString("T1"));
    tag.customFieldName = "Supplier";
    struct Case {
        const char* name;
        bool tagStored;
        bool secondConnection;
        QStringList tags;
        bool note;
        bool empty;
    };
    const Case cases[] = {
        {"no_tags", false, false, {}, false, true},
        {"one_connection_refuses", true, true, {"Supplier"}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.tagStored) {
            ASSERT_TRUE(runTask(client.updateCustomField(tag)));
        }
        // The second connection's library is known, but the backend has no client for it.
        DocumentLibrariesState state = libraries.state();
        state.connections = std::vector<TenantInfo>{screenConnection("T1", true)};
        connections.drives = {{"lib-1", "T1"}};
        if (c.secondConnection) {
            state.connections->push_back(screenConnection("T2", false));
            connections.drives.push_back({"lib-3", "T2"});
        }
        libraries.emit(state);
        QWidget window;
        window.resize(600, 500);
        auto* list = new AllTagsList(services, AllTagsOptions{}, {}, {}, &window);
        list->resize(600, 500);
        window.show();
        ASSERT_TRUE(waitUntil([&] { return !list->loading(); }));
        QStringList names;
        for (const auto& t : list->tags()) names << t.customFieldName;
        EXPECT_EQ(names, c.tags);
        EXPECT_EQ(list->list()->error()->isVisibleTo(&window), c.note);
        if (c.note) {
            EXPECT_TRUE(list->list()->error()->text().contains("Connection T2"))
                << list->list()->error()->text().toStdString();
        }
        EXPECT_EQ(list->list()->emptyLabel()->isVisibleTo(&window), c.empty);
        if (c.empty) {
            EXPECT_EQ(list->list()->emptyLabel()->text(),
                      corvanta::tr("file_manager.tags_management.no_tags"));
        }
        EXPECT_TRUE(window.grab().save(screen((std::string("manage_tags_") + c.name).c_str())));
    }
}

// A record list longer than it is high scrolls up and down only: its rows follow the width the
// vertical bar leaves, no sideways bar shows with nothing to scroll, and each row's button stays
// at the row's end, where a press on it is told from a press on the row.
TEST(RecordListScreens, ALongListScrollsUpAndDownOnly) {
    QWidget window;
    window.resize(500, 400);
    auto* list = new RecordListView(QStringLiteral("Tags"), &window);
    list->setRowAction(icons::contentCopy, QStringLiteral("Copy"));
    list->resize(500, 400);
    std::vector<RecordRow> rows;
    for (int i = 0; i < 30; ++i)
        rows.push_back({QStringLiteral("Tag %1").arg(i),
                        QStringLiteral("Global"),
                        QStringLiteral("Anna Berger"),
                        {},
                        true});
    window.show();
    list->model()->setRows(rows);
    settleScreens();
    QListView* view = list->view();
    ASSERT_TRUE(view->verticalScrollBar()->isVisible());
    EXPECT_FALSE(view->horizontalScrollBar()->isVisible())
        << "a sideways bar with nothing to scroll";
    EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0);
    const QRect first = view->visualRect(view->model()->index(0, 0));
    EXPECT_LE(first.right(), view->viewport()->width()) << "the row reaches under the bar";
    EXPECT_GE(first.right(), view->viewport()->width() - 2) << "the row leaves a gap";
}

// The tags list: a failed load shows its error and a retry; only the newest load fills the
// list; a tag made while picking one for a type keeps the type's library.
TEST_F(DocumentTypeListsTest, TagsListFailuresAndThePickersNewTag) {
    auto tag = BackEndcustomFieldResult::newItem(QString("lib-1"), QString("T1"));
    tag.customFieldName = "Supplier";
    ASSERT_TRUE(runTask(client.updateCustomField(tag)));
    peer.setScenario({{"ops", {{"allCustomFields", {{"answer", "error"}}}}}});
    AllTagsOptions options;
    options.selectMode = true;
    options.selectedDriveIds = {"lib-1"};
    QWidget window;
    window.resize(600, 500);
    auto* list = new AllTagsList(services, options, {}, {}, &window);
    list->resize(600, 500);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return !list->loading(); }));
    EXPECT_TRUE(list->list()->error()->isVisibleTo(&window));
    EXPECT_TRUE(list->list()->retry()->isVisibleTo(&window));
    // The note names the connection that refused.
    EXPECT_TRUE(list->list()->error()->text().contains("Connection T1"))
        << list->list()->error()->text().toStdString();
    EXPECT_FALSE(list->list()->emptyLabel()->isVisibleTo(&window));
    EXPECT_TRUE(list->tags().empty());
    EXPECT_TRUE(window.grab().save(screen("tag_picker_failed")));

    // A slow load overtaken by a newer one: the newer answer stands. The peer fails the first
    // call it receives, so the newer load is asked for once the older one has arrived there.
    const auto tagLoadsReceived = [&] {
        int count = 0;
        for (const auto& r : peer.requests())
            if (r.contains("body") && r["body"].is_object() &&
                r["body"].value("query", std::string()).find("allCustomFields") !=
                    std::string::npos)
                ++count;
        return count;
    };
    const int loadsBefore = tagLoadsReceived();
    peer.setScenario(
        {{"ops", {{"allCustomFields", {{"answer", "error"}, {"at", 1}, {"delayMs", 800}}}}}});
    list->list()->retry()->click();
    ASSERT_TRUE(list->loading());
    ASSERT_TRUE(waitUntil([&] { return tagLoadsReceived() > loadsBefore; }));
    Q_EMIT list->list()->retryRequested();
    ASSERT_TRUE(waitUntil([&] { return !list->loading() && list->tags().size() == 1; }));
    QTest::qWait(1200);
    EXPECT_EQ(list->tags().size(), 1u) << "the older, failed answer came later and was dropped";
    EXPECT_FALSE(list->list()->error()->isVisibleTo(&window));
    // A search that keeps no tag says so.
    EXPECT_FALSE(list->list()->emptyLabel()->isVisibleTo(&window));
    QTest::keyClicks(list->list()->search(), QStringLiteral("zzz"));
    EXPECT_TRUE(list->list()->emptyLabel()->isVisibleTo(&window));
    EXPECT_EQ(list->list()->emptyLabel()->text(),
              corvanta::tr("file_manager.tags_management.no_tags"));
    list->list()->search()->clear();
    EXPECT_FALSE(list->list()->emptyLabel()->isVisibleTo(&window));

    // Create in the picker: the new tag's library cannot be changed.
    services.pickers.registry = &libraries;
    services.pickers.clock = &clock;
    auto* picker = new AllTagsList(services, options, {}, {}, &window);
    picker->show();
    ASSERT_TRUE(waitUntil([&] { return !picker->loading(); }));
    picker->createButton()->click();
    EditTagDetails* details = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = w->isVisible() ? w->findChild<EditTagDetails*>() : nullptr) details = d;
        return details && details->library();
    }));
    EXPECT_FALSE(details->library()->dropdown()->isEnabled());
    auto* tagState = details->window()->findChild<EditTagCubit*>();
    ASSERT_TRUE(tagState);
    settleScreens();
    EXPECT_EQ(tagState->state().tag.docLibId, "lib-1");
    if (auto* editor = qobject_cast<CorvantaDialog*>(details->window())) editor->reject();
}

// Remove in a field's options, for each kind of field: the dialog closes, the field leaves the
// type with the options' edits dropped, and the tag list is drawn without it.
// The options dialog ends by its buttons only: Escape keeps it open with the key column just
// chosen (which has already been taken from the other fields), and Close hands it to the type.
TEST(TagOptionsScreens, EscapeKeepsTheDialogAndCloseHandsTheKeyColumnOn) {
    FakeClock clock;
    auto type = storedInvoice();
    type.isAiActive = true;
    type.customFields[1].customField.typeNumber = 0;
    type.customFields[1].isAiKeyColumn = true;
    DocumentTypeEditCubit cubit(type, {}, clock);
    QWidget window;
    CorvantaDialog* dialog = openPaidOptions(cubit, window);
    ASSERT_TRUE(dialog);
    auto* view = dialog->findChild<TagOptionsDialog*>();
    ASSERT_TRUE(view);
    // "Paid" is the key column; switching it off and on again makes it the only one.
    auto* key = view->row("file_manager.tags_management.ai_key_column");
    ASSERT_TRUE(key);
    key->click();
    settleScreens();
    key->click();
    settleScreens();
    QTest::keyClick(key, Qt::Key_Escape);
    settleScreens();
    ASSERT_EQ(shownDialogNamed(QStringLiteral("Paid")), dialog) << "Escape closed the dialog";
    qobject_cast<CVButton*>(actionOf(dialog, "close"))->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settleScreens();
    EXPECT_FALSE(shownDialogNamed(QStringLiteral("Paid")));
    EXPECT_TRUE(cubit.state().documentType.customFields[1].isAiKeyColumn.value_or(false));
}

TEST(TagOptionsScreens, RemoveTakesTheFieldOutOfTheType) {
    for (int kind : {0, 1, 4, 7, 8, 10}) {
        FakeClock clock;
        auto type = storedInvoice();
        type.customFields[1].customField.typeNumber = kind;
        DocumentTypeEditCubit cubit(type, {}, clock);
        QWidget window;
        // The chip's options button of the second field.
        CorvantaDialog* dialog = openPaidOptions(cubit, window);
        ASSERT_TRUE(dialog) << kind;
        auto* view = dialog->findChild<TagOptionsDialog*>();
        ASSERT_TRUE(view && view->removeButton()) << kind;
        view->removeButton()->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settleScreens();
        EXPECT_FALSE(shownDialogNamed(QStringLiteral("Paid"))) << kind;
        ASSERT_EQ(cubit.state().documentType.customFields.size(), 1u) << kind;
        EXPECT_EQ(cubit.state().documentType.customFields[0].customField.customFieldId, 11) << kind;
    }
}

// Each management dialog opened over a window of the program's smallest size (as on the
// end-to-end screen) is at least as wide and high as the minimum it sets, also when opened from
// inside another dialog.
// "Manage document types" keeps its place and size while the user opens and closes a type's
// editor again and again: the list it loads anew after each does not move or grow it.
TEST_F(DocumentTypeListsTest, TheSettingsDialogKeepsItsPlaceAsChildDialogsClose) {
    std::vector<json> types;
    for (int i = 1; i <= 6; ++i)
        types.push_back(typeOn(i, QStringLiteral("Type %1").arg(i).toUtf8().constData(), true));
    peer.setScenario({{"data", {{"documentTypesByDrive", {{"lib-1", types}}}}}});
    QWidget window;
    window.resize(1280, 800);
    window.show();
    CorvantaDialog* dialog = makeDocumentTypesSettingsDialog(&window, services, std::nullopt);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    auto* settings = dialog->findChild<DocumentTypesSettingsDialog*>();
    ASSERT_TRUE(settings);
    ASSERT_TRUE(
        waitUntil([&] { return !settings->loading() && settings->shownTypes().size() == 6; }));
    settleScreens();
    const QRect opened = dialog->geometry();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        auto editing = settings->openType(0);
        CorvantaDialog* editor = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            for (auto* d : window.findChildren<CorvantaDialog*>())
                if (d != dialog && d->isVisible()) editor = d;
            return editor != nullptr;
        }));
        editor->reject();
        QCoro::waitFor(std::move(editing));
        ASSERT_TRUE(
            waitUntil([&] { return !settings->loading() && settings->shownTypes().size() == 6; }));
        settleScreens();
        EXPECT_EQ(dialog->geometry(), opened);
    }
    dialog->close();
}

TEST_F(DocumentTypeListsTest, DialogsKeepTheirMinimumSizeOverTheWindow) {
    QWidget window;
    window.resize(950, 768);
    window.show();
    auto select = BackEndcustomFieldResult();
    select.customFieldName = "Status";
    select.typeNumber = 7;  // a selection
    select.docLibId = "lib-1";
    select.dropdownItems = std::vector<BackEndCustomFieldSelectionItem>{
        {"Open", QString("FF2E7D32"), 0, 1, {}}, {"Done", QString("FF1565C0"), 1, 2, {}}};
    DocumentTypeEditCubit cubit(storedInvoice(), {}, clock);
    struct Case {
        const char* name;
        std::function<CorvantaDialog*(QWidget* context)> make;
        QSize minimum;
    };
    const std::vector<Case> cases{
        {"all tags",
         [&](QWidget* over) {
             return makeAllTagsDialog(over, services, {},
                                      std::make_shared<std::optional<BackEndcustomFieldResult>>());
         },
         {600, 0}},
        {"tag editor",
         [&](QWidget* over) {
             EditTagDialogOptions options;
             options.customField = select;
             return makeEditTagDialog(over, services, options,
                                      std::make_shared<std::optional<BackEndcustomFieldResult>>());
         },
         {600, 420}},
        {"document types",
         [&](QWidget* over) {
             return makeDocumentTypesSettingsDialog(over, services, std::nullopt);
         },
         {700, 0}},
        {"document type editor",
         [&](QWidget* over) {
             return makeDocumentTypeEditDialog(
                 over, services, storedInvoice(), {},
                 std::make_shared<std::optional<BackEndDocumentTypeResult>>());
         },
         {900, 560}},
        {"tag options",
         [&](QWidget* over) {
             return makeTagOptionsDialog(over, cubit, storedInvoice().customFields[0], {}, {});
         },
         {520, 380}},
    };
    for (const bool nested : {false, true}) {
        QPointer<CorvantaDialog> outer;
        QWidget* context = &window;
        if (nested) {
            // Opened from a widget inside the tags list, as the tag editor is.
            outer = makeAllTagsDialog(&window, services, {},
                                      std::make_shared<std::optional<BackEndcustomFieldResult>>());
            outer->setAttribute(Qt::WA_DeleteOnClose);
            outer->open();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(outer));
            context = outer->header();
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (nested ? " (from a dialog)" : ""));
            QPointer<CorvantaDialog> dialog = c.make(context);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->open();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
            settleScreens();
            EXPECT_GE(dialog->width(), c.minimum.width());
            EXPECT_GE(dialog->height(), c.minimum.height());
            EXPECT_LE(dialog->width(), window.width());
            if (!nested && QLatin1String(c.name) == QLatin1String("tag editor")) {
                EXPECT_TRUE(dialog->grab().save(screen("tag_editor_over_window")));
                // The option rows are listed by name in the accessibility tree, each with its
                // controls named.
                auto* options = dialog->findChild<SelectOptions*>();
                ASSERT_TRUE(options);
                QAccessibleInterface* list = QAccessible::queryAccessibleInterface(options->list());
                ASSERT_TRUE(list);
                QStringList rows;
                for (int i = 0; i < list->childCount(); ++i) {
                    QAccessibleInterface* row = list->child(i);
                    if (!row || !row->isValid() || row->state().invisible) continue;
                    rows << row->text(QAccessible::Name);
                    QStringList controls;
                    for (int c = 0; c < row->childCount(); ++c)
                        if (QAccessibleInterface* control = row->child(c);
                            control && control->role() == QAccessible::Button)
                            controls << control->text(QAccessible::Name);
                    const QString option = row->text(QAccessible::Name).section(u' ', 1);
                    EXPECT_EQ(controls, (QStringList{"Color of " + option, "Edit " + option}))
                        << option.toStdString();
                }
                EXPECT_EQ(rows, (QStringList{"1 Open", "2 Done"}));
            }
            dialog->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        if (outer) outer->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
