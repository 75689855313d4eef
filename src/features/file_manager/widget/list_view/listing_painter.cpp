/*
 * Paints the pieces of listing rows and tiles onto a caller's QPainter: previews with their
 * badges, names that shrink or fade, and round avatars, and works out the texts and colours of tag
 * chips. A text's width is measured beforehand and travels with it, so the drawing functions only
 * compare it with the cell to choose between plain and fading ink. Avatars, and previews without a
 * thumbnail, are rendered once into a pixmap map that the caller passes in, then copied. Functions
 * that change the painter's pen, font or clip save and restore it, so one cell's drawing leaves
 * nothing behind for the next.
 */
#include "features/file_manager/widget/list_view/listing_painter.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainterPath>

#include "corvanta_ui/icon_cache.h"
#include "corvanta_ui/material_icons.h"
#include "corvanta_ui/paint_utils.h"
#include "features/file_manager/widget/avatars/avatars.h"
#include "models/file_user.h"

namespace corvanta::listing_paint {
namespace {

constexpr int kTagsFieldType = 8;

// Booleans, fractions, null, arrays and objects give an empty string instead of throwing, so a
// value of an unexpected type can't break off a paint.
QString jsonText(const ordered_json& value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    if (value.is_number_integer()) return QString::number(value.get<long long>());
    return {};
}

// "fieldColor" wins over "color", and a key that is missing or holds no usable colour falls
// through to the next one, then to `fallback`.
QColor tagColor(const FileTag& tag, const QColor& fallback) {
    if (!tag.is_object()) return fallback;
    for (const char* key : {"fieldColor", "color"}) {
        auto it = tag.find(key);
        if (it == tag.end()) continue;
        // The number is read as 0xAARRGGBB, alpha included: 4280391411 is 0xFF2196F3, an opaque
        // blue. The cast keeps the low 32 bits, so a colour stored as a negative signed number
        // works too: -1 becomes opaque white.
        if (it->is_number_integer()) return QColor::fromRgba(QRgb(it->get<long long>()));
        const QColor c(jsonText(*it));
        if (c.isValid()) return c;
    }
    return fallback;
}

}  // namespace

QString singleLine(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const ushort u = c.unicode();
        // Replaced one for one, so a "\r\n" pair shows as two blanks.
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t') ||
            c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            out += QLatin1Char(' ');
        // Embeddings, overrides and isolates would let a name show its characters in another
        // order ("\u202Egnp.exe" reading "exe.png"): they are left out of what is shown.
        else if ((u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069))
            continue;
        else
            out += c;
    }
    return out;
}

QString fitted(const QFontMetrics& metrics, const QString& text, int width,
               Qt::TextElideMode mode) {
    if (metrics.horizontalAdvance(text) <= width) return text;
    return metrics.elidedText(text, mode, width);
}

QString extensionLabel(const QString& fileName) {
    // The folders are cut off first, so a dot in one of them doesn't count: "v1.2/readme" has no
    // label, "a.tar.gz" gives "GZ" and ".profile" gives "PROFILE". A name that ends in a dot gives
    // an empty label.
    const QString base = fileName.section(QLatin1Char('/'), -1);
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) return {};
    return base.mid(dot + 1).toUpper();
}

// Entries are never removed, and a std::map doesn't move its nodes on insertion, so the references
// handed out by font() and metrics() stay valid while other sizes are added. drawPreview relies on
// this when it holds both at once.
FontCache::Entry& FontCache::entry(int pixelSize, bool bold) {
    const auto key = std::make_pair(pixelSize, bold);
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        QFont f = base_;
        f.setPixelSize(pixelSize);
        f.setBold(bold);
        it = entries_.emplace(key, Entry{f, QFontMetrics(f)}).first;
    }
    return it->second;
}

// `textWidth` is trusted, not measured again. A value smaller than the real width would take the
// first branch, and the clip would then cut the text hard instead of fading it.
void drawFadedText(QPainter& p, const QRect& rect, const QString& text, const QFont& font,
                   int textWidth, const QColor& color, Qt::Alignment align) {
    p.save();
    p.setFont(font);
    // Intersecting keeps a clip that the caller has already set; replacing it would let the text
    // spill out of the caller's area.
    p.setClipRect(rect, Qt::IntersectClip);
    if (textWidth <= rect.width()) {
        p.setPen(color);
        p.drawText(rect, int(align | Qt::TextSingleLine), text);
    } else {
        p.setPen(cv::fadingPen(rect, color));
        // The horizontal alignment is dropped for a text that is too wide: centred or
        // right-aligned, it would lose its beginning, while the fade is meant for its end.
        p.drawText(rect, int((align & Qt::AlignVertical_Mask) | Qt::AlignLeft | Qt::TextSingleLine),
                   text);
    }
    p.restore();
}

FittedText fitText(const QString& text, const QFont& font, int width, int minPixelSize) {
    FittedText out{text, font, QFontMetrics(font).horizontalAdvance(text), {}};
    // pixelSize() is -1 for a font set in points; QFontInfo then gives the size it resolves to.
    int size = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    // With a 14 pixel font and a minimum of 10, the sizes 13, 12, 11 and 10 are tried and the
    // first that fits is kept. At 10 the text may still be too wide; its width then stays above
    // the cell's and drawFitted fades it.
    while (out.width > width && size > minPixelSize && minPixelSize > 0) {
        out.font.setPixelSize(--size);
        out.width = QFontMetrics(out.font).horizontalAdvance(text);
    }
    // QStaticText guesses the format by default, so a file named "<b>x" would be read as markup.
    // The format is set ahead of the text.
    out.laidOut.setTextFormat(Qt::PlainText);
    out.laidOut.setText(out.text);
    out.laidOut.setPerformanceHint(QStaticText::AggressiveCaching);
    // Laid out here with the very font that drawFitted sets on the painter; drawing with another
    // font would make QStaticText lay it out again.
    out.laidOut.prepare(QTransform(), out.font);
    return out;
}

void drawFitted(QPainter& p, const QRect& rect, const FittedText& text, const QColor& color,
                Qt::Alignment align) {
    // A FittedText filled in by hand, not by fitText, has no laid-out glyphs; it is drawn from its
    // plain text.
    if (text.laidOut.text().isEmpty() && !text.text.isEmpty()) {
        drawFadedText(p, rect, text.text, text.font, text.width, color, align);
        return;
    }
    const QSizeF size = text.laidOut.size();
    const bool fits = text.width <= rect.width();
    // A text that doesn't fit starts at the left edge whatever `align` says, so its beginning
    // stays in view.
    int x = rect.left();
    // QRect::right() is the last pixel inside, hence the + 1: in a cell at 10 that is 100 wide,
    // right() is 109, and a text of 30 starts at 80 and ends at the cell's edge.
    if (fits && (align & Qt::AlignRight)) x = rect.right() + 1 - text.width;
    if (fits && (align & Qt::AlignHCenter)) x = rect.left() + (rect.width() - text.width) / 2;
    int y = rect.top();
    if (align & Qt::AlignVCenter) y = rect.top() + int((rect.height() - size.height()) / 2);
    if (align & Qt::AlignBottom) y = rect.bottom() + 1 - int(size.height());
    p.save();
    p.setFont(text.font);
    p.setClipRect(rect, Qt::IntersectClip);
    if (fits) {
        p.setPen(color);
    } else {
        p.setPen(cv::fadingPen(rect, color));
    }
    p.drawStaticText(QPoint(x, y), text.laidOut);
    p.restore();
}

// Later parts lie over earlier ones: icon or thumbnail, extension badge, tag mark, read-only mark.
// A folder takes its icon even when a thumbnail is given, and has neither extension badge nor tag
// mark, but it does get the read-only mark.
void drawPreview(QPainter& p, FontCache& fonts, const QRect& rect, bool folder, const QString& name,
                 const QImage* thumbnail, bool canWrite, const PreviewStyle& style) {
    const int side = std::min(rect.width(), rect.height());
    const QRect box(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (folder) {
        p.drawPixmap(box, cv::materialIcon(icons::folder, side, style.onSurface));
    } else if (thumbnail && !thumbnail->isNull()) {
        // The inset leaves a rim of the half-transparent primary colour around the image. For a
        // side of 150 the inset and corner radius are 3, so a 300 x 200 thumbnail is scaled into
        // 144 x 144 and becomes 144 x 96, centred on that backing.
        const int inset = std::max(1, side / 50);
        QPainterPath clip;
        clip.addRoundedRect(box, std::max(2, side / 50), std::max(2, side / 50));
        QColor back = style.primary;
        back.setAlphaF(0.5f);
        p.fillPath(clip, back);
        const QSize fitted =
            thumbnail->size().scaled(box.size() - QSize(2 * inset, 2 * inset), Qt::KeepAspectRatio);
        const QRect target(box.center().x() - fitted.width() / 2,
                           box.center().y() - fitted.height() / 2, fitted.width(), fitted.height());
        p.setClipPath(clip);
        p.drawImage(target, *thumbnail);
        // Without this the rounded path would also clip the badge and marks drawn next. The
        // caller's own clip comes back with the final restore.
        p.setClipping(false);
    } else {
        p.drawPixmap(box, cv::materialIcon(icons::insertDriveFile, side, style.onSurface));
    }
    if (!folder) {
        const QString label = extensionLabel(name);
        if (!label.isEmpty()) {
            // A seventh of the side, but at least 8 pixels to stay readable: 14 for a side of 100,
            // 8 for one of 40.
            const int pixels = std::max(side / 7, 8);
            const QFont& f = fonts.font(pixels, true);
            const QFontMetrics& m = fonts.metrics(pixels, true);
            const int labelWidth = m.horizontalAdvance(label);
            const int pad = std::max(1, side / 50);
            // The badge never grows wider than the icon. A longer extension leaves less room
            // inside than `labelWidth`, which makes drawFadedText fade it.
            const int w = std::min(box.width(), labelWidth + 2 * pad);
            const QRect badge(box.left(), box.bottom() - m.height() - 2 * pad + 1, w,
                              m.height() + 2 * pad);
            p.setPen(Qt::NoPen);
            p.setBrush(style.primary);
            p.drawRoundedRect(badge, std::max(1, side / 20), std::max(1, side / 20));
            drawFadedText(p, badge.adjusted(pad, 0, -pad, 0), label, f, labelWidth, style.onPrimary,
                          Qt::AlignCenter);
        }
        if (style.tagBadge) {
            // The marks have a fixed size, whatever the side. Counting back 13 from right(), which
            // is itself inside, gives the 14 pixels; the adjustment below leaves 12 for the icon.
            const QRect mark(box.right() - 13, box.top(), 14, 14);
            p.setPen(Qt::NoPen);
            p.setBrush(style.primary);
            p.drawEllipse(mark);
            p.drawPixmap(mark.adjusted(1, 1, -1, -1),
                         cv::materialIcon(icons::localOffer, 12, style.onPrimary));
        }
    }
    if (!canWrite) {
        const QRect mark(box.right() - 15, box.bottom() - 15, 16, 16);
        p.setPen(Qt::NoPen);
        p.setBrush(style.primary);
        p.drawEllipse(mark);
        p.drawPixmap(mark.adjusted(2, 2, -2, -2),
                     cv::materialIcon(icons::visibility, 12, style.onPrimary));
    }
    p.restore();
}

// Thumbnails are drawn directly, since a key made of the look alone couldn't tell one image from
// another.
void drawPreview(QPainter& p, FontCache& fonts, QHash<QString, QPixmap>& pictures,
                 const QRect& rect, bool folder, const QString& name, const QImage* thumbnail,
                 bool canWrite, const PreviewStyle& style) {
    if (thumbnail && !thumbnail->isNull()) {
        drawPreview(p, fonts, rect, folder, name, thumbnail, canWrite, style);
        return;
    }
    const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // Only the extension of the name goes in, so all files of one extension, size and style share
    // a picture. The flags are packed into one number: a writable file with a tag mark gives 0 + 2
    // + 4 = 6. The base font isn't part of the key, so a map belongs with one FontCache.
    const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6|%7%8%9")
                            .arg(folder ? QString() : extensionLabel(name))
                            .arg(rect.width())
                            .arg(rect.height())
                            .arg(int(folder) + 2 * int(canWrite) + 4 * int(style.tagBadge))
                            .arg(ratio)
                            .arg(style.primary.rgba())
                            .arg(style.onPrimary.rgba())
                            .arg(style.onSurface.rgba())
                            .arg(folder ? 1 : 0);
    auto it = pictures.find(key);
    if (it == pictures.end()) {
        // A crude bound: everything goes at once and is drawn again when next needed. This
        // invalidates `it`, which the insertion below sets anew.
        if (pictures.size() > 512) pictures.clear();
        QPixmap picture(rect.size() * ratio);
        // With the ratio set before the painter opens, drawing stays in logical units: at a ratio
        // of 2 a 40 x 40 cell is backed by 80 x 80 pixels. The fill is needed because a new
        // pixmap's contents are undefined.
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        QPainter q(&picture);
        drawPreview(q, fonts, QRect(QPoint(0, 0), rect.size()), folder, name, nullptr, canWrite,
                    style);
        q.end();
        it = pictures.insert(key, picture);
    }
    p.drawPixmap(rect.topLeft(), *it);
}

QStringList tagChipTexts(const FileTag& tag) {
    if (!tag.is_object()) return {};
    auto field = tag.find("customField");
    bool multi = false;
    if (field != tag.end() && field->is_object()) {
        auto type = field->find("type");
        // Stored by name ("tags"); older records carry the type's number.
        multi = type != field->end() &&
                ((type->is_string() && type->get<std::string>() == "tags") ||
                 (type->is_number_integer() && type->get<int>() == kTagsFieldType));
    }
    if (multi) {
        QStringList out;
        auto items = tag.find("multiTagItems");
        if (items == tag.end() || !items->is_array()) return out;
        // An entry may be a bare string or number, or an object with a "text": ["a", {"text":
        // "b"}, ""] gives "a" and "b". Empty entries are skipped here, whereas a plain tag with an
        // empty text still gives one empty chip.
        for (const auto& item : *items) {
            QString text = jsonText(item);
            if (text.isEmpty() && item.is_object()) {
                auto t = item.find("text");
                if (t != item.end()) text = jsonText(*t);
            }
            if (!text.isEmpty()) out << singleLine(text);
        }
        return out;
    }
    auto text = tag.find("text");
    return text == tag.end() ? QStringList{} : QStringList{singleLine(jsonText(*text))};
}

std::vector<TagChip> tagChips(const std::vector<FileTag>& tags, const QColor& fallback) {
    std::vector<TagChip> out;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const QColor color = tagColor(tags[i], fallback);
        // The index is the tag's, not the chip's: a plain tag followed by a multi-tag field with
        // two entries gives 0, 1, 1.
        for (const QString& text : tagChipTexts(tags[i])) out.push_back({i, {text, color}});
    }
    return out;
}

// Order and count are kept, so a position in the result also finds the TagChip, and through it the
// tag.
std::vector<chip_row::Chip> chipsOf(const std::vector<TagChip>& chips) {
    std::vector<chip_row::Chip> out;
    out.reserve(chips.size());
    for (const TagChip& c : chips) out.push_back(c.chip);
    return out;
}

QString initialsOf(const FileUser* user) {
    // The avatars' own rule, so a row and its avatar widget agree.
    return avatarTextOf(user ? std::optional<FileUser>(*user) : std::nullopt).initials;
}

namespace {

// A circle of `radius` around `centre`, drawn once per key into `pictures` by `draw` (given a
// painter with antialiasing on and the circle's rectangle) and copied after that.
template <typename Draw>
void drawCachedCircle(QPainter& p, QHash<QString, QPixmap>& pictures, const QPoint& centre,
                      int radius, const QString& key, Draw&& draw) {
    const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const QString fullKey = key + QLatin1Char('|') + QString::number(radius) + QLatin1Char('|') +
                            QString::number(ratio);
    auto it = pictures.find(fullKey);
    if (it == pictures.end()) {
        if (pictures.size() > 512) pictures.clear();
        // A radius of 16 at a ratio of 1.5 makes 48 x 48 pixels for a circle 32 units wide.
        QPixmap picture(QSize(2 * radius, 2 * radius) * ratio);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        QPainter q(&picture);
        q.setRenderHint(QPainter::Antialiasing);
        // Runs only when the picture is missing, and before this function returns, so the callers'
        // lambdas may capture by reference. The circle starts at 0, 0, not at `centre`, which lets
        // one picture serve every row.
        draw(q, QRectF(0, 0, 2 * radius, 2 * radius));
        q.end();
        it = pictures.insert(fullKey, picture);
    }
    p.drawPixmap(QPoint(centre.x() - radius, centre.y() - radius), *it);
}

}  // namespace

void drawAvatar(QPainter& p, FontCache& fonts, QHash<QString, QPixmap>& pictures,
                const QPoint& centre, int radius, const QString& initials, const QColor& background,
                const QColor& foreground) {
    const QString key = initials + QLatin1Char('|') + background.name(QColor::HexArgb) +
                        foreground.name(QColor::HexArgb);
    drawCachedCircle(p, pictures, centre, radius, key, [&](QPainter& q, const QRectF& circle) {
        q.setPen(Qt::NoPen);
        q.setBrush(background);
        q.drawEllipse(circle);
        // Two thirds of the radius, but at least 9 pixels: 12 for a radius of 18, 9 for one of 12.
        q.setFont(fonts.font(std::max(9, radius * 2 / 3), true));
        q.setPen(foreground);
        q.drawText(circle, Qt::AlignCenter | Qt::TextSingleLine, initials);
    });
}

// The pixels of `photo` aren't compared: while `photoKey`, radius and ratio stay the same, the
// first picture is shown, so a changed photo needs a new key.
void drawAvatarPhoto(QPainter& p, QHash<QString, QPixmap>& pictures, const QPoint& centre,
                     int radius, const QString& photoKey, const QImage& photo) {
    drawCachedCircle(
        p, pictures, centre, radius, QStringLiteral("photo|") + photoKey,
        [&](QPainter& q, const QRectF& circle) {
            q.setRenderHint(QPainter::SmoothPixmapTransform);
            QPainterPath clip;
            clip.addEllipse(circle);
            q.setClipPath(clip);
            // Filled and centred, as the avatar widgets show it.
            const QSizeF size =
                QSizeF(photo.size()).scaled(circle.size(), Qt::KeepAspectRatioByExpanding);
            // A 200 x 100 photo on a circle 32 wide is scaled to 64 x 32 and starts at x = -16, so
            // the clip cuts both sides evenly.
            q.drawImage(QRectF(circle.center() - QPointF(size.width(), size.height()) / 2, size),
                        photo);
        });
}

}  // namespace corvanta::listing_paint
