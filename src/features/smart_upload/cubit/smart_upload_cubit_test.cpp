#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "features/smart_upload/cubit/smart_upload_cubit.h"
#include "features/smart_upload/cubit/smart_upload_test_form.h"
#include "features/storage/repositories/i_file_manager_repository.h"
#include "support/fake_clock.h"
#include "support/test_support.h"
#include "utils/auth/client/http_client_steps.h"
#include "utils/localization.h"

using namespace corvanta;
using namespace corvanta::test;

namespace {

TenantInfo holderConnection(const QString& id, const QString& key = QStringLiteral("SP")) {
    TenantInfo t;
    t.tenantId = id;
    t.key = key;
    return t;
}

BackEndDocumentTypeResult holderType(int id, const QString& library = QStringLiteral("lib-1")) {
    BackEndDocumentTypeResult t;
    t.name = QStringLiteral("Type %1").arg(id);
    t.documentTypeId = id;
    t.documentLibraryGuid = library;
    t.tenantId = QStringLiteral("T1");
    BackEndCustomFieldOrder customer;
    customer.required = true;
    customer.customField.customFieldId = 5;
    customer.customField.customFieldName = QStringLiteral("Customer");
    customer.customField.mailOption = EmailOption::from;
    BackEndCustomFieldOrder taken;
    taken.customField.customFieldId = 6;
    taken.customField.customFieldName = QStringLiteral("Taken");
    taken.customField.typeNumber = 4;
    taken.exifKey = QStringLiteral("EXIF DateTimeOriginal");
    t.customFields = {customer, taken};
    t.namingTemplate = QStringLiteral("[[!5]]");
    t.pathTemplate = QStringLiteral("In/[[!5]]");
    return t;
}

// Files that exist, a fake clock and services whose answers the test sets.
class SmartUploadHolderTest : public ::testing::Test {
protected:
    QString file(const QString& name) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write("invoice");
        return f.fileName();
    }
    SmartUploadServices services() {
        SmartUploadServices s;
        s.clock = &clock;
        s.cloudConnections = [this] { return connections; };
        s.libraries = [] {
            return std::vector<std::pair<QString, QString>>{{"lib-1", "T1"}, {"lib-2", "T2"}};
        };
        s.predictDrives = [this](QString, std::optional<QString> tenant)
            -> QCoro::Task<Predicted<BackEndDrivePrediction>> {
            return [](SmartUploadHolderTest* t,
                      QString tn) -> QCoro::Task<Predicted<BackEndDrivePrediction>> {
                const int delay = t->driveDelays.value(tn, 0);
                t->driveCalls << tn;
                if (delay) co_await delayOn(t->clock, std::chrono::milliseconds(delay));
                co_return t->driveAnswers.value(tn);
            }(this, tenant.value_or(QString()));
        };
        s.predictDocumentTypes = [this](QString, QStringList drives, std::optional<qint64> cache)
            -> QCoro::Task<Predicted<BackEndDocTypePrediction>> {
            typeCalls << drives.join(u',') +
                             (cache ? QStringLiteral("#") + QString::number(*cache) : QString());
            return [](Predicted<BackEndDocTypePrediction> a)
                       -> QCoro::Task<Predicted<BackEndDocTypePrediction>> {
                co_return a;
            }(typeAnswer);
        };
        s.predictGlobalDocumentTypes =
            [this](QString, QString tenant) -> QCoro::Task<Predicted<BackEndDocTypePrediction>> {
            globalCalls << tenant;
            return [](Predicted<BackEndDocTypePrediction> a)
                       -> QCoro::Task<Predicted<BackEndDocTypePrediction>> {
                co_return a;
            }(globalAnswer);
        };
        s.templates = [this]() -> QCoro::Task<std::vector<BackEndDocumentTypeResult>> {
            ++templateCalls;
            return [](std::vector<BackEndDocumentTypeResult> t)
                       -> QCoro::Task<std::vector<BackEndDocumentTypeResult>> {
                co_return t;
            }(templates);
        };
        s.documentTypesByDocLib = [this](QStringList drives, QStringList tenants) {
            docLibCalls << drives.join(u',') + u'|' + tenants.join(u',');
            return [](std::vector<BackEndDocumentTypeResult> t)
                       -> QCoro::Task<std::vector<BackEndDocumentTypeResult>> {
                co_return t;
            }(libraryTypes);
        };
        s.documentTypesByTenant = [this](QString) {
            return
                [](std::vector<BackEndDocumentTypeResult> t)
                    -> QCoro::Task<std::vector<BackEndDocumentTypeResult>> { co_return t; }(types);
        };
        s.predictOpenAiTags =
            [this](int, QString path) -> QCoro::Task<Predicted<CustomFieldPrediction>> {
            return [](SmartUploadHolderTest* t,
                      QString p) -> QCoro::Task<Predicted<CustomFieldPrediction>> {
                ++t->aiInFlight;
                t->aiMaxInFlight = std::max(t->aiMaxInFlight, t->aiInFlight);
                co_await delayOn(t->clock, std::chrono::milliseconds(100));
                --t->aiInFlight;
                Predicted<CustomFieldPrediction> a;
                a.items.push_back(
                    {5, QStringLiteral("AI ") + QFileInfo(p).baseName(), true, {}, false, {}});
                co_return a;
            }(this, path);
        };
        s.emailMeta = [this](QString path) -> QCoro::Task<EmailMeta> {
            return [](EmailMeta m) -> QCoro::Task<EmailMeta> {
                co_return m;
            }(path.endsWith(QLatin1String(".eml")) ? email : EmailMeta{});
        };
        s.imageMeta = [](QString) -> QCoro::Task<ImageMeta> {
            return []() -> QCoro::Task<ImageMeta> {
                ImageMeta m;
                m.insert(QStringLiteral("EXIF DateTimeOriginal"),
                         {QStringLiteral("2023:07:14 09:30:05"), {}});
                co_return m;
            }();
        };
        s.registerBatch = [this](bool) { return QStringLiteral("batch-%1").arg(++batches); };
        s.uploadFile = [this](UploadRequest r) -> QCoro::Task<void> {
            return [](SmartUploadHolderTest* t, UploadRequest req) -> QCoro::Task<void> {
                if (t->refuseUploads ||
                    (t->refuseAfter && int(t->queued.size()) >= *t->refuseAfter))
                    throw std::runtime_error("refused");
                t->queued.push_back(std::move(req));
                co_return;
            }(this, std::move(r));
        };
        s.repositoryOf = [this](const BackEndDocumentTypeResult& type) {
            return type.documentLibraryGuid ? library : nullptr;
        };
        s.toast = [this](const Toast& t) { toasts.push_back(t); };
        s.librarySelectionItems = [this](QString) {
            return [](std::vector<LibrarySelectionItem> items)
                       -> QCoro::Task<std::vector<LibrarySelectionItem>> {
                co_return items;
            }(libraryItems);
        };
        s.tempRepository =
            [this](
                LibrarySelectionItem item) -> QCoro::Task<std::shared_ptr<IFileManagerRepository>> {
            ++madeRepositories;
            return [](QString id) -> QCoro::Task<std::shared_ptr<IFileManagerRepository>> {
                DocumentLibraryInfo info;
                info.lib.id = id;
                co_return std::make_shared<IFileManagerRepository>(info);
            }(item.id1);
        };
        return s;
    }
    std::unique_ptr<SmartUploadCubit> holder(QStringList paths,
                                             std::optional<TenantInfo> connection = {}) {
        auto h = std::make_unique<SmartUploadCubit>(services(), types, std::move(paths),
                                                    std::move(connection), true);
        h->state().fbKey->form = &form;
        return h;
    }
    void settle() {
        waitUntilDriving(
            clock, [] { return false; }, 300);
    }

    QTemporaryDir dir;
    FakeClock clock;
    test::SmartUploadTestForm form;
    std::vector<TenantInfo> connections{holderConnection("T1"), holderConnection("T2")};
    std::vector<BackEndDocumentTypeResult> types{holderType(10)};
    QMap<QString, int> driveDelays;
    QMap<QString, Predicted<BackEndDrivePrediction>> driveAnswers;
    Predicted<BackEndDocTypePrediction> typeAnswer;
    Predicted<BackEndDocTypePrediction> globalAnswer;
    QStringList globalCalls;
    std::vector<BackEndDocumentTypeResult> templates;
    int templateCalls = 0;
    std::vector<BackEndDocumentTypeResult> libraryTypes;
    QStringList docLibCalls;
    QStringList driveCalls;
    QStringList typeCalls;
    EmailMeta email;
    int aiInFlight = 0;
    int aiMaxInFlight = 0;
    int batches = 0;
    bool refuseUploads = false;
    std::optional<int> refuseAfter;
    int madeRepositories = 0;
    std::vector<LibrarySelectionItem> libraryItems;
    std::shared_ptr<IFileManagerRepository> library = [] {
        DocumentLibraryInfo info;
        info.lib.id = QStringLiteral("lib-1");
        return std::make_shared<IFileManagerRepository>(info);
    }();
    std::vector<UploadRequest> queued;
    std::vector<Toast> toasts;
};

}  // namespace

// A late answer of an earlier connection changes nothing; the newest request alone fills the
// list and ends the loading.
TEST_F(SmartUploadHolderTest, OnlyTheNewestLibraryPredictionActs) {
    driveDelays["T1"] = 1000;
    driveAnswers["T1"].items = {{"old", "Old library", 0.9, 1}};
    driveAnswers["T2"].items = {{"new", "New library", 0.8, 2}};
    auto h = holder({file("a.pdf")});
    runTask(h->selectConnection(holderConnection("T1")));
    EXPECT_TRUE(h->state().drivePredictionLoading);
    runTask(h->selectConnection(holderConnection("T2")));
    settle();
    clock.advance(std::chrono::milliseconds(2000));
    settle();
    ASSERT_EQ(h->state().drivePredictions.size(), 1u);
    EXPECT_EQ(h->state().drivePredictions.front().driveId, QStringLiteral("new"));
    EXPECT_FALSE(h->state().drivePredictionLoading);
}

// A failed prediction says so and keeps the library step; an empty answer skips it for that
// connection only.
TEST_F(SmartUploadHolderTest, FailedAndEmptyLibraryPredictionsDiffer) {
    driveAnswers["T1"].error = QStringLiteral("scenario error");
    auto h = holder({file("a.pdf")});
    runTask(h->selectConnection(holderConnection("T1")));
    settle();
    EXPECT_EQ(h->state().predictionError, QStringLiteral("scenario error"));
    EXPECT_FALSE(h->state().noLibrariesfound.has_value());
    EXPECT_FALSE(h->state().skipDirvePrediction());

    runTask(h->selectConnection(holderConnection("T2")));  // empty answer
    settle();
    EXPECT_EQ(h->state().noLibrariesfound, true);
    EXPECT_EQ(typeCalls, QStringList{"lib-2"});  // the connection's libraries
    runTask(h->selectConnection(holderConnection("T1")));
    settle();
    EXPECT_FALSE(h->state().noLibrariesfound.value_or(false));

    // Choosing a library sends its cache id instead of the file.
    driveAnswers["T1"] = {};
    driveAnswers["T1"].items = {{"lib-1", "Invoices", 0.9, 42}};
    runTask(h->selectConnection(holderConnection("T1")));
    settle();
    runTaskDriving(clock, h->runDocumentTypePrediction(h->state().drivePredictions.front()));
    settle();
    EXPECT_EQ(typeCalls.back(), QStringLiteral("lib-1#42"));
    EXPECT_EQ(h->state().preSelectedLibraryId, QStringLiteral("lib-1"));
}

// Leaving a file keeps what was typed since the last save; overwrite for all or only the
// empty files; the jump finds the next file that misses a required value, wrapping around.
TEST_F(SmartUploadHolderTest, PerFileValuesFollowNavigationAndOverwrite) {
    auto h = holder({file("a.pdf"), file("b.pdf"), file("c.pdf")});
    SmartUploadUpdate u;
    u.selectedDocumentType = types.front();
    h->updateState(u);
    form.current = {{"cf_5", "typed"}};  // not saved yet
    runTask(h->nextFile());
    EXPECT_EQ(h->state().fbValues[0].value("cf_5"), QVariant("typed"));
    EXPECT_EQ(h->state().selectedIndex, 1);
    EXPECT_TRUE(form.current.value("cf_5").isNull());

    h->overWriteValue(5, QVariant(), true);
    h->overWriteValueAtIndex(1, 5, QVariant(false));
    h->overWriteValue(5, QStringLiteral("all empty"), false);
    EXPECT_EQ(h->state().fbValues[0].value("cf_5"), QVariant("all empty"));
    EXPECT_EQ(h->state().fbValues[1].value("cf_5"), QVariant(false));
    EXPECT_EQ(h->state().fbValues[2].value("cf_5"), QVariant("all empty"));

    h->overWriteValueAtIndex(0, 5, QString());
    h->overWriteValueAtIndex(99, 5, QStringLiteral("ignored"));  // outside the batch
    runTask(h->nextFile());                                      // to file 3
    runTaskDriving(clock, h->jumpToFileWithMissingTags());
    EXPECT_EQ(h->state().selectedIndex, 0);  // wrapped around
}

// Autofill fills only what is missing: typed values stay and no field is cleared.
TEST_F(SmartUploadHolderTest, AutofillFillsMissingValuesOnly) {
    email[EmailOption::from] = QStringLiteral("anna@example.test");
    auto h = holder({file("mail.eml"), file("photo.jpg")});
    h->overWriteValueAtIndex(1, 5, QStringLiteral("typed"));
    runTask(h->updateCfsFromFileData(email, {}, 0));  // no type yet: nothing
    EXPECT_TRUE(h->state().fbValues[0].isEmpty());
    SmartUploadUpdate u;
    u.selectedDocumentType = types.front();
    h->updateState(u);
    settle();
    clock.advance(std::chrono::milliseconds(2000));
    settle();
    EXPECT_EQ(h->state().fbValues[0].value("cf_5"), QVariant("anna@example.test"));
    EXPECT_EQ(h->state().fbValues[1].value("cf_5"), QVariant("typed"));  // kept
    EXPECT_EQ(h->state().fbValues[1].value("cf_6").toDateTime(),
              QDateTime(QDate(2023, 7, 14), QTime(9, 30, 5)));
}

// The AI values go out at most four at a time and land in their own files.
TEST_F(SmartUploadHolderTest, AiValuesGoOutFourAtATime) {
    QStringList paths;
    for (int i = 0; i < 6; ++i) paths << file(QStringLiteral("f%1.pdf").arg(i));
    auto h = holder(paths);
    SmartUploadUpdate u;
    u.selectedDocumentType = types.front();
    h->updateState(u);
    runTaskDriving(clock, h->predictSelected());
    EXPECT_EQ(aiMaxInFlight, 4);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(h->state().fbValues[i].value("cf_5"), QVariant(QStringLiteral("AI f%1").arg(i)));
    EXPECT_FALSE(h->state().genAiPredictionLoading);
}

// Upload results: none while one runs or with invalid input, false with a gap (nothing queued)
// or a file that went missing (named, nothing queued, flag cleared), true with all queued under
// unique names. The type's library not being connected queues nothing either.
TEST_F(SmartUploadHolderTest, UploadQueuesAllOrNothing) {
    const QString a = file("a.pdf");
    const QString b = file("b.pdf");
    auto h = holder({a, b});
    SmartUploadUpdate u;
    u.selectedDocumentType = types.front();
    h->updateState(u);
    EXPECT_EQ(runTask(h->upload()), std::optional<bool>(false));  // file 1 misses Customer
    EXPECT_TRUE(queued.empty());
    EXPECT_FALSE(h->state().uploadInProgress);

    form.current = {{"cf_5", "ACME"}};
    form.save();
    h->overWriteValueAtIndex(1, 5, QStringLiteral("acme"));
    form.valid = false;
    EXPECT_EQ(runTask(h->upload()), std::nullopt);
    form.valid = true;

    QFile::remove(b);
    EXPECT_EQ(runTask(h->upload()), std::optional<bool>(false));
    EXPECT_TRUE(queued.empty());
    EXPECT_TRUE(h->state().uploadError->contains("b.pdf"));
    EXPECT_FALSE(h->state().uploadInProgress);
    file("b.pdf");

    auto unconnected = library;
    library.reset();
    EXPECT_EQ(runTask(h->upload()), std::optional<bool>(false));
    EXPECT_TRUE(queued.empty());
    EXPECT_TRUE(h->state().uploadError->contains("no target library"));
    library = unconnected;

    EXPECT_EQ(runTask(h->upload()), std::optional<bool>(true));
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0].filename, QStringLiteral("ACME-001.pdf"));
    EXPECT_EQ(queued[1].filename, QStringLiteral("acme-002.pdf"));
    EXPECT_EQ(queued[0].smartPathComponents, QStringList({"In", "ACME"}));
    EXPECT_EQ(queued[0].customFieldValues.value(5), QStringLiteral("ACME"));
    EXPECT_EQ(queued[0].uploadBatchId, queued[1].uploadBatchId);
    EXPECT_EQ(queued[0].repository, library);
    EXPECT_FALSE(queued[0].waitUntilFinished);

    queued.clear();
    refuseUploads = true;
    EXPECT_EQ(runTask(h->upload()), std::optional<bool>(false));
    EXPECT_FALSE(h->state().uploadInProgress);
    EXPECT_TRUE(h->state().uploadError.has_value());
    EXPECT_EQ(h->state().filePath, QStringList({a, b}));
}

// A hand-off refused part-way says exactly which files were queued and which not, and the
// queued ones leave the batch, so that a second press sends only the rest.
TEST_F(SmartUploadHolderTest, AHandOffRefusedPartWaySaysWhichWereQueued) {
    const QString a = file("a.pdf");
    const QString b = file("b.pdf");
    const QString c = file("c.pdf");
    auto h = holder({a, b, c});
    SmartUploadUpdate u;
    u.selectedDocumentType = types.front();
    h->updateState(u);
    form.current = {{"cf_5", "ACME"}};
    form.save();
    h->overWriteValue(5, QStringLiteral("ACME"), true);
    refuseAfter = 1;
    EXPECT_EQ(runTask(h->upload()), std::optional<bool>(false));
    ASSERT_EQ(queued.size(), 1u);
    const QString error = h->state().uploadError.value_or(QString());
    EXPECT_TRUE(error.contains("Queued: a.pdf")) << error.toStdString();
    EXPECT_TRUE(error.contains("Not queued: b.pdf, c.pdf")) << error.toStdString();
    EXPECT_EQ(h->state().filePath, QStringList({b, c}));
    EXPECT_EQ(h->state().fbValues.size(), 2u);
    EXPECT_FALSE(h->state().uploadInProgress);
    refuseAfter.reset();
    EXPECT_EQ(runTask(h->upload()), std::optional<bool>(true));
    ASSERT_EQ(queued.size(), 3u);
    EXPECT_EQ(queued[1].localPath, b);
    EXPECT_EQ(queued[2].localPath, c);
}

// After a refusal part-way the form shows a file that is still in the batch, with that file's
// values, whichever file it showed: the next press uploads each file with its own values.
TEST_F(SmartUploadHolderTest, AfterARefusalPartWayEachFileKeepsItsOwnValues) {
    const QStringList values{"Alpha", "Beta", "Gamma"};
    struct Case {
        const char* name;
        int shown;          // the file the form shows when "Upload" is pressed
        QString shownNext;  // the file it shows once the queued one left
    };
    const Case cases[] = {
        {"the queued file was shown", 0, "b.pdf"},
        {"a file after the queued one was shown", 1, "b.pdf"},
        {"the last file was shown", 2, "c.pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        queued.clear();
        const QStringList paths{file("a.pdf"), file("b.pdf"), file("c.pdf")};
        auto h = holder(paths);
        SmartUploadUpdate u;
        u.selectedDocumentType = types.front();
        h->updateState(u);
        for (int i = 0; i < int(paths.size()); ++i) h->overWriteValueAtIndex(i, 5, values[i]);
        form.current = {{"cf_5", values[0]}};
        form.save();
        for (int i = 0; i < c.shown; ++i) runTask(h->nextFile());
        ASSERT_EQ(form.current.value("cf_5").toString(), values[c.shown]);

        refuseAfter = 1;
        EXPECT_EQ(runTask(h->upload()), std::optional<bool>(false));
        ASSERT_EQ(h->state().filePath, QStringList({paths[1], paths[2]}));
        const int shown = h->state().selectedIndex;
        ASSERT_TRUE(shown == 0 || shown == 1);
        EXPECT_EQ(QFileInfo(h->state().filePath[shown]).fileName(), c.shownNext);
        EXPECT_EQ(form.current.value("cf_5").toString(),
                  h->state().fbValues[size_t(shown)].value("cf_5").toString())
            << "the form shows the values of the file it shows";

        refuseAfter.reset();
        EXPECT_EQ(runTask(h->upload()), std::optional<bool>(true));
        ASSERT_EQ(queued.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(queued[size_t(i)].localPath, paths[i]);
            EXPECT_EQ(queued[size_t(i)].customFieldValues.value(5), values[i]) << i;
            EXPECT_EQ(queued[size_t(i)].filename, values[i] + ".pdf") << i;
        }
    }
}

// The dialog is gone long before the transfers end: once every file of a batch has ended, one
// toast confirms the stored ones (a failure has the queue's own error toast); a batch of which
// nothing was stored confirms nothing, and a file that never started does not hold it up.
TEST_F(SmartUploadHolderTest, TheEndOfABatchIsConfirmedOnce) {
    const QString a = file("a.pdf");
    const QString b = file("b.pdf");
    const QString c = file("c.pdf");
    const auto stored = [](const QString& name) {
        FileManagerFile f;
        f.id = name;
        f.name = name;
        return std::optional<FileManagerFile>(f);
    };
    struct Case {
        const char* what;
        QStringList files;
        std::optional<int> refuseAfter;
        std::vector<bool> outcomes;  // of the queued files, in the order they end
        QString toast;               // empty: none
    };
    const Case cases[] = {
        {"both stored",
         {a, b},
         {},
         {true, true},
         corvanta::tr("file_manager.smart_upload.uploaded_many", {"2"})},
        {"one failed",
         {a, b},
         {},
         {false, true},
         corvanta::tr("file_manager.smart_upload.uploaded_one", {"acme-002.pdf"})},
        {"none stored", {a, b}, {}, {false, false}, {}},
        {"two never started",
         {a, b, c},
         1,
         {true},
         corvanta::tr("file_manager.smart_upload.uploaded_one", {"ACME-001.pdf"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        queued.clear();
        toasts.clear();
        auto h = holder(c.files);
        SmartUploadUpdate u;
        u.selectedDocumentType = types.front();
        h->updateState(u);
        form.current = {{"cf_5", "ACME"}};
        form.save();
        for (int i = 1; i < int(c.files.size()); ++i)
            h->overWriteValueAtIndex(i, 5, QStringLiteral("acme"));
        refuseAfter = c.refuseAfter;
        runTask(h->upload());
        refuseAfter.reset();
        ASSERT_EQ(queued.size(), c.outcomes.size());
        for (size_t i = 0; i < queued.size(); ++i) {
            EXPECT_TRUE(toasts.empty()) << "confirmed before the batch ended";
            queued[i].onFinished(c.outcomes[i] ? stored(queued[i].filename) : std::nullopt);
        }
        if (c.toast.isEmpty()) {
            EXPECT_TRUE(toasts.empty());
            continue;
        }
        ASSERT_EQ(toasts.size(), 1u);
        EXPECT_EQ(toasts[0].kind, Toast::Kind::success);
        EXPECT_EQ(toasts[0].message, c.toast);
    }
}

// A type for a whole connection files each file into the library chosen for it; one
// repository is made per chosen library for the batch, and names are numbered per library.
TEST_F(SmartUploadHolderTest, AConnectionWideTypeFilesEachFileIntoItsChosenLibrary) {
    BackEndDocumentTypeResult global = types.front();
    global.documentLibraryGuid.reset();
    global.isTenantGlobal = true;
    BackEndCustomFieldOrder target;
    target.customField.customFieldId = 9;
    target.customField.customFieldName = QStringLiteral("Library");
    target.customField.typeNumber = 9;
    global.customFields.push_back(target);
    global.pathTemplate = QStringLiteral("In");
    LibrarySelectionItem one;
    one.id1 = QStringLiteral("lib-1");
    one.title = QStringLiteral("Invoices");
    LibrarySelectionItem two = one;
    two.id1 = QStringLiteral("lib-2");
    two.title = QStringLiteral("Archive");
    libraryItems = {one, two};
    auto h = holder({file("a.pdf"), file("b.pdf"), file("c.pdf")}, holderConnection("T1"));
    SmartUploadUpdate u;
    u.selectedDocumentType = global;
    h->updateState(u);
    settle();
    ASSERT_TRUE(h->state().librarySelectionItems.has_value());
    h->overWriteValue(5, QStringLiteral("ACME"), true);
    h->overWriteValueAtIndex(0, 9, QStringLiteral("lib-1"));
    h->overWriteValueAtIndex(1, 9, QStringLiteral("lib-2"));
    h->overWriteValueAtIndex(2, 9, QStringLiteral("lib-1"));
    form.current = h->state().fbValues[0];
    form.save();
    EXPECT_EQ(runTask(h->upload()), std::optional<bool>(true))
        << h->state().uploadError.value_or(QString()).toStdString();
    ASSERT_EQ(queued.size(), 3u);
    EXPECT_EQ(madeRepositories, 2);
    EXPECT_EQ(queued[0].repository, queued[2].repository);
    EXPECT_NE(queued[0].repository, queued[1].repository);
    EXPECT_EQ(queued[1].selectedLibrary->id1, QStringLiteral("lib-2"));
    EXPECT_EQ(queued[0].filename, QStringLiteral("ACME-001.pdf"));
    EXPECT_EQ(queued[1].filename, QStringLiteral("ACME.pdf"));
    EXPECT_EQ(queued[2].filename, QStringLiteral("ACME-002.pdf"));
}

// A closed holder is not changed by answers that arrive later.
TEST_F(SmartUploadHolderTest, AClosedHolderIsNotTouched) {
    driveDelays["T1"] = 1000;
    driveAnswers["T1"].items = {{"lib-1", "Invoices", 0.9, 1}};
    auto h = holder({file("a.pdf")});
    runTask(h->selectConnection(holderConnection("T1")));
    const auto before = h->state();
    h->close();
    clock.advance(std::chrono::milliseconds(2000));
    settle();
    EXPECT_EQ(h->state(), before);
}

// A type's defaults apply as in the properties dialog: "Open" to every file that holds no
// status, "[today]" to a date; a select's default that is no option, and "[today]" of a text,
// are left out; a typed value stays, and the values of a chosen prediction go over them.
TEST_F(SmartUploadHolderTest, ATypesDefaultsFillEachFilesEmptyFields) {
    BackEndDocumentTypeResult type = types.front();
    type.customFields[0].defaultValue = QStringLiteral("[today]");  // a text: none
    BackEndCustomFieldOrder status;
    status.customField.customFieldId = 7;
    status.customField.customFieldName = QStringLiteral("Status");
    status.customField.typeNumber = 7;
    status.customField.dropdownItems = std::vector<BackEndCustomFieldSelectionItem>{{}, {}};
    (*status.customField.dropdownItems)[0].text = QStringLiteral("Open");
    (*status.customField.dropdownItems)[1].text = QStringLiteral("Approved");
    status.defaultValue = QStringLiteral("Open");
    BackEndCustomFieldOrder stage = status;
    stage.customField.customFieldId = 8;
    stage.defaultValue = QStringLiteral("Gone");
    type.customFields[1].defaultValue = QStringLiteral("[today]");  // the date field 6
    type.customFields.push_back(status);
    type.customFields.push_back(stage);
    auto h = holder({file("a.pdf"), file("b.pdf")});
    h->overWriteValueAtIndex(1, 7, QStringLiteral("Approved"));
    SmartUploadUpdate u;
    u.selectedDocumentType = type;
    h->updateState(u);
    const auto& values = h->state().fbValues;
    EXPECT_EQ(values[0].value("cf_7"), QVariant("Open"));
    EXPECT_EQ(values[1].value("cf_7"), QVariant("Approved"));
    EXPECT_EQ(values[0].value("cf_6").toDateTime(), clock.now());
    EXPECT_FALSE(values[0].contains("cf_5"));
    EXPECT_FALSE(values[0].contains("cf_8"));

    CustomFieldPrediction predicted{5, QStringLiteral("ACME Ltd"), true, {}, false, {}};
    CustomFieldPrediction due{6, QStringLiteral("2024-06-30"), false, {}, false, {}};
    runTaskDriving(clock, h->setPredictedValues({predicted, due}, type));
    EXPECT_EQ(h->state().fbValues[0].value("cf_5"), QVariant("ACME Ltd"));
    EXPECT_EQ(h->state().fbValues[0].value("cf_6"), QVariant("2024-06-30")) << "not today";
    EXPECT_EQ(h->state().fbValues[0].value("cf_7"), QVariant("Open"));
}

// The lists offer the chosen connection's types, and once a target library is chosen only its
// types and those of the whole connection: a contract type of "Contracts" is not offered for a
// file going to "Invoices".
TEST(SmartUploadOfferedTypes, OnlyTypesThatApplyToTheChosenLibraryAreOffered) {
    const auto type = [](const char* name, const char* tenant, std::optional<QString> library,
                         bool global) {
        BackEndDocumentTypeResult t;
        t.name = QString::fromUtf8(name);
        t.tenantId = QString::fromUtf8(tenant);
        t.documentLibraryGuid = std::move(library);
        t.isTenantGlobal = global;
        return t;
    };
    SmartUploadState s = SmartUploadState::initial(
        {type("Invoice", "T1", "invoices", false), type("Contract", "T1", "contracts", false),
         type("Receipt", "t1", std::nullopt, true), type("Other tenant", "T2", "x", false)},
        {"a.pdf"}, std::nullopt, true);
    const auto names = [&s] {
        QStringList out;
        for (int i : s.offeredDocumentTypes()) out << s.documentTypes[size_t(i)].name;
        return out;
    };
    EXPECT_EQ(names(), QStringList({"Invoice", "Contract", "Receipt", "Other tenant"}));
    s.selectedConnection = holderConnection("T1");
    EXPECT_EQ(names(), QStringList({"Invoice", "Contract", "Receipt"}));
    s.preSelectedLibraryId = QStringLiteral("invoices");
    EXPECT_EQ(names(), QStringList({"Invoice", "Receipt"}));
}

// The library step offers the predicted libraries that are connected here; a connection
// connected as a whole ("_ALL_") takes every prediction.
TEST_F(SmartUploadHolderTest, TheLibraryStepOffersConnectedLibrariesOnly) {
    driveAnswers["T1"].items = {{"lib-1", "Invoices", 0.5, 1}, {"elsewhere", "Other", 0.9, 2}};
    auto h = holder({file("a.pdf")});
    runTask(h->selectConnection(holderConnection("T1")));
    settle();
    ASSERT_EQ(h->state().drivePredictions.size(), 2u);
    const auto candidates = h->driveCandidates();
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_EQ(candidates[0].driveId, QStringLiteral("lib-1"));
}

// The individual storage ("dorvik") skips the library step while the list holds no type of its
// own connection that is not connection-wide; any other connection only after an empty library
// answer.
TEST(SmartUploadLibraryStep, TheIndividualStorageSkipsItWithoutTypesOfItsOwn) {
    const auto type = [](const char* tenant, bool global) {
        BackEndDocumentTypeResult t;
        t.tenantId = QString::fromUtf8(tenant);
        t.isTenantGlobal = global;
        return t;
    };
    const struct {
        const char* name;
        const char* key;
        std::vector<BackEndDocumentTypeResult> types;
        std::optional<bool> noLibraries;
        bool skipped;
    } cases[] = {
        {"dorvik, connection-wide types only", "dorvik", {type("D1", true)}, {}, true},
        {"dorvik, a type of another connection", "dorvik", {type("T1", false)}, {}, true},
        {"dorvik, a library type of its own", "dorvik", {type("D1", false)}, {}, false},
        {"dorvik, own type but no library found", "dorvik", {type("D1", false)}, true, true},
        {"graph, no answer yet", "SP", {}, {}, false},
        {"graph, an empty answer", "SP", {}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SmartUploadState s =
            SmartUploadState::initial(c.types, {"a.pdf"}, holderConnection("D1", c.key), true);
        s.noLibrariesfound = c.noLibraries;
        EXPECT_EQ(s.skipDirvePrediction(), c.skipped);
    }
}

// The individual storage without a library type of its own asks the connection-wide prediction
// at once; its answers are marked global, and choosing one fetches the values the global way.
TEST_F(SmartUploadHolderTest, TheIndividualStorageAsksTheConnectionWidePrediction) {
    types = {holderType(10)};
    types[0].tenantId = QStringLiteral("D1");
    types[0].isTenantGlobal = true;
    BackEndDocTypePrediction receipt;
    receipt.documentTypeId = 10;
    receipt.mappingId = QStringLiteral("m-1");
    globalAnswer.items = {receipt};
    bool askedGlobal = false;
    auto s = services();
    s.predictTags = [&askedGlobal](QString, qint64, QString,
                                   bool global) -> QCoro::Task<Predicted<CustomFieldPrediction>> {
        askedGlobal = global;
        return []() -> QCoro::Task<Predicted<CustomFieldPrediction>> { co_return {}; }();
    };
    auto g = std::make_unique<SmartUploadCubit>(s, types, QStringList{file("b.pdf")},
                                                holderConnection("D1", "dorvik"), true);
    g->state().fbKey->form = &form;
    settle();
    EXPECT_TRUE(driveCalls.isEmpty()) << "no library prediction";
    EXPECT_EQ(globalCalls, QStringList{"D1"});
    ASSERT_EQ(g->state().prediction.size(), 1u);
    EXPECT_EQ(g->state().prediction[0].isGlobal, true);
    EXPECT_FALSE(g->state().docTypePredictionLoading);
    runTaskDriving(clock, g->selectPredicted(g->state().prediction[0], types[0]));
    EXPECT_TRUE(askedGlobal);
    // A batch gets no prediction.
    globalCalls.clear();
    auto batch =
        std::make_unique<SmartUploadCubit>(s, types, QStringList{file("c.pdf"), file("d.pdf")},
                                           holderConnection("D1", "dorvik"), true);
    settle();
    EXPECT_TRUE(globalCalls.isEmpty());
}

// Reloaded for the chosen connection: list types are left out, and every type and field carries
// the connection, so connection-wide types of another tenant belong to it. Templates load once
// for a single readable file, never for a batch.
TEST_F(SmartUploadHolderTest, ReloadedTypesBelongToTheConnectionAndListTypesStayOut) {
    BackEndDocumentTypeResult list = holderType(11);
    list.isListType = true;
    BackEndDocumentTypeResult foreign = holderType(12);
    foreign.tenantId = QStringLiteral("elsewhere");
    foreign.isTenantGlobal = true;
    libraryTypes = {list, foreign};
    BackEndDocumentTypeResult templ = holderType(90);
    templ.name = QStringLiteral("Offer template");
    templates = {templ};
    auto h = holder({file("a.pdf")});
    settle();
    EXPECT_EQ(templateCalls, 1);
    ASSERT_EQ(h->state().templateSuggestions.size(), 1u);
    runTask(h->selectConnection(holderConnection("T1")));
    runTask(h->reloadDocTypsForConnectionSlection());
    EXPECT_EQ(docLibCalls.back(), QStringLiteral("lib-1|T1"));
    ASSERT_EQ(h->state().documentTypes.size(), 1u);
    const auto& kept = h->state().documentTypes[0];
    EXPECT_EQ(kept.documentTypeId, 12);
    EXPECT_EQ(kept.tenantId, QStringLiteral("T1"));
    for (const auto& o : kept.customFields) EXPECT_EQ(o.customField.tenantId, QStringLiteral("T1"));
    // The start-up load leaves list types out too.
    types.clear();
    libraryTypes = {list, holderType(13)};
    auto fresh = holder({file("b.pdf"), file("c.pdf")});
    settle();
    ASSERT_EQ(fresh->state().documentTypes.size(), 1u);
    EXPECT_EQ(fresh->state().documentTypes[0].documentTypeId, 13);
    EXPECT_EQ(templateCalls, 1) << "a batch gets no template suggestions";
}

// Which fetched values stay beside the fields (`predictions`) and which reach the form, by the
// field's kind; "null" and empty values reach no form, and a chosen library stands for the
// library field.
TEST_F(SmartUploadHolderTest, FetchedValuesStayInPredictionsByKind) {
    BackEndDocumentTypeResult type;
    type.name = QStringLiteral("Kinds");
    type.documentTypeId = 20;
    const auto field = [&type](int id, int kind) {
        BackEndCustomFieldOrder o;
        o.customField.customFieldId = id;
        o.customField.customFieldName = QStringLiteral("F%1").arg(id);
        o.customField.typeNumber = kind;
        type.customFields.push_back(o);
    };
    for (int kind = 0; kind <= 10; ++kind) field(100 + kind, kind);
    type.customFields[7].customField.dropdownItems =
        std::vector<BackEndCustomFieldSelectionItem>(2);
    (*type.customFields[7].customField.dropdownItems)[0].text = QStringLiteral("invoice");
    (*type.customFields[7].customField.dropdownItems)[1].text = QStringLiteral("offer");
    field(200, 7);  // a select whose value is no option
    type.customFields.back().customField.dropdownItems =
        type.customFields[7].customField.dropdownItems;
    std::vector<CustomFieldPrediction> answer;
    const auto value = [&answer](int id, const char* text) {
        answer.push_back({id, QString::fromUtf8(text), false, {}, false, {}});
    };
    const struct {
        int id;
        const char* value;
        bool staysInPredictions;
        bool reachesForm;
    } cases[] = {
        {100, "ACME", true, true},
        {101, "true", false, true},
        {102, "7", true, true},
        {103, "12.5", true, true},
        {104, "2024-03-05", true, true},
        {105, "2024-03-05T10:00", true, true},
        {106, "10:00", true, true},
        {107, "Invoice", true, true},
        {200, "bill", false, true},
        {108, "a,b", false, true},
        {109, "predicted-lib", true, true},
        {110, "ben@x.test", false, true},
        {999, "not a field", true, false},
        {100, "null", true, false},
    };
    for (const auto& c : cases) value(c.id, c.value);
    auto h = holder({file("a.pdf")});
    runTaskDriving(clock, h->setPredictedValues(answer, type));
    const auto predictions = h->state().predictions.value_or(QMap<int, QString>{});
    const QVariantMap stored = h->state().fbValues[0];
    for (const auto& c : cases) {
        if (QLatin1String(c.value) == QLatin1String("null")) continue;  // a later entry, below
        SCOPED_TRACE(c.id);
        EXPECT_EQ(predictions.contains(c.id), c.staysInPredictions);
        EXPECT_EQ(stored.contains(cfKey(c.id)), c.reachesForm);
    }
    // The later "null" for field 100 replaced its prediction but reached no form value.
    EXPECT_EQ(predictions.value(100), QStringLiteral("null"));
    EXPECT_EQ(stored.value(cfKey(100)), QVariant("ACME"));

    // With a library chosen in the library step, it stands for the library field, named or not.
    auto chosen = holder({file("b.pdf")});
    driveAnswers["T1"].items = {{"lib-1", "Invoices", 0.9, 5}};
    runTask(chosen->selectConnection(holderConnection("T1")));
    settle();
    runTaskDriving(clock, chosen->runDocumentTypePrediction(chosen->state().drivePredictions[0]));
    runTaskDriving(clock, chosen->setPredictedValues({}, type));
    EXPECT_EQ(chosen->state().predictions->value(109), QStringLiteral("lib-1"));
}
