#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRect>
#include <QStaticText>
#include <QString>
#include <map>
#include <vector>

#include "features/file_manager/widget/list_view/chip_row.h"
#include "features/storage/models/file_manager_file.h"

namespace corvanta {

struct FileUser;

// Drawing helpers shared by the list and tile views: every cell is painted, no widget per row.
namespace listing_paint {

// A name or server text made fit for one line: line breaks and tabs become blanks, and
// direction embeddings, overrides and isolates are left out, so it shows in its stored order.
QString singleLine(const QString& text);
// `text` as it fits in `width`: whole when its measured width does, else cut with an ellipsis.
// (Eliding at a width measured from the text itself may cut it by the rounding of that width.)
QString fitted(const QFontMetrics& metrics, const QString& text, int width,
               Qt::TextElideMode mode = Qt::ElideRight);
// The extension label of a name: the part after the last dot of the base name, upper-cased;
// empty without one.
QString extensionLabel(const QString& fileName);

// Fonts and their metrics by pixel size and weight, made once for their owner, so painting
// makes neither.
class FontCache {
public:
    explicit FontCache(QFont base = {}) : base_(std::move(base)) {}
    const QFont& font(int pixelSize, bool bold = false) { return entry(pixelSize, bold).font; }
    const QFontMetrics& metrics(int pixelSize, bool bold = false) {
        return entry(pixelSize, bold).metrics;
    }

private:
    struct Entry {
        QFont font;
        QFontMetrics metrics;
    };
    Entry& entry(int pixelSize, bool bold);
    QFont base_;
    std::map<std::pair<int, bool>, Entry> entries_;
};

// A text made ready for one line of a given width: the font it is drawn in (shrunk when asked),
// its width in that font, and its laid-out glyphs, so drawing it shapes nothing.
struct FittedText {
    QString text;
    QFont font;
    int width = 0;
    QStaticText laidOut;
};
// `text` in `font`, shrunk a pixel at a time down to `minPixelSize` until it fits `width`
// (no shrinking when `minPixelSize` is 0 or not smaller than the font's size).
FittedText fitText(const QString& text, const QFont& font, int width, int minPixelSize = 0);
// Draws a fitted text: as it is when it fits, else from its start with its end fading out.
void drawFitted(QPainter& p, const QRect& rect, const FittedText& text, const QColor& color,
                Qt::Alignment align);
// One line, cut with a fade when wider than `rect`; `textWidth` is the text's width in `font`.
void drawFadedText(QPainter& p, const QRect& rect, const QString& text, const QFont& font,
                   int textWidth, const QColor& color, Qt::Alignment align);

// The shown texts of the cells on screen, kept between paints: a cell's text is made again only
// when what it shows from (`source` text or `stamp` number), its width or its font changed.
// Bounded: emptied when it holds more cells than several screens show.
class CellTextCache {
public:
    static constexpr qsizetype kMaxCells = 8192;
    template <class Make>
    const FittedText& get(const QString& id, int column, const QString& source, qint64 stamp,
                          int width, const QFont& font, Make&& make) {
        auto it = cells_.find({id, column});
        if (it != cells_.end() && it->stamp == stamp && it->width == width &&
            it->source == source && it->font == font)
            return it->text;
        if (it == cells_.end()) {
            if (cells_.size() >= kMaxCells) cells_.clear();
            it = cells_.insert({id, column}, Cell{});
        }
        it->source = source;
        it->stamp = stamp;
        it->width = width;
        it->font = font;
        it->text = make();
        ++made_;
        return it->text;
    }
    // The kept text of a cell, null when none is kept.
    const FittedText* find(const QString& id, int column) const {
        auto it = cells_.find({id, column});
        return it == cells_.end() ? nullptr : &it->text;
    }
    void clear() { cells_.clear(); }
    qsizetype size() const { return cells_.size(); }
    // How many cell texts were made so far (a repaint of unchanged cells makes none).
    qint64 made() const { return made_; }

private:
    struct Cell {
        QString source;
        qint64 stamp = 0;
        int width = -1;
        QFont font;
        FittedText text;
    };
    QHash<std::pair<QString, int>, Cell> cells_;
    qint64 made_ = 0;
};

// The type icon of a file or folder, or the thumbnail when one is given, with the extension
// badge over its bottom-left corner and the read-only mark over its bottom-right corner.
struct PreviewStyle {
    QColor primary, onPrimary, onSurface;
    bool tagBadge = false;  // compact tags: a tag mark on the icon
};
void drawPreview(QPainter& p, FontCache& fonts, const QRect& rect, bool folder, const QString& name,
                 const QImage* thumbnail, bool canWrite, const PreviewStyle& style);

// The same; without a thumbnail the drawing is kept in `pictures` by its look and copied.
void drawPreview(QPainter& p, FontCache& fonts, QHash<QString, QPixmap>& pictures,
                 const QRect& rect, bool folder, const QString& name, const QImage* thumbnail,
                 bool canWrite, const PreviewStyle& style);

// The chips of a file's tags in their order: the position of each one's tag in `tags`, and its
// text and colour (the tag's own, else `fallback`).
struct TagChip {
    std::size_t tag = 0;
    chip_row::Chip chip;
};
std::vector<TagChip> tagChips(const std::vector<FileTag>& tags, const QColor& fallback);
std::vector<chip_row::Chip> chipsOf(const std::vector<TagChip>& chips);
// The texts of a tag's chips: one per entry of a multi-tag field, else the tag's text.
QStringList tagChipTexts(const FileTag& tag);

// A user's circle with initials; "NA" without a user.
// Drawn once per look into a picture kept in `pictures`, then copied.
void drawAvatar(QPainter& p, FontCache& fonts, QHash<QString, QPixmap>& pictures,
                const QPoint& centre, int radius, const QString& initials, const QColor& background,
                const QColor& foreground);
QString initialsOf(const FileUser* user);
// A user's photo cut to a circle; drawn once per photo key and size into `pictures`, then copied.
void drawAvatarPhoto(QPainter& p, QHash<QString, QPixmap>& pictures, const QPoint& centre,
                     int radius, const QString& photoKey, const QImage& photo);

}  // namespace listing_paint
}  // namespace corvanta
