'use strict';
// Local stand-in for a DRACOON server (REST interface version 4 and its OAuth endpoints), on two
// HTTPS origins of 127.0.0.1: the API origin (the server's host) and a storage origin for the
// pre-signed upload and download addresses it hands out. The storage origin also stands in for
// the product backend's document-editor session path.
//
// Usage: node server.js --cert CERT.pem --key KEY.pem
// Prints "listening <api port> <storage port>" once both accept connections.
// Demo mode (demo.js): `--demo DATA_FOLDER [--port N --storage-port N --redirect-uri URI]`.
//
// Test control on the API origin, without a token:
//   POST /_control/reset                       drops nodes, tokens, uploads, shares, log, switches
//   POST /_control/client {clientId, secret}   the Basic client credential the token path takes
//   POST /_control/code {code}                 an authorisation code the token path accepts once
//   POST /_control/token {token, expiresInMs}  accepts a bearer token (until it expires)
//   POST /_control/expire {token}              the token expires now
//   POST /_control/seed {parentId, items: [{name, type, content?, versions?, deletedVersions?}]
//                        | count, prefix}      adds nodes (parentId 0: rooms); answers their ids
//   POST /_control/switches {...}              replaces the switches (below)
//   GET  /_control/log                         every request of both origins with its headers
//   GET  /_control/node?id=                    a node as the API shows it, with its content
// Switches: throttle {count, retryAfter}; pageLimit (largest page, 500); repeatPageFrom (offset
// from which every page repeats the one before); finishingPolls (polls answered "finishing");
// uploadError (the upload ends in "error" with this message); doneWithoutNode; dropDownload
// (the download connection breaks after half the bytes); shareError {status, message,
// debugInfo?}; previewStatus (the editor session's status, 200); tokenStatus (the token path's
// status); noExpiresIn; noRefreshToken; accountStatus; digestOnly (uploaded parts are read as
// a stream and kept as their length and SHA-256 only, for uploads of gigabytes); changeAfterPage
// {page, add?, pageLimit?} (once `page` listing pages were answered, `add` files are added to the
// folder listed, listed before the others as by a server that shows the newest first, and pages
// are cut to `pageLimit`).

const crypto = require('crypto');
const fs = require('fs');
const https = require('https');
const express = require('express');
const { saveBeforeAnswer, changedState } = require('../demo/kept_state.js');

function arg(name) {
  const i = process.argv.indexOf(name);
  return i >= 0 ? process.argv[i + 1] : undefined;
}

const tls = { cert: fs.readFileSync(arg('--cert')), key: fs.readFileSync(arg('--key')) };

let apiOrigin = '';
let storageOrigin = '';
let state;
const demo = arg('--demo')
  ? require('./demo.js').createDemo({ dataDir: arg('--demo'), redirectUri: arg('--redirect-uri') || 'http://localhost:8080' })
  : null;

function reset() {
  state = {
    nodes: new Map(),
    tokens: new Map(),
    codes: new Set(),
    refreshTokens: new Set(),
    client: { clientId: 'peer-client', secret: 'peer-secret' },
    uploads: new Map(),
    downloads: new Map(),
    shares: new Map(),
    log: [],
    switches: {},
    counter: 100,
    throttled: 0,
    pagesListed: 0,
  };
}
reset();

const users = [
  { id: 1, userName: 'peer.user@example.test', firstName: 'Peer', lastName: 'User',
    email: 'peer.user@example.test', avatarUuid: 'a-1' },
  { id: 2, userName: 'ölaf', firstName: 'Ölaf', lastName: 'Größe', email: 'oelaf@example.test',
    avatarUuid: 'a-2' },
  { id: 3, userName: 'ops', firstName: 'Ops', lastName: 'Desk', avatarUuid: 'a-3' },
];

if (demo) {
  users.splice(0, users.length, ...demo.people);
  demo.load(state);
}

// DRACOON's error body.
function fail(res, status, message, debugInfo, errorCode) {
  const body = { code: status, message };
  if (debugInfo !== undefined) body.debugInfo = debugInfo;
  if (errorCode !== undefined) body.errorCode = errorCode;
  res.status(status).json(body);
}

function userInfo(u) {
  return { id: u.id, userName: u.userName, firstName: u.firstName, lastName: u.lastName,
    email: u.email, avatarUuid: u.avatarUuid };
}

// The signed-in user of a request: the one who creates or changes what it sends.
function requester(req) {
  return (demo ? demo.userOf(demo.accountOf(req)) : users[0]) || users[0];
}

// A node's creator and last editor, as DRACOON records them: the user who made the node (a file's
// version, a folder) and the one who changed it last. Nodes made without a request (seeded ones)
// name the peer's first two users.
function userById(id, fallback) {
  return users.find((u) => u.id === id) || fallback;
}

function nextId() {
  state.counter += 1;
  return state.counter;
}

function pathOf(node) {
  let p = '/';
  const names = [];
  let cur = node.parentId ? state.nodes.get(node.parentId) : null;
  while (cur) {
    names.unshift(cur.name);
    cur = cur.parentId ? state.nodes.get(cur.parentId) : null;
  }
  if (names.length) p += names.join('/') + '/';
  return p;
}

function nodeJson(node) {
  const json = {
    id: node.id,
    referenceId: node.referenceId,
    type: node.type,
    name: node.name,
    parentId: node.parentId || 0,
    parentPath: pathOf(node),
    size: node.type === 'file' ? (node.digest ? node.digest.length : node.content.length)
      : node.size || 0,
    timestampCreation: node.created,
    timestampModification: node.modified,
    createdBy: userInfo(userById(node.createdById, users[0])),
    updatedBy: userInfo(userById(node.updatedById, users[1] || users[0])),
    permissions: { manage: true, read: true, create: true, change: node.change !== false,
      delete: true },
  };
  if (node.type === 'file') json.deleted = !!node.deleted;
  return json;
}

// The children of a parent, the current version of each file only.
function children(parentId) {
  const out = [];
  for (const node of state.nodes.values()) {
    if ((node.parentId || 0) !== parentId) continue;
    if (node.type === 'file' && (node.deleted || !node.current)) continue;
    out.push(node);
  }
  return out;
}

function named(parentId, name) {
  return children(parentId).find((n) => n.name.toLowerCase() === name.toLowerCase());
}

function uniqueName(parentId, name) {
  const dot = name.lastIndexOf('.');
  const base = dot > 0 ? name.slice(0, dot) : name;
  const ext = dot > 0 ? name.slice(dot) : '';
  for (let n = 1; ; n += 1) {
    const candidate = `${base} (${n})${ext}`;
    if (!named(parentId, candidate)) return candidate;
  }
}

function now() {
  return new Date().toISOString();
}

// `by`: the user who makes the node, when a request does.
function madeBy(node, by) {
  if (by) node.createdById = node.updatedById = by.id;
  return node;
}

function addContainer(parentId, name, type, by) {
  const node = madeBy({ id: nextId(), type, name, parentId, created: now(), modified: now(), size: 0 }, by);
  node.referenceId = node.id;
  state.nodes.set(node.id, node);
  return node;
}

// A new version of a file: the node of the version before stops being current.
function addFileVersion(parentId, name, content, referenceId, by) {
  const node = madeBy({ id: nextId(), type: 'file', name, parentId, created: now(), modified: now(),
    content, current: true }, by);
  node.referenceId = referenceId || node.id;
  for (const other of state.nodes.values())
    if (other.type === 'file' && other.referenceId === node.referenceId) other.current = false;
  state.nodes.set(node.id, node);
  return node;
}

function addFile(parentId, name, content) {
  const existing = named(parentId, name);
  if (existing && existing.type === 'file')
    return addFileVersion(parentId, existing.name, content, existing.referenceId);
  return addFileVersion(parentId, name, content);
}

function removeNode(node) {
  for (const child of [...state.nodes.values()])
    if (child.parentId === node.id) removeNode(child);
  if (node.type === 'file') {
    for (const other of [...state.nodes.values()])
      if (other.referenceId === node.referenceId) state.nodes.delete(other.id);
  }
  state.nodes.delete(node.id);
}

function tokenState(req) {
  if (demo) return demo.accountOf(req) ? null : 'unknown';
  const m = /^Bearer (.+)$/.exec(req.headers.authorization || '');
  if (!m) return 'missing';
  const expires = state.tokens.get(m[1]);
  if (expires === undefined) return 'unknown';
  if (expires !== null && Date.now() > expires) return 'expired';
  return null;
}

function logRequest(origin, req, res) {
  const entry = { origin, method: req.method, url: req.originalUrl, headers: { ...req.headers } };
  state.log.push(entry);
  req.logEntry = entry;
  res.on('finish', () => { entry.status = res.statusCode; });
}

function readBody(req) {
  return new Promise((resolve) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => resolve(Buffer.concat(chunks)));
  });
}

async function readJson(req) {
  const data = (await readBody(req)).toString('utf8');
  if (req.logEntry) req.logEntry.body = data;
  try { return data ? JSON.parse(data) : {}; } catch (e) { return undefined; }
}

function int(value, fallback) {
  if (value === undefined) return fallback;
  const n = Number(value);
  return Number.isInteger(n) ? n : NaN;
}

// "name:eq:<value>" (case-insensitive), "type:eq:folder:room" and "nodeId:eq:<n>", joined by "|".
function parseFilter(text) {
  const clauses = [];
  for (const part of text.split('|')) {
    const m = /^(\w+):(eq|cn):(.*)$/s.exec(part);
    if (!m) return null;
    clauses.push({ field: m[1], op: m[2], value: m[3] });
  }
  return clauses;
}

function passes(clauses, node) {
  return clauses.every((c) => {
    if (c.field === 'name') {
      const v = node.name.toLowerCase();
      const w = c.value.toLowerCase();
      return c.op === 'eq' ? v === w : v.includes(w);
    }
    if (c.field === 'type') return c.value.split(':').includes(node.type);
    return true;
  });
}

function page(req, res, entries, map) {
  const offset = int(req.query.offset, 0);
  const limit = int(req.query.limit, 500);
  if (Number.isNaN(offset) || Number.isNaN(limit) || offset < 0 || limit < 1)
    return fail(res, 400, 'Bad request', 'offset and limit must be positive integers', -80000);
  const size = Math.min(limit, state.switches.pageLimit || 500);
  let from = offset;
  const repeat = state.switches.repeatPageFrom;
  if (repeat !== undefined && offset >= repeat) from = Math.max(0, repeat - size);
  const items = entries.slice(from, from + size).map(map);
  return res.json({ range: { offset, limit: size, total: entries.length }, items });
}

const apiApp = express();
apiApp.disable('x-powered-by');
apiApp.set('etag', false);
apiApp.use((req, res, next) => {
  if (!req.path.startsWith('/_control')) logRequest('api', req, res);
  next();
});

// The throttle answers any request of the interface before it is looked at.
apiApp.use(['/api', '/oauth'], (req, res, next) => {
  const t = state.switches.throttle;
  if (t && state.throttled < t.count) {
    state.throttled += 1;
    res.set('Retry-After', String(t.retryAfter === undefined ? 1 : t.retryAfter));
    return fail(res, 429, 'Too many requests', 'Rate limit exceeded');
  }
  return next();
});

// In demo mode every change is kept in the data folder before its request is answered.
function keepChanges(req, res, next) {
  if (demo) saveBeforeAnswer(req, res, () => demo.save(state));
  next();
}
apiApp.use(keepChanges);
if (demo) {
  apiApp.use('/_control', (req, res, next) => (demo.controlAllowed(req) ? next() : fail(res, 403, 'Forbidden', 'Closed in demo mode')));
  demo.routes(apiApp);
}

// The server's health check, open to everyone.
apiApp.get('/api/v4/auth/ping', (req, res) => res.type('text').send('OK'));

// OAuth: authorisation page (a redirect with a code) and token path with the Basic credential.
apiApp.get('/oauth/authorize', (req, res) => {
  const code = crypto.randomBytes(8).toString('hex');
  state.codes.add(code);
  const target = new URL(String(req.query.redirect_uri));
  target.searchParams.set('code', code);
  if (req.query.state !== undefined) target.searchParams.set('state', String(req.query.state));
  res.redirect(302, target.toString());
});

apiApp.post('/oauth/token', express.urlencoded({ extended: false }), (req, res) => {
  if (req.logEntry) req.logEntry.form = req.body;
  const sw = state.switches;
  if (sw.tokenStatus) return res.status(sw.tokenStatus).json({ error: 'temporarily_unavailable' });
  const expected = 'Basic ' + Buffer.from(`${state.client.clientId}:${state.client.secret}`)
    .toString('base64');
  if (req.headers.authorization !== expected)
    return res.status(401).json({ error: 'invalid_client', error_description: 'Bad client' });
  const grant = req.body.grant_type;
  if (grant === 'authorization_code') {
    if (!state.codes.has(req.body.code))
      return res.status(400).json({ error: 'invalid_grant', error_description: 'Bad code' });
    state.codes.delete(req.body.code);
  } else if (grant === 'refresh_token') {
    if (!state.refreshTokens.has(req.body.refresh_token))
      return res.status(400).json({ error: 'invalid_grant', error_description: 'Bad token' });
  } else {
    return res.status(400).json({ error: 'unsupported_grant_type' });
  }
  const access = 'at-' + crypto.randomBytes(8).toString('hex');
  const refresh = 'rt-' + crypto.randomBytes(8).toString('hex');
  state.tokens.set(access, Date.now() + 3600 * 1000);
  state.refreshTokens.add(refresh);
  const body = { access_token: access, token_type: 'bearer', scope: 'all' };
  if (!sw.noRefreshToken) body.refresh_token = refresh;
  if (!sw.noExpiresIn) body.expires_in = 3600;
  return res.json(body);
});

// Every path of the interface needs a valid token.
apiApp.use('/api/v4', (req, res, next) => {
  const problem = tokenState(req);
  if (problem) return fail(res, 401, 'Unauthorized', `Token ${problem}`, -10006);
  return next();
});

apiApp.get('/api/v4/user/account', (req, res) => {
  if (state.switches.accountStatus) return fail(res, state.switches.accountStatus, 'Failure');
  const user = demo ? demo.userOf(demo.accountOf(req)) : users[0];
  return res.json({ ...userInfo(user), isLocked: false });
});

apiApp.get('/api/v4/users', (req, res) => page(req, res, users, userInfo));

apiApp.get('/api/v4/nodes', (req, res) => {
  const parentId = int(req.query.parent_id, 0);
  if (Number.isNaN(parentId)) return fail(res, 400, 'Bad request', 'parent_id is no integer');
  if (parentId !== 0 && !state.nodes.has(parentId))
    return fail(res, 404, 'Not found', `Node ${parentId} not found`, -41000);
  let entries = children(parentId);
  if (parentId === 0) entries = entries.filter((n) => n.type === 'room');
  if (req.query.filter !== undefined) {
    const clauses = parseFilter(String(req.query.filter));
    if (!clauses) return fail(res, 400, 'Bad request', 'Invalid filter', -80000);
    entries = entries.filter((n) => passes(clauses, n));
  }
  const change = state.switches.changeAfterPage;
  if (!change) return page(req, res, entries, nodeJson);
  entries = [...entries.filter((n) => n.listedFirst), ...entries.filter((n) => !n.listedFirst)];
  page(req, res, entries, nodeJson);
  state.pagesListed += 1;
  if (state.pagesListed !== change.page) return undefined;
  for (let i = 0; i < (change.add || 0); i += 1)
    addFile(parentId, `added-${i}.txt`, Buffer.from('x')).listedFirst = true;
  if (change.pageLimit) state.switches.pageLimit = change.pageLimit;
  return undefined;
});

function nodeParam(req, res) {
  const id = int(req.params.id, NaN);
  const node = state.nodes.get(id);
  if (!node) {
    fail(res, 404, 'Not found', `Node ${req.params.id} not found`, -41000);
    return null;
  }
  return node;
}

apiApp.get('/api/v4/nodes/:id', (req, res) => {
  const node = nodeParam(req, res);
  if (node) res.json(nodeJson(node));
});

apiApp.post('/api/v4/nodes/folders', async (req, res) => {
  const body = await readJson(req);
  if (!body || typeof body.name !== 'string' || body.name === '')
    return fail(res, 400, 'Bad request', 'name required', -80000);
  const parentId = int(body.parentId, NaN);
  const parent = state.nodes.get(parentId);
  if (!parent || parent.type === 'file') return fail(res, 404, 'Not found', 'Parent not found');
  if (named(parentId, body.name))
    return fail(res, 409, 'Conflict', 'A node with this name already exists', -41001);
  return res.status(201).json(nodeJson(addContainer(parentId, body.name, 'folder', requester(req))));
});

async function rename(req, res, type) {
  const node = nodeParam(req, res);
  if (!node) return;
  const body = await readJson(req);
  if (node.type !== type && !(type === 'folder' && node.type === 'room'))
    return fail(res, 400, 'Bad request', `Node is no ${type}`);
  if (!body || typeof body.name !== 'string') return fail(res, 400, 'Bad request', 'name required');
  const taken = named(node.parentId, body.name);
  if (taken && taken.id !== node.id && taken.referenceId !== node.referenceId)
    return fail(res, 409, 'Conflict', 'A node with this name already exists', -41001);
  if (type === 'file') {
    for (const other of state.nodes.values())
      if (other.referenceId === node.referenceId) other.name = body.name;
  } else {
    node.name = body.name;
  }
  node.modified = now();
  node.updatedById = requester(req).id;
  res.json(nodeJson(node));
}
apiApp.put('/api/v4/nodes/folders/:id', (req, res) => rename(req, res, 'folder'));
apiApp.put('/api/v4/nodes/files/:id', (req, res) => rename(req, res, 'file'));

apiApp.delete('/api/v4/nodes/:id', (req, res) => {
  const node = nodeParam(req, res);
  if (!node) return;
  if (node.type === 'file' && !node.current)
    return fail(res, 400, 'Bad request', 'Node is not the current version');
  removeNode(node);
  res.status(204).end();
});

// move_to and copy_to: one item into the target; the answer is the item where it now lies.
async function transfer(req, res, copy) {
  const target = nodeParam(req, res);
  if (!target) return;
  const body = await readJson(req);
  if (!body || !Array.isArray(body.items) || body.items.length !== 1)
    return fail(res, 400, 'Bad request', 'one item required');
  if (target.type === 'file') return fail(res, 400, 'Bad request', 'Target is a file');
  const source = state.nodes.get(int(body.items[0].id, NaN));
  if (!source) return fail(res, 404, 'Not found', 'Source not found', -41000);
  let name = body.items[0].name || source.name;
  if (named(target.id, name)) {
    if (body.resolutionStrategy !== 'autorename')
      return fail(res, 409, 'Conflict', 'A node with this name already exists', -41001);
    name = uniqueName(target.id, name);
  }
  let result;
  if (copy) {
    if (source.type !== 'file') return fail(res, 400, 'Bad request', 'Only files in this peer');
    result = addFileVersion(target.id, name, Buffer.from(source.content), undefined, requester(req));
  } else if (source.type === 'file') {
    for (const other of state.nodes.values())
      if (other.referenceId === source.referenceId) { other.parentId = target.id; other.name = name; }
    result = source;
  } else {
    source.parentId = target.id;
    source.name = name;
    result = source;
  }
  if (!copy) result.updatedById = requester(req).id;
  res.json(nodeJson(result));
}
apiApp.post('/api/v4/nodes/:id/move_to', (req, res) => transfer(req, res, false));
apiApp.post('/api/v4/nodes/:id/copy_to', (req, res) => transfer(req, res, true));

// Versions of a file by its reference id, deleted ones included.
apiApp.get('/api/v4/nodes/files/versions/:ref', (req, res) => {
  const ref = int(req.params.ref, NaN);
  const versions = [...state.nodes.values()]
    .filter((n) => n.type === 'file' && n.referenceId === ref)
    .sort((a, b) => b.id - a.id);
  if (!versions.length) return fail(res, 404, 'Not found', 'No versions', -41000);
  return page(req, res, versions, (n) => ({ id: n.id, referenceId: n.referenceId, name: n.name,
    type: 'file', parentId: n.parentId, deleted: !!n.deleted }));
});

// Direct S3 uploads.
apiApp.post('/api/v4/nodes/files/uploads', async (req, res) => {
  const body = await readJson(req);
  if (!body || typeof body.name !== 'string' || !Number.isInteger(body.size) || body.size < 0)
    return fail(res, 400, 'Bad request', 'name and size required', -80000);
  const parentId = int(body.parentId, NaN);
  const parent = state.nodes.get(parentId);
  if (!parent || parent.type === 'file') return fail(res, 404, 'Not found', 'Parent not found');
  if (body.directS3Upload !== true) return fail(res, 400, 'Bad request', 'Only direct uploads');
  const id = crypto.randomUUID();
  state.uploads.set(id, { id, parentId, name: body.name, size: body.size, parts: new Map(),
    status: 'transfer', polls: 0, by: requester(req) });
  return res.status(201).json({ uploadId: id, token: id });
});

function uploadParam(req, res) {
  const upload = state.uploads.get(req.params.upload);
  if (!upload) fail(res, 404, 'Not found', 'Upload channel not found', -20501);
  return upload;
}

apiApp.post('/api/v4/nodes/files/uploads/:upload/s3_urls', async (req, res) => {
  const upload = uploadParam(req, res);
  if (!upload) return;
  const body = await readJson(req);
  if (!body || !Number.isInteger(body.firstPartNumber) || !Number.isInteger(body.lastPartNumber) ||
      body.firstPartNumber < 1 || body.lastPartNumber < body.firstPartNumber)
    return fail(res, 400, 'Bad request', 'part numbers required', -80000);
  const urls = [];
  for (let part = body.firstPartNumber; part <= body.lastPartNumber; part += 1) {
    const sig = crypto.randomBytes(8).toString('hex');
    upload.parts.set(part, { sig });
    urls.push({ url: `${storageOrigin}/s3/${upload.id}/${part}?X-Amz-Signature=${sig}`,
      partNumber: part });
  }
  return res.status(201).json({ urls });
});

apiApp.put('/api/v4/nodes/files/uploads/:upload/s3', async (req, res) => {
  const upload = uploadParam(req, res);
  if (!upload) return;
  const body = await readJson(req);
  if (!body || !Array.isArray(body.parts) || body.parts.length === 0)
    return fail(res, 400, 'Bad request', 'parts required', -80000);
  for (const p of body.parts) {
    const stored = upload.parts.get(p.partNumber);
    if (!stored || !(stored.data || stored.digest) || stored.etag !== p.partEtag)
      return fail(res, 400, 'Bad request', 'Part ETag does not match', -80000);
  }
  upload.resolution = body.resolutionStrategy || 'autorename';
  upload.status = 'finishing';
  return res.status(202).end();
});

function finishUpload(upload) {
  const sw = state.switches;
  if (sw.uploadError) {
    upload.status = 'error';
    upload.error = { code: 500, message: sw.uploadError, debugInfo: 'Storage refused the file',
      errorCode: -90001 };
    return;
  }
  const parts = [...upload.parts.keys()].sort((a, b) => a - b).map((k) => upload.parts.get(k));
  const data = Buffer.concat(parts.map((p) => p.data || Buffer.alloc(0)));
  let name = upload.name;
  const taken = named(upload.parentId, name);
  if (taken && upload.resolution !== 'overwrite') name = uniqueName(upload.parentId, name);
  const node = taken && upload.resolution === 'overwrite' && taken.type === 'file'
    ? addFileVersion(upload.parentId, taken.name, data, taken.referenceId, upload.by)
    : addFileVersion(upload.parentId, name, data, undefined, upload.by);
  if (parts.length === 1 && parts[0].digest) node.digest = parts[0].digest;
  upload.status = 'done';
  upload.node = node;
}

apiApp.get('/api/v4/nodes/files/uploads/:upload', (req, res) => {
  const upload = uploadParam(req, res);
  if (!upload) return;
  if (upload.status === 'finishing') {
    upload.polls += 1;
    if (upload.polls > (state.switches.finishingPolls || 0)) {
      finishUpload(upload);
      changedState(res);
    }
  }
  const body = { status: upload.status };
  if (upload.status === 'done' && !state.switches.doneWithoutNode) body.node = nodeJson(upload.node);
  if (upload.status === 'error') body.errorDetails = upload.error;
  return res.json(body);
});

// Downloads: a pre-signed address on the storage origin.
apiApp.post('/api/v4/nodes/files/:id/downloads', (req, res) => {
  const node = nodeParam(req, res);
  if (!node) return;
  if (node.type !== 'file') return fail(res, 400, 'Bad request', 'Node is no file');
  const key = crypto.randomBytes(12).toString('hex');
  state.downloads.set(key, node.id);
  return res.json({ downloadUrl: `${storageOrigin}/dl/${key}` });
});

// Download shares.
apiApp.post('/api/v4/shares/downloads', async (req, res) => {
  const body = await readJson(req);
  const sw = state.switches;
  if (sw.shareError) return fail(res, sw.shareError.status, sw.shareError.message,
    sw.shareError.debugInfo);
  if (!body || !Number.isInteger(body.nodeId))
    return fail(res, 400, 'Bad request', 'nodeId must be an integer', -80000);
  const node = state.nodes.get(body.nodeId);
  if (!node) return fail(res, 404, 'Not found', `Node ${body.nodeId} not found`, -41000);
  const id = nextId();
  const share = { id, nodeId: node.id, name: node.name,
    accessKey: crypto.randomBytes(6).toString('hex'), hasPassword: !!body.password,
    expireAt: body.expiration && body.expiration.enableExpiration ? body.expiration.expireAt : null };
  state.shares.set(id, share);
  return res.status(201).json(share);
});

apiApp.get('/api/v4/shares/downloads', (req, res) => {
  let entries = [...state.shares.values()];
  const filter = String(req.query.filter || '');
  const m = /^nodeId:eq:(\d+)$/.exec(filter);
  if (filter && !m) return fail(res, 400, 'Bad request', 'Invalid filter', -80000);
  if (m) entries = entries.filter((s) => s.nodeId === Number(m[1]));
  if (req.query.sort === 'name:asc') entries.sort((a, b) => a.name.localeCompare(b.name));
  return page(req, res, entries, (s) => s);
});

apiApp.delete('/api/v4/shares/downloads/:id', (req, res) => {
  const id = int(req.params.id, NaN);
  if (!state.shares.has(id)) return fail(res, 404, 'Not found', 'Share not found', -60000);
  state.shares.delete(id);
  return res.status(204).end();
});

// Test control.
apiApp.post('/_control/reset', (req, res) => { reset(); res.json({ ok: true }); });
apiApp.post('/_control/client', express.json(), (req, res) => {
  state.client = { clientId: req.body.clientId, secret: req.body.secret };
  res.json({ ok: true });
});
apiApp.post('/_control/code', express.json(), (req, res) => {
  state.codes.add(req.body.code);
  res.json({ ok: true });
});
apiApp.post('/_control/token', express.json(), (req, res) => {
  state.tokens.set(req.body.token, req.body.expiresInMs ? Date.now() + req.body.expiresInMs : null);
  res.json({ ok: true });
});
apiApp.post('/_control/expire', express.json(), (req, res) => {
  state.tokens.set(req.body.token, 0);
  res.json({ ok: true });
});
apiApp.post('/_control/refresh-token', express.json(), (req, res) => {
  state.refreshTokens.add(req.body.token);
  res.json({ ok: true });
});
apiApp.post('/_control/switches', express.json(), (req, res) => {
  state.switches = req.body;
  state.throttled = 0;
  state.pagesListed = 0;
  res.json({ ok: true });
});
apiApp.post('/_control/seed', express.json({ limit: '50mb' }), (req, res) => {
  const parentId = Number(req.body.parentId || 0);
  const specs = req.body.items || Array.from({ length: req.body.count || 0 },
    (_, i) => ({ name: `${req.body.prefix || 'item'}-${String(i).padStart(6, '0')}.txt`,
      type: 'file', content: 'x' }));
  // Names already in the parent, looked up once: a seed of 100,000 files stays linear.
  const taken = new Set(children(parentId).map((n) => n.name.toLowerCase()));
  const ids = specs.map((s) => {
    const type = s.type || 'file';
    const key = s.name.toLowerCase();
    const fresh = !taken.has(key);
    taken.add(key);
    if (type !== 'file') return addContainer(parentId, s.name, type).id;
    if (fresh && !(s.versions > 1) && !s.deletedVersions) {
      const node = { id: nextId(), type: 'file', name: s.name, parentId, created: now(),
        modified: now(), content: Buffer.from(s.content || ''), current: true };
      node.referenceId = node.id;
      state.nodes.set(node.id, node);
      return node.referenceId;
    }
    let node = addFile(parentId, s.name, Buffer.from(s.content || ''));
    for (let v = 1; v < (s.versions || 1); v += 1)
      node = addFileVersion(parentId, s.name, Buffer.from(`${s.content || ''} v${v + 1}`),
        node.referenceId);
    // The newest versions marked deleted, so an older one is current again.
    const all = [...state.nodes.values()].filter((n) => n.referenceId === node.referenceId)
      .sort((a, b) => b.id - a.id);
    for (let d = 0; d < (s.deletedVersions || 0) && d < all.length; d += 1) {
      all[d].deleted = true;
      all[d].current = false;
    }
    const alive = all.filter((n) => !n.deleted);
    if (alive.length) alive[0].current = true;
    return node.referenceId;
  });
  res.json({ ids });
});
apiApp.get('/_control/log', (req, res) => res.json(demo ? demo.redacted(state.log) : state.log));
apiApp.get('/_control/node', (req, res) => {
  const node = state.nodes.get(Number(req.query.id));
  if (!node) return res.json(null);
  return res.json({ ...nodeJson(node), current: !!node.current,
    content: node.content && !node.digest ? node.content.toString('utf8') : null,
    sha256: node.digest ? node.digest.sha256
      : node.content && crypto.createHash('sha256').update(node.content).digest('hex') });
});
apiApp.use((req, res) => fail(res, 404, 'Not found', `Unknown address ${req.path}`));

const storageApp = express();
storageApp.disable('x-powered-by');
storageApp.set('etag', false);
storageApp.use((req, res, next) => { logRequest('storage', req, res); next(); });
storageApp.use(keepChanges);

storageApp.put('/s3/:upload/:part', async (req, res) => {
  const upload = state.uploads.get(req.params.upload);
  const part = upload && upload.parts.get(Number(req.params.part));
  if (!part || req.query['X-Amz-Signature'] !== part.sig)
    return res.status(403).type('xml').end('<Error><Code>SignatureDoesNotMatch</Code></Error>');
  if (state.switches.digestOnly) {
    const md5 = crypto.createHash('md5');
    const sha256 = crypto.createHash('sha256');
    let length = 0;
    await new Promise((resolve) => {
      req.on('data', (c) => { md5.update(c); sha256.update(c); length += c.length; });
      req.on('end', resolve);
    });
    if (req.headers['content-length'] !== undefined &&
        Number(req.headers['content-length']) !== length)
      return res.status(400).type('xml').end('<Error><Code>IncompleteBody</Code></Error>');
    part.data = null;
    part.digest = { length, sha256: sha256.digest('hex') };
    part.etag = md5.digest('hex');
    res.set('ETag', `"${part.etag}"`);
    return res.status(200).end();
  }
  const data = await readBody(req);
  if (req.headers['content-length'] !== undefined &&
      Number(req.headers['content-length']) !== data.length)
    return res.status(400).type('xml').end('<Error><Code>IncompleteBody</Code></Error>');
  part.data = data;
  part.etag = crypto.createHash('md5').update(data).digest('hex');
  res.set('ETag', `"${part.etag}"`);
  return res.status(200).end();
});

storageApp.get('/dl/:key', (req, res) => {
  const node = state.nodes.get(state.downloads.get(req.params.key));
  if (!node) return res.status(404).type('xml').end('<Error><Code>NoSuchKey</Code></Error>');
  res.set('Content-Length', String(node.content.length));
  res.set('Content-Type', 'application/octet-stream');
  if (state.switches.dropDownload) {
    res.write(node.content.subarray(0, Math.floor(node.content.length / 2)));
    setTimeout(() => res.socket.destroy(), 50);
    return undefined;
  }
  return res.end(node.content);
});

// The product backend's document-editor session.
storageApp.post('/OnlyOffice/api/DMS/OnlyOfficeSession/:file/:library', (req, res) => {
  const status = state.switches.previewStatus || 200;
  if (status !== 200) return res.status(status).json({ message: 'No session' });
  return res.json({ ticket: `ticket-${req.params.file}` });
});
storageApp.use((req, res) => res.status(404).json({ message: 'Unknown address' }));

const apiServer = https.createServer(tls, apiApp);
const storageServer = https.createServer(tls, storageApp);
apiServer.listen(Number(arg('--port') || 0), '127.0.0.1', () => {
  storageServer.listen(Number(arg('--storage-port') || 0), '127.0.0.1', () => {
    apiOrigin = `https://127.0.0.1:${apiServer.address().port}`;
    storageOrigin = `https://127.0.0.1:${storageServer.address().port}`;
    process.stdout.write(`listening ${apiServer.address().port} ${storageServer.address().port}\n`);
  });
});

function stop() {
  process.exit(0);
}
process.on('SIGTERM', stop);
process.on('SIGINT', stop);
process.stdin.on('end', stop);
process.stdin.resume();
