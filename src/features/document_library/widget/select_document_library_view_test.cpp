#include "features/document_library/widget/select_document_library_view.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QListView>
#include <QTest>

#include "features/document_library/cubit/registry_test_doubles.h"
#include "features/file_manager/widget/search/search_dropdowns.h"

using namespace corvanta;
using namespace corvanta::test;

namespace {

class SelectDocumentLibraryViewTest : public RegistryTest {};

QStringList shownTitles(SelectDocumentLibraryView& view) {
    QStringList out;
    auto* model = view.list()->list()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        out << model->index(row, 0).data(Qt::DisplayRole).toString();
    return out;
}

}  // namespace

// Opening the view connects what the provider lists for the connection; the list follows the
// registry, shows only that connection's libraries by site and name, and a tap reports the
// library as an existing one.
TEST_F(SelectDocumentLibraryViewTest, ListsTheConnectionsLibrariesAsTheyArriveAndReportsATap) {
    start();
    const TenantInfo mine = tenant(QStringLiteral("T1"), QStringLiteral("SP"), true);
    const TenantInfo other = tenant(QStringLiteral("T2"), QStringLiteral("SP"));
    cubit->addNewConnection(mine);
    cubit->addNewConnection(other);
    SharePointSite finance = site(QStringLiteral("fin"));
    finance.displayName = QStringLiteral("Finance <b>");
    api->sites[QStringLiteral("T1")] = {finance};
    api->sites[QStringLiteral("T2")] = {site(QStringLiteral("x"))};
    SharePointDocLibrary invoices;
    invoices.id = QStringLiteral("inv");
    invoices.name = QStringLiteral("Invoices");
    SharePointDocLibrary contracts;
    contracts.id = QStringLiteral("con");
    contracts.name = QStringLiteral("Contracts");
    api->libraries[QStringLiteral("fin")] = {invoices, contracts};
    api->libraries[QStringLiteral("x")] = {invoices};

    std::vector<std::pair<QString, bool>> chosen;
    SelectDocumentLibraryView view(*cubit, mine, [&](DocumentLibraryInfo library, bool existing) {
        chosen.emplace_back(library.lib.id, existing);
    });
    view.resize(500, 400);
    view.show();
    EXPECT_TRUE(view.emptyText()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return view.libraries().size() == 2; }));
    EXPECT_EQ(shownTitles(view), (QStringList{QStringLiteral("Finance <b> | Contracts"),
                                              QStringLiteral("Finance <b> | Invoices")}));
    EXPECT_FALSE(view.emptyText()->isVisible());

    auto* list = view.list()->list();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(1, 0)).center());
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0], std::make_pair(QStringLiteral("inv"), true));
}

// A connection whose provider lists nothing shows the empty text and reports nothing.
TEST_F(SelectDocumentLibraryViewTest, AConnectionWithoutLibrariesShowsTheEmptyText) {
    start();
    const TenantInfo mine = tenant(QStringLiteral("T1"), QStringLiteral("SP"), true);
    cubit->addNewConnection(mine);
    bool reported = false;
    SelectDocumentLibraryView view(*cubit, mine,
                                   [&](DocumentLibraryInfo, bool) { reported = true; });
    view.show();
    ASSERT_TRUE(waitUntil([&] { return api->calls > 0; }));
    // The provider's empty answer lands a moment after the call.
    QTest::qWait(20);
    EXPECT_TRUE(view.libraries().empty());
    EXPECT_TRUE(view.emptyText()->isVisible());
    EXPECT_FALSE(reported);
}
