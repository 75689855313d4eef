/*
 * Loads the PDF module once and serves its interface, its load error and new documents from that
 * one cached result.
 */
#include "utils/pdf_module.h"

#include "utils/program_module.h"

namespace corvanta::pdf {

namespace {

const LoadedModule<Module>& loadedOnce() {
    // A failed load is kept too, so it is neither retried nor logged again.
    static const auto loaded = loadModuleInterface<Module>(
        QStringLiteral("pdf.so"), "corvanta_pdf_module", QStringLiteral("The PDF module"));
    return loaded;
}

}  // namespace

const Module* module() {
    return loadedOnce().module;
}

QString moduleError() {
    return loadedOnce().error;
}

std::unique_ptr<Document> makeDocument() {
    const Module* m = module();
    return m ? std::unique_ptr<Document>(m->create()) : nullptr;
}

}  // namespace corvanta::pdf
