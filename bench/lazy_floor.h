#pragma once

// The least a lazy list does for its first page: only the texts in sight are laid out. A word-
// wrapped QListView over every text lays all of them out, which a view showing a page need not.
#include <QApplication>
#include <QFontMetrics>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <algorithm>

namespace corvanta::bench {

// The texts that fill a list of `size` at the top (or, `newestAtBottom`, at the bottom), each
// wrapped at the list's width: measured one by one until the page is full.
inline QStringList textsInSight(const QStringList& texts, QSize size, bool newestAtBottom) {
    const QFontMetrics metrics(QApplication::font());
    const QRect line(0, 0, size.width(), 0);
    QStringList shown;
    int height = 0;
    for (qsizetype i = 0; i < texts.size() && height < size.height(); ++i) {
        const QString& text = texts[newestAtBottom ? texts.size() - 1 - i : i];
        height += metrics.boundingRect(line, Qt::TextWordWrap, text).height();
        shown << text;
    }
    if (newestAtBottom) std::reverse(shown.begin(), shown.end());
    return shown;
}

}  // namespace corvanta::bench
