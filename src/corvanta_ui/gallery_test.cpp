/*
 * Hands the full list of gallery entries to a shared check that draws both themes.
 */
#include <gtest/gtest.h>

#include "corvanta_ui/gallery_catalogue.h"
#include "support/gallery_checks.h"

namespace corvanta {
namespace {

TEST(Gallery, EveryControlDrawsInBothThemesAndTheThemesDiffer) {
    test::expectGalleryDrawsInBothThemes(galleryEntries(), QStringLiteral("gallery"));
}

}  // namespace
}  // namespace corvanta
