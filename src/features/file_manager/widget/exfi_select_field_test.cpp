// The pickers of a field's autofill source: EXIF tags by key or label, e-mail headers by kind.
#include <gtest/gtest.h>

#include "features/file_manager/widget/exfi_select_field.h"
#include "features/file_manager/widget/mail_select_field.h"

using namespace corvanta;

TEST(AutofillPickers, TagsByLabelInTheLanguageAndHeadersByKind) {
    QStringList keys;
    for (const ExifOption& o : exifOptionsFor(QStringLiteral("brenn"), QStringLiteral("de")))
        keys.append(o.key);
    // Neither key contains "brenn", so both matches come from the German labels, and they keep the
    // order of the full list.
    EXPECT_EQ(keys, (QStringList{"EXIF FocalLength", "EXIF FocalLengthIn35mmFilm"}));
    // The same text finds nothing in English: labels of other languages are not searched.
    EXPECT_TRUE(exifOptionsFor(QStringLiteral("brenn"), QStringLiteral("en")).empty());
    // An empty text filters nothing, so the count also pins the size of the list.
    EXPECT_EQ(exifOptionsFor(QString(), QStringLiteral("en")).size(), 44u);
    EXPECT_EQ(mailOptionsFor(4), std::vector<EmailOption>{EmailOption::date});
    EXPECT_EQ(mailOptionsFor(0),
              (std::vector<EmailOption>{EmailOption::from, EmailOption::to, EmailOption::subject,
                                        EmailOption::date}));
}
