#include <gtest/gtest.h>

#include <algorithm>

#include "features/file_manager/cubit/file_manager_state.h"

using namespace corvanta;

namespace {

// The ascending name order of files by its plain definition: each name lower-cased by
// QString::toLower, compared by UTF-16 code units, ties in listing order.
QStringList byLowerCasedName(const QStringList& names) {
    QStringList out = names;
    std::stable_sort(out.begin(), out.end(),
                     [](const QString& a, const QString& b) { return a.toLower() < b.toLower(); });
    return out;
}

QStringList shownNames(const FileManagerState& s) {
    QStringList out;
    for (const auto& f : s.sortedFiles()) out << f.name;
    return out;
}

FileManagerFile named(const QString& name, int i) {
    FileManagerFile f;
    f.name = name;
    f.id = QString::number(i);
    return f;
}

}  // namespace

// Names are lower-cased once per sort, ASCII ones by a short path of their own; whatever the
// path, the order is the one toLower gives, also where lower-casing changes a name's length
// ("İ" becomes two code units) and after a page is merged into an earlier order.
TEST(FileManagerSorting, AscendingNamesFollowToLowerForEveryKindOfName) {
    const QStringList pool = {
        "Zebra",    "apple",    "Apple",  "ÄRGER",       "ärger",        "arg",     "İstanbul",
        "istanbul", "ISTANBUL", "ǅemal",  "ǆemal",       "Straße",       "STRASSE", "strasse",
        "École",    "ecole",    "ECOLE",  "Ωmega",       "ωmega",        "𝔸lpha",   "alpha",
        "@home",    "[x]",      "_under", "Quarterly 9", "quarterly 10", "",        "A",
        "a",        "Z",        "z",      "\u0130",      "i\u0307",      "ΣΑΣ",     "σας",
    };
    struct Case {
        const char* name;
        int first;  // the listing's first page (more than a chunk, so a later page shares it)
        int more;   // a page appended afterwards
    };
    const Case cases[] = {{"one page", 2500, 0}, {"a page appended", 2500, 1000}};
    for (const Case& c : cases) {
        FileManagerDirectory shown;
        QStringList listing;
        for (int i = 0; i < c.first; ++i) {
            listing << pool[(i * 7) % pool.size()] + (i % 3 ? QString() : QString::number(i % 5));
            shown.files.push_back(named(listing.back(), i));
        }
        FileManagerState s;
        s.sortColumnDetails = SortColumnDetails{"name", SortDirection::ascending};
        s.directory = shown;
        EXPECT_EQ(shownNames(s), byLowerCasedName(listing)) << c.name;
        if (c.more == 0) continue;
        FileManagerDirectory next = s.directory->get();
        for (int i = c.first; i < c.first + c.more; ++i) {
            listing << pool[(i * 11) % pool.size()];
            next.files.push_back(named(listing.back(), i));
        }
        s.directory = next;
        EXPECT_EQ(shownNames(s), byLowerCasedName(listing)) << c.name;
    }
}
