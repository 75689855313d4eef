'use strict';
// The Google Drive fake's demo mode (`--demo DATA_FOLDER [--port N --storage-port N]
// [--redirect-uri URI]`): the demo account's "My Drive" with the organisation's folders and
// files, items and bytes kept in the data folder across restarts, Google's sign-in page with the
// demo login form, tokens signed by this peer and the user info of the signed-in account. The
// test-only controls that plant tokens, codes or items are closed.

const crypto = require('crypto');
const fs = require('fs');
const path = require('path');
const organisation = require('../demo/organisation.js');
const { createOAuth } = require('../demo/oauth_login.js');
const { redacted } = require('../demo/tokens.js');

const MIME = { pdf: 'application/pdf', png: 'image/png', txt: 'text/plain', docx:
  'application/vnd.openxmlformats-officedocument.wordprocessingml.document' };

function createDemo({ dataDir, redirectUri }) {
  const org = organisation.expand(organisation.readSeed(), dataDir);
  const library = org.libraries.find((l) => l.kind === 'gdrive');
  const stateFile = path.join(dataDir, 'gdrive-state.json');
  const contentDir = path.join(dataDir, 'gdrive-content');
  fs.mkdirSync(contentDir, { recursive: true });
  const oauth = createOAuth({ dataDir, name: 'gdrive', title: 'Sign in with Google (demo)',
    accounts: org.accounts, clients: { [org.clients.google.id]: org.clients.google.secret },
    redirectUris: [redirectUri] });
  // The content last written per file name: contents are replaced, never changed in place.
  const written = new Map();

  // A Google account id: digits, the same for an account on every machine.
  function googleId(account) {
    return String(BigInt(`0x${crypto.createHash('sha256').update(`google\n${account.sub}`).digest('hex').slice(0, 15)}`));
  }

  function mimeOf(name) {
    const dot = name.lastIndexOf('.');
    return MIME[dot < 0 ? '' : name.slice(dot + 1).toLowerCase()] || 'application/octet-stream';
  }

  function seed(state, { FOLDER, ROOT }) {
    for (const seeded of library.items) {
      const parent = seeded.parentId === library.rootId ? ROOT : seeded.parentId;
      state.items.set(seeded.id, {
        id: seeded.id, name: seeded.name, mimeType: seeded.folder ? FOLDER : mimeOf(seeded.name),
        parents: [parent], created: seeded.modified, modified: seeded.modified, trashed: false,
        content: seeded.folder ? null : fs.readFileSync(organisation.contentFile(org, seeded)),
        native: false, noEditorMail: false, revisions: [],
      });
    }
  }

  function readContent(file) {
    if (!file) return null;
    const content = fs.readFileSync(path.join(contentDir, file));
    written.set(file, content);
    return content;
  }

  function load(state, constants) {
    let stored = null;
    try { stored = JSON.parse(fs.readFileSync(stateFile, 'utf8')); } catch { stored = null; }
    if (stored && stored.version === org.version) {
      state.counter = stored.counter;
      for (const item of stored.items) {
        state.items.set(item.id, { ...item, content: readContent(item.contentFile),
          revisions: item.revisions.map((r) => ({ ...r, content: readContent(r.contentFile) })) });
      }
    } else {
      seed(state, constants);
    }
  }

  function writeContent(file, content) {
    if (!content) return null;
    if (written.get(file) !== content) {
      fs.writeFileSync(path.join(contentDir, file), content);
      written.set(file, content);
    }
    return file;
  }

  // Written after every change, through a temporary file so that a kill leaves the old state.
  function save(state) {
    const items = [...state.items.values()].map((item) => {
      const { content, digest, ...rest } = item;
      return { ...rest, contentFile: writeContent(item.id, content),
        revisions: item.revisions.map((r) => {
          const { content: bytes, ...meta } = r;
          return { ...meta, contentFile: writeContent(`${item.id}.${r.id}`, bytes) };
        }) };
    });
    fs.writeFileSync(`${stateFile}.new`, JSON.stringify({ version: org.version, counter: state.counter, items }));
    fs.renameSync(`${stateFile}.new`, stateFile);
  }

  function accountOf(req) {
    return oauth.accountOf(req.headers.authorization);
  }

  function userinfo(req, res) {
    const account = accountOf(req);
    if (!account) return res.status(401).json({ error: { code: 401, message: 'Request is missing required authentication credential.' } });
    return res.json({ id: googleId(account), email: account.email, verified_email: true, name: account.name });
  }

  // Google's sign-in (the page, the login form's post and the token endpoint) and user info.
  function routes(app) {
    oauth.mount(app, { authorize: '/o/oauth2/auth', login: '/o/oauth2/login', token: '/o/oauth2/token' });
    app.get('/oauth2/v1/userinfo', userinfo);
  }

  // Only the request log and one item's view stay open.
  function controlAllowed(req) {
    return ['/log', '/item'].includes(req.path);
  }

  return { redacted, load, save, routes, accountOf, controlAllowed };
}

module.exports = { createDemo };
