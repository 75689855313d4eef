/*
 * Keeps the GraphQL texts apart from the code that runs them. The names after $ must match the
 * keys of the JSON variables built by the caller, and the selected fields must cover what the
 * caller reads from the answer, so a rename has to be made on both sides.
 */
#pragma once

// The GraphQL documents of the workspace, storage registration, logging and tenant-check
// operations. They carry no operation name of their own.
namespace corvanta::documents {

inline constexpr const char* kChangeWorkspace = R"(
mutation ($workspace: String!) {
  changeWorkspace(input: {jsonWorkspace: $workspace}) {
    workspaceConfiguration
  }
})";

inline constexpr const char* kMe = R"(
query {
  me {
    uPN
    workspaceConfiguration
    externalId
  }
})";

inline constexpr const char* kClientAppRegistrationByHost = R"(
query ($code: String!) {
  clientAppRegistrationByHost(host: $code) {
    clientId
    secret
  }
})";

// $host and $enableAi are nullable, so a caller may send null or leave them out; the storage
// registration sends no enableAi.
inline constexpr const char* kAddSharePointStorage = R"(
mutation ($docLibId: String!, $tenant: String!, $host: String, $enableAi: Boolean) {
  addSharePointStorage(docLibId: $docLibId, tenantId: $tenant, host: $host, enableAi: $enableAi) {
    documentLibraries {
      documentLibraryGuid
    }
  }
})";

inline constexpr const char* kDeleteSharePointStorage = R"(
mutation ($docLibId: String!) {
  deleteSharePointStorage(docLibId: $docLibId) {
    documentLibraries {
      documentLibraryGuid
    }
  }
})";

inline constexpr const char* kCreateLog = R"(
mutation ($logInput: CreateLogInput!) {
  createLog(input: $logInput) {
    id
    platform
    level
    text
    stackTrace
    userId
    createdTime
  }
})";

inline constexpr const char* kCheckTenantAdmin = R"(
query {
  checkTenantAdmin {
    isAdmin
  }
})";

// Both fields are needed for every entry, since the caller pairs them into its result.
inline constexpr const char* kCheckForOwnerRights = R"(
query ($driveIds: [String!]!) {
  checkForOwnerRights(driveIds: $driveIds) {
    isOwner
    driveId
  }
})";

}  // namespace corvanta::documents
