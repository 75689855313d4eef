/*
 * Draws glyphs of an icon font into pixmaps and remembers them. materialIcon() looks up code
 * point, size, colour and pixel ratio in one shared table and paints only on a miss;
 * materialQIcon() builds its normal and disabled states from it. The font is searched for once, on
 * first use, and without it the pixmaps stay transparent.
 */
#include "corvanta_ui/icon_cache.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QStandardPaths>

namespace corvanta::cv {

namespace {

constexpr auto kFontFile = "MaterialIcons-Regular.ttf";

// Candidate places of the font file: beside the program, then the system's font folders.
QStringList fontCandidates() {
    QStringList out;
    const QString programDir = QCoreApplication::applicationDirPath();
    out << programDir + QStringLiteral("/fonts/") + QLatin1String(kFontFile);
    for (const QString& data :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        out << data + QStringLiteral("/fonts/truetype/material-design-icons-iconfont/") +
                   QLatin1String(kFontFile);
    out << QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/") +
               QLatin1String(kFontFile);
    return out;
}

struct Key {
    char16_t codePoint;
    int size;
    QRgb color;
    // The ratio is kept as a whole percentage, so that equality and hash do not depend on tiny
    // floating point differences.
    int ratioPercent;
    bool operator==(const Key&) const = default;
};

size_t qHash(const Key& key, size_t seed = 0) {
    return ::qHashMulti(seed, key.codePoint, key.size, key.color, key.ratioPercent);
}

QHash<Key, QPixmap>& cache() {
    static QHash<Key, QPixmap> pixmaps;
    return pixmaps;
}

}  // namespace

QString materialIconsFamily() {
    // The result is fixed at the first call, even an empty one, so a font installed later is found
    // only after a restart.
    static const QString family = [] {
        for (const QString& path : fontCandidates()) {
            if (!QFile::exists(path)) continue;
            const int id = QFontDatabase::addApplicationFont(path);
            // A file that exists but cannot be loaded gives a negative id, and the search goes on.
            if (id < 0) continue;
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (!families.isEmpty()) return families.first();
        }
        return QString();
    }();
    return family;
}

bool hasMaterialGlyph(char16_t codePoint) {
    const QString family = materialIconsFamily();
    if (family.isEmpty()) return false;
    QFont font(family);
    font.setPixelSize(24);
    return QFontMetrics(font).inFont(QChar(codePoint));
}

QPixmap materialIcon(char16_t codePoint, int size, const QColor& color, qreal devicePixelRatio) {
    size = std::max(1, size);
    const Key key{codePoint, size, color.rgba(), int(devicePixelRatio * 100 + 0.5)};
    auto& pixmaps = cache();
    if (auto found = pixmaps.constFind(key); found != pixmaps.cend()) return *found;
    // The pixmap is sized in device pixels: 20 at a ratio of 1.5 gives a side of 30. Painting
    // below still uses logical units, because the ratio is set on the pixmap.
    const int side = int(size * devicePixelRatio + 0.5);
    QPixmap pixmap(side, side);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    const QString family = materialIconsFamily();
    if (!family.isEmpty()) {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::TextAntialiasing);
        QFont font(family);
        font.setPixelSize(size);
        font.setHintingPreference(QFont::PreferNoHinting);
        painter.setFont(font);
        painter.setPen(color);
        painter.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, QString(QChar(codePoint)));
    }
    pixmaps.insert(key, pixmap);
    return pixmap;
}

QIcon materialQIcon(char16_t codePoint, int size, const QColor& color,
                    const QColor& disabledColor) {
    QIcon icon;
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    icon.addPixmap(materialIcon(codePoint, size, color, ratio), QIcon::Normal);
    // Without a valid disabled colour, Qt derives the disabled look from the normal pixmap.
    if (disabledColor.isValid())
        icon.addPixmap(materialIcon(codePoint, size, disabledColor, ratio), QIcon::Disabled);
    return icon;
}

}  // namespace corvanta::cv
