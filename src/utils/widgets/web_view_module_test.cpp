#include "utils/widgets/web_view_module.h"

#include <gtest/gtest.h>

using namespace corvanta;

namespace {

TEST(WebViewModuleTest, OnlyRenderersOnTheProcessorDrawPagesInSoftware) {
    const struct {
        const char* renderer;
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Mesa DRI swrast", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", false},
        {"NVIDIA GeForce GTX 1080/PCIe/SSE2", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(web::drawsInSoftware(c.renderer), c.software) << c.renderer;
}

TEST(WebViewModuleTest, TheEngineComposesInSoftwareExactlyWhenTheSharedRendererDoes) {
    // The engine reads its flags when its first page starts it; the module sets them when it is
    // loaded, from the renderer of the machine the test runs on.
    const QByteArray before = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (before.contains("-gpu")) GTEST_SKIP() << "the engine's GPU flags are set from outside";
    ASSERT_NE(web::module(), nullptr) << web::moduleError().toStdString();
    const QByteArray renderer = web::sharedRenderer();
    EXPECT_EQ(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").contains("--disable-gpu"),
              web::drawsInSoftware(renderer))
        << renderer.constData();
}

}  // namespace
