#pragma once

#include <QWidget>

namespace corvanta {

// The slim title bar drawn above a desktop web view's own window; the web view itself lives in
// that window.
class WebViewTitleBar : public QWidget {
public:
    WebViewTitleBar(int webViewId, int topPadding, QWidget* parent = nullptr);
    int webViewId() const { return webViewId_; }

private:
    int webViewId_;
};

}  // namespace corvanta
