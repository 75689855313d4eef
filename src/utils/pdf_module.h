#pragma once

// Qt PDF lives in a module of its own, pdf.so beside app.so, loaded when the first PDF is opened,
// checked or read: a start that touches no PDF never loads Qt PDF. The module and the program
// share only this header: plain interfaces, no symbols.
#include <QImage>
#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <memory>

class QAbstractItemModel;
class QIODevice;
class QObject;
class QPdfDocument;

namespace corvanta::pdf {

// Why a document did not load: Qt PDF's reasons, in its order.
enum class LoadError {
    none,
    unknown,
    dataNotYetAvailable,
    fileNotFound,
    invalidFileFormat,
    incorrectPassword,
    unsupportedSecurityScheme
};

// Text of a page and its outline on the page, in page points.
struct TextSelection {
    QString text;
    QList<QPolygonF> bounds;
};

// One PDF document, empty until loaded.
class Document {
public:
    virtual ~Document() = default;
    // The password of the next load.
    virtual void setPassword(const QString& password) = 0;
    virtual LoadError load(const QString& path) = 0;
    // Reads the document from `device`, which stays open while the document is used.
    virtual LoadError load(QIODevice* device) = 0;
    virtual void close() = 0;
    virtual int pageCount() const = 0;
    virtual QSizeF pagePointSize(int page) const = 0;
    virtual QImage render(int page, QSize size) = 0;
    virtual QString pageText(int page) = 0;
    // The text between two points of a page, as a drag selects it.
    virtual TextSelection selection(int page, QPointF from, QPointF to) = 0;
    // The outline of `length` characters from character `index` of a page's text.
    virtual QList<QPolygonF> bounds(int page, int index, int length) = 0;
    // The document's outline as a tree of titles, each with its page in `pageRole`; it follows
    // the document's loads and belongs to `parent`.
    virtual QAbstractItemModel* makeOutline(QObject* parent) = 0;
    // Qt PDF's own document, for what only it offers.
    virtual QPdfDocument* qtDocument() = 0;
};

struct Module {
    Document* (*create)();
    // The role of an outline entry's page number (0-based).
    int pageRole;
};

// The module, loaded on first use; null when it cannot be loaded, with the reason (also logged)
// in moduleError().
const Module* module();
QString moduleError();

// A new empty document; null without the module.
std::unique_ptr<Document> makeDocument();

}  // namespace corvanta::pdf
