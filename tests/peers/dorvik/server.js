'use strict';
// Local stand-in for the individual-storage service's document-management interface over HTTPS
// on 127.0.0.1: listings with paging, sort and filter, lookups by id and path, folder changes,
// uploads as new files or revisions (streamed to disk), downloads, shares, permissions, user
// search, revisions, previews, the recycle bin, password sign-in and the connector paths.
//
// Usage: node server.js --cert CERT.pem --key KEY.pem
// Prints "listening <port>" once it accepts connections.
//
// Test control, without credentials:
//   POST /_control/reset                       drops everything
//   POST /_control/token {token, expiresInMs}  accepts a bearer token (until it expires)
//   POST /_control/expire {token}              the token expires now
//   POST /_control/user {user, password}       accepts these Basic credentials
//   POST /_control/library {id, name}          adds a library (its root folder has the id)
//   POST /_control/seed {parentId, items: [{name, folder?, content?, revisions?}] | count,
//                        prefix}               adds items (a file with that many revisions);
//                                              answers their ids
//   POST /_control/switches {...}              replaces the switches (below)
//   POST /_control/share {objectGuid, ...}     adds a share as the service would keep it
//   GET  /_control/log                         every request with its headers and JSON body
//   GET  /_control/object?guid=                an object with its revisions' content paths
// Switches: maxPage (the most entries a page holds, whatever "limit" asks); ignoreSkip (every
// page starts at the first entry); throttle {count, retryAfter} (the next count requests are
// answered 429); status {"<path>": status} (a path answers that status); forbidden [guids]
// (listing them answers 403, an ended share); notObject [paths] (the path answers a JSON array);
// dropList [paths] (listings without "files"); checkStatus (the status of the login check, or
// "drop": the check's connection closes without an answer); checkDelayMs (the check answers late);
// resetStatus; libraries404 ("first" or "both"); sites [[id, name], ...]; libraryRows {site:
// rows}; admin (bool); owners [{driveId, isOwner}]; permissions {userPermissions,
// groupPermissions}; users [{upn, displayName}]; restoreStatus; stallDownload (bytes sent before
// the download stops without ending); config {clientId, scope}.

const fs = require('fs');
const https = require('https');
const os = require('os');
const path = require('path');
const express = require('express');
const busboy = require('busboy');
const { pagePng } = require('../demo/pictures.js');

function arg(name) {
  const i = process.argv.indexOf(name);
  return i >= 0 ? process.argv[i + 1] : undefined;
}

const tls = { cert: fs.readFileSync(arg('--cert')), key: fs.readFileSync(arg('--key')) };
// Demo mode (demo.js): `--demo DATA_FOLDER --oidc ISSUER [--port N]`.
const demo = arg('--demo') ? require('./demo.js').createDemo({ dataDir: arg('--demo'), issuer: arg('--oidc') }) : null;
const contentDir = demo ? demo.contentDir : fs.mkdtempSync(path.join(os.tmpdir(), 'dorvik-peer-'));

let state;
function reset() {
  if (state) for (const o of state.objects.values()) for (const r of o.revisions || []) fs.rmSync(r.file, { force: true });
  state = {
    objects: new Map(),
    revisionOwner: new Map(),
    tokens: new Map(),
    users: new Map(),
    shares: new Map(),
    log: [],
    switches: {},
    counter: 0,
    // Built from the objects and kept until they change (see changed()): the children of each
    // folder, and whole listings as ListDirectory bodies ask for them.
    index: null,
    listings: new Map(),
  };
}
reset();
if (demo) {
  demo.load(state);
  changed();
}

function nextId(prefix) {
  state.counter += 1;
  return `${prefix}-${state.counter.toString(36).padStart(6, '0')}`;
}

const user = { givenname: 'Peer', surname: 'User', id: 'u-1', email: 'peer@dorvik.test' };

function nowText() {
  // The service writes local times with an offset; readers take the part before "+".
  return new Date().toISOString().replace('Z', '+00:00');
}

function addObject(fields) {
  const o = {
    guid: fields.guid || nextId(fields.folder ? 'd' : 'f'),
    name: fields.name,
    folder: !!fields.folder,
    parent: fields.parent === undefined ? null : fields.parent,
    created: fields.created || nowText(),
    modified: fields.modified || nowText(),
    level: fields.level === undefined ? 2 : fields.level,
    recycled: null,
    revisions: [],
  };
  state.objects.set(o.guid, o);
  changed();
  if (!o.folder) addRevision(o, Buffer.from(fields.content || ''));
  return o;
}

// Every change of the objects calls this: an object added, or its folder, name, dates,
// revisions (sizes) or recycling changed. What was built from them goes.
function changed() {
  state.index = null;
  state.listings.clear();
}

function addRevision(o, bytesOrFile, size) {
  const guid = nextId('r');
  let file;
  if (typeof bytesOrFile === 'string') {
    file = bytesOrFile;
  } else {
    file = path.join(contentDir, guid);
    fs.writeFileSync(file, bytesOrFile);
    size = bytesOrFile.length;
  }
  o.revisions.push({ guid, file, size, date: nowText(), version: String(o.revisions.length + 1) });
  o.modified = nowText();
  state.revisionOwner.set(guid, o.guid);
  changed();
}

function sizeOf(o) {
  if (!o.folder) return o.revisions.length ? o.revisions[o.revisions.length - 1].size : 0;
  let total = 0;
  for (const c of children(o.guid, true)) total += sizeOf(c);
  return total;
}

// The objects in each folder (the roots under null), in the order they were added, as a server
// keeps them indexed: rebuilt after a change, not scanned for on every request.
function childIndex() {
  if (state.index) return state.index;
  const byParent = new Map();
  for (const o of state.objects.values()) {
    if (!byParent.has(o.parent)) byParent.set(o.parent, []);
    byParent.get(o.parent).push(o);
  }
  state.index = byParent;
  return byParent;
}

function children(guid, includeRecycled) {
  const all = childIndex().get(guid) || [];
  return includeRecycled ? all.slice() : all.filter((o) => !o.recycled);
}

function pathOf(o) {
  const names = [];
  for (let at = o; at; at = at.parent ? state.objects.get(at.parent) : null) names.unshift(at.name);
  return '\\' + names.join('\\');
}

function inRecycleBin(o) {
  for (let at = o; at; at = at.parent ? state.objects.get(at.parent) : null) if (at.recycled) return true;
  return false;
}

function live(guid) {
  const o = typeof guid === 'string' ? state.objects.get(guid) : undefined;
  return o && !inRecycleBin(o) ? o : undefined;
}

function recycledFields(o, record) {
  if (o.recycled) {
    record.recycledBy = o.recycled.by;
    record.recyclingDate = o.recycled.date;
  }
  return record;
}

function folderRecord(o) {
  return recycledFields(o, {
    directoryName: o.name, guid: o.guid, lastModifiedDate: o.modified, creationDate: o.created,
    size: sizeOf(o), parentGUID: o.parent, modifiedByUser: user, createdByUser: user,
    userPermissionLevel: o.level,
  });
}

function fileRecord(o) {
  const last = o.revisions[o.revisions.length - 1];
  return recycledFields(o, {
    fileName: o.name, documentGUID: o.guid, revisionCreationDate: last.date,
    fileCreationDate: o.created, fileSize: last.size, parentGUID: o.parent, createdByUser: user,
    fileCreatedByUser: user, path: pathOf(o), userPermissionLevel: o.level,
  });
}

function infoRecord(o) {
  const r = {
    name: o.name, guid: o.guid, path: pathOf(o), size: sizeOf(o), parentGUID: o.parent,
    userPermissionLevel: o.level,
  };
  if (!o.folder) {
    r.lastModified = o.modified;
    r.created = o.created;
    r.modifiedByUser = user;
    r.createdByUser = user;
  }
  return r;
}

function record(o) {
  return o.folder ? folderRecord(o) : fileRecord(o);
}

function byPath(text) {
  const names = String(text).split('/').filter((n) => n.length > 0);
  let candidates = children(null, false);
  let found;
  for (const name of names) {
    found = candidates.find((o) => o.name === name);
    if (!found) return undefined;
    candidates = children(found.guid, false);
  }
  return found;
}

// --- Server ---------------------------------------------------------------------------------

const app = express();
app.disable('x-powered-by');
if (demo) {
  app.locals.state = () => state;
  app.use('/_control', (req, res, next) => (demo.controlAllowed(req) ? next() : res.status(403).json({ message: 'Closed in demo mode' })));
}
app.use('/_control', express.json({ limit: '10mb' }));

app.post('/_control/reset', (_req, res) => {
  reset();
  res.json({});
});
app.post('/_control/token', (req, res) => {
  const ms = req.body.expiresInMs;
  state.tokens.set(req.body.token, ms ? Date.now() + ms : 0);
  res.json({});
});
app.post('/_control/expire', (req, res) => {
  state.tokens.set(req.body.token, 1);
  res.json({});
});
app.post('/_control/user', (req, res) => {
  state.users.set(req.body.user, req.body.password);
  res.json({});
});
app.post('/_control/library', (req, res) => {
  const o = addObject({ guid: req.body.id, name: req.body.name, folder: true, parent: null });
  res.json({ id: o.guid });
});
app.post('/_control/seed', (req, res) => {
  const parent = req.body.parentId;
  const ids = [];
  if (req.body.count) {
    const prefix = req.body.prefix || 'item';
    const folders = req.body.folders || 0;
    for (let i = 0; i < req.body.count; i += 1) {
      const name = `${prefix}-${String(i).padStart(6, '0')}`;
      ids.push(addObject({ name, folder: i < folders, parent, content: i < folders ? undefined : 'x' }).guid);
    }
  } else {
    for (const item of req.body.items || []) {
      const o = addObject({ name: item.name, folder: item.folder, parent: item.parent || parent,
        content: item.content, level: item.level });
      for (let i = 2; i <= (item.revisions || 0); i += 1) addRevision(o, Buffer.from(`revision ${i}`));
      ids.push(o.guid);
    }
  }
  res.json({ ids });
});
app.post('/_control/switches', (req, res) => {
  state.switches = req.body;
  // No switch shapes a kept listing; they go anyway, so that one that comes to cannot meet a
  // stale listing.
  changed();
  res.json({});
});
app.post('/_control/share', (req, res) => {
  const guid = nextId('s');
  state.shares.set(guid, { shareGuid: guid, ...req.body });
  res.json({ shareGuid: guid });
});
app.get('/_control/log', (_req, res) => res.json(demo ? demo.redacted(state.log) : state.log));
app.get('/_control/object', (req, res) => {
  const o = state.objects.get(req.query.guid);
  if (!o) return res.status(404).json({});
  res.json({ ...o, path: pathOf(o), recycledNow: inRecycleBin(o) });
});

if (demo) app.use(demo.authenticate);
// Every other request: logged, throttled on demand, and checked for credentials.
app.use((req, res, next) => {
  state.log.push({ method: req.method, path: req.path, headers: req.headers });
  const sw = state.switches;
  if (sw.throttle && sw.throttle.count > 0) {
    sw.throttle.count -= 1;
    res.set('Retry-After', String(sw.throttle.retryAfter || 1));
    return res.status(429).json({ message: 'Too many requests' });
  }
  const auth = req.headers.authorization || '';
  let ok = false;
  if (demo && auth.startsWith('Bearer ')) {
    ok = !!req.demoClaims;
  } else if (auth.startsWith('Bearer ')) {
    const expiry = state.tokens.get(auth.slice(7));
    ok = expiry !== undefined && (expiry === 0 || expiry > Date.now());
  } else if (auth.startsWith('Basic ')) {
    const text = Buffer.from(auth.slice(6), 'base64').toString('utf8');
    const colon = text.indexOf(':');
    ok = colon > 0 && state.users.get(text.slice(0, colon)) === text.slice(colon + 1);
  }
  const open = req.path === '/dorvik/api/config' || req.path === '/dorvik/api/ForgotPwd' ||
    req.path.startsWith('/api/DMS/anonymous/');
  if (req.path === '/dorvik/api/checklogin' && sw.checkStatus === 'drop') return req.socket.destroy();
  if (req.path === '/dorvik/api/checklogin' && sw.checkStatus) return res.status(sw.checkStatus).json({});
  if (!ok && !open) return res.status(401).json({ message: 'Unauthorized' });
  const forced = sw.status && sw.status[req.path];
  if (forced) return res.status(forced).json({ message: `Forced status ${forced}` });
  if (sw.notObject && sw.notObject.includes(req.path)) return res.json([1, 2, 3]);
  next();
});

const json = express.json({ limit: '10mb' });
function body(req) {
  return req.body && typeof req.body === 'object' ? req.body : {};
}
function logBody(req) {
  state.log[state.log.length - 1].body = body(req);
}

function sortEntries(list, column, ascending) {
  const key = {
    name: (o) => o.name.toLowerCase(),
    size: (o) => sizeOf(o),
    lastModified: (o) => o.modified,
  }[column];
  if (!key) return list;
  list.sort((a, b) => (key(a) < key(b) ? -1 : key(a) > key(b) ? 1 : 0) * (ascending ? 1 : -1));
  return list;
}

// The whole listing a ListDirectory body asks for, folders first, filtered and sorted; kept until
// the objects change, so that a page after the first costs what its own entries cost, as on a
// server that reads a page from an index.
function listing(b) {
  const guid = b.guid === undefined ? null : b.guid;
  const key = JSON.stringify([guid, b.filter || '', b.sortColumn || '', !!b.ascending]);
  const kept = state.listings.get(key);
  if (kept) return kept;
  let entries = children(guid, false);
  if (b.filter) entries = entries.filter((o) => o.name.toLowerCase().includes(String(b.filter).toLowerCase()));
  const folders = sortEntries(entries.filter((o) => o.folder), b.sortColumn, b.ascending);
  const files = sortEntries(entries.filter((o) => !o.folder), b.sortColumn, b.ascending);
  const all = folders.concat(files);
  state.listings.set(key, all);
  return all;
}

app.post('/api/DMS/ListDirectory', json, (req, res) => {
  logBody(req);
  const b = body(req);
  const sw = state.switches;
  if (sw.forbidden && sw.forbidden.includes(b.guid)) return res.status(403).json({ message: 'Share ended' });
  if (b.guid !== null && b.guid !== undefined) {
    const folder = live(b.guid);
    if (!folder || !folder.folder) return res.status(404).json({ message: 'Not found' });
  }
  let all = listing(b);
  const skip = sw.ignoreSkip ? 0 : Number(b.skip || 0);
  let limit = b.limit === undefined || b.limit === null ? all.length : Number(b.limit);
  if (sw.maxPage) limit = Math.min(limit, sw.maxPage);
  all = all.slice(skip, skip + limit);
  const answer = { direcories: all.filter((o) => o.folder).map(folderRecord) };
  if (!(sw.dropList && sw.dropList.includes(req.path))) answer.files = all.filter((o) => !o.folder).map(fileRecord);
  res.json(answer);
});

app.post('/api/DMS/ObjectInformation', json, (req, res) => {
  logBody(req);
  const o = live(body(req).guid);
  if (!o) return res.status(404).json({ message: 'Not found' });
  res.json(infoRecord(o));
});

app.post('/api/DMS/FileInformation', json, (req, res) => {
  logBody(req);
  const o = live(body(req).guid);
  if (!o || o.folder) return res.status(404).json({ message: 'Not found' });
  res.json(fileRecord(o));
});

app.post('/api/DMS/ObjectInformationByPath', json, (req, res) => {
  logBody(req);
  const o = byPath(body(req).path || '');
  if (!o) return res.status(404).json({ message: 'Not found' });
  res.json(infoRecord(o));
});

app.post('/api/DMS/CheckIfFolderExists', json, (req, res) => {
  logBody(req);
  const b = body(req);
  const existing = children(b.guid, false).find((o) => o.folder && o.name === b.name);
  res.json({ existing: existing ? folderRecord(existing) : null });
});

app.post('/api/DMS/CreateDir', json, (req, res) => {
  logBody(req);
  const b = body(req);
  const parent = live(b.folderGuid);
  if (!parent || !parent.folder) return res.status(404).json({ message: 'No such folder' });
  if (children(parent.guid, false).some((o) => o.name === b.directoryName))
    return res.status(409).json({ message: 'Exists' });
  res.json(folderRecord(addObject({ name: b.directoryName, folder: true, parent: parent.guid })));
});

app.post('/api/DMS/RenameObject', json, (req, res) => {
  logBody(req);
  const b = body(req);
  const o = live(b.guid);
  if (!o) return res.status(404).json({ message: 'Not found' });
  o.name = b.NewName;
  changed();
  res.json({});
});

app.post('/api/DMS/MoveObject', json, (req, res) => {
  logBody(req);
  const b = body(req);
  const o = live(b.guid);
  const target = live(b.newGuid);
  if (!o || !target) return res.status(404).json({ message: 'Not found' });
  o.parent = target.guid;
  o.name = b.newName;
  changed();
  res.json(record(o));
});

app.post('/api/DMS/RecycleObject', json, (req, res) => {
  logBody(req);
  const o = live(body(req).guid);
  if (!o) return res.status(404).json({ message: 'Not found' });
  o.recycled = { by: 'Peer User', date: nowText() };
  changed();
  res.json({});
});

// Uploads: one multipart part "FileData", streamed to disk.
function receiveUpload(req, res, done) {
  let bb;
  try {
    bb = busboy({ headers: req.headers });
  } catch (e) {
    return res.status(400).json({ message: 'Not multipart' });
  }
  let saved = null;
  let writing = null;
  bb.on('file', (field, stream, info) => {
    if (field !== 'FileData') return stream.resume();
    const file = path.join(contentDir, nextId('u'));
    let size = 0;
    stream.on('data', (chunk) => { size += chunk.length; });
    writing = new Promise((resolve, reject) => {
      const out = fs.createWriteStream(file);
      stream.pipe(out);
      out.on('finish', () => { saved = { file, size, filename: info.filename }; resolve(); });
      out.on('error', reject);
    });
  });
  bb.on('close', async () => {
    if (writing) await writing.catch(() => {});
    if (!saved) return res.status(400).json({ message: 'No FileData' });
    state.log[state.log.length - 1].upload = { filename: saved.filename, size: saved.size };
    done(saved);
  });
  req.on('aborted', () => {
    state.log[state.log.length - 1].aborted = true;
    if (saved) fs.rmSync(saved.file, { force: true });
  });
  req.pipe(bb);
}

app.post('/api/DMS/UploadNewV2/:parent', (req, res) => {
  const parent = live(req.params.parent);
  if (!parent || !parent.folder) { req.resume(); return res.status(404).json({ message: 'No such folder' }); }
  receiveUpload(req, res, (saved) => {
    const o = addObject({ name: saved.filename, folder: false, parent: parent.guid });
    o.revisions = [];
    addRevision(o, saved.file, saved.size);
    res.json(fileRecord(o));
  });
});

app.post('/api/DMS/EditFileV2/:file', (req, res) => {
  const o = live(req.params.file);
  if (!o || o.folder) { req.resume(); return res.status(404).json({ message: 'No such file' }); }
  receiveUpload(req, res, (saved) => {
    addRevision(o, saved.file, saved.size);
    res.json(fileRecord(o));
  });
});

function sendContent(res, file, size) {
  res.set('Content-Type', 'application/octet-stream');
  res.set('Content-Length', String(size));
  const stall = state.switches.stallDownload;
  if (stall !== undefined) {
    // Sends the first bytes, then nothing more while the connection stays open.
    const fd = fs.openSync(file, 'r');
    const head = Buffer.alloc(Math.min(stall, size));
    fs.readSync(fd, head, 0, head.length, 0);
    fs.closeSync(fd);
    res.write(head);
    return;
  }
  fs.createReadStream(file).pipe(res);
}

app.post('/api/DMS/DownloadRevision', json, (req, res) => {
  logBody(req);
  const guid = body(req).guid;
  let o = live(guid);
  let revision;
  if (o && !o.folder) {
    revision = o.revisions[o.revisions.length - 1];
  } else {
    o = live(state.revisionOwner.get(guid));
    if (o) revision = o.revisions.find((r) => r.guid === guid);
  }
  if (!revision) return res.status(404).json({ message: 'Not found' });
  sendContent(res, revision.file, revision.size);
});

function createShare(req, res, link) {
  logBody(req);
  const b = body(req);
  const o = live(b.objectGuid);
  if (!o) return res.status(404).json({ message: 'Not found' });
  const guid = nextId('s');
  state.shares.set(guid, {
    shareGuid: guid, objectGuid: o.guid, objectName: o.name, isLinkShare: link,
    validUntil: b.validUntil || new Date(Date.now() + 30 * 86400000).toISOString(),
    invitedMails: (b.mails || []).map((mail) => ({ mail })), sharedWithUsers: [],
    canEdit: b.canEdit, shareLevel: b.shareLevel,
  });
  res.json(link ? { shareGuid: guid } : {});
}
app.post('/api/DMSShare/CreateLinkShare', json, (req, res) => createShare(req, res, true));
app.post('/api/DMS/DMSShare/CreateLinkShare', json, (req, res) => createShare(req, res, true));
app.post('/api/DMS/DMSShare/CreateUserShare', json, (req, res) => createShare(req, res, false));
app.post('/api/DMS/DMSShare/DeleteShare', json, (req, res) => {
  logBody(req);
  if (!state.shares.delete(body(req).shareGuid)) return res.status(404).json({ message: 'Not found' });
  res.json({});
});
app.post('/api/DMS/DMSShare/ShareInformation', json, (req, res) => {
  logBody(req);
  const list = [...state.shares.values()].filter((s) => s.objectGuid === body(req).guid);
  if (!list.length) return res.status(404).json({ message: 'No shares' });
  res.json({ shareInformations: list });
});
app.get('/api/DMS/anonymous/Download/:share', (req, res) => {
  const share = state.shares.get(req.params.share);
  const o = share && live(share.objectGuid);
  if (!o || o.folder) return res.status(404).json({ message: 'Not found' });
  const last = o.revisions[o.revisions.length - 1];
  sendContent(res, last.file, last.size);
});

app.post('/api/DMSPermissions/PermissionListSeperated', json, (req, res) => {
  logBody(req);
  if (!live(body(req).guid)) return res.status(404).json({ message: 'Not found' });
  res.json(state.switches.permissions || { userPermissions: [], groupPermissions: [] });
});

app.post('/dorvik/SearchDorvikUser', json, (req, res) => {
  logBody(req);
  const text = String(body(req).searchText || '').toLowerCase();
  res.json((state.switches.users || []).filter((u) => `${u.upn} ${u.displayName}`.toLowerCase().includes(text)));
});

app.post('/api/DMS/GetRevisionList', json, (req, res) => {
  logBody(req);
  const o = live(body(req).guid);
  if (!o || o.folder) return res.status(404).json({ message: 'Not found' });
  // Keyed by version: from 10 on, the answer's order is not the order of the keys as text.
  const allRevisions = {};
  for (const r of o.revisions) {
    allRevisions[r.version] = {
      version: r.version, revisionGuid: r.guid, revisionCreationDate: r.date, fileSize: r.size,
      createdByUser: user,
    };
  }
  res.json({ allRevisions });
});

app.post('/api/DMSPreview/LoadPreview', json, (req, res) => {
  logBody(req);
  const o = live(body(req).guid);
  if (!o || o.folder) return res.status(404).json({ message: 'Not found' });
  res.set('Content-Type', 'image/png').send(pagePng);
});

app.post('/api/DMS/CreateOnlyOfficeSession', json, (req, res) => {
  logBody(req);
  const o = live(body(req).guid);
  if (!o || o.folder) return res.status(404).json({ message: 'Not found' });
  res.json({ ticket: `ticket/${o.guid}?x=1` });
});

app.post('/api/DMS/ListRecycled', json, (req, res) => {
  logBody(req);
  const root = body(req).GUID;
  const inLibrary = (o) => {
    for (let at = o; at; at = at.parent ? state.objects.get(at.parent) : null) if (at.guid === root) return true;
    return false;
  };
  const bin = [...state.objects.values()].filter((o) => o.recycled && inLibrary(o));
  res.json({
    direcories: bin.filter((o) => o.folder).map(folderRecord),
    files: bin.filter((o) => !o.folder).map(fileRecord),
  });
});

app.post('/api/DMS/RestoreObject', json, (req, res) => {
  logBody(req);
  if (state.switches.restoreStatus) return res.status(state.switches.restoreStatus).json({ message: 'Failed' });
  const o = state.objects.get(body(req).GUID);
  if (!o || !o.recycled) return res.status(404).json({ message: 'Not in the recycle bin' });
  if (children(o.parent, false).some((c) => c.name === o.name))
    return res.status(409).json({ message: 'An item of that name exists' });
  o.recycled = null;
  changed();
  res.json({});
});

// Sign-in and connector paths.
app.get('/dorvik/api/checklogin', (_req, res) => {
  setTimeout(() => res.json({ ok: true }), state.switches.checkDelayMs || 0);
});
app.post('/dorvik/api/ForgotPwd', json, (req, res) => {
  logBody(req);
  res.status(state.switches.resetStatus || 200).json({});
});
app.get('/dorvik/api/config', (_req, res) => {
  res.json(state.switches.config || { clientId: 'dorvik-client', scope: ['openid', 'profile', 'offline_access'] });
});
app.get('/dorvik/api/cclistownstbs', (_req, res) => {
  res.json(state.switches.sites || []);
});
function libraryRows(req, res, fallback) {
  const mode = state.switches.libraries404;
  if (mode === 'both' || (mode === 'first' && !fallback)) return res.status(404).json({ message: 'Not found' });
  res.json((state.switches.libraryRows || {})[req.params.site] || []);
}
app.get('/dorvik/api/CcListMandsCorvanta/:site', (req, res) => libraryRows(req, res, false));
app.get('/dorvik/api/CcListMands/:site', (req, res) => libraryRows(req, res, true));
app.get('/dorvik/GetAdminCheck', (_req, res) => res.json({ globalDorvikAdmin: !!state.switches.admin }));
app.post('/dorvik/GetDorvikPermissions', json, (req, res) => {
  state.log[state.log.length - 1].body = req.body;
  const asked = Array.isArray(req.body) ? req.body.map(String) : [];
  res.json((state.switches.owners || []).filter((o) => asked.includes(String(o.driveId))));
});

app.use((req, res) => res.status(404).json({ message: `No route ${req.method} ${req.path}` }));

const server = https.createServer(tls, app);
server.listen(Number(arg('--port') || 0), '127.0.0.1', () => {
  process.stdout.write(`listening ${server.address().port}\n`);
});

process.stdin.resume();
process.stdin.on('end', () => {
  server.close();
  if (!demo) fs.rmSync(contentDir, { recursive: true, force: true });
  process.exit(0);
});
