/*
 * Runs the shared gallery check on the document-types entries, so a page added to that list is
 * covered without a new test.
 */
#include "features/document_types_management/widgets/document_types_gallery.h"

#include <gtest/gtest.h>

#include "support/gallery_checks.h"

namespace corvanta {
namespace {

TEST(DocumentTypesGallery, EveryPageDrawsInBothThemesAndTheThemesDiffer) {
    test::expectGalleryDrawsInBothThemes(documentTypesGalleryEntries(),
                                         QStringLiteral("document_types_gallery"));
}

}  // namespace
}  // namespace corvanta
