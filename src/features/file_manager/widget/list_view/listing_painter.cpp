#include "features/file_manager/widget/list_view/listing_painter.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainterPath>

#include "corvanta_ui/icon_cache.h"
#include "corvanta_ui/material_icons.h"
#include "features/file_manager/models/file_user.h"

namespace corvanta::listing_paint {
namespace {

constexpr int kFadeWidth = 24;
constexpr int kTagsFieldType = 8;

QString jsonText(const ordered_json& value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    if (value.is_number_integer()) return QString::number(value.get<long long>());
    return {};
}

QColor tagColor(const FileTag& tag, const QColor& fallback) {
    if (!tag.is_object()) return fallback;
    for (const char* key : {"fieldColor", "color"}) {
        auto it = tag.find(key);
        if (it == tag.end()) continue;
        if (it->is_number_integer()) return QColor::fromRgba(QRgb(it->get<long long>()));
        const QColor c(jsonText(*it));
        if (c.isValid()) return c;
    }
    return fallback;
}

}  // namespace

QString singleLine(const QString& text) {
    QString out = text;
    for (QChar& c : out)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t') ||
            c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    return out;
}

QString extensionLabel(const QString& fileName) {
    const QString base = fileName.section(QLatin1Char('/'), -1);
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) return {};
    return base.mid(dot + 1).toUpper();
}

void drawFadedText(QPainter& p, const QRect& rect, const QString& text, const QFont& font,
                   const QColor& color, Qt::Alignment align) {
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(text);
    p.save();
    p.setFont(font);
    p.setClipRect(rect, Qt::IntersectClip);
    if (width <= rect.width()) {
        p.setPen(color);
        p.drawText(rect, int(align | Qt::TextSingleLine), text);
    } else {
        // Too long: drawn from the start, its last pixels fading out.
        QColor clear = color;
        clear.setAlpha(0);
        const QColor solid = color;
        QLinearGradient pen(rect.left(), 0, rect.right(), 0);
        pen.setColorAt(0, solid);
        pen.setColorAt(std::max(0.0, 1.0 - double(kFadeWidth) / std::max(1, rect.width())), solid);
        pen.setColorAt(1, clear);
        p.setPen(QPen(QBrush(pen), 1));
        p.drawText(rect, int((align & Qt::AlignVertical_Mask) | Qt::AlignLeft | Qt::TextSingleLine),
                   text);
    }
    p.restore();
}

int drawFittedText(QPainter& p, const QRect& rect, const QString& text, QFont font,
                   const QColor& color, int minPixelSize, Qt::Alignment align) {
    int size = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    int width = QFontMetrics(font).horizontalAdvance(text);
    while (width > rect.width() && size > minPixelSize) {
        font.setPixelSize(--size);
        width = QFontMetrics(font).horizontalAdvance(text);
    }
    drawFadedText(p, rect, text, font, color, align);
    return std::min(width, rect.width());
}

void drawPreview(QPainter& p, const QRect& rect, bool folder, const QString& name,
                 const QImage* thumbnail, bool canWrite, const PreviewStyle& style) {
    const int side = std::min(rect.width(), rect.height());
    const QRect box(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (folder) {
        p.drawPixmap(box, cv::materialIcon(icons::folder, side, style.onSurface));
    } else if (thumbnail && !thumbnail->isNull()) {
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
        p.setClipping(false);
    } else {
        p.drawPixmap(box, cv::materialIcon(icons::insertDriveFile, side, style.onSurface));
    }
    if (!folder) {
        const QString label = extensionLabel(name);
        if (!label.isEmpty()) {
            QFont f;
            f.setBold(true);
            f.setPixelSize(std::max(side / 7, 8));
            const QFontMetrics m(f);
            const int pad = std::max(1, side / 50);
            const int w = std::min(box.width(), m.horizontalAdvance(label) + 2 * pad);
            const QRect badge(box.left(), box.bottom() - m.height() - 2 * pad + 1, w,
                              m.height() + 2 * pad);
            p.setPen(Qt::NoPen);
            p.setBrush(style.primary);
            p.drawRoundedRect(badge, std::max(1, side / 20), std::max(1, side / 20));
            drawFadedText(p, badge.adjusted(pad, 0, -pad, 0), label, f, style.onPrimary,
                          Qt::AlignCenter);
        }
        if (style.tagBadge) {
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

QStringList tagChipTexts(const FileTag& tag) {
    if (!tag.is_object()) return {};
    auto field = tag.find("customField");
    bool multi = false;
    if (field != tag.end() && field->is_object()) {
        auto type = field->find("type");
        multi =
            type != field->end() && type->is_number_integer() && type->get<int>() == kTagsFieldType;
    }
    if (multi) {
        QStringList out;
        auto items = tag.find("multiTagItems");
        if (items == tag.end() || !items->is_array()) return out;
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

int drawTagChips(QPainter& p, const QRect& rect, const std::vector<FileTag>& tags,
                 const QColor& fallback) {
    QFont f;
    f.setPixelSize(11);
    const QFontMetrics m(f);
    int x = rect.left();
    int drawn = 0;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipRect(rect, Qt::IntersectClip);
    for (const auto& tag : tags) {
        const QColor color = tagColor(tag, fallback);
        for (const QString& text : tagChipTexts(tag)) {
            if (x >= rect.right()) break;
            const int w = std::min(m.horizontalAdvance(text) + 12, 160);
            const QRect chip(x + 3, rect.top(), w, rect.height());
            QColor soft = color;
            soft.setAlphaF(0.2f);
            p.setPen(Qt::NoPen);
            p.setBrush(soft);
            p.drawRoundedRect(chip, 6, 6);
            drawFadedText(p, chip.adjusted(6, 0, -6, 0), text, f, color.darker(130),
                          Qt::AlignVCenter | Qt::AlignLeft);
            x += w + 6;
            ++drawn;
        }
    }
    p.restore();
    return drawn;
}

QString initialsOf(const FileUser* user) {
    if (!user || user->displayName.trimmed().isEmpty()) return QStringLiteral("NA");
    const QStringList parts = user->displayName.simplified().split(QLatin1Char(' '));
    QString out = parts.first().left(1);
    if (parts.size() > 1) out += parts.last().left(1);
    return out.toUpper();
}

void drawAvatar(QPainter& p, const QPoint& centre, int radius, const FileUser* user,
                const QColor& background, const QColor& foreground) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(background);
    const QRect circle(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    p.drawEllipse(circle);
    QFont f;
    f.setPixelSize(std::max(9, radius * 2 / 3));
    f.setBold(true);
    p.setFont(f);
    p.setPen(foreground);
    p.drawText(circle, Qt::AlignCenter | Qt::TextSingleLine, initialsOf(user));
    p.restore();
}

}  // namespace corvanta::listing_paint
