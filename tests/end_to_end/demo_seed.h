#pragma once

// What the demo organisation's seed gives the peers to serve, asked of its own module.
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

#include "support/test_support.h"

namespace corvanta::test {

// The lines a Node script prints given the demo organisation's module and `args` (process.argv[1],
// then [2]...); empty when it fails.
inline QStringList askDemoSeed(const QString& script, const QStringList& args) {
    QProcess node;
    node.start(QStringLiteral("node"),
               QStringList{QStringLiteral("-e"), script, QStringLiteral("--"),
                           sourcePath(QStringLiteral("tests/peers/demo/organisation.js"))} +
                   args);
    if (!node.waitForFinished(60000) || node.exitCode() != 0) return {};
    return QString::fromUtf8(node.readAllStandardOutput())
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The ids the demo seed gives the document named `name`, as {library, item}; or, with `library`,
// the id of the library of that name alone.
inline QStringList seededIdsOf(const QString& name, bool library = false) {
    const QString script = QStringLiteral(
        "const o = require(process.argv[1]); const name = process.argv[2];"
        "for (const l of o.expand().libraries) {"
        "  if (process.argv[3] === 'library') { if (l.name === name) console.log(l.driveId); }"
        "  else for (const i of l.items) if (!i.folder && !i.recycled && i.name === name)"
        "    console.log(l.driveId + '\\n' + i.id);"
        "}");
    return askDemoSeed(script,
                       {name, library ? QStringLiteral("library") : QStringLiteral("item")});
}

// The demo organisation's tenant: the connection every library of its account belongs to.
inline QString seededTenant() {
    QFile file(sourcePath(QStringLiteral("tests/peers/demo/organisation.json")));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll())
        .object()
        .value(QStringLiteral("tenant"))
        .toObject()
        .value(QStringLiteral("id"))
        .toString();
}

}  // namespace corvanta::test
