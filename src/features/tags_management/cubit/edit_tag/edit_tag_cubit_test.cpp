/*
 * Drives the tag editor's cubit against an in-memory backend, without widgets or network. The
 * helpers build a tag and a set of services whose answers the tests switch between calls. Each
 * test creates a cubit and, where the rights matter, waits until they have loaded, because saving
 * is refused before that. Then it edits, saves or deletes, and reads the emitted state and the
 * fields the backend recorded.
 */
#include "features/tags_management/cubit/edit_tag/edit_tag_cubit.h"

#include <gtest/gtest.h>

#include <QTimer>

#include "support/test_support.h"

using namespace corvanta;
using namespace corvanta::test;

namespace {

// The default type 0 is neither a select nor a tags field, so the option and AI labelling rules
// stay out of cases that do not ask for them.
BackEndcustomFieldResult tagOf(std::optional<QString> lib, std::optional<QString> tenant,
                               int typeNumber = 0, const char* name = "Supplier") {
    BackEndcustomFieldResult t;
    t.customFieldName = name;
    t.customFieldId = 5;
    t.docLibId = std::move(lib);
    t.tenantId = std::move(tenant);
    t.typeNumber = typeNumber;
    return t;
}

// Rights and backend of one editor: owns "own-lib", administers "T1".
struct TagBackend {
    // Every field that reaches the save service, refused ones included, as it was sent.
    std::vector<BackEndcustomFieldResult> saved;
    bool refuse = false;
    // None makes the delete service throw, so one member covers success, refusal and error.
    std::optional<bool> deleteAnswer = true;
    // The save and delete lambdas keep a pointer to this object, so it must outlive the cubit.
    // They read the flags when called, which lets a test change the answer for a cubit that
    // already exists.
    EditTagServices services() {
        return {
            []() -> QCoro::Task<std::vector<std::pair<QString, bool>>> {
                co_return std::vector<std::pair<QString, bool>>{{"own-lib", true},
                                                                {"other-lib", false}};
            },
            []() -> QCoro::Task<QStringList> { co_return QStringList{"T1"}; },
            [this](BackEndcustomFieldResult f)
                -> QCoro::Task<std::optional<BackEndcustomFieldResult>> {
                saved.push_back(f);
                if (refuse) co_return std::nullopt;
                // Differs from the 5 that `tagOf` sets, so the returned field can be told from the
                // one sent.
                f.customFieldId = 77;
                co_return f;
            },
            [this](BackEndcustomFieldResult, std::optional<QString>) -> QCoro::Task<bool> {
                if (!deleteAnswer) throw std::runtime_error("server error");
                co_return *deleteAnswer;
            },
        };
    }
};

}  // namespace

// The save check by library, connection, template flag, name, option editing and kind; the
// rights arriving after the last edit re-check it.
TEST(EditTagCubitTest, TheSaveCheck) {
    TagBackend backend;
    struct Case {
        const char* name;
        BackEndcustomFieldResult tag;
        bool canSave;
    };
    auto select = tagOf(QString("own-lib"), QString("T1"), 7);
    auto selectWithOption = select;
    selectWithOption.dropdownItems = std::vector<BackEndCustomFieldSelectionItem>{{"Open", {}, {}, {}, {}}};
    // Neither this library nor this tenant is granted by the backend, so only the template flag
    // can make the field saveable.
    auto templateField = tagOf(QString("other-lib"), QString("T9"));
    templateField.isTemplate = true;
    for (const Case& c :
         std::vector<Case>{{"owned library", tagOf(QString("own-lib"), QString("T1")), true},
                           {"library not owned", tagOf(QString("other-lib"), QString("T1")), false},
                           {"unknown library", tagOf(QString("nowhere"), QString("T1")), false},
                           {"administered connection", tagOf(std::nullopt, QString("T1")), true},
                           {"other connection", tagOf(std::nullopt, QString("T2")), false},
                           {"template field", templateField, true},
                           {"empty name", tagOf(QString("own-lib"), QString("T1"), 0, ""), false},
                           {"select without options", select, false},
                           {"select with an option", selectWithOption, true}}) {
        EditTagCubit cubit(c.tag, {}, backend.services());
        // The rights arrive without an edit: the check is taken again.
        ASSERT_TRUE(waitUntil([&] { return cubit.permissionsLoaded(); }));
        // `permissionsLoaded` covers only the owners; handling pending events gives the
        // administered connections a chance to arrive as well.
        QCoreApplication::processEvents();
        EXPECT_EQ(cubit.state().canSave, c.canSave) << c.name;
    }
    // Without rights nothing can be saved.
    EditTagCubit blind(tagOf(QString("own-lib"), QString("T1")), {}, EditTagServices{});
    blind.updateTag(blind.keep());
    EXPECT_FALSE(blind.state().canSave);
}

// Edits: one autofill source at a time, AI labelling only for tags fields, option removal
// renumbers, option editing blocks saving.
TEST(EditTagCubitTest, EditsAndOptions) {
    TagBackend backend;
    // Type 8 is the tags kind, the only one that may keep the AI labelling flag.
    auto tag = tagOf(QString("own-lib"), QString("T1"), 8);
    tag.isAiImageLabelingTag = true;
    tag.exifKey = "Image Make";
    EditTagCubit cubit(tag, {}, backend.services());
    ASSERT_TRUE(waitUntil([&] { return cubit.permissionsLoaded(); }));
    // Open from the start because the given field already has an `exifKey`.
    EXPECT_TRUE(cubit.state().showAutoFillOptions);
    auto mail = cubit.keep();
    mail.mailOption = EmailOption::date;
    cubit.updateTag(mail);
    EXPECT_EQ(cubit.state().tag.exifKey, std::nullopt);
    EXPECT_EQ(cubit.state().tag.mailOption, EmailOption::date);
    auto exif = cubit.keep();
    // `keep()` has just copied the date option; left in place, it would clear the new `exifKey` in
    // the same update.
    exif.mailOption.reset();
    exif.exifKey = "EXIF FNumber";
    cubit.updateTag(exif);
    EXPECT_EQ(cubit.state().tag.mailOption, std::nullopt);
    EXPECT_EQ(cubit.state().tag.isAiImageLabelingTag, true);
    auto kind = cubit.keep();
    // Leaving type 8 must drop the labelling flag although the update does not mention it, and the
    // three options satisfy the select rule for saving.
    kind.typeNumber = 7;
    kind.type = "select";
    kind.dropdownItems = std::vector<BackEndCustomFieldSelectionItem>{
        {"a", {}, 0, 1, {}}, {"b", {}, 1, 2, {}}, {"c", {}, 2, 3, {}}};
    cubit.updateTag(kind);
    EXPECT_EQ(cubit.state().tag.isAiImageLabelingTag, false);
    EXPECT_TRUE(cubit.state().canSave);
    cubit.toogleEditMode(true);
    EXPECT_FALSE(cubit.state().canSave);
    cubit.toogleEditMode(false);
    // The item is passed with its current order, 1. Removing it moves c from order 2 to 1, which
    // the expectations below check.
    cubit.removeOption({"b", {}, 1, 2, {}});
    ASSERT_EQ(cubit.state().tag.dropdownItems->size(), 2u);
    EXPECT_EQ(cubit.state().tag.dropdownItems->at(1).text, "c");
    EXPECT_EQ(cubit.state().tag.dropdownItems->at(1).order, 1);
    cubit.removeOption({"a", {}, 0, 1, {}});
    // By now c has order 0: it went from 2 to 1 when b was removed, and to 0 when a was.
    cubit.removeOption({"c", {}, 0, 3, {}});
    EXPECT_FALSE(cubit.state().canSave) << "a select tag without options";
    cubit.resetAutoFill();
    EXPECT_FALSE(cubit.state().tag.exifKey || cubit.state().tag.mailOption);
    EXPECT_FALSE(cubit.state().showAutoFillOptions);
}

// Save: options only for select tags; a template field is handed back unsent; a refusal keeps
// the tag with the save enabled; delete reports a refusal and an error with the inputs open.
TEST(EditTagCubitTest, SaveAndDelete) {
    TagBackend backend;
    auto tag = tagOf(QString("own-lib"), QString("T1"), 7);
    tag.dropdownItems = std::vector<BackEndCustomFieldSelectionItem>{{"Open", {}, {}, {}, {}}};
    EditTagCubit cubit(tag, {}, backend.services());
    ASSERT_TRUE(waitUntil([&] { return cubit.permissionsLoaded(); }));
    // The edit changes only the type, so the "Open" option is still in the state when the save
    // begins; the empty list seen by the backend comes from `save` itself.
    auto toText = cubit.keep();
    toText.typeNumber = 0;
    toText.type = "string";
    cubit.updateTag(toText);
    const auto saved = runTask(cubit.save());
    ASSERT_TRUE(saved);
    EXPECT_EQ(backend.saved.back().dropdownItems->size(), 0u);
    EXPECT_TRUE(cubit.state().canSave);

    // The same cubit is used again, so this also shows that an earlier save leaves it able to
    // save.
    backend.refuse = true;
    EXPECT_FALSE(runTask(cubit.save()));
    EXPECT_TRUE(cubit.state().canSave);
    EXPECT_EQ(cubit.state().tag.customFieldName, "Supplier");

    auto copy = tag;
    copy.isTemplate = true;
    EditTagCubit templateEditor(copy, {}, backend.services());
    // Counts what was sent so far, including the refused save, so that any further call would be
    // noticed.
    const size_t sent = backend.saved.size();
    ASSERT_TRUE(runTask(templateEditor.save()));
    EXPECT_EQ(backend.saved.size(), sent) << "a template field is not sent";
    // The template path returns before the emit that enables saving again.
    EXPECT_FALSE(templateEditor.state().canSave);

    // After a success the editor stays locked. The two deletes that follow lock it again
    // themselves and must each unlock it.
    EXPECT_NO_THROW(runTask(cubit.deleteTag()));
    EXPECT_TRUE(cubit.state().readOnly);
    backend.deleteAnswer = false;
    EXPECT_THROW(runTask(cubit.deleteTag()), TagDeleteRefusedError);
    EXPECT_FALSE(cubit.state().readOnly);
    // Now the service throws, and the error has to pass through `deleteTag` after the inputs are
    // unlocked.
    backend.deleteAnswer.reset();
    EXPECT_THROW(runTask(cubit.deleteTag()), std::runtime_error);
    EXPECT_FALSE(cubit.state().readOnly);
}
