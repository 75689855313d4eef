'use strict';
// Local stand-in for the backend: GraphQL over HTTPS at /graphql and the "graphql-ws"
// (subscriptions-transport-ws) protocol over WSS on the same path. Every document is
// validated against schema.graphql, so a misspelt field or a wrong variable type fails.
//
// Usage: node server.js --cert CERT.pem --key KEY.pem
// Prints "listening <port> proxy <proxy port>" once both accept connections on 127.0.0.1
// (ports chosen here).
// Test control (plain JSON over the same HTTPS port):
//   POST /control   {"scenario": {...}}   replaces the scenario (see below)
//   GET  /requests                        every GraphQL request seen so far (with its arrival
//                                         time "at", ms since the epoch)
//   GET  /assignments                     every setDocumentTypeByDocId input stored so far
//   POST /reset                           clears requests and scenario
//   POST /publish   {"value": N}          pushes N to every "ticks" subscriber
//   POST /messages/publish {documentId, content, sender, mentionedUPNs, times, sent}
//                                          a chat message of another user, pushed to the sessions
//                                          of that document ("times": that many, numbered)
//   POST /messages/sessions                the number of open messaging sessions
//   POST /drop                            closes every web socket
//   GET  /workspace?user=U                the stored workspace of a user (the MAPPED header)
//   POST /workspace {"user": U, "text": T} replaces it, as another device would
//   GET  /rest                            every REST request seen so far (see handleRest)
//   GET  /tunnels                         every CONNECT target the proxy port was asked for
//   GET  /created                         the document types and custom fields written so far
//   GET  /registrations                   every registerTags input so far
//   GET  /searchViews                     the saved search views as stored (see search.js)
//   GET  /taskBoards                      the task boards and task items as stored (task_boards.js)
//   GET  /items                           subscriptions, markup, task items and attachments
//                                         as stored (see items.js)
//   GET  /trainings                       every trainDocumentTypeByDocIdV3 input (predictions.js)
// Scenario keys: "fail": "graphql" | "http" | "timeout" | "unauthorized"; "failTimes": how
// many requests fail (default all); "failOperation": only requests whose document names this
// root field fail; "delayMs"; "data": answers of the resolvers; "admins" and "owners": answers
// of checkTenantAdmin and checkForOwnerRights keyed by the request's Authorization;
// "registrations": clientAppRegistrationByHost answers by host; "rest": see handleRest;
// "preview": the preview session's answer ({"status": N}, {"ticket": T}, {"body": TEXT}) and
// whether its page asks for a permission ({"askPermission": true}). The tag look-ups answer from
// "data": "customFieldValues" (document id to its list of values) and "documentTypes" (document
// id to the name of its document type), for the requested ids only.
// Document types: "documentTypeTemplates" replaces the built-in gallery; the editors' types,
// fields, values and history are document_types.js's (its header names its keys, "ops" among
// them); "delayOperation" limits "delayMs" to requests naming that root field; "hold": root
// fields whose requests wait until POST /release {"field"} lets them and later ones go
// (GET /held counts the waiting requests by field).
// Document preview (multipart field "fileData", read with busboy; the connection headers and
// "Authorization" are required):
//   POST /OnlyOfficePreview/api/DMS/OnlyOfficePreviewSession   → {"ticket": ...}
//   GET  /OnlyOfficePreview/api/DMS/OpenOnlyOfficePreview/<ticket>  → a page naming the file

const fs = require('fs');
const http = require('http');
const https = require('https');
const net = require('net');
const path = require('path');
const { buildSchema, parse, validate, execute, subscribe, GraphQLError } = require('graphql');
const { SubscriptionServer } = require('subscriptions-transport-ws');
const busboy = require('busboy');

function arg(name) {
  const i = process.argv.indexOf(name);
  return i >= 0 ? process.argv[i + 1] : undefined;
}

const schema = buildSchema(['schema.graphql', 'document_types.graphql', 'search.graphql', 'task_boards.graphql',
  'items.graphql', 'messaging.graphql', 'predictions.graphql', 'ai.graphql']
  .map((f) => fs.readFileSync(path.join(__dirname, f), 'utf8')).join('\n'));

let scenario = {};
let requests = [];
// Requests waiting for a release, by root field: each a function that lets it go.
const held = new Map();

function release(field) {
  if (scenario.hold) scenario.hold = scenario.hold.filter((f) => f !== field);
  for (const go of held.get(field) || []) go();
  held.delete(field);
}
// REST requests and proxy tunnels seen so far.
let rest = [];
let tunnels = [];
// Document types assigned with setDocumentTypeByDocId, in order.
let assignments = [];
// The built-in gallery: one library template with a group of two fields, one connection-wide.
const GALLERY = [
  {
    documentTypeId: 501, name: 'Invoice', description: 'Incoming invoices', isActive: true,
    namingTemplate: '[[!11]]_[[!12]]', pathTemplate: 'Invoices/[[!11]]', isTenantGlobal: false,
    isListType: false, allowSubfolders: false, aIScanPageNumber: 0,
    tagGroups: [{ name: 'Invoice data', guid: 'g-501', order: 0 }],
    customFieldDocumentTypes: [
      { group: 'g-501', order: 0, required: true, customField: { customFieldId: 11, customFieldName: 'Supplier', customFieldTypeENumber: 0, type: 'string' } },
      { group: 'g-501', order: 1, required: true, customField: { customFieldId: 12, customFieldName: 'Date', customFieldTypeENumber: 4, type: 'date' } },
    ],
  },
  {
    documentTypeId: 502, name: 'Contract', description: 'Signed contracts', isActive: true,
    namingTemplate: '[[!21]]', pathTemplate: 'Contracts', isTenantGlobal: false,
    isListType: false, allowSubfolders: false, aIScanPageNumber: 0,
    tagGroups: [{ name: 'Parties', guid: 'g-502', order: 0 }],
    customFieldDocumentTypes: [
      { group: 'g-502', order: 0, required: true, customField: { customFieldId: 21, customFieldName: 'Partner', customFieldTypeENumber: 0, type: 'string' } },
    ],
  },
  {
    documentTypeId: 503, name: 'Receipt', description: 'Receipts of every library', isActive: true,
    namingTemplate: '[[!-9999]]', pathTemplate: 'Receipts', isTenantGlobal: true,
    isListType: false, allowSubfolders: false, aIScanPageNumber: 0,
    tagGroups: [{ name: 'Receipt', guid: 'g-503', order: 0 }],
    customFieldDocumentTypes: [
      { group: 'g-503', order: 0, required: true, customField: { customFieldId: 31, customFieldName: 'Amount', customFieldTypeENumber: 3, type: 'double' } },
    ],
  },
];

// A type with the fields the client's reading requires filled in.
function completeType(type) {
  return {
    namingTemplate: '', pathTemplate: '', isAiDetectionEnabled: false, isActive: true,
    aIScanPageNumber: 0, isListType: false, tagGroups: [], ...type,
    customFieldDocumentTypes: (type.customFieldDocumentTypes || []).map((p) => ({
      workflowManaged: false, overallSearch: false, isAiKeyColumn: false,
      isAiPredictionColumn: false, isAiContectColumn: false, order: 0, required: false, ...p,
    })),
  };
}

// The workspace of each user, by the MAPPED header.
const workspaces = new Map();
const subscribers = new Set();

// Demo mode (demo.js): `--demo DATA_FOLDER --oidc ISSUER [--port N --proxy-port N --dracoon-host HOST]`.
const demo = arg('--demo') ? require('./demo.js').createDemo({ dataDir: arg('--demo'), issuer: arg('--oidc'),
  dracoonHost: arg('--dracoon-host') }) : null;
// The document search and the saved views (search.js).
// Task items are documents of the search as well (task_boards.js, created below).
let taskBoards = null;
const search = require('./search.js').createSearch({ scenario: () => scenario, data, completeType,
  extraDocuments: () => (taskBoards ? taskBoards.documents() : []).concat(filedDocuments()) });
if (demo) {
  scenario = demo.scenario();
  demo.load(workspaces, assignments, search);
}

function data(key, fallback) {
  const d = scenario.data || {};
  return Object.prototype.hasOwnProperty.call(d, key) ? d[key] : fallback;
}

// A document type by id: the editors' store, then the search's catalogue.
function typeById(id) {
  return editor.resolvers.documentTypesByIds({ documentTypeIds: [id] })[0] ||
    data('searchTypes', []).map(completeType).find((t) => Number(t.documentTypeId) === Number(id)) || null;
}

// The last assignment of a type to a document (setDocumentTypeByDocId), or null.
function assignmentOf(documentId) {
  for (let i = assignments.length - 1; i >= 0; i -= 1) if (assignments[i].documentId === documentId) return assignments[i];
  return null;
}

// The type a document was filed with; a task item has its board's.
function filedTypeOf(documentId) {
  const assigned = assignmentOf(documentId);
  if (assigned) return typeById(assigned.documentTypeId);
  const task = taskBoards && taskBoards.task(documentId);
  return task && task.documentType ? typeById(task.documentType.documentTypeId) : null;
}

// A type as a document's record names it.
function typeOfRecord(type, tenantId) {
  if (!type) return null;
  return { documentTypeId: type.documentTypeId, name: type.name, description: type.description || null,
    documentLibraryGuid: type.documentLibraryGuid || null, isActive: type.isActive !== false,
    documentLibrary: { tenantId: type.tenantId || tenantId } };
}

// The documents filed with a type that the search did not hold before, as it answers them.
function filedDocuments() {
  const known = new Set(data('searchDocuments', []).map((d) => d.documentGuid));
  const last = new Map();
  for (const a of assignments) if (!known.has(a.documentId)) last.set(a.documentId, a);
  return [...last.values()].map((a) => {
    const edit = items.lastEdit(a.documentId);
    const at = edit.tagsLastEditedDateTime || null;
    return { documentGuid: a.documentId, documentLibraryGuid: a.documentLibraryGuid, documentName: a.filename,
      externalPath: null, isFolder: false, fileCreated: at, fileModified: at, lastModified: at,
      tagsLastEditedDateTime: null, tagLastEditedByUser: null, tagLastEditedByUserUPN: null, ...edit,
      isTaskBoardItem: false, markup: null,
      documentLibrary: { siteName: '', documentLibraryGuid: a.documentLibraryGuid, tenantId: a.tenantId },
      documentType: typeOfRecord(typeById(a.documentTypeId), a.tenantId),
      customFieldValues: editor.valuesOf(a.documentId) };
  });
}

// An async iterator fed by /publish.
function tickStream() {
  const queue = [];
  let wake = null;
  const sub = {
    push(v) {
      queue.push(v);
      if (wake) { const w = wake; wake = null; w(); }
    },
  };
  subscribers.add(sub);
  return {
    [Symbol.asyncIterator]() { return this; },
    async next() {
      while (queue.length === 0) await new Promise((r) => { wake = r; });
      return { value: { ticks: { value: queue.shift() } }, done: false };
    },
    async return() { subscribers.delete(sub); return { value: undefined, done: true }; },
  };
}

const root = {
  me: (_, ctx) => {
    const user = ctx.headers.mapped;
    if (workspaces.has(user)) {
      return { uPN: user, workspaceConfiguration: workspaces.get(user), externalId: 'x1' };
    }
    return data('me', { uPN: 'user@example.test', workspaceConfiguration: '{"a":1}', externalId: 'x1' });
  },
  checkTenantAdmin: (_, ctx) => {
    const admins = scenario.admins || {};
    const auth = ctx.headers.authorization;
    if (Object.prototype.hasOwnProperty.call(admins, auth)) return { isAdmin: admins[auth] };
    return data('checkTenantAdmin', { isAdmin: true });
  },
  checkForOwnerRights: ({ driveIds }, ctx) => {
    const owners = (scenario.owners || {})[ctx.headers.authorization];
    if (owners) return driveIds.map((d) => ({ driveId: d, isOwner: owners.includes(d) }));
    return data('checkForOwnerRights', driveIds.map((d) => ({ driveId: d, isOwner: true })));
  },
  documentTypesByDocIds: ({ docIds }) => {
    const types = data('documentTypes', {});
    const nameOf = (d) => (types[d] !== undefined ? types[d] : (filedTypeOf(d) || {}).name);
    return docIds.filter((d) => nameOf(d) !== undefined)
      .map((d) => ({ documentGuid: d, documentType: { name: nameOf(d) } }));
  },
  // ---- document types and records of single documents ----
  // "completeDocumentTypes": document id to its type (missing keys get a plain type's values);
  // "documents": document id to its record. The mutation keeps every assignment in
  // "assignments" (GET /assignments) unless the scenario fails it.
  documentTypeByDocIdComplete: ({ docId }) => {
    const seeded = data('completeDocumentTypes', {})[docId];
    const type = seeded && typeof seeded === 'object' ? seeded : filedTypeOf(docId);
    if (!type || typeof type !== 'object') return null;
    return {
      namingTemplate: '', pathTemplate: '', isAiDetectionEnabled: false, isActive: true,
      aIScanPageNumber: 0, isListType: false, customFieldDocumentTypes: [], tagGroups: [],
      ...type,
    };
  },
  externalDocument: ({ documentIds }) => {
    const documents = data('documents', {});
    return documentIds.filter((d) => documents[d] !== undefined).map((d) => documents[d]);
  },
  documentTypeTemplates: () => data('documentTypeTemplates', GALLERY).map(completeType),
  // The document is filed with the type and its values: the look-ups of its type, its values,
  // its record and the search answer them from now on.
  setDocumentTypeByDocId: ({ input }, ctx) => {
    assignments.push(input);
    const values = (input.customFields || []).filter((p) => p.value !== '');
    const user = (ctx.headers && ctx.headers.mapped) || 'user@example.test';
    if (values.length) {
      editor.writeValues(input.documentId, values, user);
      valuesWritten(input.documentId, values, user);
    }
    const searched = data('searchDocuments', []).find((d) => d.documentGuid === input.documentId);
    if (searched) searched.documentType = typeOfRecord(filedTypeOf(input.documentId), input.tenantId);
    return true;
  },
  echo: (args) => ({ args: JSON.stringify(args), nested: { value: 'n' } }),
  changeWorkspace: ({ input }, ctx) => {
    if (ctx.headers.mapped !== undefined) workspaces.set(ctx.headers.mapped, input.jsonWorkspace);
    return { workspaceConfiguration: input.jsonWorkspace };
  },
  addSharePointStorage: ({ docLibId, tenantId }) => {
    editor.addDrive(docLibId, tenantId);
    return { documentLibraries: [{ documentLibraryGuid: docLibId }] };
  },
  deleteSharePointStorage: ({ docLibId }) => ({ documentLibraries: [{ documentLibraryGuid: docLibId }] }),
  createLog: ({ input }) => ({
    id: '1', platform: input.platform, level: input.logLevel, text: input.text,
    stackTrace: input.stacktrace, userId: 'u', createdTime: '2026-01-01T00:00:00Z',
  }),
  clientAppRegistrationByHost: ({ host }) => {
    const known = (scenario.registrations || {})[host];
    return known === undefined ? null : known;
  },
  upload: ({ file, note }) => ({ fileName: file.fileName, size: file.size, content: file.content, note }),
  // Notifications: "notifications" holds each Authorization's list, served in pages of
  // "notificationPage" (default 25) from the skip-th entry on; "newsCounters" each one's count.
  // A connection without such a list gets the notifications of its user (the MAPPED header),
  // which mentions in the document chat add (mentionNotes).
  userNotifications: ({ skip }, ctx) => {
    const all = notificationsOf(ctx);
    const size = scenario.notificationPage || 25;
    return all.slice(skip, skip + size);
  },
  newsCounter: ({ date }, ctx) => {
    const given = (scenario.newsCounters || {})[ctx.headers.authorization];
    if (given === 'error') throw new Error('The news counter is down');
    if (given !== undefined) return given;
    return notificationsOf(ctx).filter((n) => Date.parse(n.createdTime) > Number(date || 0)).length;
  },
  setUserNotificationsToRead: ({ userNotificationIds }, ctx) => {
    for (const n of notificationsOf(ctx)) if (userNotificationIds.map(Number).includes(Number(n.id))) n.read = true;
    return true;
  },
  setAllUserNotificationsToRead: (_, ctx) => {
    for (const n of notificationsOf(ctx)) n.read = true;
    return true;
  },
  notifyExternalDocumentDeleted: () => true,
  // A rename adds a rename revision to the document's metadata history.
  notifyExternalDocumentRenamed: ({ documentId, documentName }, ctx) => {
    const user = (ctx.headers.mapped || 'user@example.test').toLowerCase();
    const seeded = ((scenario.data || {}).documents || {})[documentId];
    editor.recordRename(documentId, documentName, user, seeded && seeded.name);
    return true;
  },
};

Object.assign(root, search.resolvers);
// The AI chat's drives and free prompt (ai.js).
Object.assign(root, require('./ai.js').createAi({ scenario: () => scenario }).resolvers);
// The name the backend knows a user by: the demo's people by theirs, others by their login's
// first part.
const displayNameOf = (upn) => (demo && demo.displayName(upn)) || String(upn).split('@')[0];
// The editors' document types, custom fields, values, registrations and history.
const editor = require('./document_types.js').createEditorStore({
  scenario: () => scenario, data, completeType, GraphQLError, displayName: displayNameOf,
  typeOfDocument: (id) => filedTypeOf(id),
});
Object.assign(root, editor.resolvers);
// Types by id come from the editors' store, then from the search's catalogue.
root.documentTypesByIds = (args, ctx) => {
  const found = editor.resolvers.documentTypesByIds(args, ctx);
  const known = new Set(found.map((t) => Number(t.documentTypeId)));
  return found.concat(search.resolvers.documentTypesByIds(args, ctx)
    .filter((t) => !known.has(Number(t.documentTypeId))));
};
// The properties dialog's subscriptions, attachments and markup (items.js); task items are the
// task boards' (task_boards.js), which it reads through `taskById`.
const items = require('./items.js').createItemStore({
  data, command: editor.command, valuesOf: editor.valuesOf, GraphQLError,
  taskById: (id) => taskBoards.task(id),
  attachedById: (id) => taskBoards.attached(id) || filedDocuments().find((d) => d.documentGuid === id),
});
Object.assign(root, items.resolvers);
// Task boards: their types come from the editors' store, then from the search's catalogue.
taskBoards = require('./task_boards.js').createTaskBoards({
  scenario: () => scenario, data, GraphQLError, command: editor.command, typeById,
  writeValues: (id, input, ctx) => editor.writeValues(id, input, (ctx.headers && ctx.headers.mapped) || 'user@example.test'),
});
Object.assign(root, taskBoards.resolvers);
// Values written to a document show in the search too (a task board's columns follow them), and
// so does who wrote them last and when.
function applySearchValues(documentGuid, input) {
  const doc = data('searchDocuments', []).find((d) => d.documentGuid === documentGuid);
  if (!doc) return;
  Object.assign(doc, items.lastEdit(documentGuid));
  doc.customFieldValues = doc.customFieldValues || [];
  for (const { key, value } of input) {
    const entry = doc.customFieldValues.find((v) => Number(v.customFieldId) === Number(key));
    if (entry) entry.value = value;
    else doc.customFieldValues.push({ value, customFieldId: Number(key), documentGuid });
  }
}
// What follows values written to a document: who wrote them and when, its markup, and the task
// boards' and the search's records of it.
function valuesWritten(documentGuid, input, user, markup) {
  items.setLastEdit(documentGuid, user, displayNameOf(user), new Date().toISOString());
  items.setMarkup(documentGuid, markup);
  taskBoards.applyValues(documentGuid, input, markup);
  applySearchValues(documentGuid, input);
}
const setValues = root.setCustomFieldValue;
root.setCustomFieldValue = async (args, ctx) => {
  const stored = await setValues(args, ctx);
  if (stored) valuesWritten(args.documentGuid, args.input, (ctx.headers && ctx.headers.mapped) || 'user@example.test', args.markup);
  return stored;
};
// Task items made through the API live in the task boards' store; the demo's seeded task stays
// with items.js. Generated texts given by a
// scenario's "aiTexts" come first.
for (const op of ['deleteTaskBoardItem', 'mapDocumentToTaskItem']) {
  const boards = taskBoards.resolvers[op];
  const own = items.resolvers[op];
  root[op] = (args, ctx) =>
    (items.hasTask(args.itemId || (args.input && args.input.taskItemId)) ? own : boards)(args, ctx);
}
root.openAiGenerateTextForTask = (args, ctx) =>
  ((data('aiTexts', {}) || {})[args.taskId] === undefined && taskBoards.task(args.taskId)
    ? taskBoards.resolvers : items.resolvers).openAiGenerateTextForTask(args, ctx);
// The values a text status field already holds include those of the task items.
const suggestions = root.customFieldSuggestionsV2;
root.customFieldSuggestionsV2 = async (args, ctx) => {
  const given = (await suggestions(args, ctx)) || [];
  const seen = new Set(given.map((g) => g.value));
  const text = String(args.text || '').toLowerCase();
  for (const task of taskBoards.documents()) {
    for (const v of task.customFieldValues || []) {
      if (Number(v.customFieldId) !== Number(args.customFieldId) || !v.value || seen.has(v.value)) continue;
      if (!String(v.value).toLowerCase().includes(text)) continue;
      seen.add(v.value);
      given.push({ value: v.value, mappedCustomField: null, mappedValue: null });
    }
  }
  return given;
};
if (demo) {
  demo.restoreEditor(editor, { taskBoards, items });
  // The values kept from earlier runs, as the search shows them.
  for (const [doc, values] of Object.entries(editor.snapshot().values || {})) {
    applySearchValues(doc, Object.entries(values).map(([key, value]) => ({ key, value })));
  }
}
// Smart upload's predictions and trainings (predictions.js).
const predictionsModule = require('./predictions.js');
const predictions = predictionsModule.createPredictions({ scenario: () => scenario, data, GraphQLError });
Object.assign(root, predictions.resolvers);

// The document chat (messaging.js); the user is the one the MAPPED header names. A mention
// becomes a "MENTIONED_MESSAGE" notification of the mentioned user.
const mentionNotes = new Map();   // lower-cased UPN -> [notification]
let nextNoteId = 1;
function notificationsOf(ctx) {
  const given = (scenario.notifications || {})[ctx.headers.authorization];
  if (given) return given;
  const notes = mentionNotes.get(String(ctx.headers.mapped || '').toLowerCase()) || [];
  if (!demo) return notes;
  // A connection is told the notifications of its own tenant, the one its token was issued for:
  // the demo's documents lie in the organisation's Microsoft tenant, so a connection of another
  // service (its own token or credentials) has none of them. Every connection names the same
  // user, who is not to be told one mention once per connection.
  const tenant = String((ctx.claims && ctx.claims.tid) || '').toLowerCase();
  return notes.filter((n) => tenant && n.message && n.message.document && n.message.document.documentLibrary &&
    String(n.message.document.documentLibrary.tenantId || '').toLowerCase() === tenant);
}
function documentOf(documentId) {
  const seeded = ((scenario.data || {}).documents || {})[documentId] || {};
  const searched = (((scenario.data || {}).searchDocuments) || []).find((d) => d.documentGuid === documentId) || {};
  return { documentGuid: documentId, documentName: seeded.name || searched.documentName || null,
    documentLibraryGuid: searched.documentLibraryGuid || null, externalPath: searched.externalPath || null,
    markup: null, documentLibrary: searched.documentLibrary || null };
}
const messaging = require('./messaging.js').createMessaging({
  scenario: () => scenario, GraphQLError,
  me: (ctx) => ({ uPN: (ctx && ctx.headers && ctx.headers.mapped) || 'user@example.test' }),
  onMention: (message, upn) => {
    const key = String(upn).toLowerCase();
    if (!mentionNotes.has(key)) mentionNotes.set(key, []);
    mentionNotes.get(key).unshift({ userNotificationType: 'MENTIONED_MESSAGE', read: false,
      createdTime: message.sent, id: nextNoteId++, message: { ...message, document: documentOf(message.documentId) } });
  },
});
Object.assign(root, messaging.resolvers);
// The demo's chats and notifications from earlier runs, else its seeded chat.
if (demo) demo.restoreChat(messaging, mentionNotes);

const subscriptionRoot = { ticks: () => tickStream(), messagePublished: (args) => messaging.messagePublished(args) };

function send(res, status, body, type) {
  res.writeHead(status, { 'Content-Type': type || 'application/json' });
  res.end(typeof body === 'string' ? body : JSON.stringify(body));
}

// The parts of a multipart/form-data body by field name: bytes, file name, content type.
function parseParts(buffer, contentType) {
  const m = /boundary="?([^";]+)"?/.exec(contentType);
  if (!m) throw new Error('no boundary');
  const boundary = Buffer.from('--' + m[1]);
  const parts = {};
  let pos = buffer.indexOf(boundary);
  while (pos >= 0) {
    const start = pos + boundary.length;
    if (buffer.slice(start, start + 2).toString() === '--') break;
    const headerEnd = buffer.indexOf('\r\n\r\n', start);
    const next = buffer.indexOf(boundary, headerEnd);
    const headers = buffer.slice(start + 2, headerEnd).toString();
    const body = buffer.slice(headerEnd + 4, next - 2);
    const name = / name="([^"]+)"/.exec(headers)[1];
    const fileName = /filename="([^"]*)"/.exec(headers);
    const type = /content-type: *([^\r\n]+)/i.exec(headers);
    parts[name] = { body, fileName: fileName ? fileName[1] : undefined, type: type ? type[1] : undefined };
    pos = next;
  }
  return parts;
}

async function handleGraphQL(req, res, raw) {
  const contentType = req.headers['content-type'] || '';
  let body;
  try {
    body = contentType.startsWith('multipart/form-data')
      ? await predictionsModule.readGraphQLMultipart(req.headers, raw)
      : JSON.parse(raw.toString());
  } catch (e) {
    return send(res, 400, { errors: [{ message: 'bad request: ' + e.message }] });
  }
  const record = { headers: req.headers, body, validationErrors: [], at: Date.now() };
  requests.push(record);
  const why = {};
  if (demo && !(await demo.authorised(req, body, why))) {
    record.refused = why.reason;
    return send(res, 401, 'unauthorized', 'text/plain');
  }

  const named = !scenario.failOperation || (body.query || '').includes(scenario.failOperation);
  const failing = named && scenario.fail &&
    (scenario.failTimes === undefined || scenario.failTimes > 0);
  if (failing && scenario.failTimes !== undefined) scenario.failTimes -= 1;
  const delayed = !scenario.delayOperation || (body.query || '').includes(scenario.delayOperation);
  if (scenario.delayMs && delayed) await new Promise((r) => setTimeout(r, scenario.delayMs));
  for (const field of scenario.hold || []) {
    if (!(body.query || '').includes(field + '(')) continue;
    await new Promise((go) => { if (!held.has(field)) held.set(field, []); held.get(field).push(go); });
  }
  if (failing && scenario.fail === 'timeout') return; // never answers
  if (failing && scenario.fail === 'http') return send(res, 500, 'internal error', 'text/plain');
  if (failing && scenario.fail === 'unauthorized') return send(res, 401, 'unauthorized', 'text/plain');

  let document;
  try {
    document = parse(body.query);
  } catch (e) {
    record.validationErrors.push(e.message);
    return send(res, 200, { errors: [{ message: e.message }] });
  }
  const errors = validate(schema, document);
  if (errors.length) {
    record.validationErrors.push(...errors.map((e) => e.message));
    return send(res, 200, { errors: errors.map((e) => ({ message: e.message })) });
  }
  if (demo && demo.valuesRefused() && (body.query || '').includes('customFieldValuesByDocuementGuid(')) {
    return send(res, 200, { data: null, errors: [{ message: 'The stored values are not available' }] });
  }
  if (failing && scenario.fail === 'graphql') {
    return send(res, 200, { data: null, errors: [{ message: scenario.message || 'scenario error' }] });
  }
  const result = await execute({
    schema, document, rootValue: root, variableValues: body.variables,
    contextValue: { headers: req.headers, claims: req.claims },
    operationName: body.operationName || undefined,
  });
  if (demo && /^\s*mutation\b/.test(body.query || '')) {
    demo.save(workspaces, assignments, { editor, search, taskBoards, items, messaging, mentionNotes });
  }
  send(res, 200, result);
}

// ---- document preview ----
const previewFiles = new Map();
let previewCount = 0;

function escapeHtml(text) {
  return String(text).replace(/[&<>"']/g, (c) => ({
    '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;',
  })[c]);
}

function readPreviewUpload(req, raw) {
  return new Promise((resolve, reject) => {
    let upload = null;
    const bb = busboy({ headers: req.headers });
    bb.on('file', (field, stream, info) => {
      let size = 0;
      stream.on('data', (c) => { size += c.length; });
      stream.on('end', () => {
        if (field === 'fileData') upload = { fileName: info.filename, mimeType: info.mimeType, size };
      });
    });
    bb.on('error', reject);
    bb.on('close', () => resolve(upload));
    bb.end(raw);
  });
}

async function handlePreviewSession(req, res, raw) {
  const h = req.headers;
  const record = { preview: true, headers: h, upload: null };
  requests.push(record);
  if (!h.corvantaconnection || !h.mapped || !h.authorization) {
    return send(res, 401, 'missing connection headers', 'text/plain');
  }
  try {
    record.upload = await readPreviewUpload(req, raw);
  } catch (e) {
    return send(res, 400, 'bad form: ' + e.message, 'text/plain');
  }
  if (!record.upload) return send(res, 400, 'no fileData', 'text/plain');
  const answer = scenario.preview || {};
  if (scenario.delayMs) await new Promise((r) => setTimeout(r, scenario.delayMs));
  if (answer.status && answer.status !== 200) return send(res, answer.status, 'refused', 'text/plain');
  if (answer.body !== undefined) return send(res, 200, answer.body, 'text/plain');
  previewCount += 1;
  const ticket = answer.ticket !== undefined ? answer.ticket : 't' + previewCount;
  previewFiles.set(String(ticket), record.upload.fileName);
  send(res, 200, { ticket });
}

function handlePreviewPage(res, url) {
  const ticket = decodeURIComponent(url.slice('/OnlyOfficePreview/api/DMS/OpenOnlyOfficePreview/'.length));
  requests.push({ previewPage: true, ticket });
  const name = previewFiles.get(ticket);
  if (name === undefined) return send(res, 404, '<html><body>unknown ticket</body></html>', 'text/html');
  const ask = (scenario.preview || {}).askPermission;
  const script = ask
    ? '<script>Notification.requestPermission().then((r) => { document.title = "permission:" + r; });</script>'
    : '<script>document.title = "popup:" + (window.open("https://127.0.0.2/") === null);</script>';
  send(res, 200, `<!doctype html><html><head><meta charset="utf-8"><title>Preview</title></head>` +
    `<body><h1 id="name">${escapeHtml(name)}</h1>${script}</body></html>`, 'text/html; charset=utf-8');
}

// A small real PDF: what the conversion path answers.
const PDF = Buffer.from(
  '%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n' +
  '2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n' +
  '3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>>endobj\n' +
  'trailer<</Root 1 0 R>>\n%%EOF\n');

// The REST paths besides the preview: conversion and the two action services (reached as
// "localhost"), and the root a probed storage host answers. Each records what arrived; the
// scenario's "rest" object picks the answer by path: a number is a status, "html500", "nopdf",
// "slow".
async function handleRest(req, res, raw, url) {
  const contentType = req.headers['content-type'] || '';
  const record = { path: url, method: req.method, host: req.headers.host, headers: req.headers, size: raw.length };
  if (contentType.startsWith('multipart/form-data')) {
    const parts = parseParts(raw, contentType);
    record.fields = Object.fromEntries(Object.entries(parts).map(([k, v]) =>
      [k, { fileName: v.fileName, type: v.type, size: v.body.length, head: v.body.slice(0, 64).toString() }]));
  } else if (raw.length) {
    record.body = raw.toString();
  }
  rest.push(record);
  const rule = demo && url === '/api/import' && demo.importRefused() ? 503 : (scenario.rest || {})[url];
  if (typeof rule === 'number') return send(res, rule, { status: rule });
  if (rule === 'html500') return send(res, 500, '<html><body>Internal error</body></html>', 'text/html');
  if (rule === 'nopdf') return send(res, 200, '<html><body>Welcome</body></html>', 'text/html');
  if (rule === 'slow') await new Promise((r) => setTimeout(r, 30000));
  if (url === '/stockwise/automate/invoice_csv') return send(res, 200, (scenario.csv || 'a;b\n'), 'text/csv');
  if (url === '/api/import') return send(res, 200, { ok: true });
  if (url === '/') return send(res, 200, 'storage', 'text/plain');
  if (url === '/api/v4/auth/ping') return send(res, 200, 'OK', 'text/plain');
  send(res, 200, PDF.toString('latin1'), 'application/pdf');
}
const REST_PATHS = new Set(['/FileUtils/ConvertToPdf', '/api/import', '/stockwise/automate/invoice_csv', '/', '/api/v4/auth/ping']);

function readBody(req) {
  return new Promise((resolve) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => resolve(Buffer.concat(chunks)));
  });
}

const server = https.createServer(
  { cert: fs.readFileSync(arg('--cert')), key: fs.readFileSync(arg('--key')) },
  async (req, res) => {
    const raw = await readBody(req);
    const url = req.url.split('?')[0];
    if (demo && !demo.controlAllowed(url)) return send(res, 403, { error: 'closed in demo mode' });
    if (url === '/graphql' && req.method === 'POST') return handleGraphQL(req, res, raw);
    if (url === '/OnlyOfficePreview/api/DMS/OnlyOfficePreviewSession' && req.method === 'POST') {
      return handlePreviewSession(req, res, raw);
    }
    if (url.startsWith('/OnlyOfficePreview/api/DMS/OpenOnlyOfficePreview/') && req.method === 'GET') {
      return handlePreviewPage(res, url);
    }
    if (url === '/control') {
      scenario = JSON.parse(raw.toString()).scenario || {};
      editor.resetCounters();
      predictions.resetCounters();
      return send(res, 200, { ok: true });
    }
    if (url === '/requests') return send(res, 200, demo ? demo.redacted(requests) : requests);
    if (url === '/rest') return send(res, 200, rest);
    if (url === '/tunnels') return send(res, 200, tunnels);
    if (REST_PATHS.has(url)) return handleRest(req, res, raw, url);
    if (url === '/assignments') return send(res, 200, assignments);
    if (url === '/searchViews') return send(res, 200, search.views());
    if (url === '/taskBoards') return send(res, 200, { boards: taskBoards.boards(), tasks: taskBoards.documents() });
    if (url === '/created') return send(res, 200, editor.created());
    if (url === '/items') return send(res, 200, items.snapshot());
    if (url === '/trainings') return send(res, 200, predictions.trainings());
    if (url === '/registrations') return send(res, 200, editor.registrations());
    if (url === '/workspace') {
      if (req.method === 'GET') {
        const user = new URL(req.url, 'https://peer').searchParams.get('user');
        return send(res, 200, { text: workspaces.has(user) ? workspaces.get(user) : null });
      }
      const { user, text } = JSON.parse(raw.toString());
      if (text === null) workspaces.delete(user); else workspaces.set(user, text);
      return send(res, 200, { ok: true });
    }
    if (url === '/release') {
      release(JSON.parse(raw.toString()).field);
      return send(res, 200, { ok: true });
    }
    if (url === '/held') {
      return send(res, 200, Object.fromEntries([...held].map(([f, list]) => [f, list.length])));
    }
    if (url === '/reset') {
      for (const field of [...held.keys()]) release(field);
      scenario = {};
      requests = [];
      rest = [];
      tunnels = [];
      assignments = [];
      editor.reset();
      items.reset();
      predictions.reset();
      workspaces.clear();
      search.reset();
      taskBoards.reset();
      mentionNotes.clear();
      return send(res, 200, { ok: true });
    }
    if (url === '/messages/publish') {
      const b = JSON.parse(raw.toString());
      // "times": that many copies, numbered, for long histories.
      const times = b.times || 1;
      for (let i = 0; i < times; i += 1) {
        messaging.record(b.documentId, times > 1 ? `${b.content} ${i}` : b.content,
          b.sender || { uPN: 'colleague@example.test' }, b.mentionedUPNs, b.sent);
      }
      return send(res, 200, { sessions: messaging.openSessions(b.documentId) });
    }
    if (url === '/messages/sessions') {
      return send(res, 200, { sessions: messaging.openSessions() });
    }
    if (url === '/publish') {
      const { value } = JSON.parse(raw.toString());
      for (const s of subscribers) s.push(value);
      return send(res, 200, { subscribers: subscribers.size });
    }
    if (url === '/drop') {
      let n = 0;
      for (const c of subscriptionServer.server.clients) { c.terminate(); n += 1; }
      return send(res, 200, { dropped: n });
    }
    send(res, 404, { error: 'not found' });
  });

const subscriptionServer = SubscriptionServer.create(
  {
    schema, execute, subscribe, rootValue: subscriptionRoot, keepAlive: 200,
    onOperation: (message, params) => {
      const errors = validate(schema, parse(message.payload.query));
      requests.push({ socket: true, body: message.payload, validationErrors: errors.map((e) => e.message) });
      return params;
    },
  },
  { server, path: '/graphql' });

// A CONNECT proxy for the test's application proxy: names under ".test" are tunnelled to the
// HTTPS port (their certificate covers them); names starting with "unknown" get 502.
const proxy = http.createServer((req, res) => send(res, 405, 'CONNECT only', 'text/plain'));
proxy.on('connect', (req, client, head) => {
  const target = req.url;
  tunnels.push(target);
  const name = target.split(':')[0];
  if (!name.endsWith('.test') || name.startsWith('unknown')) {
    client.end('HTTP/1.1 502 Bad Gateway\r\n\r\n');
    return;
  }
  const upstream = net.connect(server.address().port, '127.0.0.1', () => {
    client.write('HTTP/1.1 200 Connection Established\r\n\r\n');
    if (head && head.length) upstream.write(head);
    upstream.pipe(client);
    client.pipe(upstream);
  });
  upstream.on('error', () => client.destroy());
  client.on('error', () => upstream.destroy());
});

server.listen(Number(arg('--port') || 0), '127.0.0.1', () => {
  proxy.listen(Number(arg('--proxy-port') || 0), '127.0.0.1', () => {
    process.stdout.write(`listening ${server.address().port} proxy ${proxy.address().port}\n`);
  });
});

// Ends with the test that started it.
process.stdin.on('end', () => process.exit(0));
process.stdin.resume();
