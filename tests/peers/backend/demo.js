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
      checkTenantAdmin: { isAdmin: true } } };
  }

  // A stored assignment shows as the document's type.
  function apply(data, input) {
    const type = types.find((t) => t.id === Number(input.documentTypeId));
    if (type) data.documentTypes[input.documentId] = type.name;
  }

  function load(workspaces, assignments) {
    let stored = null;
    try { stored = JSON.parse(fs.readFileSync(storeFile, 'utf8')); } catch { stored = null; }
    if (!stored || stored.version !== org.version) return;
    for (const [user, text] of Object.entries(stored.workspaces || {})) workspaces.set(user, text);
    assignments.push(...(stored.assignments || []));
  }

  function save(workspaces, assignments) {
    const text = JSON.stringify({ version: org.version, workspaces: Object.fromEntries(workspaces), assignments });
    fs.writeFileSync(`${storeFile}.new`, text);
    fs.renameSync(`${storeFile}.new`, storeFile);
  }

  async function authorised(req) {
    return !!(await verifier.verify(req.headers.authorization));
  }

  // Only the request log stays open.
  function controlAllowed(url) {
    return url === '/requests' || url === '/graphql' || url.startsWith('/OnlyOfficePreview/');
  }

  return { redacted, scenario, apply, load, save, authorised, controlAllowed };
}

module.exports = { createDemo };
