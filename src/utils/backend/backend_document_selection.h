#pragma once

// The fields with which the backend is asked for a document, as parts of GraphQL documents.

// The values, with the fields their readers need.
#define CORVANTA_DOCUMENT_VALUES                                                               \
    "customFieldValues { customFieldId value documentGuid customField { info customFieldName " \
    "driveId customFieldId tenantId type customFieldTypeENumber numberDisplayFormat "          \
    "mailOption customNumberPattern decimalDigits required order } } "
#define CORVANTA_DOCUMENT_LIBRARY "documentLibrary { siteName documentLibraryGuid tenantId } "
#define CORVANTA_DOCUMENT_TYPE                                                     \
    "documentType { documentTypeId name documentLibraryGuid description isActive " \
    "documentLibrary { tenantId documentLibraryGuid tenantId } } "

// Every field of a document, the folder flag among them.
#define CORVANTA_FULL_DOCUMENT_SELECTION                                                           \
    CORVANTA_DOCUMENT_VALUES CORVANTA_DOCUMENT_LIBRARY                                             \
        "tagLastEditedByUser tagsLastEditedDateTime markup originalFilename "                      \
        "tagLastEditedByUserUPN "                                                                  \
        "isTaskBoardItem externalPath documentGuid documentLibraryGuid documentName fileModified " \
        "fileCreated webUrl isFolder " CORVANTA_DOCUMENT_TYPE

// The same without the folder flag, in the order of a document's own fields.
#define CORVANTA_SHORT_DOCUMENT_SELECTION                                                        \
    "tagLastEditedByUser tagsLastEditedDateTime markup originalFilename tagLastEditedByUserUPN " \
    "isTaskBoardItem " CORVANTA_DOCUMENT_VALUES CORVANTA_DOCUMENT_LIBRARY                        \
    "externalPath documentGuid documentLibraryGuid documentName fileModified fileCreated "       \
    "webUrl " CORVANTA_DOCUMENT_TYPE
