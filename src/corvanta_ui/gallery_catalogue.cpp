/*
 * Holds a catalogue of sample controls, pairing a name with a function that builds the control
 * under a given parent, and turns an entry into an image. galleryEntries() creates no widgets
 * itself: a builder runs when galleryPage() calls it with a new themed page. renderGalleryPage()
 * then shows that page, lets pending events run and grabs the result, so the calls go entry, page,
 * image. The page has no parent, so the caller owns it, and deleting it also deletes the control
 * inside.
 */
#include "corvanta_ui/gallery_catalogue.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include "corvanta_branding/cv_theme.h"
#include "corvanta_branding/logos.h"
#include "corvanta_ui/auto_form_builder.h"
#include "corvanta_ui/color_picker.h"
#include "corvanta_ui/controls.h"
#include "corvanta_ui/date_format_field.h"
#include "corvanta_ui/dialog.h"
#include "corvanta_ui/document_type_select.h"
#include "corvanta_ui/dropdown_form_field.h"
#include "corvanta_ui/form_fields.h"
#include "corvanta_ui/material_icons.h"
#include "corvanta_ui/scaffold.h"
#include "corvanta_ui/template_text_field.h"
#include "corvanta_ui/toggle_buttons.h"
#include "corvanta_ui/toolbar.h"
#include "corvanta_ui/type_ahead_field.h"
#include "corvanta_ui/user_menu.h"
#include "layout_utils/layout_utils.h"

namespace corvanta {

namespace {

// Puts the children side by side in a new box under parent and returns the box. The children may
// be created without a parent, because the box adopts them here and deletes them with itself. They
// must not be null, as setParent is called on each one. An empty list gives a box holding only the
// stretch.
QWidget* row(QWidget* parent, const std::vector<QWidget*>& children) {
    auto* box = new QWidget(parent);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* child : children) {
        child->setParent(box);
        layout->addWidget(child);
    }
    // The stretch takes up spare width at the end, so the children stay together at the left
    // instead of being spread over a wide page.
    layout->addStretch(1);
    return box;
}

// Sample items shared by the wide and the narrow toolbar, so both entries show the same content
// and differ only in settings and width. The item fields are filled by position, so a change to
// the order of members in CVToolbarItem has to be followed here.
std::vector<CVToolbarItem> toolbarItems() {
    std::vector<CVToolbarItem> items;
    const std::pair<const char*, char16_t> entries[] = {{"New folder", icons::add},
                                                        {"Refresh", icons::refresh},
                                                        {"Search", icons::search},
                                                        {"Tags", icons::localOffer},
                                                        {"Settings", icons::settings}};
    for (const auto& [label, icon] : entries)
        items.push_back({{}, QString::fromLatin1(label), icon, {}, {}, {}});
    // Index 4 is Settings, the fifth entry of the table above, and it alone gets nested items.
    // Inserting an entry before it or dropping one moves the index: with four entries items[4]
    // would lie past the end of the vector.
    items[4].subItems = {{{}, QStringLiteral("Document types"), icons::settingsSuggest, {}, {}, {}},
                         {{}, QStringLiteral("Task boards"), icons::viewKanban, {}, {}, {}}};
    return items;
}

// Token fields need their controllers for as long as they live.
template <class Controller>
QWidget* tokenField(QWidget* parent, const QString& typed, TokenTextField::Chips chips) {
    // The holder is what the caller receives. The field is its child and fills it to the edges
    // through a layout without margins, so the holder has the size of the field.
    auto* holder = new QWidget(parent);
    auto* controller = new Controller();
    auto* field = new TokenTextField(*controller, chips, holder);
    QObject::connect(holder, &QObject::destroyed, [controller] { delete controller; });
    // The text goes into the controller rather than the field, and after the field was built on
    // that controller, so refresh() follows to bring the field in line with it.
    controller->setText(typed);
    field->refresh();
    field->setMinimumWidth(320);
    field->setAccessibleName(QStringLiteral("Tags"));
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(field);
    return holder;
}

}  // namespace

// Builds the list in the order in which the entries are pushed. Every builder takes the parent as
// its argument and creates new widgets per call, so one entry can be built several times, for
// instance once per theme. A builder runs after this function has returned and so must not hold
// references to its locals.
std::vector<GalleryEntry> galleryEntries() {
    std::vector<GalleryEntry> entries;
    entries.push_back(
        {"buttons", [](QWidget* p) {
             std::vector<QWidget*> buttons;
             for (CVButtonVariant v : {CVButtonVariant::solid, CVButtonVariant::soft,
                                       CVButtonVariant::outlined, CVButtonVariant::text}) {
                 // mid(16) drops the first sixteen characters of the variant's text, which is the
                 // length of "CVButtonVariant.", and keeps the rest as the caption. A text of
                 // sixteen characters or fewer would leave the caption empty.
                 auto* b = new CVButton(v, cvButtonVariantText(v).mid(16));
                 b->setLeadingGlyph(icons::add);
                 buttons.push_back(b);
             }
             auto* disabled = new CVButton(CVButtonVariant::solid, QStringLiteral("disabled"));
             disabled->setEnabled(false);
             buttons.push_back(disabled);
             // This button carries a glyph and no caption, so the accessible name is what gives
             // assistive tools something to read out.
             auto* icon = new CVButton(CVButtonVariant::text);
             icon->setChildGlyph(icons::close);
             icon->setAccessibleName(QStringLiteral("Close"));
             buttons.push_back(icon);
             return row(p, buttons);
         }});
    entries.push_back({"toggle_buttons", [](QWidget* p) {
                           // The flags run parallel to the items, one per button in the same
                           // order, so false, true, false marks System, the middle one. Adding a
                           // button means adding a flag.
                           return new CVToggleButtons(
                               {{QStringLiteral("Light"), icons::lightMode},
                                {QStringLiteral("System"), icons::brightnessAuto},
                                {QStringLiteral("Dark"), icons::darkMode}},
                               {false, true, false}, p);
                       }});
    entries.push_back({"dropdown_button", [](QWidget* p) {
                           return new CVDropdownButton(
                               {{0, QStringLiteral("List"), icons::list},
                                {1, QStringLiteral("Tiles"), icons::viewQuilt}},
                               0, CVButtonVariant::soft, p);
                       }});
    entries.push_back({"toolbar", [](QWidget* p) {
                           auto* bar = new CVToolbar(p);
                           bar->setShowDividers(true);
                           bar->setItems(toolbarItems());
                           // 700 pixels is a lower bound that gives the five items plenty of room,
                           // whereas the next entry squeezes the same five into a fixed 300.
                           bar->setMinimumWidth(700);
                           return bar;
                       }});
    entries.push_back({"toolbar_narrow", [](QWidget* p) {
                           auto* bar = new CVToolbar(p);
                           bar->setItems(toolbarItems());
                           // A fixed width, unlike a minimum, keeps the layout and adjustSize()
                           // from widening the bar to fit its items, so the page shows how it
                           // copes with too little room.
                           bar->setFixedWidth(300);
                           return bar;
                       }});
    entries.push_back({"pagination", [](QWidget* p) { return new Pagination(3, 10, p); }});
    entries.push_back(
        {"bottom_navigation", [](QWidget* p) {
             // The third item has an empty first text and carries "Task boards" in its last field
             // instead, so the bar is also drawn with an item that has no label.
             return new CVBottomNavigationBar(
                 {{QStringLiteral("Files"), icons::insertDriveFile, {}, {}, {}},
                  {QStringLiteral("Search"), icons::search, {}, {}, {}},
                  {QString(), icons::viewKanban, {}, {}, QStringLiteral("Task boards")}},
                 0, p);
         }});
    entries.push_back({"stepper", [](QWidget* p) {
                           // The step does not hold a finished widget but a function that makes
                           // one under the parent it is given, the same pattern the gallery
                           // entries use.
                           return new CVStepper({{QStringLiteral("Choose a library"),
                                                  [](QWidget* parent) {
                                                      auto* l = new QLabel(
                                                          QStringLiteral("Step content"), parent);
                                                      l->setAlignment(Qt::AlignCenter);
                                                      return static_cast<QWidget*>(l);
                                                  }}},
                                                0, p);
                       }});
    entries.push_back({"tags_field", [](QWidget* p) {
                           // The text mixes two pieces in angle brackets, invoice and 2024, with a
                           // tail outside them, draft, so finished and loose text appear together.
                           // The email entry below does the same with one bracketed address and
                           // the tail "mar".
                           return tokenField<TagsEditingController>(
                               p, QStringLiteral("<invoice><2024>draft"),
                               TokenTextField::Chips::filled);
                       }});
    entries.push_back({"email_field", [](QWidget* p) {
                           return tokenField<EmailEditingController>(
                               p, QStringLiteral("<ada@example.org>mar"),
                               TokenTextField::Chips::outlined);
                       }});
    entries.push_back({"date_field", [](QWidget* p) {
                           auto* field =
                               new DateTextField(QStringLiteral("dd.MM.yyyy"), std::nullopt, p);
                           // The date is entered as text through the inner editor, so it has to
                           // follow the pattern given above: for dd.MM.yyyy, 17.05.2024 reads as
                           // day 17, month 05, year 2024.
                           field->edit()->setText(QStringLiteral("17.05.2024"));
                           field->setMinimumWidth(240);
                           return field;
                       }});
    entries.push_back(
        {"avatars", [](QWidget* p) {
             // The three avatars cover the possible sources of a caption: a name without an
             // address, an address without a name, and neither. The last one makes the control
             // draw with both texts empty. They are created without a parent because row() adopts
             // them.
             return row(p, {new SharePointAvatar(QStringLiteral("Ada Lovelace"), QString(), 15),
                            new SharePointAvatar(QString(), QStringLiteral("mara@x.de"), 15),
                            new SharePointAvatar(QString(), QString(), 15)});
         }});
    entries.push_back({"library_tile", [](QWidget* p) {
                           DocLibListTile::Options o;
                           o.title = QStringLiteral("Invoices");
                           o.subtitle = QStringLiteral("Finance | Documents");
                           o.info = QStringLiteral("Contoso");
                           o.iconPath =
                               QStringLiteral("assets/images/provider_icons/share_point.png");
                           o.selected = true;
                           o.removable = true;
                           o.hideDescription = false;
                           auto* tile = new DocLibListTile(o, p);
                           tile->setMinimumWidth(360);
                           return tile;
                       }});
    entries.push_back({"library_tile_loading_and_trailing", [](QWidget* p) {
                           auto* column = new QWidget(p);
                           auto* rows = new QVBoxLayout(column);
                           DocLibListTile::Options loading;
                           loading.title = QStringLiteral("Loading");
                           loading.loading = true;
                           // Both tiles are created without a parent; adding them to the layout of
                           // column makes them its children, so they are deleted along with it.
                           rows->addWidget(new DocLibListTile(loading));
                           DocLibListTile::Options o;
                           o.title = QStringLiteral("Receipts to check");
                           o.info = QStringLiteral("Demo Organisation");
                           o.rounded = true;
                           // This QColor constructor ignores the top byte and gives an opaque
                           // colour, here red 227, green 242, blue 253. A translucent colour would
                           // need QColor::fromRgba instead.
                           o.color = QColor(0xFFE3F2FD);
                           o.trailing = new QLabel(QStringLiteral("3"));
                           rows->addWidget(new DocLibListTile(o));
                           column->setMinimumWidth(360);
                           return column;
                       }});
    entries.push_back({"logos", [](QWidget* p) {
                           auto* logo = new CorvantaLogo();
                           // Each logo gets a fixed size before it goes into the row, so the
                           // layout neither stretches nor shrinks it: the wide ones are 240 by 60
                           // and 160 by 40, both four to one, and the cloud is square.
                           logo->setFixedSize(240, 60);
                           auto* cloud = new CorvantaLogoCloud();
                           cloud->setFixedSize(60, 60);
                           auto* bw = new DorvikLogoBlackWhite();
                           bw->setFixedSize(160, 40);
                           return row(p, {logo, cloud, bw});
                       }});
    entries.push_back({"loading", [](QWidget* p) { return new CorvantaLoading(100, p); }});
    entries.push_back({"wave", [](QWidget* p) {
                           auto* wave = new AnimatedWave(120, 0.4, 0, p);
                           wave->setMinimumWidth(400);
                           return wave;
                       }});
    entries.push_back(
        {"dialog", [](QWidget* p) {
             auto* title = new QLabel(QStringLiteral("Warning"));
             auto* body = new QLabel(QStringLiteral("<b>x</b> is shown as it stands."));
             // QLabel guesses the format by default and would take the b tags for markup, showing
             // a bold x. Plain text keeps the tags visible as characters, which is what the
             // sentence in the label says.
             body->setTextFormat(Qt::PlainText);
             std::vector<CorvantaDialogAction> actions;
             // The action fields are filled by position, and the callback is an empty function, so
             // pressing either button runs no code of the gallery.
             actions.push_back({QStringLiteral("Cancel"),
                                std::nullopt,
                                ButtonType::outlined,
                                [] {},
                                {},
                                {},
                                {},
                                {}});
             actions.push_back({QStringLiteral("Confirm"),
                                std::nullopt,
                                ButtonType::elevated,
                                [] {},
                                {},
                                {},
                                {},
                                {}});
             CorvantaDialogOptions options;
             options.showClose = true;
             auto* dialog = new CorvantaDialog(title, body, std::move(actions), options, nullptr);
             // The dialog is built without a parent and then turned into an ordinary child of the
             // page. Grabbing a widget draws it and its child widgets but not separate windows, so
             // a dialog that stayed a window of its own would be missing from the image.
             dialog->setWindowFlags(Qt::Widget);
             dialog->setParent(p);
             return static_cast<QWidget*>(dialog);
         }});
    entries.push_back({"color_picker", [](QWidget* p) {
                           // fromRgba reads all four bytes, alpha included: 0xFF3F7FBF is alpha
                           // 255, red 63, green 127, blue 191.
                           return new ColorPickerContent(QColor::fromRgba(0xFF3F7FBF), p);
                       }});
    entries.push_back({"scaffold", [](QWidget* p) {
                           auto* bar = new QLabel(QStringLiteral("App bar"));
                           bar->setContentsMargins(12, 12, 12, 12);
                           auto* drawer = new QLabel(QStringLiteral("Drawer"));
                           drawer->setContentsMargins(12, 12, 12, 12);
                           drawer->setAlignment(Qt::AlignTop);
                           auto* body = new QLabel(QStringLiteral("Body"));
                           body->setAlignment(Qt::AlignCenter);
                           auto* nav = new CVBottomNavigationBar(
                               {{QStringLiteral("Files"), icons::insertDriveFile, {}, {}, {}},
                                {QStringLiteral("Search"), icons::search, {}, {}, {}}},
                               0);
                           // The parts are passed by position: bar, body, drawer, an empty slot,
                           // then the navigation bar. Several of them are plain widget pointers,
                           // so swapping two would still compile and put them in the wrong place.
                           auto* scaffold = new CVScaffold(
                               {bar, body, drawer, nullptr, nav, std::nullopt, true}, nullptr, p);
                           scaffold->setMinimumSize(480, 260);
                           return static_cast<QWidget*>(scaffold);
                       }});
    entries.push_back(
        {"dropdown_form_field", [](QWidget* p) {
             // One list of two items serves three fields that show different states: "b" is the
             // key of Contract and is chosen in the first, the second is switched off, and the
             // third has no value and an error text.
             std::vector<CVDropdownButtonFormField::Item> items = {
                 {QStringLiteral("a"), QStringLiteral("Invoice"), {}},
                 {QStringLiteral("b"), QStringLiteral("Contract"), {}}};
             CVDropdownButtonFormField::Options enabled;
             enabled.label = QStringLiteral("Document type");
             auto* open =
                 new CVDropdownButtonFormField(items, QVariant(QStringLiteral("b")), enabled);
             // Copying the enabled options keeps the label the same, so the switched off field
             // differs only in its hint and in the setInteractive call below.
             CVDropdownButtonFormField::Options disabled = enabled;
             disabled.disabledHint = QStringLiteral("Invoice");
             auto* off =
                 new CVDropdownButtonFormField(items, QVariant(QStringLiteral("a")), disabled);
             off->setInteractive(false);
             auto* wrong = new CVDropdownButtonFormField(items, std::nullopt, enabled);
             // The error is set by hand, because nothing in this entry runs a validation that
             // could produce it.
             wrong->setErrorText(QStringLiteral("Required"));
             return row(p, {open, off, wrong});
         }});
    entries.push_back({"form", [](QWidget* p) {
                           auto* page = new QWidget(p);
                           auto* form = new CVForm(page);
                           auto* grid = new QVBoxLayout(page);
                           grid->setContentsMargins(0, 0, 0, 0);
                           // The fields receive the form as their first argument and a name of
                           // their own, cf_1 to cf_7, while the layout makes them children of the
                           // page. Keep the names distinct when adding a field.
                           grid->addWidget(new CVFormTextField(form, QStringLiteral("cf_1"),
                                                               QStringLiteral("Title"),
                                                               QStringLiteral("Annual report")));
                           grid->addWidget(new CVFormCheckbox(form, QStringLiteral("cf_2"),
                                                              QStringLiteral("Archived"), true));
                           grid->addWidget(new CVFormDropdown(
                               form, QStringLiteral("cf_3"), QStringLiteral("Status"),
                               {{QStringLiteral("Open"), QStringLiteral("Open"), {}},
                                {QStringLiteral("Done"), QStringLiteral("Done"), {}}},
                               QStringLiteral("Open")));
                           // Initial values are passed as text whatever the kind of field: tags as
                           // one comma separated string, the number with a point as decimal sign.
                           grid->addWidget(new CVFormTagsField(form, QStringLiteral("cf_4"),
                                                               QStringLiteral("Tags"),
                                                               QStringLiteral("finance,2024")));
                           grid->addWidget(new CVFormEmailField(form, QStringLiteral("cf_5"),
                                                                QStringLiteral("People"),
                                                                QStringLiteral("ana@example.org")));
                           // Two notations meet here: the pattern dd.MM.yyyy puts the day first,
                           // while the initial value is written year first with a time, so it must
                           // not be rewritten to match the pattern.
                           grid->addWidget(new CVFormDateField(
                               form, QStringLiteral("cf_6"), QStringLiteral("dd.MM.yyyy"),
                               QStringLiteral("2024-05-17 00:00:00.000")));
                           grid->addWidget(new CVFormNumberField(
                               form, QStringLiteral("cf_7"), QStringLiteral("Amount"),
                               NumberFieldFormat{}, QStringLiteral("1234.5")));
                           page->setMinimumWidth(360);
                           return page;
                       }});
    entries.push_back(
        {"template_field", [](QWidget* p) {
             TemplateTextField::Options options;
             options.options = {{QStringLiteral("Invoice no."), QStringLiteral("12")},
                                {QStringLiteral("Year"), QStringLiteral("13")}};
             options.fallbackLabel = [](const QString&) { return QStringLiteral("removed"); };
             options.allowFolders = true;
             // The placeholders refer to the second member of the options above: 13 is Year and 12
             // is Invoice no. No option has 99, which is the case the fallback label "removed" is
             // there for. The slashes go with allowFolders.
             options.initialText = QStringLiteral("Invoices/[[!13]]/INV-[[!12]] [[!99]]");
             auto* field = new TemplateTextField(options, p);
             field->setAccessibleName(QStringLiteral("Storage path"));
             field->setMinimumWidth(380);
             return static_cast<QWidget*>(field);
         }});
    entries.push_back({"date_format_field", [](QWidget* p) {
                           auto* field = new DateFormatTextField(
                               DateFormatType::date, QStringLiteral("dd.MM.yyyy"), true, p);
                           field->setMinimumWidth(300);
                           return static_cast<QWidget*>(field);
                       }});
    // User menu, suggestions and document type choices.
    entries.push_back({"user_menu", [](QWidget* p) {
                           UserMenuServices services;
                           // Only this one service is filled in; the others keep their defaults.
                           // Wrapping t in std::optional makes the lambda return an optional
                           // tenant rather than a plain one.
                           services.primaryTenant = [] {
                               TenantInfo t;
                               t.displayName = QStringLiteral("Ada Lovelace");
                               t.login = QStringLiteral("ada@example.test");
                               return std::optional(t);
                           };
                           return static_cast<QWidget*>(new UserMenu(services, 4, p));
                       }});
    entries.push_back({"type_ahead_field", [](QWidget* p) {
                           FormBuilderTypeAheadField::Settings settings;
                           settings.name = QStringLiteral("cf_1");
                           settings.label = QStringLiteral("Customer");
                           settings.initialValue = QStringLiteral("ACME Corp");
                           // The form is created under the page's parent pointer p and not under
                           // the field, so both hang from the same parent.
                           auto* field = new FormBuilderTypeAheadField(new CVForm(p), settings, p);
                           field->setMinimumWidth(300);
                           return static_cast<QWidget*>(field);
                       }});
    // Makes three document types of the same tenant, as a new vector on each call. The two
    // builders below capture this lambda by value, because it is a local that is gone by the time
    // they run; a capture by reference would dangle.
    const auto galleryDocTypes = [] {
        std::vector<BackEndDocumentTypeResult> types;
        for (const char* name : {"Invoice", "Contract", "Delivery note"}) {
            BackEndDocumentTypeResult t;
            t.name = QString::fromLatin1(name);
            t.tenantId = QStringLiteral("t1");
            types.push_back(t);
        }
        return types;
    };
    entries.push_back({"auto_form", [](QWidget* p) {
                           auto* page = new QWidget(p);
                           auto* column = new QVBoxLayout(page);
                           auto* form = new CVForm(page);
                           // Pairs a field type with a stored value written as text in a notation
                           // that suits it, such as "true" for the boolean or "a,b" for the tags.
                           // A new pair here is enough to add another field to the page.
                           const std::pair<AutoFormFieldType, const char*> fields[] = {
                               {AutoFormFieldType::string, "ACME"},
                               {AutoFormFieldType::boolean, "true"},
                               {AutoFormFieldType::doubleNumber, "1234.5"},
                               {AutoFormFieldType::date, "2024-05-17 00:00:00.000"},
                               {AutoFormFieldType::select, "Open"},
                               {AutoFormFieldType::tags, "a,b"}};
                           for (const auto& [type, stored] : fields) {
                               AutoFormBuilderSettings s;
                               s.type = type;
                               // Name and label come from the number behind the enum value, so a
                               // type with the value 3 gives cf_3 and "Field 3". Reordering the
                               // enum therefore changes the labels in the image.
                               s.name = QStringLiteral("cf_%1").arg(int(type));
                               s.label = QStringLiteral("Field %1").arg(int(type));
                               s.initialValue = QString::fromLatin1(stored);
                               // All fields get this list, whatever their type. Its one entry is
                               // named Open, the same text as the stored value of the select
                               // field.
                               s.dropdownItems = {{QStringLiteral("Open"),
                                                   QStringLiteral("#2e7d32"), 0, 1, std::nullopt}};
                               s.info = QStringLiteral("Explains the field");
                               column->addWidget(new AutoFormBuilderField(form, s, page));
                           }
                           page->setMinimumWidth(360);
                           return page;
                       }});
    entries.push_back({"document_type_select", [galleryDocTypes](QWidget* p) {
                           DocumentTypeSelect::Settings settings;
                           settings.options = galleryDocTypes();
                           // The selection is copied out of the options, so these have to be set
                           // first and must not be empty. The first one is Invoice.
                           settings.selected = settings.options->front();
                           settings.required = true;
                           auto* select = new DocumentTypeSelect(settings, {}, p);
                           select->setMinimumWidth(300);
                           return static_cast<QWidget*>(select);
                       }});
    entries.push_back({"document_type_multi_select", [galleryDocTypes](QWidget* p) {
                           DocumentTypeMultiSelect::Settings settings;
                           settings.options = galleryDocTypes();
                           // Indexes 0 and 2 choose Invoice and Delivery note, leaving Contract in
                           // the middle unselected. The list must keep at least three types for
                           // this.
                           settings.selected = {settings.options[0], settings.options[2]};
                           settings.note = QStringLiteral("Only files of these types are shown.");
                           auto* select = new DocumentTypeMultiSelect(settings, {}, p);
                           select->setMinimumWidth(300);
                           return static_cast<QWidget*>(select);
                       }});
    return entries;
}

// Makes a parentless page, themes it and lets the entry build its control inside. The theme is
// handed on by address, so keep it alive as long as the page. An entry whose build function is
// empty throws std::bad_function_call.
QWidget* galleryPage(const GalleryEntry& entry, const CVThemeData& theme) {
    auto* page = new QWidget;
    // Theme and palette are set before the control is built, so a control that looks them up
    // through its parent while it is being constructed already finds them.
    setCvTheme(page, &theme);
    page->setPalette(cvPalette(theme));
    page->setAutoFillBackground(true);
    // With this attribute show() does everything it normally does, layout included, without a
    // window appearing on the screen.
    page->setAttribute(Qt::WA_DontShowOnScreen);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 16, 16, 16);
    QWidget* control = entry.build(page);
    // Adding the control to the layout also makes it a child of the page if its builder did not.
    layout->addWidget(control);
    page->setObjectName(entry.name);
    return page;
}

// Draws a page made by galleryPage() and leaves it shown and alive, so deleting it remains the
// caller's task. It needs a running QApplication, because it works through the event queue.
QImage renderGalleryPage(QWidget* page) {
    page->show();
    page->adjustSize();
    // Handling an event can post further ones, such as a layout request after a child changed its
    // size, so a single pass may leave some waiting. Three passes are a fixed limit, so an endless
    // animation cannot hold up the loop.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    // Size hints may have changed while the events ran, so the page is fitted again, and the
    // resulting events are handled before the grab.
    page->adjustSize();
    QApplication::processEvents();
    return page->grab().toImage();
}

}  // namespace corvanta
