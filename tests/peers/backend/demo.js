'use strict';
// The backend peer's demo mode (`--demo DATA_FOLDER --oidc ISSUER [--port N --proxy-port N
// --dracoon-host HOST]`): the demo organisation's document types, fields, values and templates as
// the scenario's data, each user's workspace and the document-type assignments kept in the data
// folder, the client registration of the demo's DRACOON server, and every GraphQL request's
// bearer token checked against the OpenID peer's keys and expiry. The test controls that replace
// the scenario or the stored data are closed.

const fs = require('fs');
const path = require('path');
const { parse } = require('graphql');
const organisation = require('../demo/organisation.js');
const { createVerifier, redacted } = require('../demo/tokens.js');
const { tokenChecker } = require('../demo/oauth_login.js');

const kinds = ['string', 'boolean', 'integer', 'doubleNumber', 'date', 'dateTime', 'time', 'select',
  'tags', 'librarySelection', 'people'];
const colours = ['#2e7d32', '#f9a825', '#6d4c41'];
// The seeded task item; its link is corvanta://document?... (scripts/demo prints it).
const DEMO_TASK = 'demo-task-launch';
// The colleague (as the Graph peer's people list him) who writes in the demo's document chat and
// edited the first invoice.
const COLLEAGUE = { uPN: 'ben.keller@demo.test', userName: 'Ben Keller' };

function createDemo({ dataDir, issuer, dracoonHost }) {
  const org = organisation.expand(organisation.readSeed(), dataDir);
  const storeFile = path.join(dataDir, 'backend-state.json');
  const verifier = createVerifier({ address: issuer });
  const storageTokens = ['gdrive', 'dracoon'].map((service) => tokenChecker(dataDir, service, org.accounts));

  const fields = org.backend.fields.map((f, i) => ({
    customFieldId: 100 + i, customFieldName: f.name, type: f.kind,
    customFieldTypeENumber: kinds.indexOf(f.kind), order: i, tenantId: org.tenant.id,
    required: false, numberDisplayFormat: f.kind === 'doubleNumber' ? '#,##0.00' : null,
    decimalDigits: f.kind === 'doubleNumber' ? 2 : 0, isExifTag: false, isAiImageLabelingTag: false,
    customFieldSelectionItems: (f.items || []).map((text, j) => ({ id: 1000 + i * 10 + j, text, order: j,
      color: colours[j % colours.length] })),
  }));
  const fieldNamed = new Map(fields.map((f) => [f.customFieldName, f]));
  const libraryNamed = new Map(org.libraries.map((l) => [l.key, l]));
  const dateDefaults = { date: 'yyyy-MM-dd', dateTime: 'yyyy-MM-dd HH:mm', time: 'HH:mm' };
  // "{Field name}" of the seed becomes the field's placeholder.
  const placeholders = (text) => text.replace(/\{([^}]+)\}/g, (_, name) => `[[!${fieldNamed.get(name).customFieldId}]]`);
  const types = org.backend.types.map((t, i) => {
    const id = 10 + i;
    const library = t.library ? libraryNamed.get(t.library) : null;
    const tagGroups = t.groups.map((g, j) => ({ name: g.name, guid: `demo-group-${id}-${j}`, order: j }));
    const customFieldDocumentTypes = t.groups.flatMap((g, j) => g.fields.map((name, order) => {
      const field = fieldNamed.get(name);
      const pattern = dateDefaults[field.type];
      // Invoices are due today unless given, new ones are open, and "Paid" follows the booking
      // workflow, so the dialog shows it read-only.
      const defaultValue = name === 'Due date' ? '[today]' : name === 'Status' ? 'Open' : null;
      return { group: tagGroups[j].guid, order, required: t.required.includes(name), customField: field,
        defaultValue, workflowManaged: name === 'Paid', overallSearch: false, saveHistory: true, isAiKeyColumn: false,
        isAiPredictionColumn: false, isAiContectColumn: false,
        dateFormat: pattern ? `${pattern}|${field.type === 'date' ? 'yyyy' : pattern}` : null };
    }));
    return { documentTypeId: id, name: t.name, description: `${t.name} documents of the demo organisation`,
      documentLibraryGuid: library ? library.driveId : null, tenantId: org.tenant.id,
      documentLibrary: { tenantId: org.tenant.id }, isTenantGlobal: !!t.global, isActive: true,
      isAiDetectionEnabled: false, isListType: false, allowSubfolders: false, aIScanPageNumber: 1,
      namingTemplate: placeholders(t.namingTemplate), pathTemplate: placeholders(t.pathTemplate),
      tagGroups, customFieldDocumentTypes };
  });
  const typeNamed = new Map(types.map((t) => [t.name, t]));
  const drives = Object.fromEntries(org.libraries.filter((l) => l.kind === 'sharepoint' || l.kind === 'onedrive')
    .map((l) => [l.driveId, org.tenant.id]));
  const documentTypesByDrive = {};
  for (const t of types) (documentTypesByDrive[t.documentLibraryGuid || ''] ||= []).push(t);
  // The gallery: the seeded types as templates, valid as they stand.
  const documentTypeTemplates = org.backend.templates.map((x, i) => ({
    ...typeNamed.get(x.type), documentTypeId: 900 + i, name: x.name, documentLibraryGuid: null }));

  function scenario() {
    const documentTypes = {};
    const customFieldValues = {};
    const completeDocumentTypes = {};
    const documents = {};
    for (const lib of org.libraries) {
      for (const item of lib.items) {
        if (!item.type) continue;
        const type = typeNamed.get(item.type);
        documentTypes[item.id] = item.type;
        const values = Object.entries(item.values || {}).map(([name, value]) => ({
          value, customFieldId: fieldNamed.get(name).customFieldId, documentGuid: item.id,
          customField: { ...fieldNamed.get(name), driveId: lib.driveId },
        }));
        customFieldValues[item.id] = values;
        completeDocumentTypes[item.id] = type;
        documents[item.id] = { documentId: item.id, name: item.name };
      }
    }
    // The demo's DRACOON server is registered with its client.
    const registrations = dracoonHost
      ? { [dracoonHost]: { clientId: org.clients.dracoon.id, secret: org.clients.dracoon.secret } } : {};
    // A chosen customer fills its linked field: field id to value to the linked field and value.
    const linkedSuggestions = {};
    for (const l of org.backend.linkedSuggestions || []) {
      const byValue = (linkedSuggestions[String(fieldNamed.get(l.field).customFieldId)] ||= {});
      byValue[l.value] = { mappedCustomField: fieldNamed.get(l.linkedField).customFieldId, mappedValue: l.linkedValue };
    }
    // A task's values are read by its document, as those of any document.
    const tasks = taskBoardData();
    for (const task of tasks.taskItems) customFieldValues[task.documentGuid] ||= task.customFieldValues;
    return { defaultTenant: org.tenant.id, registrations, data: { documentTypes, customFieldValues, completeDocumentTypes,
      documents, documentTypesByDrive, documentTypeTemplates, customFields: fields, drives, linkedSuggestions,
      checkTenantAdmin: { isAdmin: true }, predictionRules: predictionRules(), ...searchData(), ...tasks,
      tagsHistory: seededHistory() },
      indexing: indexingDrives, aiDrives: aiLibraries().map((lib) => lib.driveId), aiIndexing: aiIndexingDrives };
  }

  function firstInvoice() {
    const invoices = libraryNamed.get('finance-invoices');
    return invoices && invoices.items.find((i) => !i.folder && i.type === 'Invoice');
  }

  // The first invoice's metadata history: values set by the user and by the colleague, and a
  // rename by the colleague (rename notices add further revisions); it ends with the values the
  // invoice holds.
  function seededHistory() {
    const invoice = firstInvoice();
    if (!invoice) return {};
    const me = org.accounts[0];
    const change = (revision, who, name, field, value, time) => ({ changedByUserUpn: who, changedByUser: name,
      createdTime: time, documentId: invoice.id, customFieldId: field ? fieldNamed.get(field).customFieldId : null,
      type: field ? 'customField' : null, customFieldName: field || '', value, revision });
    const slash = invoice.path.lastIndexOf('/');
    const folder = `/${slash < 0 ? '' : invoice.path.slice(0, slash)}`;
    return { [invoice.id]: [
      change(0, me.username, me.name, 'Status', 'Open', '2026-01-05T09:00:00Z'),
      change(0, me.username, me.name, 'Amount', invoice.values.Amount, '2026-01-05T09:00:00Z'),
      change(1, COLLEAGUE.uPN, COLLEAGUE.userName, 'Status', invoice.values.Status, '2026-01-07T14:30:00Z'),
      change(2, COLLEAGUE.uPN, COLLEAGUE.userName, null, `Invoice draft.pdf -> ${invoice.name}\n${folder} -> ${folder}`,
        '2026-01-08T10:15:00Z'),
    ] };
  }

  // ---- task boards (task_boards.js): "Invoice approval" on the invoices' Status, and a
  // connection-wide board on the receipts' text field Stage ----
  function taskBoardData() {
    const id = (name) => fieldNamed.get(name).customFieldId;
    const invoices = libraryNamed.get('finance-invoices');
    const taskBoards = [];
    const taskItems = [];
    for (const [n, seed] of (org.backend.taskBoards || []).entries()) {
      const type = typeNamed.get(seed.type);
      const board = { id: n + 1, name: seed.name, description: seed.description || null,
        documentTypeId: type.documentTypeId, statusCustomFieldId: id(seed.status), titleCustomFieldId: id(seed.title),
        hiddenIds: '', visibleCustomFields: seed.visible.map((name, order) => ({ customFieldId: id(name), order })),
        // Files attached to its tasks go through smart upload with these types.
        mappedDocumentTypeIds: (seed.smartUpload || []).map((name) => typeNamed.get(name).documentTypeId) };
      taskBoards.push(board);
      for (const [i, values] of seed.tasks.entries()) {
        const guid = `demo-task-${n + 1}-${i + 1}`;
        const drive = type.documentLibraryGuid || invoices.driveId;
        taskItems.push({
          documentGuid: guid, documentLibraryGuid: drive, documentName: '', isFolder: false, isTaskBoardItem: true,
          markup: JSON.stringify([{ insert: `${values[seed.title]}\n` }]), mappedDocuments: [],
          fileCreated: '2026-01-05T09:00:00Z', fileModified: '2026-01-05T09:00:00Z', lastModified: '2026-01-05T09:00:00Z',
          documentLibrary: { siteName: invoices.site, documentLibraryGuid: drive, tenantId: org.tenant.id },
          documentType: { documentTypeId: type.documentTypeId, name: type.name, documentLibraryGuid: type.documentLibraryGuid,
            isActive: true, documentLibrary: { tenantId: org.tenant.id } },
          customFieldValues: Object.entries(values).map(([name, value]) => ({ value, customFieldId: id(name), documentGuid: guid,
            customField: { ...fieldNamed.get(name), driveId: drive } })),
        });
      }
    }
    // The task "Corvanta_Launch" of the invoice board: a description and the first invoice attached.
    const invoice = firstInvoice();
    if (invoices && invoice && taskBoards.length) {
      const type = typeNamed.get('Invoice');
      const values = { Customer: 'Corvanta_Launch', Status: 'Open', Reference: '4700', Amount: '1500',
        'Due date': '2026-03-02T00:00:00.000' };
      const slash = invoice.path.lastIndexOf('/');
      const parent = slash < 0 ? '' : invoice.path.slice(0, slash);
      const library = { siteName: invoices.site, documentLibraryGuid: invoices.driveId, tenantId: org.tenant.id };
      taskItems.push({
        documentGuid: DEMO_TASK, documentLibraryGuid: invoices.driveId, documentName: 'Corvanta_Launch', isFolder: false,
        isTaskBoardItem: true, markup: JSON.stringify([{ insert: 'Launch checklist: approve the first invoice.\n' }]),
        fileCreated: '2026-01-05T09:00:00Z', fileModified: '2026-01-05T09:00:00Z', lastModified: '2026-01-05T09:00:00Z',
        documentLibrary: library,
        documentType: { documentTypeId: type.documentTypeId, name: type.name, documentLibraryGuid: type.documentLibraryGuid,
          isActive: true, documentLibrary: { tenantId: org.tenant.id } },
        customFieldValues: Object.entries(values).map(([name, value]) => ({ value, customFieldId: id(name),
          documentGuid: DEMO_TASK, customField: { ...fieldNamed.get(name), driveId: invoices.driveId } })),
        mappedDocuments: [{ documentGuid: invoice.id, documentLibraryGuid: invoices.driveId, documentName: invoice.name,
          externalPath: `/drives/${invoices.driveId}/root:/${parent}`, isFolder: false, isTaskBoardItem: false,
          documentLibrary: library, customFieldValues: [] }],
      });
    }
    return { taskBoards, taskItems };
  }

  // Smart upload (predictions.js): invoices go to "Finance | Invoices" as Invoice, receipts to
  // the connection-wide Receipt type.
  function predictionRules() {
    const rule = (match, typeName, library, labels, global) => {
      const type = typeNamed.get(typeName);
      if (!type) return null;
      const lib = library ? libraryNamed.get(library) : null;
      const fieldsOf = Object.fromEntries(labels.filter((n) => fieldNamed.has(n))
        .map((n) => [fieldNamed.get(n).customFieldId, n]));
      return { match, documentTypeId: type.documentTypeId, global: !!global, score: 0.94,
        driveId: lib ? lib.driveId : null, driveName: lib ? `${lib.site} | ${lib.name}` : null, fields: fieldsOf };
    };
    return [rule('invoice', 'Invoice', 'finance-invoices', ['Customer', 'Reference', 'Amount', 'Due date']),
      rule('receipt', 'Receipt', null, ['Receipt number', 'Amount'], true)].filter(Boolean);
  }

  // ---- the document search and the saved views (search.js) ----
  const startedAt = Date.now();
  const graphLibraries = org.libraries.filter((lib) => lib.kind === 'sharepoint' || lib.kind === 'onedrive');
  const fieldLocal = (f) => ({ customFieldName: f.customFieldName, customFieldId: f.customFieldId, type: f.type,
    typeNumber: f.customFieldTypeENumber, tenantId: f.tenantId,
    dropdownItems: f.customFieldSelectionItems.map((o) => ({ text: o.text, color: o.color, order: o.order, id: o.id })) });
  const completeTypes = types.map((t) => ({
    documentTypeId: t.documentTypeId, name: t.name, description: t.description, documentLibrary: { tenantId: org.tenant.id },
    tenantId: org.tenant.id, isTenantGlobal: true, isActive: true,
    namingTemplate: t.namingTemplate, pathTemplate: t.pathTemplate,
    customFieldDocumentTypes: org.backend.types.find((x) => x.name === t.name).fields.map((name, order) => ({
      order, required: false, customField: fieldNamed.get(name) })),
  }));
  // "Documents" of the projects site is still being indexed in the first minute.
  function indexingDrives() {
    const documents = org.libraries.find((lib) => lib.key === 'projects-documents');
    return documents && Date.now() - startedAt < 60000 ? [documents.driveId] : [];
  }
  // "Invoices" and "Contracts" answer in the AI chat; "Contracts" is indexed in the first minute.
  function aiLibraries() {
    return org.libraries.filter((lib) => lib.key === 'finance-invoices' || lib.key === 'finance-contracts');
  }
  function aiIndexingDrives() {
    const contracts = org.libraries.find((lib) => lib.key === 'finance-contracts');
    return contracts && Date.now() - startedAt < 60000 ? [contracts.driveId] : [];
  }
  function searchData() {
    const searchDocuments = [];
    const libraries = {};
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
        if (type) used.add(type.documentTypeId);
        const edited = item.values ? item.modified : null;
        searchDocuments.push({
          documentGuid: item.id, documentLibraryGuid: lib.driveId, documentName: item.name,
          externalPath: `/drives/${lib.driveId}/root:/${parent}`, isFolder: item.folder,
          fileCreated: item.modified, fileModified: item.modified, lastModified: edited || item.modified,
          tagsLastEditedDateTime: edited, tagLastEditedByUser: edited ? org.accounts[0].name : null,
          tagLastEditedByUserUPN: edited ? org.accounts[0].username : null, isTaskBoardItem: false,
          documentLibrary: { siteName: lib.site || lib.name, documentLibraryGuid: lib.driveId, tenantId: org.tenant.id },
          // A document's type as the backend answers it, its description included.
          documentType: type ? { documentTypeId: type.documentTypeId, name: type.name, description: type.description,
            documentLibraryGuid: lib.driveId, isActive: true, documentLibrary: { tenantId: org.tenant.id } } : null,
          customFieldValues: Object.entries(item.values || {}).map(([name, value]) => ({
            value, customFieldId: fieldNamed.get(name).customFieldId, documentGuid: item.id,
            customField: { ...fieldNamed.get(name), driveId: lib.driveId } })),
        });
      }
    }
    // The individual storage's items, under the paths its service writes: "\\", the library's
    // own folder, then the item's path.
    for (const lib of org.libraries.filter((l) => l.kind === 'individual')) {
      libraries[lib.rootId] = {
        lib: { id: lib.rootId, webUrl: '', name: lib.name, description: null },
        site: { id: `site-${org.tenant.id}`, webUrl: '', displayName: org.tenant.name, description: null },
      };
      for (const item of lib.items) {
        if (item.recycled) continue;
        searchDocuments.push({
          documentGuid: item.id, documentLibraryGuid: lib.rootId, documentName: item.name,
          externalPath: `\\${[lib.name, ...item.path.split('/')].join('\\')}`, isFolder: item.folder,
          fileCreated: item.modified, fileModified: item.modified, lastModified: item.modified,
          tagsLastEditedDateTime: null, tagLastEditedByUser: null, tagLastEditedByUserUPN: null,
          isTaskBoardItem: false, documentType: null, customFieldValues: [],
          documentLibrary: { siteName: org.tenant.name, documentLibraryGuid: lib.rootId, tenantId: org.tenant.id },
        });
      }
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
    // The seeded favourite sorts by three keys: its summary is wider than a row of the views.
    const amount = fieldNamed.get('Amount');
    const byDueAmountCustomer = [...byDue,
      { type: 3, keyName: String(amount.customFieldId), desc: true, name: 'Amount' },
      { type: 0, keyName: String(customer.customFieldId), desc: false, name: 'Customer' }];
    const user = org.accounts[0].username;
    const searchViews = [
      view(1, user, 'Open invoices', true, [user], invoice, [row(status, 1, 'Open')],
        byDueAmountCustomer),
      view(2, 'max.weber@demo.test', 'Nordwind contracts', false, [], contract, [row(customer, 3, 'Nordwind')], []),
      view(3, user, 'An FiBu übergeben', false, [], invoice, [row(status, 1, 'Approved')], byDue),
    ];
    return { searchDocuments, searchTypes: completeTypes, libraries, searchViews };
  }

  function stored() {
    let kept = null;
    try { kept = JSON.parse(fs.readFileSync(storeFile, 'utf8')); } catch { kept = null; }
    return kept && kept.version === org.version ? kept : null;
  }

  function load(workspaces, assignments, search) {
    const kept = stored();
    if (!kept) return;
    for (const [user, text] of Object.entries(kept.workspaces || {})) workspaces.set(user, text);
    assignments.push(...(kept.assignments || []));
    if (search) search.restore(kept.search);
  }

  // The types, fields, values and tags written in the editors; the task boards (with the seeded
  // task "Corvanta_Launch"); the properties dialog's subscriptions, markup and task items.
  function restoreEditor(editor, { taskBoards, items } = {}) {
    const kept = stored();
    if (kept) editor.restore(kept.editor);
    if (kept && taskBoards) taskBoards.restore(kept.taskBoards);
    if (!items) return;
    if (kept) items.restore(kept.items);
  }

  // The document chat: the messages and the mention notifications kept, else the seeded chat of
  // the first invoice, whose last message, by a colleague, mentions the demo user (and so
  // notifies her).
  function restoreChat(messaging, notes) {
    const kept = stored();
    if (kept && kept.chat) {
      messaging.restore(kept.chat.messages);
      for (const [user, list] of Object.entries(kept.chat.notes || {})) notes.set(user, list);
      return;
    }
    const invoice = firstInvoice();
    if (!invoice) return;
    const me = org.accounts[0];
    messaging.record(invoice.id, 'I have checked the amounts of this invoice, they match the order.', COLLEAGUE);
    messaging.record(invoice.id, 'Thanks! I will book it this week.', { uPN: me.username, userName: me.name });
    messaging.record(invoice.id, `@${me.username} the customer asks for a copy with the new reference, can you send it?`,
      COLLEAGUE, [me.username]);
  }

  function save(workspaces, assignments, { editor, search, taskBoards, items, messaging, mentionNotes } = {}) {
    const text = JSON.stringify({ version: org.version, workspaces: Object.fromEntries(workspaces), assignments,
      editor: editor ? editor.snapshot() : undefined, search: search ? search.state() : undefined,
      taskBoards: taskBoards ? taskBoards.snapshot() : undefined,
      items: items ? items.snapshot() : undefined,
      chat: messaging ? { messages: messaging.snapshot(), notes: Object.fromEntries(mentionNotes || []) } : undefined });
    fs.writeFileSync(`${storeFile}.new`, text);
    fs.renameSync(`${storeFile}.new`, storeFile);
  }

  // A signed-in request: a bearer token of the OpenID peer, the Basic credentials of a seeded
  // account, which an individual storage connection signed in with its password sends, or a
  // token of the Drive or DRACOON fake; without sign-in only the look-up of a DRACOON host's
  // client registration, which the program makes before that host's sign-in. `why.reason` tells
  // a refusal's cause (see tokens.js, or "credentials").
  async function authorised(req, body, why = {}) {
    const auth = req.headers.authorization || '';
    if (auth.startsWith('Basic ')) {
      const text = Buffer.from(auth.slice(6), 'base64').toString('utf8');
      const colon = text.indexOf(':');
      const known = colon > 0 && org.accounts.some((a) =>
        a.username === text.slice(0, colon) && a.password === text.slice(colon + 1));
      if (!known) why.reason = 'credentials';
      return known;
    }
    // The token's claims stay with the request: its tenant tells the backend whose the
    // connection is.
    req.claims = await verifier.verify(auth, why);
    if (req.claims) return true;
    if (storageTokens.some((accountOf) => accountOf(auth))) return true;
    return registrationOnly(body);
  }

  function registrationOnly(body) {
    try {
      const { definitions } = parse(String((body && body.query) || ''));
      return definitions.length === 1 && definitions[0].kind === 'OperationDefinition' &&
        definitions[0].operation === 'query' &&
        definitions[0].selectionSet.selections.every((s) => s.kind === 'Field' &&
          ['clientAppRegistrationByHost', '__typename'].includes(s.name.value));
    } catch {
      return false;
    }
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
  // While a file "refuse-values" lies in the data folder, the stored values of documents cannot
  // be read (an error answer), as when the backend is in trouble.
  function valuesRefused() {
    return fs.existsSync(path.join(dataDir, 'refuse-values'));
  }

  // The display name of one of the organisation's people by user principal name; none for others.
  function displayName(upn) {
    const key = String(upn).toLowerCase();
    const account = org.accounts.find((a) => a.username.toLowerCase() === key);
    if (account) return account.name;
    return COLLEAGUE.uPN === key ? COLLEAGUE.userName : null;
  }

  return { taskId: DEMO_TASK, redacted, scenario, load, restoreEditor, restoreChat, save, authorised, controlAllowed, importRefused, valuesRefused, displayName };
}

module.exports = { createDemo };
