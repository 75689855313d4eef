/*
 * Builds an empty strip of fixed height, topPadding plus 40: a padding of 10 gives 50.
 */
#include "app/web_view_title_bar.h"

#include <QHBoxLayout>

namespace corvanta {

WebViewTitleBar::WebViewTitleBar(int webViewId, int topPadding, QWidget* parent)
    : QWidget(parent), webViewId_(webViewId) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, topPadding, 0, 0);
    setFixedHeight(topPadding + 40);
}

}  // namespace corvanta
