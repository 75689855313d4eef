/*
 * Reads the server's record of a document and writes it in the local form. fromBackEnd fills the
 * members through the server table, including nested mapped documents, and then derives two
 * members that the table cannot supply. toJson and toString go through the local table, whose keys
 * partly differ: the server's "fileCreated" is written as "createdDate", for example. What toJson
 * writes therefore does not suit fromBackEnd.
 */
#include "utils/backend/models/back_end_external_document.h"

#include "utils/backend/models/backend_codecs.h"

namespace corvanta {

namespace {

using namespace backend_codecs;

using Doc = BackEndExternalDocumentResult;
using OptionalDate = OptionalOf<QDateTime>;

// The local form: every key, in this order.
constexpr auto kDocumentFields = table(
    "BackEndExternalDocumentResult", field("documentGuid", &Doc::documentGuid),
    field("documentLibraryGuid", &Doc::documentLibraryGuid),
    field("hasDocument", &Doc::hasDocument), field("customFieldValues", &Doc::customFieldValues),
    field("docType", &Doc::docType, optional), field("documentName", &Doc::documentName, optional),
    field("siteName", &Doc::siteName, optional),
    field("externalPath", &Doc::externalPath, optional),
    field("createdDate", &Doc::createdDate, optional),
    field("modifiedDate", &Doc::modifiedDate, optional),
    field("lastChangeDate", &Doc::lastChangeDate, optional),
    field("webUrl", &Doc::webUrl, optional),
    field("tagLastEditedByUser", &Doc::tagLastEditedByUser, optional),
    field("tagLastEditedByUserUPN", &Doc::tagLastEditedByUserUPN, optional),
    field("tagsLastEditedDateTime", &Doc::tagsLastEditedDateTime, optional),
    field("isFolder", &Doc::isFolder), field("markup", &Doc::markup, optional),
    field("library", &Doc::library, optional),
    field("originalFilename", &Doc::originalFilename, optional),
    field("mappedDocuments", &Doc::mappedDocuments, optional),
    field("lastModified", &Doc::lastModified, optional));

// The server's keys; `hasDocument` and `siteName` are derived afterwards.
constexpr auto kServerDocumentFields = table(
    "BackEndExternalDocumentResult",
    field<TextForm>("documentGuid", &Doc::documentGuid, optional, [] { return QString("null"); }),
    field<TextForm>("documentLibraryGuid", &Doc::documentLibraryGuid, optional,
                    [] { return QString("null"); }),
    field<ServerList<BackEndcustomFieldValueResult>>("customFieldValues", &Doc::customFieldValues,
                                                     optional),
    field("documentType", &Doc::docType, optional),
    field<OptionalTextForm>("documentName", &Doc::documentName, optional),
    field<OptionalTextForm>("externalPath", &Doc::externalPath, optional),
    field<OptionalDate>("fileCreated", &Doc::createdDate, optional),
    field<OptionalDate>("fileModified", &Doc::modifiedDate, optional),
    field<OptionalTextForm>("webUrl", &Doc::webUrl, optional),
    field<OptionalTextForm>("tagLastEditedByUser", &Doc::tagLastEditedByUser, optional),
    field<OptionalTextForm>("tagLastEditedByUserUPN", &Doc::tagLastEditedByUserUPN, optional),
    field<OptionalDate>("tagsLastEditedDateTime", &Doc::tagsLastEditedDateTime, optional),
    field("isFolder", &Doc::isFolder, optional, [] { return false; }),
    field<OptionalTextForm>("markup", &Doc::markup, optional),
    field("documentLibrary", &Doc::library, optional),
    field<OptionalTextForm>("originalFilename", &Doc::originalFilename, optional),
    field<OptionalOf<std::vector<Doc>, ServerList<Doc>>>("mappedDocuments", &Doc::mappedDocuments,
                                                         optional),
    field<OptionalDate>("lastModified", &Doc::lastModified, optional));

}  // namespace

// Callers that test for a missing guid should know that the table's fallback for documentGuid and
// documentLibraryGuid is the text "null", so such a value is not empty.
BackEndExternalDocumentResult BackEndExternalDocumentResult::fromBackEnd(const json& j) {
    Doc d = read<Doc>(kServerDocumentFields, j);
    // Starts as false so that a record without the flag, or with a null one, counts as having a
    // document.
    bool taskItem = false;
    if (const auto it = j.find("isTaskBoardItem"); it != j.end() && !it->is_null()) {
        try {
            // The flag has no member in the struct and so no table entry, which is why it is read
            // here directly. A value the codec rejects makes the whole read fail.
            Codec<bool>::read(*it, taskItem);
        } catch (JsonFieldError& e) {
            // Adds the key to the error, as no table does it for this value; the bare throw passes
            // on the same, changed exception.
            e.within("isTaskBoardItem");
            throw;
        }
    }
    d.hasDocument = !taskItem;
    // Copies the name out of the nested library, so a later change to one does not reach the
    // other. Without a library, or with one that has no name, siteName has no value.
    if (d.library) d.siteName = d.library->siteName;
    return d;
}

ordered_json BackEndExternalDocumentResult::toJson() const {
    return *this;
}

QString BackEndExternalDocumentResult::toString() const {
    return describe(kDocumentFields, *this);
}

// Sets up writing only, in line with the struct, which has a toJson but no fromJson.
CORVANTA_RECORD_WRITERS(BackEndExternalDocumentResult, kDocumentFields)

}  // namespace corvanta
