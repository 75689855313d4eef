'use strict';
// Local stand-in for the Microsoft Graph drive interface, on two HTTPS origins of 127.0.0.1:
// the API origin (the Graph root is https://127.0.0.1:<api>/) and a storage origin for the
// pre-authorised addresses it hands out (upload sessions, copy monitors, downloads,
// thumbnails and previews).
//
// Usage: node server.js --cert CERT.pem --key KEY.pem
// Prints "listening <api port> <storage port> <resource manager port>" once all accept
// connections.
//
// Test control on the API origin, without a token:
//   POST /_control/reset                      drops items, sessions, log and switches
//   POST /_control/token {token, expiresInMs} accepts a bearer token (until it expires)
//   POST /_control/seed {drive, parentId?, items: [{name, folder?, size?}] | count, prefix}
//                                             adds items; answers their ids
//   POST /_control/switches {...}             replaces the switches (below)
//   POST /_control/expire {token}            the token expires now
//   GET  /_control/log                        every request of both origins with its headers,
//                                             status, arrival time ("at", ms since the epoch),
//                                             and "aborted" when the client went away before
//                                             its answer
//   GET  /_control/item?drive=&id=            an item with the path of its stored content
// Switches: pageSize (200); repeatLinkAtPage / foreignLinkAtPage / knownItemsAtPage (page
// number, 1-based, whose next link repeats itself, leads to another host, or whose entries
// repeat the page before); throttle {count, status, retryAfter}; lockedIds [ids] (423);
// keepPartOfChunk (bytes kept of the next chunk); openRanges (202 names "start-" only);
// keepNothing (every chunk is answered 202 and dropped); misreportRangeBy (202 names a start
// off by that many bytes); dropChunks (the connections of that many chunk requests break);
// plainContentAnswer (the one-request upload of a small file is stored and answered with a text
// body); sessionLifetimeMs; copyStatuses ["inProgress", ..., "completed" | "failed"];
// permissions [..] (listed before the links made on an item); permissionsStatus, deleteLinkStatus
// (listing or deleting links answers that status); versions [..]; users [..]; linkForbidden;
// grantFails; holdPage (page number of listings that is never answered: held until the client
// goes away, which the log marks "aborted"); notObject
// (answers a JSON array instead of an object), dropValue (collections without "value");
// sites, sitesError, siteDrives {siteId: [drives]}, memberOf [roles], photos {user: base64 |
// {bytes, delayMs} | {status, retryAfter, delayMs}}, managementToken, tenants (the connector
// interface, below).

const crypto = require('crypto');
const fs = require('fs');
const https = require('https');
const os = require('os');
const path = require('path');
const express = require('express');
const { pagePng } = require('../demo/pictures.js');
const { saveBeforeAnswer, changedState } = require('../demo/kept_state.js');

function arg(name) {
  const i = process.argv.indexOf(name);
  return i >= 0 ? process.argv[i + 1] : undefined;
}

const tls = { cert: fs.readFileSync(arg('--cert')), key: fs.readFileSync(arg('--key')) };
// Demo mode (demo.js): `--demo DATA_FOLDER --oidc ISSUER [--port N --storage-port N --arm-port N]`.
const demo = arg('--demo') ? require('./demo.js').createDemo({ dataDir: arg('--demo'), issuer: arg('--oidc') }) : null;
const contentDir = demo ? demo.contentDir : fs.mkdtempSync(path.join(os.tmpdir(), 'graph-peer-'));
const CHUNK_UNIT = 327680;

let apiOrigin = '';
let storageOrigin = '';
let state;

function reset() {
  if (state) for (const s of state.sessions.values()) if (s.file) fs.rmSync(s.file, { force: true });
  if (state) for (const res of state.held) res.destroy();
  state = {
    drives: new Map(),
    tokens: new Map(),
    sessions: new Map(),
    monitors: new Map(),
    log: [],
    switches: {},
    counter: 0,
    throttled: 0,
    held: new Set(),
  };
}
reset();
if (demo) demo.load(state);

function nextId(prefix) {
  state.counter += 1;
  return `${prefix}${state.counter.toString(36).toUpperCase().padStart(6, '0')}`;
}

function drive(name) {
  if (!state.drives.has(name)) {
    const rootId = `${name}-root`;
    const now = new Date().toISOString();
    const items = new Map();
    items.set(rootId, {
      id: rootId, name: 'root', folder: true, size: 0, parentId: null, created: now,
      modified: now, children: [],
    });
    state.drives.set(name, { name, rootId, items });
  }
  return state.drives.get(name);
}

function fail(res, status, code, message, extra) {
  res.status(status).json({ error: { code, message: message || code, ...(extra || {}) } });
}

const user = { id: 'u-1', displayName: 'Peer User', email: 'peer@example.test' };
const otherUser = { id: 'u-2', displayName: 'Other', userPrincipalName: 'other@example.test' };

// The user a request acts for (the signed-in account of its token, demo mode only): who creates
// and changes the items it makes. Items made otherwise name the organisation's account in demo
// mode, the peer's two users in tests.
function requester(req) {
  return demo && req.claims ? demo.userOf(req.claims) : undefined;
}
function creatorOf(item) {
  return item.createdByUser || (demo ? demo.owner : user);
}
function editorOf(item) {
  return item.modifiedByUser || (demo ? demo.owner : otherUser);
}
// `by` changed the item now.
function changedBy(item, by) {
  if (!by) return;
  item.modifiedByUser = by;
  item.modifiedBy = by.displayName;
}

function pathOf(d, item) {
  const names = [];
  let cur = item;
  while (cur && cur.parentId) {
    names.unshift(cur.name);
    cur = d.items.get(cur.parentId);
  }
  return names;
}

function itemJson(d, item) {
  const json = {
    id: item.id,
    name: item.name,
    size: item.size,
    createdDateTime: item.created,
    lastModifiedDateTime: item.modified,
    webUrl: `${demo ? apiOrigin : 'https://sharepoint.test'}/sites/peer/${d.name}/${pathOf(d, item).map(encodeURIComponent).join('/')}`,
    createdBy: { user: creatorOf(item) },
    lastModifiedBy: { user: editorOf(item) },
    parentReference: { driveId: d.name },
  };
  if (item.parentId) {
    const parent = d.items.get(item.parentId);
    json.parentReference.id = item.parentId;
    json.parentReference.path = `/drives/${d.name}/root:` +
      pathOf(d, parent).map((n) => `/${n}`).join('');
  }
  if (item.folder) json.folder = { childCount: item.children.length };
  else json.file = {};
  return json;
}

function select(json, query) {
  const list = query.select || query.$select;
  if (!list) return json;
  const keep = String(list).split(',');
  const out = {};
  for (const k of keep) if (k in json) out[k] = json[k];
  return out;
}

function childNamed(d, parent, name) {
  return parent.children.map((id) => d.items.get(id)).find((i) => i.name.toLowerCase() === name.toLowerCase());
}

function addItem(d, parent, name, folder, size, by) {
  const now = new Date().toISOString();
  const item = {
    id: nextId(folder ? 'F' : 'I'), name, folder: !!folder, size: folder ? 0 : (size || 0),
    parentId: parent.id, created: now, modified: now, children: [],
  };
  if (by) item.createdByUser = by;
  changedBy(item, by);
  d.items.set(item.id, item);
  parent.children.push(item.id);
  return item;
}

function removeItem(d, item) {
  const parent = d.items.get(item.parentId);
  if (parent) parent.children = parent.children.filter((id) => id !== item.id);
  for (const id of item.children) removeItem(d, d.items.get(id));
  d.items.delete(item.id);
  if (item.file) fs.rmSync(item.file, { force: true });
  for (const v of item.versions || []) fs.rmSync(v.file, { force: true });
}

// An OData string literal: '...' with doubled quotes.
function literal(text, at) {
  if (text[at] !== "'") return null;
  let out = '';
  for (let i = at + 1; i < text.length; i += 1) {
    if (text[i] === "'") {
      if (text[i + 1] === "'") { out += "'"; i += 1; continue; }
      return { value: out, end: i + 1 };
    }
    out += text[i];
  }
  return null;
}

// Filters of the forms: name eq '...', startswith(name, '...'), and clauses joined by " or ".
function parseFilter(text) {
  const clauses = [];
  let i = 0;
  while (i < text.length) {
    const rest = text.slice(i);
    let m = /^\s*(\w+)\s+eq\s+/.exec(rest);
    if (m) {
      const lit = literal(text, i + m[0].length);
      if (!lit) return null;
      clauses.push({ field: m[1], op: 'eq', value: lit.value });
      i = lit.end;
    } else if ((m = /^\s*startswith\((\w+),\s*/.exec(rest))) {
      const lit = literal(text, i + m[0].length);
      if (!lit || text[lit.end] !== ')') return null;
      clauses.push({ field: m[1], op: 'startswith', value: lit.value });
      i = lit.end + 1;
    } else {
      return null;
    }
    const sep = /^\s+or\s+/.exec(text.slice(i));
    if (sep) i += sep[0].length;
    else if (i < text.length) return null;
  }
  return clauses;
}

function matches(clauses, record) {
  return clauses.some((c) => {
    const v = String(record[c.field] || '').toLowerCase();
    const w = c.value.toLowerCase();
    return c.op === 'eq' ? v === w : v.startsWith(w);
  });
}

function tokenOk(req) {
  const auth = req.headers.authorization || '';
  const m = /^Bearer (.+)$/.exec(auth);
  if (!m) return 'missing';
  const expires = state.tokens.get(m[1]);
  if (expires === undefined) return 'unknown';
  if (expires !== null && Date.now() > expires) return 'expired';
  return null;
}

function logRequest(origin, req, res) {
  const entry = { origin, method: req.method, url: req.originalUrl, headers: { ...req.headers }, at: Date.now() };
  state.log.push(entry);
  req.logEntry = entry;
  res.on('finish', () => { entry.status = res.statusCode; });
  // In demo mode every change is kept in the data folder before its request is answered.
  if (demo) saveBeforeAnswer(req, res, () => demo.save(state));
  // The client went away before the answer was complete.
  res.on('close', () => {
    if (!res.writableFinished) entry.aborted = true;
  });
}

// A listing page of a folder's children.
function listChildren(req, res, d, folder) {
  const sw = state.switches;
  if (sw.dropValue) return res.json({ note: 'no value' });
  // Without a filter or an order only the page's entries are looked up.
  const whole = req.query.$filter !== undefined || req.query.$orderby;
  let entries = whole ? folder.children.map((id) => d.items.get(id)) : folder.children;
  if (req.query.$filter !== undefined) {
    const clauses = parseFilter(String(req.query.$filter));
    if (!clauses) return fail(res, 400, 'invalidRequest', 'Invalid filter clause');
    entries = entries.filter((e) => matches(clauses, e));
  }
  const order = req.query.$orderby;
  if (order) {
    const [field, dir] = String(order).split(' ');
    if (field !== 'name') return fail(res, 400, 'invalidRequest', 'Unsupported order');
    entries = [...entries].sort((a, b) => a.name.localeCompare(b.name) * (dir === 'desc' ? -1 : 1));
  }
  const size = Number(req.query.top || req.query.$top || sw.pageSize || 200);
  const skip = Number(req.query.$skiptoken || 0);
  const page = Math.floor(skip / size) + 1;
  if (sw.holdPage === page) {
    // Never answered: held until the client goes away or the peer is reset.
    state.held.add(res);
    res.on('close', () => state.held.delete(res));
    return undefined;
  }
  let slice = entries.slice(skip, skip + size);
  if (sw.knownItemsAtPage === page && skip >= size) slice = entries.slice(skip - size, skip);
  if (!whole) slice = slice.map((id) => d.items.get(id));
  const body = { value: slice.map((e) => select(itemJson(d, e), req.query)) };
  if (skip + size < entries.length) {
    const url = new URL(apiOrigin + req.originalUrl);
    url.searchParams.set('$skiptoken', String(skip + size));
    let link = url.toString();
    if (sw.repeatLinkAtPage === page && skip > 0) {
      const same = new URL(apiOrigin + req.originalUrl);
      same.searchParams.set('$skiptoken', String(skip));
      link = same.toString();
    }
    if (sw.foreignLinkAtPage === page) link = storageOrigin + '/steal' + url.search;
    body['@odata.nextLink'] = link;
  }
  return res.json(body);
}

function resolvePath(d, components) {
  let cur = d.items.get(d.rootId);
  for (const name of components) {
    if (!cur || !cur.folder) return null;
    cur = childNamed(d, cur, name);
  }
  return cur || null;
}

function uniqueName(d, parent, name) {
  const dot = name.lastIndexOf('.');
  const base = dot > 0 ? name.slice(0, dot) : name;
  const ext = dot > 0 ? name.slice(dot) : '';
  for (let n = 1; ; n += 1) {
    const candidate = `${base} ${n}${ext}`;
    if (!childNamed(d, parent, candidate)) return candidate;
  }
}

// Graph addresses: drives/{d}/... or me/drive/..., then root, root:/p:, items/{id}, ...
function route(req) {
  const raw = req.path.replace(/^\/(v1\.0\/)?/, '');
  let m;
  let d;
  let rest;
  if ((m = /^drives\/([^/]+)\/(.*)$/.exec(raw))) {
    d = drive(decodeURIComponent(m[1]));
    rest = m[2];
  } else if ((m = /^me\/drive\/(.*)$/.exec(raw))) {
    d = drive('me');
    rest = m[1];
  } else {
    return { other: raw };
  }
  let item;
  let tail;
  if ((m = /^root:(\/.*?)?:(\/.*)?$/.exec(rest))) {
    const comps = (m[1] || '').split('/').filter((c) => c !== '').map(decodeURIComponent);
    item = resolvePath(d, comps);
    tail = m[2] || '';
    if (!item) return { d, missing: true };
  } else if ((m = /^root(\/.*)?$/.exec(rest))) {
    item = d.items.get(d.rootId);
    tail = m[1] || '';
  } else if ((m = /^items\/([^/:]+)(.*)$/.exec(rest))) {
    const id = decodeURIComponent(m[1]);
    item = id === 'root' ? d.items.get(d.rootId) : d.items.get(id);
    tail = m[2];
    if (!item) return { d, missing: true };
  } else {
    return { d, missing: true };
  }
  return { d, item, tail };
}

function readJson(req) {
  return new Promise((resolve) => {
    let data = '';
    req.setEncoding('utf8');
    req.on('data', (c) => { data += c; });
    req.on('end', () => {
      if (req.logEntry) req.logEntry.body = data;
      try { resolve(data ? JSON.parse(data) : {}); } catch (e) { resolve(undefined); }
    });
  });
}

function newSession(d, parent, name, by) {
  const id = crypto.randomBytes(12).toString('hex');
  const lifetime = state.switches.sessionLifetimeMs || 15 * 60 * 1000;
  state.sessions.set(id, {
    id, drive: d.name, parentId: parent.id, name, received: 0, total: null,
    file: path.join(contentDir, `session-${id}`), expires: Date.now() + lifetime, by,
  });
  fs.writeFileSync(path.join(contentDir, `session-${id}`), '');
  return { uploadUrl: `${storageOrigin}/upload/${id}?sig=${crypto.randomBytes(6).toString('hex')}`,
    expirationDateTime: new Date(Date.now() + lifetime).toISOString() };
}

function storageLink(kind, d, item, extra) {
  return `${storageOrigin}/${kind}/${encodeURIComponent(d.name)}/${encodeURIComponent(item.id)}` +
    `${extra || ''}?sig=${crypto.randomBytes(6).toString('hex')}`;
}

async function api(req, res) {
  const sw = state.switches;
  if (sw.throttle && sw.throttle.count > state.throttled) {
    state.throttled += 1;
    if (sw.throttle.retryAfter !== undefined) res.set('Retry-After', String(sw.throttle.retryAfter));
    return fail(res, sw.throttle.status || 429, 'activityLimitReached', 'Too many requests');
  }
  if (demo && req.path === '/me' && req.method === 'GET' && !(await demo.tokenProblem(req))) return demo.me(req, res);
  const token = demo ? await demo.tokenProblem(req) : tokenOk(req);
  if (token) return fail(res, 401, 'InvalidAuthenticationToken', `Access token ${token}`);
  if (sw.notObject && req.method === 'GET') return res.json([1, 2, 3]);
  const r = route(req);
  if (r.other !== undefined) return otherApi(req, res, r.other);
  if (r.missing) return fail(res, 404, 'itemNotFound', 'The resource could not be found.');
  const { d, item, tail } = r;
  const locked = (sw.lockedIds || []).includes(item.id);
  let m;
  if (tail === '' && req.method === 'GET') return res.json(select(itemJson(d, item), req.query));
  if (tail === '/children' && req.method === 'GET') {
    if (!item.folder) return fail(res, 400, 'invalidRequest', 'Not a folder');
    return listChildren(req, res, d, item);
  }
  if (tail === '/children' && req.method === 'POST') {
    const body = await readJson(req);
    if (!body || typeof body.name !== 'string' || !body.folder) return fail(res, 400, 'invalidRequest', 'Bad body');
    if (locked) return fail(res, 423, 'resourceLocked', 'The folder is locked');
    const behaviour = body['@microsoft.graph.conflictBehavior'] || 'fail';
    const existing = childNamed(d, item, body.name);
    let name = body.name;
    if (existing) {
      if (behaviour === 'fail') return fail(res, 409, 'nameAlreadyExists', 'The specified item name already exists.');
      if (behaviour === 'replace') removeItem(d, existing);
      else name = uniqueName(d, item, body.name);
    }
    return res.status(201).json(itemJson(d, addItem(d, item, name, true, 0, requester(req))));
  }
  if (tail === '' && req.method === 'PATCH') {
    const body = await readJson(req);
    if (!body) return fail(res, 400, 'invalidRequest', 'Bad body');
    if (locked) return fail(res, 423, 'resourceLocked', 'The item is locked');
    const target = body.parentReference ? d.items.get(body.parentReference.id) : d.items.get(item.parentId);
    if (!target) return fail(res, 404, 'itemNotFound', 'Target not found');
    let name = body.name !== undefined ? body.name : item.name;
    const clash = childNamed(d, target, name);
    if (clash && clash !== item) {
      if (req.query['@microsoft.graph.conflictBehavior'] !== 'rename') return fail(res, 409, 'nameAlreadyExists', 'The specified item name already exists.');
      name = uniqueName(d, target, name);
    }
    if (target.id !== item.parentId) {
      const old = d.items.get(item.parentId);
      old.children = old.children.filter((id) => id !== item.id);
      target.children.push(item.id);
      item.parentId = target.id;
    }
    item.name = name;
    item.modified = new Date().toISOString();
    changedBy(item, requester(req));
    return res.json(itemJson(d, item));
  }
  if (tail === '' && req.method === 'DELETE') {
    if (locked) return fail(res, 423, 'resourceLocked', 'The item is locked');
    removeItem(d, item);
    return res.status(204).end();
  }
  if ((m = /^:\/(.+):\/createUploadSession$/.exec(tail)) && req.method === 'POST') {
    if (!item.folder) return fail(res, 400, 'invalidRequest', 'Not a folder');
    return res.json(newSession(d, item, decodeURIComponent(m[1]), requester(req)));
  }
  if ((m = /^:\/(.+):\/content$/.exec(tail)) && req.method === 'PUT') {
    // Small files in one request; the tests use it for empty files.
    const name = decodeURIComponent(m[1]);
    const chunks = [];
    for await (const c of req) chunks.push(c);
    const data = Buffer.concat(chunks);
    let target = childNamed(d, item, name);
    const replaced = !!target;
    if (target) keepVersion(target);
    if (!target) target = addItem(d, item, name, false, data.length, requester(req));
    else changedBy(target, requester(req));
    target.size = data.length;
    target.file = path.join(contentDir, `item-${target.id}`);
    fs.writeFileSync(target.file, data);
    if (sw.plainContentAnswer) return res.status(replaced ? 200 : 201).type('text').send('Created');
    return res.status(replaced ? 200 : 201).json(itemJson(d, target));
  }
  if (tail === '/content' && req.method === 'GET') return res.redirect(302, storageLink('download', d, item));
  if ((m = /^\/versions\/([^/]+)\/content$/.exec(tail)) && req.method === 'GET') {
    return res.redirect(302, storageLink('download', d, item, `/${encodeURIComponent(m[1])}`));
  }
  if (tail === '/versions' && req.method === 'GET') return res.json({ value: sw.versions || versionsOf(item) });
  if (tail === '/copy' && req.method === 'POST') {
    const body = await readJson(req);
    if (!body || !body.parentReference) return fail(res, 400, 'invalidRequest', 'Bad body');
    const targetDrive = drive(body.parentReference.driveId || d.name);
    const target = targetDrive.items.get(body.parentReference.id);
    if (!target) return fail(res, 404, 'itemNotFound', 'Target not found');
    const id = crypto.randomBytes(8).toString('hex');
    state.monitors.set(id, { drive: d, item, targetDrive, target, polls: 0, by: requester(req) });
    res.set('Location', `${storageOrigin}/monitor/${id}`);
    return res.status(202).end();
  }
  // Permissions: the switch's fixed ones, then the links made on the item (each kept until it is
  // deleted). Switch permissionsStatus answers the listing with that status instead.
  if (tail === '/permissions' && req.method === 'GET') {
    if (sw.permissionsStatus) return fail(res, sw.permissionsStatus, 'generalException', 'Permissions are unavailable.');
    return res.json({ value: (sw.permissions || []).concat(item.links || []) });
  }
  if ((m = /^\/permissions\/([^/]+)$/.exec(tail)) && req.method === 'DELETE') {
    if (sw.deleteLinkStatus) return fail(res, sw.deleteLinkStatus, 'accessDenied', 'The link cannot be deleted.');
    const id = decodeURIComponent(m[1]);
    item.links = (item.links || []).filter((l) => l.id !== id);
    return res.status(204).end();
  }
  if (tail === '/createLink' && req.method === 'POST') {
    const body = await readJson(req);
    if (sw.linkForbidden) return fail(res, 403, 'accessDenied', 'Sharing links are disabled for this site.');
    if (!body || !body.type) return fail(res, 400, 'invalidRequest', 'Bad body');
    item.links = item.links || [];
    const linkId = 'L' + crypto.randomBytes(6).toString('hex');
    const webUrl = `https://share.test/${item.id}/${body.type}/${linkId}`;
    item.links.push({
      id: linkId, roles: [body.type === 'edit' ? 'write' : 'read'],
      link: { type: body.type, scope: body.scope, webUrl },
      ...(body.expirationDateTime ? { expirationDateTime: body.expirationDateTime } : {}),
    });
    return res.status(201).json({ shareId: 's!' + linkId, link: { type: body.type, scope: body.scope, webUrl } });
  }
  if (tail === '/thumbnails/0/medium' && req.method === 'GET') return res.json({ url: storageLink('thumb', d, item) });
  if (tail === '/preview' && req.method === 'POST') return res.json({ getUrl: storageLink('preview', d, item) });
  return fail(res, 400, 'invalidRequest', `Unsupported: ${req.method} ${tail}`);
}

// A page of a collection by $skiptoken, with a next link on this origin while entries remain.
function pageOf(req, entries) {
  const size = Number(state.switches.pageSize || 200);
  const skip = Number(req.query.$skiptoken || 0);
  const body = { value: entries.slice(skip, skip + size) };
  if (skip + size < entries.length) {
    const url = new URL(apiOrigin + req.originalUrl);
    url.searchParams.set('$skiptoken', String(skip + size));
    body['@odata.nextLink'] = url.toString();
  }
  return body;
}

// Switch "sites": a list of site objects, or {count, prefix} for generated ones.
function siteList() {
  const sw = state.switches.sites;
  if (Array.isArray(sw)) return sw;
  if (!sw) return [];
  return Array.from({ length: sw.count }, (_, i) => {
    const n = String(i).padStart(6, '0');
    return { id: `peer.test,${sw.prefix || 'site'}-${n}`, displayName: `${sw.prefix || 'Site'} ${n}`,
      webUrl: `https://sharepoint.test/sites/${n}`, description: `Site number ${i}` };
  });
}

// The connector interface: sites, a site's drives, one site, one drive, the user's directory
// roles and users' photos (switch "photos": user -> base64 bytes, or {bytes} or a status with an
// optional retryAfter, either with a delayMs before the answer). True when it answered the
// request.
// Answers an error; true, so that the caller knows the request is answered.
function failed(res, status, code, message) {
  fail(res, status, code, message);
  return true;
}

function connectorApi(req, res, raw) {
  const sw = state.switches;
  let m;
  if (raw === 'sites' && req.query.search === '*') {
    if (sw.sitesError) return res.json({ error: { code: 'generalException', message: 'General failure' } });
    return res.json(pageOf(req, siteList()));
  }
  if ((m = /^sites\/([^/]+)\/drives$/.exec(raw))) {
    const id = decodeURIComponent(m[1]);
    return res.json(pageOf(req, (sw.siteDrives || {})[id] || []));
  }
  if ((m = /^sites\/([^/]+)$/.exec(raw))) {
    const site = siteList().find((s) => s.id === decodeURIComponent(m[1]));
    return site ? res.json(site) : fail(res, 404, 'itemNotFound', 'No such site');
  }
  if ((m = /^drives\/([^/]+)$/.exec(raw))) {
    const id = decodeURIComponent(m[1]);
    for (const list of Object.values(sw.siteDrives || {})) {
      const found = list.find((d) => d.id === id);
      if (found) return res.json(found);
    }
    return failed(res, 404, 'itemNotFound', 'No such drive');
  }
  if (raw === 'me/memberOf') return res.json(pageOf(req, sw.memberOf || []));
  if ((m = /^users\/([^/]+)\/photos\/120x120\/\$value$/.exec(raw))) {
    const photo = (sw.photos || {})[decodeURIComponent(m[1])];
    const answer = () => {
      if (typeof photo === 'string') return res.type('image/png').end(Buffer.from(photo, 'base64'));
      if (photo && photo.bytes) return res.type('image/png').end(Buffer.from(photo.bytes, 'base64'));
      if (photo && photo.status) {
        if (photo.retryAfter !== undefined) res.set('Retry-After', String(photo.retryAfter));
        return failed(res, photo.status, 'photoFailure', 'Photo not available');
      }
      return failed(res, 404, 'ImageNotFound', 'The photo wasn\'t found.');
    };
    if (!photo || !photo.delayMs) return answer() || true;
    // A slow answer: sent after the delay (whether the caller still waits or not), and marked
    // in the log once sent.
    const entry = req.logEntry;
    setTimeout(() => {
      if (!res.destroyed) answer();
      if (entry) entry.answeredLate = true;
    }, photo.delayMs);
    return true;
  }
  return false;
}

async function otherApi(req, res, raw) {
  const sw = state.switches;
  let m;
  if ((m = /^shares\/([^/]+)\/permission\/grant$/.exec(raw)) && req.method === 'POST') {
    const body = await readJson(req);
    if (sw.grantFails) return fail(res, 400, 'invalidRequest', 'Invalid recipients: nobody@nowhere');
    // The invited people are kept on the item the link belongs to, listed among its permissions.
    const linkId = decodeURIComponent(m[1]).replace(/^s!/, '');
    for (const d of new Set(state.drives.values())) {
      for (const it of d.items.values()) {
        if (!(it.links || []).some((l) => l.id === linkId)) continue;
        for (const r of body.recipients || []) {
          const known = (sw.users || []).find((u) => (u.mail || '').toLowerCase() === String(r.email).toLowerCase());
          it.links.push({ id: 'G' + crypto.randomBytes(6).toString('hex'), roles: body.roles,
            grantedToV2: { user: { email: r.email, displayName: known ? known.displayName : r.email } } });
        }
      }
    }
    return res.json({ value: (body.recipients || []).map((r, i) => ({ id: `g${i}`, roles: body.roles, grantedTo: { user: { email: r.email } } })) });
  }
  if (req.method === 'GET') {
    // True also for an answer that is still to come (a slow photo).
    if (connectorApi(req, res, raw) === true || res.headersSent) return undefined;
  }
  if (raw === 'users' && req.method === 'GET') {
    const clauses = parseFilter(String(req.query.$filter || ''));
    if (!clauses) return fail(res, 400, 'invalidRequest', 'Invalid filter clause');
    const users = (sw.users || []).filter((u) => matches(clauses, u));
    return res.json({ value: users.slice(0, Number(req.query.$top || 100)) });
  }
  return fail(res, 404, 'itemNotFound', 'Unknown address');
}

// Writes the request body to the session's file, keeping only `keep` bytes of it.
function streamChunk(req, session, keep) {
  return new Promise((resolve, reject) => {
    const out = fs.createWriteStream(session.file, { flags: 'a' });
    let seen = 0;
    req.on('data', (piece) => {
      const room = keep - seen;
      if (room > 0) out.write(room >= piece.length ? piece : piece.subarray(0, room));
      seen += piece.length;
    });
    req.on('end', () => out.end(() => resolve(seen)));
    req.on('error', (e) => { out.end(); reject(e); });
    req.on('aborted', () => { out.end(); reject(new Error('aborted')); });
  });
}

async function upload(req, res) {
  const session = state.sessions.get(req.params.id);
  if (!session || Date.now() > session.expires) {
    req.resume();
    return fail(res, 404, 'itemNotFound', 'The upload session was not found or has expired.');
  }
  const range = /^bytes (\d+)-(\d+)\/(\d+)$/.exec(req.headers['content-range'] || '');
  const length = Number(req.headers['content-length']);
  if (!range) { req.resume(); return fail(res, 400, 'invalidRange', 'Missing or malformed Content-Range'); }
  const [start, end, total] = [Number(range[1]), Number(range[2]), Number(range[3])];
  if (end < start || end >= total || length !== end - start + 1) {
    req.resume();
    return fail(res, 400, 'invalidRange', 'Content-Range does not match the body length');
  }
  if (session.total !== null && session.total !== total) { req.resume(); return fail(res, 400, 'invalidRange', 'Total length changed'); }
  if (start !== session.received) {
    req.resume();
    return fail(res, 416, 'invalidRange', 'The uploaded fragment overlaps or skips data',
      { nextExpectedRanges: [`${session.received}-`] });
  }
  const final = end === total - 1;
  if (!final && length % CHUNK_UNIT !== 0) {
    req.resume();
    return fail(res, 400, 'invalidRange', 'Fragments must be multiples of 320 KiB');
  }
  session.total = total;
  let keep = state.switches.keepNothing ? 0 : length;
  if (state.switches.keepPartOfChunk) {
    keep = Math.min(length, state.switches.keepPartOfChunk);
    state.switches.keepPartOfChunk = 0;
  }
  if (state.switches.dropChunks > 0) {
    // The connection breaks in the middle of the chunk (a client may send it again at once).
    state.switches.dropChunks -= 1;
    req.once('data', () => req.socket.destroy());
    return undefined;
  }
  try {
    await streamChunk(req, session, keep);
  } catch (e) {
    return undefined;
  }
  session.received += keep;
  if (session.received < total) {
    const from = session.received + (state.switches.misreportRangeBy || 0);
    const next = state.switches.openRanges ? `${from}-` : `${from}-${total - 1}`;
    return res.status(202).json({ expirationDateTime: new Date(session.expires).toISOString(), nextExpectedRanges: [next] });
  }
  state.sessions.delete(session.id);
  const d = drive(session.drive);
  const parent = d.items.get(session.parentId);
  let item = childNamed(d, parent, session.name);
  const replaced = !!item;
  if (item) {
    keepVersion(item);
    item.size = total;
    item.modified = new Date().toISOString();
    changedBy(item, session.by);
  } else {
    item = addItem(d, parent, session.name, false, total, session.by);
  }
  item.file = path.join(contentDir, `item-${item.id}`);
  fs.renameSync(session.file, item.file);
  return res.status(replaced ? 200 : 201).json(itemJson(d, item));
}

// Content written over a file keeps the earlier content as a version of its own, listed (newest
// first, the current content as the first entry) and downloadable by its id.
function keepVersion(item) {
  item.versions = item.versions || [];
  const id = `${item.versions.length + 1}.0`;
  const file = path.join(contentDir, `item-${item.id}-v${id}`);
  if (item.file && fs.existsSync(item.file)) fs.renameSync(item.file, file);
  else fs.writeFileSync(file, pattern(item.size));
  item.versions.push({ id, file, size: fs.statSync(file).size, modified: item.modified, by: item.modifiedBy });
}

function versionsOf(item) {
  const kept = (item.versions || []).map((v) => ({
    id: v.id, lastModifiedDateTime: v.modified, size: v.size,
    lastModifiedBy: { user: { displayName: v.by || 'Peer User' } },
  }));
  const current = {
    id: `${kept.length + 1}.0`, lastModifiedDateTime: item.modified, size: item.size,
    lastModifiedBy: { user: { displayName: item.modifiedBy || (demo ? demo.owner.displayName : 'Peer User') } },
  };
  return [current].concat(kept.reverse());
}

function pattern(size) {
  const b = Buffer.alloc(size);
  for (let i = 0; i < size; i += 1) b[i] = i % 251;
  return b;
}

function download(req, res) {
  const d = state.drives.get(req.params.drive);
  const item = d && d.items.get(req.params.id);
  if (!item) return fail(res, 404, 'itemNotFound', 'Gone');
  const kept = req.params.version && (item.versions || []).find((v) => v.id === req.params.version);
  if (kept) {
    res.set('Content-Length', String(fs.statSync(kept.file).size));
    return fs.createReadStream(kept.file).pipe(res);
  }
  if (item.file) {
    res.set('Content-Length', String(fs.statSync(item.file).size));
    return fs.createReadStream(item.file).pipe(res);
  }
  return res.end(pattern(item.size));
}

function monitor(req, res) {
  const m = state.monitors.get(req.params.id);
  if (!m) return fail(res, 404, 'itemNotFound', 'Unknown operation');
  const statuses = state.switches.copyStatuses || ['completed'];
  const status = statuses[Math.min(m.polls, statuses.length - 1)];
  m.polls += 1;
  if (status === 'completed') {
    if (!m.copyId) {
      const existing = childNamed(m.targetDrive, m.target, m.item.name);
      if (existing) removeItem(m.targetDrive, existing);
      const copy = addItem(m.targetDrive, m.target, m.item.name, m.item.folder, m.item.size, m.by);
      if (m.item.file) { copy.file = path.join(contentDir, `item-${copy.id}`); fs.copyFileSync(m.item.file, copy.file); }
      m.copyId = copy.id;
      changedState(res);
    }
    return res.status(200).json({ status: 'completed', percentageComplete: 100, resourceId: m.copyId });
  }
  if (status === 'failed') return res.status(200).json({ status: 'failed', error: { code: 'copyFailed', message: 'The copy failed' } });
  return res.status(202).json({ status, percentageComplete: 50 });
}

const apiApp = express();
apiApp.disable('x-powered-by');
apiApp.set('etag', false);
apiApp.use((req, res, next) => { if (!req.path.startsWith('/_control')) logRequest('api', req, res); next(); });
if (demo) {
  apiApp.use('/_control', (req, res, next) => (demo.controlAllowed(req) ? next() : fail(res, 403, 'accessDenied', 'Closed in demo mode')));
  apiApp.post('/_control/slow', express.json(), demo.slow);
}
apiApp.post('/_control/reset', (req, res) => { reset(); res.json({ ok: true }); });
apiApp.post('/_control/token', express.json(), (req, res) => {
  state.tokens.set(req.body.token, req.body.expiresInMs ? Date.now() + req.body.expiresInMs : null);
  res.json({ ok: true });
});
apiApp.post('/_control/switches', express.json({ limit: '10mb' }), (req, res) => { state.switches = req.body || {}; state.throttled = 0; res.json({ ok: true }); });
apiApp.post('/_control/seed', express.json({ limit: '50mb' }), (req, res) => {
  const d = drive(req.body.drive);
  const parent = d.items.get(req.body.parentId || d.rootId);
  if (!parent) return fail(res, 404, 'itemNotFound', 'No parent');
  const specs = req.body.items || Array.from({ length: req.body.count || 0 },
    (_, i) => ({ name: `${req.body.prefix || 'item'}-${String(i).padStart(6, '0')}.txt`, size: 10 }));
  const ids = specs.map((s) => addItem(d, parent, s.name, s.folder, s.size).id);
  return res.json({ ids, rootId: d.rootId });
});
apiApp.post('/_control/expire', express.json(), (req, res) => {
  state.tokens.set(req.body.token, 0);
  res.json({ ok: true });
});
apiApp.get('/_control/log', (req, res) => res.json(demo ? demo.redacted(state.log) : state.log));
apiApp.get('/_control/item', (req, res) => {
  const d = state.drives.get(req.query.drive);
  const item = d && d.items.get(req.query.id);
  if (!item) return res.json(null);
  return res.json({ ...itemJson(d, item), file: item.file || null, children: item.children.length });
});
apiApp.use('/v1.0', (req, res, next) => api(req, res).catch(next));
apiApp.use((req, res) => fail(res, 404, 'itemNotFound', 'Unknown address'));

const storageApp = express();
storageApp.disable('x-powered-by');
storageApp.set('etag', false);
storageApp.use((req, res, next) => { logRequest('storage', req, res); next(); });
if (demo) storageApp.use(demo.throttle);
storageApp.put('/upload/:id', (req, res, next) => upload(req, res).catch(next));
storageApp.get('/download/:drive/:id', download);
storageApp.get('/download/:drive/:id/:version', download);
storageApp.get('/monitor/:id', monitor);
storageApp.get('/thumb/:drive/:id', (req, res) => res.type('png').end(pagePng));
storageApp.get('/preview/:drive/:id', (req, res) => res.type('html').end('<p>preview</p>'));
storageApp.use((req, res) => fail(res, 404, 'itemNotFound', 'Unknown address'));

// The Resource Manager's tenant list, on an origin of its own; switch "managementToken" is
// the one token it accepts, "tenants" its entries.
const armApp = express();
armApp.disable('x-powered-by');
armApp.use((req, res, next) => { logRequest('arm', req, res); next(); });
armApp.get('/tenants', (req, res) => {
  const sw = state.switches;
  if (req.headers.authorization !== `Bearer ${sw.managementToken}`) return fail(res, 401, 'InvalidAuthenticationToken', 'Bad token');
  return res.json({ value: sw.tenants || [] });
});
armApp.use((req, res) => fail(res, 404, 'NotFound', 'Unknown address'));

const apiServer = https.createServer(tls, apiApp);
const armServer = https.createServer(tls, armApp);
const storageServer = https.createServer(tls, storageApp);
apiServer.listen(Number(arg('--port') || 0), '127.0.0.1', () => {
  storageServer.listen(Number(arg('--storage-port') || 0), '127.0.0.1', () => {
    apiOrigin = `https://127.0.0.1:${apiServer.address().port}`;
    storageOrigin = `https://127.0.0.1:${storageServer.address().port}`;
    armServer.listen(Number(arg('--arm-port') || 0), '127.0.0.1', () => {
      process.stdout.write(`listening ${apiServer.address().port} ${storageServer.address().port} ${armServer.address().port}\n`);
    });
  });
});

function stop() {
  if (!demo) fs.rmSync(contentDir, { recursive: true, force: true });
  process.exit(0);
}
process.on('SIGTERM', stop);
process.on('SIGINT', stop);
process.stdin.on('end', stop);
process.stdin.resume();
