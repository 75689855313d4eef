'use strict';
// The backend peer's demo mode (`--demo DATA_FOLDER --oidc ISSUER [--port N --proxy-port N]`):
// the demo organisation's document types, fields, values and templates as the scenario's data,
// each user's workspace and the document-type assignments kept in the data folder, and every
// GraphQL request's bearer token checked against the OpenID peer's keys and expiry. The test
// controls that replace the scenario or the stored data are closed.

const fs = require('fs');
const path = require('path');
const organisation = require('../demo/organisation.js');
const { createVerifier, redacted } = require('../demo/tokens.js');

const kinds = ['string', 'boolean', 'integer', 'doubleNumber', 'date', 'dateTime', 'time', 'select',
  'tags', 'librarySelection', 'people'];
const colours = ['#2e7d32', '#f9a825', '#6d4c41'];

function createDemo({ dataDir, issuer }) {
  const org = organisation.expand(organisation.readSeed(), dataDir);
  const storeFile = path.join(dataDir, 'backend-state.json');
  const verifier = createVerifier({ address: issuer });

  const fields = org.backend.fields.map((f, i) => ({
    customFieldId: 100 + i, customFieldName: f.name, type: f.kind,
    customFieldTypeENumber: kinds.indexOf(f.kind), order: i, tenantId: org.tenant.id,
    required: false, numberDisplayFormat: f.kind === 'doubleNumber' ? '#,##0.00' : null,
    decimalDigits: f.kind === 'doubleNumber' ? 2 : 0, isExifTag: false, isAiImageLabelingTag: false,
    customFieldSelectionItems: (f.items || []).map((text, j) => ({ id: 1000 + i * 10 + j, text, order: j,
      color: colours[j % colours.length] })),
  }));
  const fieldNamed = new Map(fields.map((f) => [f.customFieldName, f]));
  const types = org.backend.types.map((t, i) => ({ id: 10 + i, name: t.name,
    template: org.backend.templates.find((x) => x.type === t.name) }));

  function scenario() {
    const documentTypes = {};
    const customFieldValues = {};
    const completeDocumentTypes = {};
    const documents = {};
    for (const lib of org.libraries) {
      for (const item of lib.items) {
        if (!item.type) continue;
        const type = types.find((t) => t.name === item.type);
        documentTypes[item.id] = item.type;
        const values = Object.entries(item.values || {}).map(([name, value]) => ({
          value, customFieldId: fieldNamed.get(name).customFieldId, documentGuid: item.id,
          customField: { ...fieldNamed.get(name), driveId: lib.driveId },
        }));
        customFieldValues[item.id] = values;
        completeDocumentTypes[item.id] = { name: type.name, namingTemplate: type.template.namingTemplate,
          pathTemplate: type.template.pathTemplate };
        documents[item.id] = { documentId: item.id, name: item.name };
      }
    }
    return { data: { documentTypes, customFieldValues, completeDocumentTypes, documents,
      checkTenantAdmin: { isAdmin: true }, ...searchData() }, indexing: indexingDrives };
  }

  // ---- the document search and the saved views (search.js) ----
  const startedAt = Date.now();
  const graphLibraries = org.libraries.filter((lib) => lib.kind === 'sharepoint' || lib.kind === 'onedrive');
  const fieldLocal = (f) => ({ customFieldName: f.customFieldName, customFieldId: f.customFieldId, type: f.type,
    typeNumber: f.customFieldTypeENumber, tenantId: f.tenantId,
    dropdownItems: f.customFieldSelectionItems.map((o) => ({ text: o.text, color: o.color, order: o.order, id: o.id })) });
  const completeTypes = types.map((t) => ({
    documentTypeId: t.id, name: t.name, description: '', documentLibrary: { tenantId: org.tenant.id },
    tenantId: org.tenant.id, isTenantGlobal: true, isActive: true,
    namingTemplate: t.template.namingTemplate, pathTemplate: t.template.pathTemplate,
    customFieldDocumentTypes: org.backend.types.find((x) => x.name === t.name).fields.map((name, order) => ({
      order, required: false, customField: fieldNamed.get(name) })),
  }));
  // "Documents" of the projects site is still being indexed in the first minute.
  function indexingDrives() {
    const documents = org.libraries.find((lib) => lib.key === 'projects-documents');
    return documents && Date.now() - startedAt < 60000 ? [documents.driveId] : [];
  }
  function searchData() {
    const searchDocuments = [];
    const libraries = {};
    const documentTypesByDrive = {};
    for (const lib of graphLibraries) {
      libraries[lib.driveId] = {
        lib: { id: lib.driveId, webUrl: '', name: lib.name, description: null },
        site: { id: lib.siteId || '', webUrl: '', displayName: lib.site || lib.name, description: null },
      };
      const used = new Set();
      for (const item of lib.items) {
        if (item.recycled) continue;
        const slash = item.path.lastIndexOf('/');
        const parent = slash < 0 ? '' : item.path.slice(0, slash);
        const type = item.type ? types.find((t) => t.name === item.type) : null;
        if (type) used.add(type.id);
        const edited = item.values ? item.modified : null;
        searchDocuments.push({
          documentGuid: item.id, documentLibraryGuid: lib.driveId, documentName: item.name,
          externalPath: `/drives/${lib.driveId}/root:/${parent}`, isFolder: item.folder,
          fileCreated: item.modified, fileModified: item.modified, lastModified: edited || item.modified,
          tagsLastEditedDateTime: edited, tagLastEditedByUser: edited ? org.accounts[0].name : null,
          tagLastEditedByUserUPN: edited ? org.accounts[0].username : null, isTaskBoardItem: false,
          documentLibrary: { siteName: lib.site || lib.name, documentLibraryGuid: lib.driveId, tenantId: org.tenant.id },
          documentType: type ? { documentTypeId: type.id, name: type.name, documentLibraryGuid: lib.driveId, isActive: true,
            documentLibrary: { tenantId: org.tenant.id } } : null,
          customFieldValues: Object.entries(item.values || {}).map(([name, value]) => ({
            value, customFieldId: fieldNamed.get(name).customFieldId, documentGuid: item.id,
            customField: { ...fieldNamed.get(name), driveId: lib.driveId } })),
        });
      }
      documentTypesByDrive[lib.driveId] = completeTypes.filter((t) => used.has(t.documentTypeId));
    }
    const invoice = completeTypes.find((t) => t.name === 'Invoice');
    const contract = completeTypes.find((t) => t.name === 'Contract');
    const status = fieldNamed.get('Status');
    const customer = fieldNamed.get('Customer');
    const due = fieldNamed.get('Due date');
    const row = (field, operator, value) => ({ combineOperator: 1, keyName: String(field.customFieldId),
      filterOperator: operator, value1: value, value2: '', displayValue1: null, customField: fieldLocal(field) });
    const view = (id, owner, name, isPrivate, favoriteOf, type, rows, orders) => ({
      id, owner, connection: 'SP', name, isPrivate, favoriteOf,
      input: { id, name, isPrivate, selectedDocumentTypesIds: [type.documentTypeId], selectedDriveIds: [],
        tableSortOperationJsonText: null, selectedTagsJsonText: '[]', filterOperationsJsonText: JSON.stringify(rows),
        orderOperationsJsonText: JSON.stringify(orders), selectedAdditionalTagsIds: [due.customFieldId] },
    });
    const byDue = [{ type: 4, keyName: String(due.customFieldId), desc: false, name: 'Due date' }];
    const user = org.accounts[0].username;
    const searchViews = [
      view(1, user, 'Open invoices', true, [user], invoice, [row(status, 1, 'Open')], byDue),
      view(2, 'max.weber@demo.test', 'Nordwind contracts', false, [], contract, [row(customer, 3, 'Nordwind')], []),
      view(3, user, 'An FiBu übergeben', false, [], invoice, [row(status, 1, 'Approved')], byDue),
    ];
    return { searchDocuments, searchTypes: completeTypes, libraries, documentTypesByDrive, searchViews };
  }

  // A stored assignment shows as the document's type.
  function apply(data, input) {
    const type = types.find((t) => t.id === Number(input.documentTypeId));
    if (type) data.documentTypes[input.documentId] = type.name;
  }

  function load(workspaces, assignments, search) {
    let stored = null;
    try { stored = JSON.parse(fs.readFileSync(storeFile, 'utf8')); } catch { stored = null; }
    if (!stored || stored.version !== org.version) return;
    for (const [user, text] of Object.entries(stored.workspaces || {})) workspaces.set(user, text);
    assignments.push(...(stored.assignments || []));
    if (search) search.restore(stored.search);
  }

  function save(workspaces, assignments, search) {
    const text = JSON.stringify({ version: org.version, workspaces: Object.fromEntries(workspaces), assignments,
      search: search ? search.state() : undefined });
    fs.writeFileSync(`${storeFile}.new`, text);
    fs.renameSync(`${storeFile}.new`, storeFile);
  }

  async function authorised(req) {
    return !!(await verifier.verify(req.headers.authorization));
  }

  // Only the request log and the services stay open. The accounting service refuses while the
  // file "refuse-import" lies in the data folder.
  function controlAllowed(url) {
    return url === '/requests' || url === '/graphql' || url.startsWith('/OnlyOfficePreview/') ||
      url === '/api/import';
  }
  function importRefused() {
    return fs.existsSync(path.join(dataDir, 'refuse-import'));
  }

  return { redacted, scenario, apply, load, save, authorised, controlAllowed, importRefused };
}

module.exports = { createDemo };
