/*
 * Wraps the PDF viewer in a layout without margins, so that it fills the host, which owns it as a
 * child widget.
 */
#include "widgets/file_viewer/mac_os_pdf_viewer.h"

#include <QVBoxLayout>

#include "widgets/pdf_viewer/toolbar_pdf_viewer.h"

namespace corvanta {

MacOsPdfViewer::MacOsPdfViewer(const QString& path, Clock& clock, QWidget* parent)
    : QWidget(parent), path_(path), viewer_(new pdf::ToolbarPdfViewer(path, clock, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(viewer_);
}

}  // namespace corvanta
