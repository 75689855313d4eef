// Document types and tags driven with a real mouse and keyboard: the account menu's "Manage
// document types" lists the seeded types; a type made from the gallery for "Invoices", with a
// folder picked and a new level added, a field dragged to another group and one removed through
// its chip's options, is created and still listed after a restart; the account menu's "Manage
// tags" lists the tags and opens the tag editor, new and stored; the connection menu's "Manage
// tags" makes a select tag with two coloured options, one dragged above the other, stored by the
// backend, then deletes it.

#include "end_to_end/real_input_fixture.h"

namespace corvanta::test {
namespace {

class RealInputDocumentTypesTest : public RealInputTest {
protected:
    // Saves the screen under build/screens/document_types/ as <what>.png.
    void picture(const QString& what) const {
        screen_.saveScreen(screensDir(QStringLiteral("document_types")) + QLatin1Char('/') + what +
                           QStringLiteral(".png"));
    }

    // The account menu's settings entry `entry`.
    bool openFromAccountMenu(const QString& entry) {
        if (!click(QStringLiteral("push button"), QStringLiteral("Account menu"))) return false;
        if (!chooseFromMenu(QStringLiteral("Settings")) || !openSubMenu()) return false;
        return chooseFromMenu(entry);
    }

    // The names of the rows of the shown list named `list`.
    QStringList rowsOf(const QString& list) const {
        QStringList out;
        for (const Element& element : program_->tree())
            if (element.role == QLatin1String("list") && element.name == list)
                for (const AtSpiClient::Node& row : client_.children(element.node))
                    if (client_.roleName(row) == QLatin1String("list item"))
                        out << client_.name(row);
        return out;
    }
    bool waitRow(const QString& list, const QString& row,
                 std::chrono::milliseconds deadline = 60s) {
        return waitFor(
            [&] {
                for (const QString& name : rowsOf(list))
                    if (name.startsWith(row)) return true;
                return false;
            },
            deadline);
    }
    // Clicks the first row of `list` whose name begins with `row`.
    bool clickRow(const QString& list, const QString& row) {
        std::optional<QRect> place;
        waitFor(
            [&] {
                for (const Element& element : program_->tree())
                    if (element.role == QLatin1String("list") && element.name == list)
                        for (const AtSpiClient::Node& node : client_.children(element.node))
                            if (client_.roleName(node) == QLatin1String("list item") &&
                                client_.name(node).startsWith(row)) {
                                const QRect rect = client_.extents(node);
                                if (rect.isEmpty() || !element.rect.contains(rect.center()))
                                    return false;
                                place = rect;
                                return true;
                            }
                return false;
            },
            30s);
        if (place) input().click(place->center());
        return place.has_value();
    }
    // The place of the editor's tag row named `name`.
    std::optional<QRect> rowPlace(const QString& name) {
        std::optional<QRect> place;
        waitFor(
            [&] {
                for (const Element& element : program_->tree())
                    if (element.role == QLatin1String("list") &&
                        element.name == QLatin1String("Document tags"))
                        for (const AtSpiClient::Node& node : client_.children(element.node))
                            if (client_.name(node) == name) {
                                const QRect rect = client_.extents(node);
                                if (rect.isEmpty()) return false;
                                place = rect;
                                return true;
                            }
                return false;
            },
            20s);
        return place;
    }
    // The path template of the last document type the backend peer was asked to store.
    QString storedPath() {
        QString out;
        const nlohmann::json requests = peers_->call(peers_->text("backend") + "/requests");
        if (!requests.is_array()) return out;
        for (const auto& r : requests) {
            if (!r.contains("body") || !r["body"].is_object()) continue;
            const std::string query = r["body"].value("query", std::string());
            if (query.find("updateDocumentType") == std::string::npos) continue;
            out = QString::fromStdString(r["body"]["variables"].dump());
        }
        const qsizetype at = out.indexOf(QLatin1String("\"pathTemplate\":\""));
        if (at < 0) return out;
        const qsizetype from = at + 16;
        return out.mid(from, out.indexOf(u'"', from) - from);
    }
    // The shown control named `name` inside the shown element named `parent`.
    std::optional<Element> childNamed(const QString& parent, const QString& name) {
        std::optional<Element> found;
        waitFor(
            [&] {
                const QList<Element> all = program_->tree();
                for (const Element& element : all)
                    if (element.name == name && element.parent >= 0 &&
                        all[element.parent].name == parent) {
                        found = element;
                        return true;
                    }
                return false;
            },
            20s);
        return found;
    }
    // "Create tag" of the open tag list, the new tag named `name` and made a select tag by
    // typing into its closed kind choice.
    void startSelectTag(const QString& name) {
        ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("Create tag")))
            << screenText();
        ASSERT_TRUE(shown(QStringLiteral("dialog"), QStringLiteral("Create tag"))) << screenText();
        ASSERT_TRUE(focusField(QStringLiteral("Name"))) << screenText();
        input().type(name);
        ASSERT_TRUE(click(QStringLiteral("combo box"), QStringLiteral("Text"))) << screenText();
        input().key(QStringLiteral("Escape"));
        input().type(QStringLiteral("S"));
        ASSERT_TRUE(shown(QStringLiteral("combo box"), QStringLiteral("Selection")))
            << screenText();
    }
    // What the demo's backend peer keeps in its data folder (written after each change).
    nlohmann::json backendStore() const {
        const QByteArray text =
            readFile(home_.filePath(QStringLiteral("peers/backend-state.json")));
        return nlohmann::json::parse(text.toStdString(), nullptr, false);
    }
    // Whether the shown dialog named `name` is at least `width` pixels wide on the screen (its
    // set minimum, not squeezed to its content).
    bool atLeastWide(const QString& name, int width) {
        const auto dialog = shown(QStringLiteral("dialog"), name);
        return dialog && dialog->rect.width() >= width;
    }
    // Presses an open dialog's button named `name`.
    bool pressInDialog(const QString& name, std::chrono::milliseconds deadline = 30s) {
        std::optional<QPoint> at;
        if (!waitFor([&] { return (at = dialogButton(name)).has_value(); }, deadline)) return false;
        input().click(*at);
        return true;
    }
};

const QString kManageTypes = QStringLiteral("Manage document types");

TEST_F(RealInputDocumentTypesTest, DocumentTypeFromTheGalleryIsListedAfterARestart) {
    ASSERT_NO_FATAL_FAILURE(signInByClicks());
    ASSERT_TRUE(openFromAccountMenu(kManageTypes)) << screenText();
    for (const char* seeded : {"Contract", "Invoice", "Project report", "Receipt"})
        ASSERT_TRUE(waitRow(kManageTypes, QString::fromUtf8(seeded))) << seeded << screenText();
    EXPECT_TRUE(atLeastWide(kManageTypes, 700)) << screenText();
    picture(QStringLiteral("walk-1-manage-document-types"));

    ASSERT_TRUE(
        click(QStringLiteral("push button"), QStringLiteral("Create document type from template")))
        << screenText();
    ASSERT_TRUE(shown({}, QStringLiteral("Invoice template"))) << screenText();
    picture(QStringLiteral("walk-2-gallery"));
    ASSERT_TRUE(click({}, QStringLiteral("Invoice template"))) << screenText();
    ASSERT_TRUE(shown(QStringLiteral("dialog"), QStringLiteral("Create document type")))
        << screenText();
    // The editor ends by its buttons only: Escape leaves it as it is.
    ASSERT_TRUE(staysAfterEscape(QStringLiteral("dialog"), QStringLiteral("Create document type")))
        << "Escape closed the editor\n"
        << screenText();

    // The library: the picker's menu lists the owned libraries, "Invoices" first; the menu is a
    // popup that the accessibility tree does not show, so its row is clicked by its place.
    const auto library = shown(QStringLiteral("push button"), QStringLiteral("Document Library"));
    ASSERT_TRUE(library) << screenText();
    ASSERT_TRUE(clickAt(*library));
    ASSERT_TRUE(menusShown()) << screenText();
    input().click(QPoint(library->rect.left() + 120, library->rect.bottom() + 34));
    ASSERT_TRUE(waitFor([&] { return screen_.popups().isEmpty(); })) << screenText();

    // A field dragged from "Booking" to the end of "Invoice data"; a chip's options remove
    // "Keywords".
    const auto paid = rowPlace(QStringLiteral("Paid"));
    const auto due = rowPlace(QStringLiteral("Due date"));
    ASSERT_TRUE(paid && due) << screenText();
    dragBy(QPoint(paid->left() + 60, paid->center().y()),
           QPoint(due->left() + 60, due->bottom() - 3));
    ASSERT_TRUE(waitFor([&] {
        const QStringList rows = rowsOf(QStringLiteral("Document tags"));
        return rows.indexOf(QStringLiteral("Paid")) >= 0 &&
               rows.indexOf(QStringLiteral("Paid")) < rows.indexOf(QStringLiteral("Booking"));
    })) << rowsOf(QStringLiteral("Document tags")).join(u',').toStdString();
    picture(QStringLiteral("walk-3-editor-dragged"));
    const auto keywords = rowPlace(QStringLiteral("Keywords"));
    ASSERT_TRUE(keywords) << screenText();
    input().click(QPoint(keywords->right() - 78, keywords->center().y()));
    ASSERT_TRUE(shown(QStringLiteral("push button"), QStringLiteral("Remove tag"))) << screenText();
    // So does a field's options dialog.
    ASSERT_TRUE(staysAfterEscape(QStringLiteral("push button"), QStringLiteral("Remove tag")))
        << "Escape closed the field's options\n"
        << screenText();
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("Remove tag"))) << screenText();
    ASSERT_TRUE(waitFor([&] {
        return !rowsOf(QStringLiteral("Document tags")).contains(QStringLiteral("Keywords"));
    })) << screenText();

    // The path: its panel's "Select folder", the folder "2024", a new level "Archive", then a
    // level holding the required field "Customer".
    ASSERT_TRUE(click(QStringLiteral("text"), QStringLiteral("Path *"))) << screenText();
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("Select folder")))
        << screenText();
    ASSERT_TRUE(waitRow(QStringLiteral("Select folder"), QStringLiteral("2024"))) << screenText();
    ASSERT_TRUE(clickRow(QStringLiteral("Select folder"), QStringLiteral("2024"))) << screenText();
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("Add new level")))
        << screenText();
    ASSERT_TRUE(shown({}, QStringLiteral("Create folder"))) << screenText();
    input().type(QStringLiteral("Archive"));
    input().key(QStringLiteral("Return"));
    // The new level is entered at once.
    ASSERT_TRUE(shown({}, QStringLiteral("/2024/Archive"))) << screenText();
    picture(QStringLiteral("walk-4-folder-with-new-level"));
    ASSERT_TRUE(pressInDialog(QStringLiteral("Confirm"))) << screenText();
    ASSERT_TRUE(waitFor([&] {
        return !shown(QStringLiteral("dialog"), QStringLiteral("Select folder"), 0s);
    })) << screenText();
    const auto path = shown(QStringLiteral("text"), QStringLiteral("Path *"));
    ASSERT_TRUE(path) << screenText();
    input().click(QPoint(path->rect.right() - 10, path->rect.center().y()));
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("Add new level")))
        << screenText();
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("Customer"))) << screenText();
    // Tab leaves the field, which takes its panel away.
    input().key(QStringLiteral("Tab"));
    picture(QStringLiteral("walk-5-editor-ready"));

    // Create closes the editor; the new type is listed, and stored with its folder and field.
    ASSERT_TRUE(pressInDialog(QStringLiteral("Create"))) << screenText();
    ASSERT_TRUE(waitFor([&] {
        return !shown(QStringLiteral("dialog"), QStringLiteral("Create document type"), 0s);
    })) << screenText();
    const QString made = QStringLiteral("Invoice template - Copy");
    ASSERT_TRUE(waitRow(kManageTypes, made)) << screenText();
    EXPECT_TRUE(storedPath().startsWith(QStringLiteral("2024/Archive/[[!")))
        << storedPath().toStdString();
    picture(QStringLiteral("walk-6-created"));

    // After a restart the account menu's entry lists it still.
    program_->kill();
    program_ = newProgram();
    ASSERT_TRUE(program_->start(60s));
    ASSERT_TRUE(shown(QStringLiteral("list item"), kInvoices, 120s)) << screenText();
    ASSERT_TRUE(openFromAccountMenu(kManageTypes)) << screenText();
    EXPECT_TRUE(waitRow(kManageTypes, made)) << screenText();
    picture(QStringLiteral("walk-7-after-restart"));
}

TEST_F(RealInputDocumentTypesTest, TagsAreListedAndOpenInTheirEditor) {
    ASSERT_NO_FATAL_FAILURE(signInByClicks());
    ASSERT_TRUE(openFromAccountMenu(QStringLiteral("Manage tags"))) << screenText();
    ASSERT_TRUE(waitRow(QStringLiteral("Manage tags"), QStringLiteral("Customer"))) << screenText();
    EXPECT_TRUE(atLeastWide(QStringLiteral("Manage tags"), 600)) << screenText();
    picture(QStringLiteral("walk-8-manage-tags"));
    // A new tag: its name typed, its kind chosen by typing into the closed choice.
    ASSERT_NO_FATAL_FAILURE(startSelectTag(QStringLiteral("Priority")));
    ASSERT_TRUE(shown(QStringLiteral("push button"), QStringLiteral("Add option"))) << screenText();
    EXPECT_TRUE(atLeastWide(QStringLiteral("Create tag"), 600)) << screenText();
    picture(QStringLiteral("walk-9-new-select-tag"));
    ASSERT_TRUE(pressInDialog(QStringLiteral("Cancel"))) << screenText();
    ASSERT_TRUE(waitFor([&] {
        return !shown(QStringLiteral("dialog"), QStringLiteral("Create tag"), 0s);
    })) << screenText();
    // A stored tag opens in its editor, with Delete.
    ASSERT_TRUE(clickRow(QStringLiteral("Manage tags"), QStringLiteral("Customer")))
        << screenText();
    ASSERT_TRUE(shown(QStringLiteral("dialog"), QStringLiteral("Edit tag"))) << screenText();
    EXPECT_TRUE(dialogButton(QStringLiteral("Delete"))) << screenText();
    picture(QStringLiteral("walk-10-edit-tag"));
    ASSERT_TRUE(pressInDialog(QStringLiteral("Cancel"))) << screenText();
    EXPECT_TRUE(waitFor([&] {
        return !shown(QStringLiteral("dialog"), QStringLiteral("Edit tag"), 0s);
    })) << screenText();
    EXPECT_TRUE(program_->answers(2s));
}

// The custom field named `name` in the backend peer's store (null when there is none): the
// demo's peer keeps its custom fields in the data folder after each change.
nlohmann::json storedField(const nlohmann::json& store, const std::string& name) {
    if (store.is_object() && store.contains("editor") && store["editor"]["fields"].is_array())
        for (const auto& field : store["editor"]["fields"])
            if (field.value("customFieldName", std::string()) == name) return field;
    return nullptr;
}

// The options of a stored select field as "text colour" lines, in their order.
QStringList storedOptions(const nlohmann::json& field) {
    QStringList out;
    if (!field.is_object() || !field["customFieldSelectionItems"].is_array()) return out;
    for (const auto& option : field["customFieldSelectionItems"])
        out << QString::fromStdString(option.value("text", std::string()) + ' ' +
                                      (option["color"].is_string()
                                           ? option["color"].get<std::string>()
                                           : std::string("none")));
    return out;
}

TEST_F(RealInputDocumentTypesTest, SelectTagWithColouredOptionsFromTheConnectionMenu) {
    ASSERT_NO_FATAL_FAILURE(signInByClicks());
    // The selected connection's row in the drawer carries its menu. It offers the managing
    // entries once the program knows the user's rights on the connection's libraries, which it
    // asks the services for after the sign-in: a menu opened before takes them in as they come.
    ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("Connection menu")));
    ASSERT_TRUE(shown(QStringLiteral("menu item"), QStringLiteral("Manage tags"), 120s))
        << screenText();
    picture(QStringLiteral("walk-11-connection-menu"));
    ASSERT_TRUE(chooseFromPopup(QStringLiteral("Manage tags"))) << screenText();
    const QString manageTags = QStringLiteral("Manage tags");
    ASSERT_TRUE(waitRow(manageTags, QStringLiteral("Customer"))) << screenText();

    // A new select tag with two options, each given a colour from the colour dialog.
    ASSERT_NO_FATAL_FAILURE(startSelectTag(QStringLiteral("Priority")));
    const struct {
        QString text;
        QString colour;
    } options[] = {{QStringLiteral("Urgent"), QStringLiteral("#FFF54242")},
                   {QStringLiteral("Low"), QStringLiteral("#FF57F542")}};
    int made = 0;
    for (const auto& option : options) {
        SCOPED_TRACE(option.text.toStdString());
        ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("Add option")))
            << screenText();
        // The new option's name field takes the keyboard.
        ASSERT_TRUE(shown({}, QString::number(++made) + QStringLiteral(" Selection value")))
            << screenText();
        ASSERT_TRUE(focusField(QStringLiteral("Selection value"))) << screenText();
        input().type(option.text);
        ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("Color"))) << screenText();
        ASSERT_TRUE(shown(QStringLiteral("dialog"), QStringLiteral("Color"))) << screenText();
        ASSERT_TRUE(click(QStringLiteral("push button"), option.colour)) << screenText();
        if (made == 1) picture(QStringLiteral("walk-12-option-colour"));
        ASSERT_TRUE(pressInDialog(QStringLiteral("Save"))) << screenText();
        ASSERT_TRUE(waitFor([&] {
            return !shown(QStringLiteral("dialog"), QStringLiteral("Color"), 0s);
        })) << screenText();
        ASSERT_TRUE(click(QStringLiteral("push button"), QStringLiteral("Confirm")))
            << screenText();
        ASSERT_TRUE(shown({}, QString::number(made) + u' ' + option.text)) << screenText();
    }
    // "Low" dragged by its handle above "Urgent".
    const auto handle =
        childNamed(QStringLiteral("2 Low"), QStringLiteral("Move: drag, or Alt+Up and Alt+Down"));
    const auto first = shown({}, QStringLiteral("1 Urgent"));
    ASSERT_TRUE(handle && first) << screenText();
    dragBy(handle->rect.center(), QPoint(handle->rect.center().x(), first->rect.top() + 3));
    ASSERT_TRUE(shown({}, QStringLiteral("1 Low"))) << screenText();
    ASSERT_TRUE(shown({}, QStringLiteral("2 Urgent"))) << screenText();
    picture(QStringLiteral("walk-13-select-tag-options"));
    ASSERT_TRUE(pressInDialog(QStringLiteral("Create"))) << screenText();
    ASSERT_TRUE(waitFor([&] {
        return !shown(QStringLiteral("dialog"), QStringLiteral("Create tag"), 0s);
    })) << screenText();
    ASSERT_TRUE(waitRow(manageTags, QStringLiteral("Priority"))) << screenText();
    const nlohmann::json field = storedField(backendStore(), "Priority");
    ASSERT_TRUE(field.is_object()) << "the backend never stored the tag";
    EXPECT_EQ(field.value("customFieldTypeENumber", -1), 7);
    EXPECT_EQ(storedOptions(field), (QStringList{"Low FF57F542", "Urgent FFF54242"}));
    picture(QStringLiteral("walk-14-select-tag-listed"));

    // Opened again, it shows the stored options; Delete, confirmed, takes it away here and at
    // the backend.
    ASSERT_TRUE(clickRow(manageTags, QStringLiteral("Priority"))) << screenText();
    ASSERT_TRUE(shown(QStringLiteral("dialog"), QStringLiteral("Edit tag"))) << screenText();
    EXPECT_TRUE(shown({}, QStringLiteral("1 Low"))) << screenText();
    EXPECT_TRUE(shown({}, QStringLiteral("2 Urgent"))) << screenText();
    picture(QStringLiteral("walk-15-select-tag-stored"));
    ASSERT_TRUE(pressInDialog(QStringLiteral("Delete"))) << screenText();
    ASSERT_TRUE(pressInDialog(QStringLiteral("Confirm"))) << screenText();
    ASSERT_TRUE(waitFor([&] {
        return !shown(QStringLiteral("dialog"), QStringLiteral("Edit tag"), 0s);
    })) << screenText();
    EXPECT_TRUE(waitFor([&] {
        return !rowsOf(manageTags).contains(QStringLiteral("Priority")) &&
               rowsOf(manageTags).contains(QStringLiteral("Customer"));
    })) << rowsOf(manageTags).join(u',').toStdString();
    EXPECT_TRUE(storedField(backendStore(), "Priority").is_null());
    const auto deletes = backendCalls("deleteCustomField");
    ASSERT_EQ(deletes.size(), 1u);
    const nlohmann::json deleted = {{"cfId", field["customFieldId"]}};
    EXPECT_EQ(deletes[0]["variables"], deleted) << deletes[0].dump();
    picture(QStringLiteral("walk-16-select-tag-deleted"));
    EXPECT_TRUE(program_->answers(2s));
}

}  // namespace
}  // namespace corvanta::test
