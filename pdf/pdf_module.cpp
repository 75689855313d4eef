// The PDF module, data/pdf.so: Qt PDF behind the plain interface of src/utils/pdf_module.h.
#include <QPdfBookmarkModel>
#include <QPdfDocument>
#include <QPdfSelection>

#include "utils/pdf_module.h"

namespace corvanta::pdf {
namespace {

// errorOf() converts by number alone, so both enums must give the same error the same value. The
// build stops here if the values for this error drift apart.
static_assert(int(QPdfDocument::Error::UnsupportedSecurityScheme) ==
              int(LoadError::unsupportedSecurityScheme));

LoadError errorOf(QPdfDocument::Error error) {
    return static_cast<LoadError>(error);
}

class QtDocument : public Document {
public:
    void setPassword(const QString& password) override { document_.setPassword(password); }
    LoadError load(const QString& path) override { return errorOf(document_.load(path)); }
    LoadError load(QIODevice* device) override {
        // This overload returns nothing, unlike the one for a path, so the outcome is read from
        // the document afterwards.
        document_.load(device);
        return errorOf(document_.error());
    }
    void close() override { document_.close(); }
    int pageCount() const override { return document_.pageCount(); }
    QSizeF pagePointSize(int page) const override { return document_.pagePointSize(page); }
    QImage render(int page, QSize size) override { return document_.render(page, size); }
    QString pageText(int page) override { return document_.getAllText(page).text(); }
    TextSelection selection(int page, QPointF from, QPointF to) override {
        const QPdfSelection s = document_.getSelection(page, from, to);
        // An invalid selection becomes an empty result, with neither text nor bounds.
        if (!s.isValid()) return {};
        return {s.text(), s.bounds()};
    }
    // Takes a range of characters by index, where selection() takes two points on the page.
    QList<QPolygonF> bounds(int page, int index, int length) override {
        return document_.getSelectionAtIndex(page, index, length).bounds();
    }
    // The model belongs to `parent`, yet it reads from the document held in this object and does
    // not own it.
    QAbstractItemModel* makeOutline(QObject* parent) override {
        auto* outline = new QPdfBookmarkModel(parent);
        outline->setDocument(&document_);
        return outline;
    }
    // The pointer leads to a member, so it is good only as long as this object lives.
    QPdfDocument* qtDocument() override { return &document_; }

private:
    QPdfDocument document_;
};

// Nothing here keeps the new object, so deleting it falls to the caller.
Document* create() {
    return new QtDocument;
}

// The page role travels as a plain int, so a caller can ask the outline model for a bookmark's
// page without naming Qt PDF's own enum.
const Module kModule{&create, int(QPdfBookmarkModel::Role::Page)};

}  // namespace
}  // namespace corvanta::pdf

extern "C" __attribute__((visibility("default"))) const corvanta::pdf::Module*
corvanta_pdf_module() {
    return &corvanta::pdf::kModule;
}
