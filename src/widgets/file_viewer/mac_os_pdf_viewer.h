#pragma once

#include <QWidget>

namespace corvanta {

class Clock;
namespace pdf {
class ToolbarPdfViewer;
}

// The PDF host of the file viewer and the properties dialog: the PDF viewer with its toolbar.
// Callers key it by path, so a new file gets a new host.
class MacOsPdfViewer : public QWidget {
public:
    MacOsPdfViewer(const QString& path, Clock& clock, QWidget* parent = nullptr);
    pdf::ToolbarPdfViewer* viewer() const { return viewer_; }
    QString path() const { return path_; }

private:
    QString path_;
    pdf::ToolbarPdfViewer* viewer_;
};

}  // namespace corvanta
