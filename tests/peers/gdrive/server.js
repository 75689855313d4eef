'use strict';
// Local stand-in for the Google Drive v3 interface and Google's OAuth token endpoint, on two
// HTTPS origins of 127.0.0.1: the API origin (token endpoint "/o/oauth2/token", user info,
// "/drive/v3/files", "/upload/drive/v3/files") and a storage origin for the addresses it hands
// out (resumable upload sessions, thumbnails).
//
// Usage: node server.js --cert CERT.pem --key KEY.pem
// Prints "listening <api port> storage <storage port>" once both accept connections.
// Demo mode (demo.js): `--demo DATA_FOLDER [--port N --storage-port N --redirect-uri URI]`.
//
// Test control on the API origin, without a token:
//   POST /_control/reset                      drops items, tokens, sessions, log and switches
//   POST /_control/token {token, expiresInMs} accepts a bearer token (until it expires)
//   POST /_control/expire {token}             the token expires now
//   POST /_control/code {code, account?}      a code the token endpoint exchanges once
//   POST /_control/seed {parentId?, items: [{name, folder?, size?, trashed?, mimeType?,
//        noEditorMail?, revisions?}] | count, prefix}   adds items; answers their ids
//   POST /_control/switches {...}             replaces the switches (below)
//   GET  /_control/log                        every request of both origins with its headers
//                                             and, for JSON requests of the API, its body
//   GET  /_control/item?id=                   an item with its content's length and revisions
// Switches: throttle {count, status, retryAfter}; fail {count, status, path} (answers that
// status with Google's error body to the requests whose path contains `path`); keepLess
// (bytes kept of the next chunk, in 256 KiB units); chunkStatus {count, status} (chunks
// answered with that status and dropped); dropChunks (connections of that many chunks break);
// keepNothing (every chunk is answered 308 and none of it kept); sessionLifetimeMs; tokenStatus (the next token request is answered with that status);
// noExpiresIn; permissions [..]; missingFiles (lists without "files"); digestOnly (uploaded
// content is read as a stream and kept as its length and SHA-256 only, for uploads of gigabytes).

const crypto = require('crypto');
const fs = require('fs');
const https = require('https');
const express = require('express');
const { pagePng } = require('../demo/pictures.js');
const { saveBeforeAnswer } = require('../demo/kept_state.js');

function arg(name) {
  const i = process.argv.indexOf(name);
  return i >= 0 ? process.argv[i + 1] : undefined;
}

const tls = { cert: fs.readFileSync(arg('--cert')), key: fs.readFileSync(arg('--key')) };
const CHUNK_UNIT = 262144;
const FOLDER = 'application/vnd.google-apps.folder';
const CLIENT_ID = 'gdrive-test-client';
const CLIENT_SECRET = 'gdrive-test-secret';
const ROOT = '0AROOTFOLDER';

let storageOrigin = '';
let state;
const demo = arg('--demo')
  ? require('./demo.js').createDemo({ dataDir: arg('--demo'), redirectUri: arg('--redirect-uri') || 'http://localhost:8080' })
  : null;

function reset() {
  state = {
    items: new Map(), tokens: new Map(), refreshTokens: new Map(), codes: new Map(),
    sessions: new Map(), pageTokens: new Map(), log: [], switches: {}, counter: 0,
    throttled: 0, failed: 0, chunkFailed: 0,
  };
  const now = new Date().toISOString();
  state.items.set(ROOT, { id: ROOT, name: 'My Drive', mimeType: FOLDER, parents: [], created: now,
    modified: now, trashed: false, content: null, revisions: [] });
}
reset();

const accounts = {
  alice: { id: '1098765432101', email: 'alice+drive@example.test', name: 'Alice Example' },
};

function nextId(prefix) {
  state.counter += 1;
  return `${prefix}${state.counter.toString(36).toUpperCase().padStart(8, '0')}`;
}

// Google's error body.
function fail(res, status, reason, message, extra) {
  const body = { error: { code: status, message, errors: [{ message, domain: 'global', reason, ...(extra || {}) }] } };
  if (status === 401) body.error.status = 'UNAUTHENTICATED';
  res.status(status).json(body);
}

function pattern(size, seed) {
  const b = Buffer.alloc(size);
  for (let i = 0; i < size; i += 1) b[i] = (i + (seed || 0)) % 251;
  return b;
}

function addItem(spec, parentId) {
  const now = new Date().toISOString();
  const folder = spec.folder || spec.mimeType === FOLDER;
  const item = {
    id: nextId(folder ? 'F' : 'I'), name: spec.name, mimeType: spec.mimeType || (folder ? FOLDER : 'text/plain'),
    parents: [parentId], created: spec.createdTime || now, modified: spec.modifiedTime || now,
    trashed: !!spec.trashed, content: folder || spec.native ? null : pattern(spec.size || 0),
    native: !!spec.native, noEditorMail: !!spec.noEditorMail, revisions: [],
  };
  for (let i = 0; i < (spec.revisions || 0); i += 1) addRevision(item, pattern(10 + i));
  state.items.set(item.id, item);
  return item;
}

// Seeded revisions are dated a day apart from 2024-01-01; uploaded ones carry the upload's time.
function addRevision(item, content, modifiedTime) {
  item.revisions.push({ id: `r${item.revisions.length + 1}`,
    modifiedTime: modifiedTime || new Date(Date.UTC(2024, 0, 1 + item.revisions.length)).toISOString(),
    content, native: item.native });
}

function resource(item) {
  const json = {
    kind: 'drive#file', id: item.id, name: item.name, mimeType: item.mimeType, parents: item.parents,
    createdTime: item.created, modifiedTime: item.modified, trashed: item.trashed,
    webViewLink: `https://drive.test/file/d/${item.id}/view`,
    thumbnailLink: `${storageOrigin}/thumb/${item.id}?sz=s220`,
    lastModifyingUser: item.noEditorMail ? { kind: 'drive#user', displayName: 'Anonymous' }
      : { kind: 'drive#user', displayName: 'Peer User', emailAddress: 'peer@example.test' },
  };
  if (item.content) json.size = String(contentLength(item));
  if (item.id === ROOT) delete json.parents;
  return json;
}

// Partial answers: "a,b,c", "nextPageToken,files(a,b)" or "*".
function splitFields(text) {
  const out = [];
  let depth = 0;
  let cur = '';
  for (const ch of text) {
    if (ch === '(') depth += 1;
    if (ch === ')') depth -= 1;
    if (ch === ',' && depth === 0) { out.push(cur.trim()); cur = ''; } else cur += ch;
  }
  if (cur.trim()) out.push(cur.trim());
  return out;
}

function pick(json, spec) {
  if (spec === undefined) return { kind: json.kind, id: json.id, name: json.name, mimeType: json.mimeType };
  const out = {};
  for (const f of splitFields(spec)) {
    if (f === '*') return json;
    const m = /^(\w+)\((.*)\)$/.exec(f);
    if (m) { if (m[1] in json) out[m[1]] = Array.isArray(json[m[1]]) ? json[m[1]].map((e) => pick(e, m[2])) : pick(json[m[1]], m[2]); } else if (f in json) out[f] = json[f];
  }
  return out;
}

// The query language's parts that the program sends: clauses joined by "and", each in
// parentheses or not: 'id' in parents, name = '..', mimeType = / != '..', trashed = true|false.
function tokenize(q) {
  const tokens = [];
  let i = 0;
  while (i < q.length) {
    const ch = q[i];
    if (/\s/.test(ch)) { i += 1; continue; }
    if (ch === '(' || ch === ')') { tokens.push({ t: ch }); i += 1; continue; }
    if (ch === "'" || ch === '"') {
      let v = '';
      i += 1;
      while (i < q.length && q[i] !== ch) {
        if (q[i] === '\\') { i += 1; if (i >= q.length) return null; }
        v += q[i];
        i += 1;
      }
      if (i >= q.length) return null;
      i += 1;
      tokens.push({ t: 'str', v });
      continue;
    }
    const m = /^(!=|=|[A-Za-z]+)/.exec(q.slice(i));
    if (!m) return null;
    tokens.push({ t: 'word', v: m[1] });
    i += m[1].length;
  }
  return tokens;
}

function parseQuery(q) {
  const tokens = tokenize(q);
  if (!tokens) return null;
  const clauses = [];
  let i = 0;
  let depth = 0;
  while (i < tokens.length) {
    while (tokens[i] && tokens[i].t === '(') { depth += 1; i += 1; }
    const a = tokens[i];
    const b = tokens[i + 1];
    const c = tokens[i + 2];
    if (!a || !b || !c) return null;
    if (a.t === 'str' && b.v === 'in' && c.v === 'parents') clauses.push({ parent: a.v });
    else if (a.t === 'word' && (a.v === 'name' || a.v === 'mimeType') && (b.v === '=' || b.v === '!=') && c.t === 'str') clauses.push({ field: a.v, op: b.v, value: c.v });
    else if (a.v === 'trashed' && b.v === '=' && (c.v === 'true' || c.v === 'false')) clauses.push({ trashed: c.v === 'true' });
    else return null;
    i += 3;
    while (tokens[i] && tokens[i].t === ')') { depth -= 1; i += 1; }
    if (depth < 0) return null;
    if (i < tokens.length) {
      if (tokens[i].t !== 'word' || tokens[i].v !== 'and') return null;
      i += 1;
    }
  }
  return depth === 0 ? clauses : null;
}

function matches(clauses, item) {
  return clauses.every((c) => {
    if (c.parent !== undefined) return item.parents.includes(c.parent === 'root' ? ROOT : c.parent);
    if (c.trashed !== undefined) return item.trashed === c.trashed;
    const v = item[c.field];
    return c.op === '=' ? v === c.value : v !== c.value;
  });
}

const ORDER_KEYS = ['folder', 'name', 'modifiedTime', 'createdTime', 'name_natural'];

function parseOrder(text) {
  if (!text) return [];
  const keys = [];
  for (const part of String(text).split(',')) {
    const [key, dir, extra] = part.trim().split(/\s+/);
    if (!ORDER_KEYS.includes(key) || extra !== undefined || (dir && dir !== 'desc' && dir !== 'asc')) return null;
    keys.push({ key, desc: dir === 'desc' });
  }
  return keys;
}

function compare(order) {
  return (a, b) => {
    for (const { key, desc } of order) {
      let r;
      if (key === 'folder') r = (b.mimeType === FOLDER) - (a.mimeType === FOLDER);
      else if (key === 'name' || key === 'name_natural') r = a.name.localeCompare(b.name);
      else r = (key === 'modifiedTime' ? a.modified : a.created).localeCompare(key === 'modifiedTime' ? b.modified : b.created);
      if (r !== 0) return desc ? -r : r;
    }
    return 0;
  };
}

function tokenOk(req) {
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
  req.logEntry = entry;
  state.log.push(entry);
  res.on('finish', () => { entry.status = res.statusCode; });
}

// Reads a body as a stream into a copy of `hash`, feeding it only the first `keep` bytes;
// answers the copy and the body's length.
function digestBody(req, hash, keep) {
  return new Promise((resolve) => {
    const copy = hash.copy();
    let length = 0;
    req.on('data', (c) => {
      if (length < keep) copy.update(c.subarray(0, Math.max(0, keep - length)));
      length += c.length;
    });
    req.on('end', () => resolve({ copy, length }));
  });
}

// The length and SHA-256 of an item's content, kept whole or as a digest.
function contentLength(item) { return item.digest ? item.digest.length : item.content.length; }
function contentSha256(item) {
  return item.digest ? item.digest.sha256
    : crypto.createHash('sha256').update(item.content).digest('hex');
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
  let body;
  try { body = data ? JSON.parse(data) : {}; } catch (e) { body = undefined; }
  if (req.logEntry) req.logEntry.body = body === undefined ? data : body;
  return body;
}

function notFound(res, id) {
  return fail(res, 404, 'notFound', `File not found: ${id}.`, { location: 'fileId', locationType: 'parameter' });
}

function itemOf(id) {
  return state.items.get(id === 'root' ? ROOT : id);
}

function list(req, res) {
  const sw = state.switches;
  if (sw.missingFiles) return res.json({ kind: 'drive#fileList' });
  const q = req.query.q === undefined ? '' : String(req.query.q);
  const clauses = q ? parseQuery(q) : [];
  if (!clauses) return fail(res, 400, 'invalid', 'Invalid Value', { location: 'q', locationType: 'parameter' });
  const order = parseOrder(req.query.orderBy);
  if (!order) return fail(res, 400, 'invalid', 'Invalid Value', { location: 'orderBy', locationType: 'parameter' });
  const size = req.query.pageSize === undefined ? 100 : Number(req.query.pageSize);
  if (!Number.isInteger(size) || size < 1 || size > 1000) return fail(res, 400, 'invalid', 'Invalid Value', { location: 'pageSize', locationType: 'parameter' });
  let offset = 0;
  if (req.query.pageToken !== undefined) {
    const page = state.pageTokens.get(String(req.query.pageToken));
    if (!page || page.q !== q || page.orderBy !== String(req.query.orderBy || '')) return fail(res, 400, 'invalid', 'Invalid Value', { location: 'pageToken', locationType: 'parameter' });
    offset = page.offset;
  }
  let entries = [...state.items.values()].filter((i) => i.id !== ROOT && matches(clauses, i));
  if (order.length) entries.sort(compare(order));
  const slice = entries.slice(offset, offset + size);
  const body = { kind: 'drive#fileList', incompleteSearch: false, files: slice.map(resource) };
  if (offset + size < entries.length) {
    const token = crypto.randomBytes(9).toString('base64url');
    state.pageTokens.set(token, { q, orderBy: String(req.query.orderBy || ''), offset: offset + size });
    body.nextPageToken = token;
  }
  return res.json(pick(body, req.query.fields === undefined ? 'kind,nextPageToken,incompleteSearch,files(kind,id,name,mimeType)' : String(req.query.fields)));
}

function sendContent(req, res, content) {
  res.set('Content-Type', 'application/octet-stream');
  res.set('Content-Length', String(content.length));
  return res.end(content);
}

function newSession(item, name, parentId) {
  const id = crypto.randomBytes(12).toString('hex');
  const lifetime = state.switches.sessionLifetimeMs || 7 * 24 * 3600 * 1000;
  state.sessions.set(id, { id, itemId: item ? item.id : null, name, parentId, received: [], length: 0, total: null, expires: Date.now() + lifetime });
  return `${storageOrigin}/upload/drive/v3/files?uploadType=resumable&upload_id=${id}`;
}

async function api(req, res) {
  const sw = state.switches;
  if (sw.throttle && sw.throttle.count > state.throttled) {
    state.throttled += 1;
    if (sw.throttle.retryAfter !== undefined) res.set('Retry-After', String(sw.throttle.retryAfter));
    return fail(res, sw.throttle.status || 429, 'rateLimitExceeded', 'Rate Limit Exceeded', { domain: 'usageLimits' });
  }
  if (sw.fail && sw.fail.count > state.failed && req.path.includes(sw.fail.path || '')) {
    state.failed += 1;
    const status = sw.fail.status || 500;
    if (status === 404) return notFound(res, 'x');
    if (status === 403) return fail(res, 403, 'insufficientFilePermissions', 'The user does not have sufficient permissions for this file.');
    return fail(res, status, 'backendError', 'Internal Error');
  }
  const token = tokenOk(req);
  if (token) return fail(res, 401, 'authError', 'Request had invalid authentication credentials.', { location: 'Authorization', locationType: 'header' });
  let m;
  const p = req.path;
  if (p === '/drive/v3/files' && req.method === 'GET') return list(req, res);
  if (p === '/drive/v3/files' && req.method === 'POST') {
    const body = await readJson(req);
    if (!body || typeof body.name !== 'string') return fail(res, 400, 'required', 'Bad Request');
    const parentId = (body.parents || ['root'])[0];
    const parent = itemOf(parentId);
    if (!parent || parent.mimeType !== FOLDER) return notFound(res, parentId);
    const item = addItem({ name: body.name, mimeType: body.mimeType, size: 0 }, parent.id);
    return res.json(pick(resource(item), req.query.fields));
  }
  if (p === '/upload/drive/v3/files' && req.method === 'POST') {
    if (req.query.uploadType !== 'resumable') return fail(res, 400, 'invalid', 'Invalid Value');
    const body = await readJson(req);
    if (!body || typeof body.name !== 'string') return fail(res, 400, 'required', 'Bad Request');
    const parentId = (body.parents || ['root'])[0];
    const parent = itemOf(parentId);
    if (!parent || parent.mimeType !== FOLDER) return notFound(res, parentId);
    res.set('Location', newSession(null, body.name, parent.id));
    return res.status(200).end();
  }
  if ((m = /^\/upload\/drive\/v3\/files\/([^/]+)$/.exec(p)) && req.method === 'PATCH') {
    await readBody(req);
    const item = itemOf(m[1]);
    if (!item) return notFound(res, m[1]);
    res.set('Location', newSession(item, item.name, item.parents[0]));
    return res.status(200).end();
  }
  if (!(m = /^\/drive\/v3\/files\/([^/]+)(\/.*)?$/.exec(p))) return fail(res, 404, 'notFound', 'Not Found');
  const id = decodeURIComponent(m[1]);
  const tail = m[2] || '';
  const item = itemOf(id);
  if (!item) return notFound(res, id);
  if (tail === '' && req.method === 'GET') {
    if (req.query.alt === 'media') {
      if (item.mimeType === FOLDER || item.native) return fail(res, 403, 'fileNotDownloadable', 'Only files with binary content can be downloaded.');
      return sendContent(req, res, item.content);
    }
    return res.json(pick(resource(item), req.query.fields));
  }
  if (tail === '' && req.method === 'PATCH') {
    const body = await readJson(req);
    if (!body) return fail(res, 400, 'parseError', 'Parse Error');
    if (typeof body.name === 'string') item.name = body.name;
    if (typeof body.trashed === 'boolean') item.trashed = body.trashed;
    const remove = String(req.query.removeParents || '').split(',').filter(Boolean);
    const add = String(req.query.addParents || '').split(',').filter(Boolean);
    for (const a of add) if (!itemOf(a)) return notFound(res, a);
    item.parents = item.parents.filter((x) => !remove.map((r) => itemOf(r) ? itemOf(r).id : r).includes(x)).concat(add.map((a) => itemOf(a).id));
    item.modified = new Date().toISOString();
    return res.json(pick(resource(item), req.query.fields));
  }
  if (tail === '' && req.method === 'DELETE') {
    const drop = (x) => {
      for (const child of [...state.items.values()]) if (child.parents.includes(x.id)) drop(child);
      state.items.delete(x.id);
    };
    drop(item);
    return res.status(204).end();
  }
  if (tail === '/copy' && req.method === 'POST') {
    const body = await readJson(req);
    if (!body) return fail(res, 400, 'parseError', 'Parse Error');
    const parentId = (body.parents || item.parents)[0];
    const parent = itemOf(parentId);
    if (!parent) return notFound(res, parentId);
    const copy = addItem({ name: body.name || `Copy of ${item.name}`, mimeType: item.mimeType }, parent.id);
    copy.content = item.content ? Buffer.from(item.content) : null;
    return res.json(pick(resource(copy), req.query.fields));
  }
  if (tail === '/permissions' && req.method === 'POST') {
    const body = await readJson(req);
    if (!body || !body.role || !body.type) return fail(res, 400, 'required', 'Permission type field required');
    if (body.type === 'anyone' && body.expirationTime !== undefined && Number.isNaN(Date.parse(body.expirationTime))) return fail(res, 400, 'invalid', 'Invalid Value');
    item.permissions = item.permissions || [];
    const perm = { kind: 'drive#permission', id: nextId('p'), ...body };
    item.permissions.push(perm);
    return res.json(perm);
  }
  if (tail === '/permissions' && req.method === 'GET') {
    const all = (sw.permissions || []).concat(item.permissions || []);
    return res.json(pick({ kind: 'drive#permissionList', permissions: all }, req.query.fields || 'kind,permissions(kind,id,type,role)'));
  }
  if (tail === '/revisions' && req.method === 'GET') {
    const revs = item.revisions.map((r) => {
      const json = { kind: 'drive#revision', id: r.id, mimeType: item.mimeType, modifiedTime: r.modifiedTime,
        lastModifyingUser: { kind: 'drive#user', displayName: 'Peer User', emailAddress: 'peer@example.test' } };
      if (!r.native) json.size = String(r.content.length);
      return json;
    });
    return res.json(pick({ kind: 'drive#revisionList', revisions: revs }, req.query.fields || 'kind,revisions(kind,id,mimeType,modifiedTime)'));
  }
  if ((m = /^\/revisions\/([^/]+)$/.exec(tail)) && req.method === 'GET') {
    const rev = item.revisions.find((r) => r.id === decodeURIComponent(m[1]));
    if (!rev) return fail(res, 404, 'notFound', `Revision not found: ${m[1]}.`);
    if (req.query.alt === 'media') return sendContent(req, res, rev.content);
    return res.json({ kind: 'drive#revision', id: rev.id });
  }
  return fail(res, 400, 'badRequest', `Unsupported: ${req.method} ${tail}`);
}

async function tokenEndpoint(req, res) {
  const form = new URLSearchParams((await readBody(req)).toString('utf8'));
  const sw = state.switches;
  if (sw.tokenStatus) {
    const status = sw.tokenStatus;
    delete sw.tokenStatus;
    if (status === 429) res.set('Retry-After', '30');
    return res.status(status).json({ error: status === 429 ? 'rate_limit_exceeded' : 'invalid_grant', error_description: 'Bad Request' });
  }
  if (form.get('client_id') !== CLIENT_ID || form.get('client_secret') !== CLIENT_SECRET) return res.status(401).json({ error: 'invalid_client', error_description: 'Unauthorized' });
  const grant = form.get('grant_type');
  let account;
  let refresh;
  if (grant === 'authorization_code') {
    const code = state.codes.get(form.get('code'));
    if (!code || code.redirect !== undefined && code.redirect !== form.get('redirect_uri')) return res.status(400).json({ error: 'invalid_grant', error_description: 'Bad Request' });
    state.codes.delete(form.get('code'));
    account = code.account;
    refresh = `1//${crypto.randomBytes(12).toString('hex')}`;
    state.refreshTokens.set(refresh, account);
  } else if (grant === 'refresh_token') {
    account = state.refreshTokens.get(form.get('refresh_token'));
    if (!account) return res.status(400).json({ error: 'invalid_grant', error_description: 'Token has been expired or revoked.' });
  } else {
    return res.status(400).json({ error: 'unsupported_grant_type', error_description: 'Invalid grant_type: ' + grant });
  }
  const access = `ya29.${crypto.randomBytes(16).toString('hex')}`;
  state.tokens.set(access, Date.now() + 3599 * 1000);
  state.tokenAccounts = state.tokenAccounts || new Map();
  state.tokenAccounts.set(access, account);
  const body = { access_token: access, token_type: 'Bearer', scope: form.get('scope') || '' };
  if (!sw.noExpiresIn) body.expires_in = 3599;
  // Google sends a refresh token with the first exchange only.
  if (refresh) body.refresh_token = refresh;
  return res.json(body);
}

function userinfo(req, res) {
  if (tokenOk(req)) return fail(res, 401, 'authError', 'Request is missing required authentication credential.');
  const token = /^Bearer (.+)$/.exec(req.headers.authorization)[1];
  const account = accounts[(state.tokenAccounts && state.tokenAccounts.get(token)) || 'alice'] || accounts.alice;
  return res.json({ id: account.id, email: account.email, verified_email: true, name: account.name, picture: `${storageOrigin}/photo.png` });
}

// Non-final chunks are whole 256 KiB units; the service keeps what it keeps and says so in
// "Range" of a 308.
async function upload(req, res) {
  const session = state.sessions.get(String(req.query.upload_id || ''));
  const sw = state.switches;
  if (!session || Date.now() > session.expires) {
    await readBody(req);
    return fail(res, 404, 'notFound', 'The upload session was not found or has expired.');
  }
  const rangeText = req.headers['content-range'] || '';
  const length = Number(req.headers['content-length'] || 0);
  const progress = () => { if (session.length > 0) res.set('Range', `bytes=0-${session.length - 1}`); };
  let m;
  if ((m = /^bytes \*\/(\d+|\*)$/.exec(rangeText))) {
    await readBody(req);
    // Every byte is there (an empty file has none to send): the upload is complete.
    if (m[1] !== '*' && session.length === Number(m[1])) {
      if (session.done) return res.status(200).json(resource(itemOf(session.done)));
      return finish(session, res);
    }
    progress();
    return res.status(308).end();
  }
  m = /^bytes (\d+)-(\d+)\/(\d+)$/.exec(rangeText);
  if (!m) { await readBody(req); return fail(res, 400, 'badRequest', 'Failed to parse Content-Range header.'); }
  const [start, end, total] = [Number(m[1]), Number(m[2]), Number(m[3])];
  if (end < start || end >= total || length !== end - start + 1 || start !== session.length || (session.total !== null && session.total !== total)) {
    await readBody(req);
    return fail(res, 400, 'badRequest', 'Invalid request.');
  }
  const final = end === total - 1;
  if (!final && length % CHUNK_UNIT !== 0) {
    await readBody(req);
    return fail(res, 400, 'badRequest', 'Invalid request. Non-final chunks must be multiples of 262144 bytes.');
  }
  if (sw.dropChunks > 0) {
    sw.dropChunks -= 1;
    req.once('data', () => req.socket.destroy());
    return undefined;
  }
  const keep = sw.keepNothing ? 0 : sw.keepLess ? Math.max(0, length - sw.keepLess) : length;
  let data = null;
  let digested = null;
  if (sw.digestOnly) {
    if (!session.hash) session.hash = crypto.createHash('sha256');
    digested = await digestBody(req, session.hash, keep);
    if (digested.length !== length) return fail(res, 400, 'badRequest', 'Body shorter than Content-Length.');
  } else {
    data = await readBody(req);
    if (data.length !== length) return fail(res, 400, 'badRequest', 'Body shorter than Content-Length.');
  }
  if (sw.chunkStatus && sw.chunkStatus.count > state.chunkFailed) {
    state.chunkFailed += 1;
    const status = sw.chunkStatus.status;
    if (status === 429) res.set('Retry-After', '1');
    if (status === 403) return fail(res, 403, 'forbidden', 'Forbidden');
    return fail(res, status, 'backendError', 'Backend Error');
  }
  session.total = total;
  sw.keepLess = 0;
  if (digested) session.hash = digested.copy;
  else session.received.push(data.subarray(0, keep));
  session.length += keep;
  if (session.length < total) { progress(); return res.status(308).end(); }
  return finish(session, res);
}

function finish(session, res) {
  const content = Buffer.concat(session.received);
  const digest = session.hash
    ? { length: session.length, sha256: session.hash.digest('hex') } : undefined;
  let item;
  let status = 200;
  if (session.itemId) {
    item = itemOf(session.itemId);
    if (!item) return notFound(res, session.itemId);
    // An upload over a file adds a version with its own bytes; the bytes before it stay the
    // version before (kept as the first when the file had none listed).
    if (!item.revisions.length) addRevision(item, item.content || Buffer.alloc(0), item.modified);
    item.content = content;
    item.digest = digest;
    item.modified = new Date().toISOString();
    addRevision(item, content, item.modified);
  } else {
    item = addItem({ name: session.name, size: 0 }, session.parentId);
    item.content = content;
    item.digest = digest;
    addRevision(item, content, item.modified);
    status = 201;
  }
  session.done = item.id;
  return res.status(status).json({ kind: 'drive#file', id: item.id, name: item.name, mimeType: item.mimeType });
}

if (demo) demo.load(state, { FOLDER, ROOT });

// In demo mode every change is kept in the data folder before its request is answered.
function keepChanges(req, res, next) {
  if (demo) saveBeforeAnswer(req, res, () => demo.save(state));
  next();
}

const apiApp = express();
apiApp.disable('x-powered-by');
apiApp.set('etag', false);
apiApp.set('query parser', 'simple');
apiApp.use((req, res, next) => { if (!req.path.startsWith('/_control')) logRequest('api', req, res); next(); });
if (demo) {
  apiApp.use('/_control', (req, res, next) => (demo.controlAllowed(req) ? next() : fail(res, 403, 'forbidden', 'Closed in demo mode')));
  demo.routes(apiApp);
}
apiApp.use(keepChanges);
apiApp.post('/_control/reset', (req, res) => { reset(); res.json({ ok: true }); });
apiApp.post('/_control/token', express.json(), (req, res) => {
  state.tokens.set(req.body.token, req.body.expiresInMs ? Date.now() + req.body.expiresInMs : null);
  res.json({ ok: true });
});
apiApp.post('/_control/expire', express.json(), (req, res) => { state.tokens.set(req.body.token, 0); res.json({ ok: true }); });
apiApp.post('/_control/code', express.json(), (req, res) => {
  state.codes.set(req.body.code, { account: req.body.account || 'alice', redirect: req.body.redirect });
  res.json({ ok: true, clientId: CLIENT_ID, clientSecret: CLIENT_SECRET });
});
apiApp.post('/_control/switches', express.json({ limit: '10mb' }), (req, res) => {
  state.switches = req.body || {};
  state.throttled = 0;
  state.failed = 0;
  state.chunkFailed = 0;
  res.json({ ok: true });
});
apiApp.post('/_control/seed', express.json({ limit: '50mb' }), (req, res) => {
  const parent = itemOf(req.body.parentId || ROOT);
  if (!parent) return notFound(res, req.body.parentId);
  const specs = req.body.items || Array.from({ length: req.body.count || 0 },
    (_, i) => ({ name: `${req.body.prefix || 'item'}-${String(i).padStart(6, '0')}.txt`, size: 10 }));
  const ids = specs.map((s) => addItem(s, parent.id).id);
  return res.json({ ids, rootId: ROOT });
});
apiApp.get('/_control/log', (req, res) => res.json(demo ? demo.redacted(state.log) : state.log));
apiApp.get('/_control/item', (req, res) => {
  const item = itemOf(String(req.query.id));
  if (!item) return res.json(null);
  return res.json({ ...resource(item), length: item.content ? contentLength(item) : null,
    sha256: item.content ? contentSha256(item) : null, revisions: item.revisions.length });
});
apiApp.post('/o/oauth2/token', (req, res, next) => tokenEndpoint(req, res).catch(next));
apiApp.get('/oauth2/v1/userinfo', userinfo);
apiApp.use((req, res, next) => api(req, res).catch(next));

const storageApp = express();
storageApp.disable('x-powered-by');
storageApp.set('etag', false);
storageApp.set('query parser', 'simple');
storageApp.use((req, res, next) => { logRequest('storage', req, res); next(); });
storageApp.use(keepChanges);
storageApp.put('/upload/drive/v3/files', (req, res, next) => upload(req, res).catch(next));
// A whole picture: a bare PNG signature is a broken image to the program.
storageApp.get('/thumb/:id', (req, res) => res.type('png').end(pagePng));
storageApp.use((req, res) => fail(res, 404, 'notFound', 'Not Found'));

const apiServer = https.createServer(tls, apiApp);
const storageServer = https.createServer(tls, storageApp);
apiServer.listen(Number(arg('--port') || 0), '127.0.0.1', () => {
  storageServer.listen(Number(arg('--storage-port') || 0), '127.0.0.1', () => {
    storageOrigin = `https://127.0.0.1:${storageServer.address().port}`;
    process.stdout.write(`listening ${apiServer.address().port} storage ${storageServer.address().port}\n`);
  });
});

function stop() { process.exit(0); }
process.on('SIGTERM', stop);
process.on('SIGINT', stop);
process.stdin.on('end', stop);
process.stdin.resume();
