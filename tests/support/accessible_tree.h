#pragma once

// Looks of the accessibility tree as a screen reader walks it, for the offscreen tests.
#include <QAccessible>
#include <QCoreApplication>
#include <deque>

namespace corvanta::test {

// The interface of `object` when the walk down from the application's root meets it; null when
// the object hangs outside the tree.
inline QAccessibleInterface* accessibleFromRoot(QObject* object) {
    std::deque<QAccessibleInterface*> open{QAccessible::queryAccessibleInterface(qApp)};
    for (int seen = 0; !open.empty() && seen < 5000; ++seen) {
        QAccessibleInterface* face = open.front();
        open.pop_front();
        if (!face) continue;
        if (face->object() == object) return face;
        for (int i = 0; i < face->childCount(); ++i) open.push_back(face->child(i));
    }
    return nullptr;
}

// The names of the list items below `list`, in order.
inline QStringList accessibleEntryNames(QAccessibleInterface* list) {
    QStringList out;
    for (int i = 0; list && i < list->childCount(); ++i)
        if (QAccessibleInterface* entry = list->child(i);
            entry && entry->role() == QAccessible::ListItem)
            out << entry->text(QAccessible::Name);
    return out;
}

}  // namespace corvanta::test
