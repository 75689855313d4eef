// The smart-upload screens offscreen, saved under build/screens/smart_upload/.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QTemporaryDir>

#include "corvanta_ui/button.h"
#include "corvanta_ui/form.h"
#include "features/smart_upload/widget/smart_upload_dialog.h"
#include "features/smart_upload/widget/smart_upload_drop_region.h"
#include "support/fake_clock.h"
#include "support/test_support.h"

using namespace corvanta;
using namespace corvanta::test;

namespace {

void saveScreen(QWidget& w, const QString& name) {
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.grab().save(screensDir("smart_upload") + QLatin1Char('/') + name + ".png"));
}

BackEndDocumentTypeResult screenType() {
    BackEndDocumentTypeResult t;
    t.name = QStringLiteral("Invoice");
    t.documentTypeId = 10;
    t.documentLibraryGuid = QStringLiteral("lib-1");
    t.namingTemplate = QStringLiteral("Invoice [[!5]]");
    t.pathTemplate = QStringLiteral("[[!5]]/[[!6]]");
    t.allowSubfolders = true;
    BackEndCustomFieldOrder customer;
    customer.required = true;
    customer.customField.customFieldId = 5;
    customer.customField.customFieldName = QStringLiteral("Customer");
    BackEndCustomFieldOrder amount;
    amount.customField.customFieldId = 6;
    amount.customField.customFieldName = QStringLiteral("Amount");
    amount.customField.typeNumber = 3;
    t.customFields = {customer, amount};
    return t;
}

class SmartUploadScreensTest : public ::testing::Test {
protected:
    QString file(const QString& name) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write("text");
        return f.fileName();
    }
    SmartUploadDialogServices services() {
        SmartUploadDialogServices s;
        s.holder.clock = &clock;
        s.holder.cloudConnections = [] {
            TenantInfo a;
            a.tenantId = "T1";
            a.displayName = "Contoso";
            a.key = "SP";
            TenantInfo b;
            b.tenantId = "T2";
            b.displayName = "Storage";
            b.key = "dorvik";
            return std::vector<TenantInfo>{a, b};
        };
        s.documentTypeActions = typeActions;
        return s;
    }
    std::unique_ptr<SmartUploadDialog> dialog(QStringList paths) {
        auto cubit = std::make_unique<SmartUploadCubit>(
            services().holder, std::vector{screenType()}, paths, std::nullopt, true);
        auto d = std::make_unique<SmartUploadDialog>(std::move(cubit), services());
        d->resize(1100, 700);
        d->show();
        QCoreApplication::processEvents();
        return d;
    }
    QTemporaryDir dir;
    FakeClock clock;
    decltype(SmartUploadDialogServices::documentTypeActions) typeActions;
};

}  // namespace

// The steps, the type list filtered by a keystroke, the fields, names and the batch header.
TEST_F(SmartUploadScreensTest, StepsFieldsAndBatchHeader) {
    auto d = dialog({file("scan.txt")});
    saveScreen(*d, "01_connection_step");
    EXPECT_FALSE(d->uploadButton()->isEnabled());
    EXPECT_FALSE(d->header()->next()->isVisible());

    // "Continue without AI": the searchable list of types.
    auto* without = d->findChild<CVButton*>("smartUploadWithoutAi");
    ASSERT_NE(without, nullptr);
    without->click();
    QCoreApplication::processEvents();
    ASSERT_NE(d->details()->typeFilter(), nullptr);
    d->details()->typeFilter()->setText("INV");
    EXPECT_FALSE(d->details()->typeList()->item(0)->isHidden());
    d->details()->typeFilter()->setText("offer");
    EXPECT_TRUE(d->details()->typeList()->item(0)->isHidden());
    saveScreen(*d, "02_type_list");

    SmartUploadUpdate u;
    u.selectedDocumentType = screenType();
    d->cubit().updateState(u);
    QCoreApplication::processEvents();
    EXPECT_TRUE(d->uploadButton()->isEnabled());
    auto* target = d->findChild<QLabel*>("smartUploadTargetPath");
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(target->text().contains("'Customer'"));
    EXPECT_FALSE(d->findChild<CVButton*>("smartUploadSubfolder")->isEnabled());
    d->form()->setFieldValue("cf_5", "ACME");
    d->form()->save();
    d->details()->refreshNames();
    EXPECT_TRUE(target->text().contains("ACME"));
    EXPECT_EQ(d->findChild<QLabel*>("smartUploadFileName")->text(), "Invoice ACME.txt");
    saveScreen(*d, "03_details");

    auto batch = dialog({file("a.pdf"), file("b.pdf"), file("c.pdf")});
    batch->cubit().updateState(u);
    runTask(batch->cubit().nextFile());
    QCoreApplication::processEvents();
    EXPECT_TRUE(batch->header()->previous()->isEnabled());
    EXPECT_TRUE(batch->header()->next()->isEnabled());
    EXPECT_TRUE(batch->header()->warning()->isVisible());
    saveScreen(*batch, "04_batch_header");
}

// The title row's document-type actions follow the selected type; a type saved there becomes
// the selected one.
TEST_F(SmartUploadScreensTest, TitleRowOffersTheDocumentTypeActions) {
    std::function<void(BackEndDocumentTypeResult)> report;
    QStringList shownFor;
    typeActions = [&](QWidget* parent, const std::optional<BackEndDocumentTypeResult>& type,
                      std::function<void(BackEndDocumentTypeResult)> changed) {
        report = std::move(changed);
        shownFor << (type ? type->name : QStringLiteral("none"));
        auto* row = new QLabel(parent);
        row->setObjectName(QStringLiteral("typeActions"));
        return static_cast<QWidget*>(row);
    };
    auto d = dialog({file("scan.txt")});
    ASSERT_TRUE(d->header()->findChild<QLabel*>("typeActions"));
    ASSERT_TRUE(report);
    auto made = screenType();
    made.name = QStringLiteral("Offer");
    auto reportNow = report;  // the update makes a new row, which replaces `report`
    reportNow(made);
    QCoreApplication::processEvents();
    ASSERT_TRUE(d->cubit().state().selectedDocumentType);
    EXPECT_EQ(d->cubit().state().selectedDocumentType->name, "Offer");
    EXPECT_EQ(shownFor, (QStringList{"none", "Offer"}));
}

// The overlay shows while files from outside are dragged over the page.
TEST_F(SmartUploadScreensTest, DropOverlay) {
    QWidget page;
    page.resize(900, 600);
    QStringList dropped;
    auto* region = new SmartUplaodDropRegion(&page, [&](QStringList f) { dropped = f; });
    page.show();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(file("drop.pdf")), QUrl::fromLocalFile(dir.path())});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&page, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(region->overlay()->isVisible());
    saveScreen(page, "05_drop_overlay");
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&page, &drop);
    QCoreApplication::processEvents();
    EXPECT_FALSE(region->overlay()->isVisible());
    EXPECT_EQ(dropped, QStringList{dir.filePath("drop.pdf")});  // the folder is skipped
}
