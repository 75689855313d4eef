#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>
#include <vector>

#include "features/file_manager/models/file_manager_file.h"

namespace corvanta {

struct FileUser;

// Drawing helpers shared by the list and tile views: every cell is painted, no widget per row.
namespace listing_paint {

// A name or server text made fit for one line: line breaks and tabs become blanks.
QString singleLine(const QString& text);
// The extension label of a name: the part after the last dot of the base name, upper-cased;
// empty without one.
QString extensionLabel(const QString& fileName);

// Draws `text` on one line in `rect`: shrunk from the font's size down to `minPixelSize` until it
// fits, else at that size cut with a fade at its end. Returns the drawn text's width.
int drawFittedText(QPainter& p, const QRect& rect, const QString& text, QFont font,
                   const QColor& color, int minPixelSize, Qt::Alignment align);
// One line, cut with a fade when too long (no shrinking).
void drawFadedText(QPainter& p, const QRect& rect, const QString& text, const QFont& font,
                   const QColor& color, Qt::Alignment align);

// The type icon of a file or folder, or the thumbnail when one is given, with the extension
// badge over its bottom-left corner and the read-only mark over its bottom-right corner.
struct PreviewStyle {
    QColor primary, onPrimary, onSurface;
    bool tagBadge = false;  // compact tags: a tag mark on the icon
};
void drawPreview(QPainter& p, const QRect& rect, bool folder, const QString& name,
                 const QImage* thumbnail, bool canWrite, const PreviewStyle& style);

// Tag chips of a file from `x`, in one row of `rect`; the chips' texts and colours from the tag
// records. Returns how many chips were drawn.
int drawTagChips(QPainter& p, const QRect& rect, const std::vector<FileTag>& tags,
                 const QColor& fallback);
// The texts of a tag's chips: one per entry of a multi-tag field, else the tag's text.
QStringList tagChipTexts(const FileTag& tag);

// A user's circle with initials; "NA" without a user.
void drawAvatar(QPainter& p, const QPoint& centre, int radius, const FileUser* user,
                const QColor& background, const QColor& foreground);
QString initialsOf(const FileUser* user);

}  // namespace listing_paint
}  // namespace corvanta
