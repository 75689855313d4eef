'use strict';
// The DRACOON fake's demo mode (`--demo DATA_FOLDER [--port N --storage-port N]
// [--redirect-uri URI]`): the demo organisation's room with its folders and files, nodes and
// bytes kept in the data folder across restarts, the server's sign-in page with the demo login
// form for the client the backend registers for this host, tokens signed by this peer and the
// signed-in account. The test-only controls that plant tokens, codes or nodes are closed.

const fs = require('fs');
const path = require('path');
const organisation = require('../demo/organisation.js');
const { createOAuth } = require('../demo/oauth_login.js');
const { redacted } = require('../demo/tokens.js');

function createDemo({ dataDir, redirectUri }) {
  const org = organisation.expand(organisation.readSeed(), dataDir);
  const rooms = org.libraries.filter((l) => l.kind === 'dracoon');
  const stateFile = path.join(dataDir, 'dracoon-state.json');
  const contentDir = path.join(dataDir, 'dracoon-content');
  fs.mkdirSync(contentDir, { recursive: true });
  const oauth = createOAuth({ dataDir, name: 'dracoon', title: 'DRACOON sign-in (demo)',
    accounts: org.accounts, clients: { [org.clients.dracoon.id]: org.clients.dracoon.secret },
    redirectUris: [redirectUri] });
  // The organisation's people: its accounts and a colleague without a sign-in here.
  const people = org.accounts.map((a, i) => {
    const [firstName, ...rest] = a.name.split(' ');
    return { id: i + 1, userName: a.username, firstName, lastName: rest.join(' '), email: a.email,
      avatarUuid: `demo-${i + 1}` };
  });
  people.push({ id: people.length + 1, userName: 'ben.keller@demo.test', firstName: 'Ben',
    lastName: 'Keller', email: 'ben.keller@demo.test', avatarUuid: 'demo-ben' });

  function seed(state) {
    const stamp = '2025-01-01T00:00:00.000Z';
    for (const lib of rooms) {
      const ids = new Map();
      const newId = () => { state.counter += 1; return state.counter; };
      const room = { id: newId(), type: 'room', name: lib.name, parentId: null, created: stamp,
        modified: stamp, size: 0 };
      room.referenceId = room.id;
      state.nodes.set(room.id, room);
      ids.set(lib.rootId, room.id);
      for (const seeded of lib.items) {
        const node = { id: newId(), name: seeded.name, parentId: ids.get(seeded.parentId),
          created: seeded.modified, modified: seeded.modified };
        node.referenceId = node.id;
        if (seeded.folder) {
          Object.assign(node, { type: 'folder', size: 0 });
        } else {
          Object.assign(node, { type: 'file', current: true,
            content: fs.readFileSync(organisation.contentFile(org, seeded)) });
        }
        ids.set(seeded.id, node.id);
        state.nodes.set(node.id, node);
      }
    }
  }

  function load(state) {
    let stored = null;
    try { stored = JSON.parse(fs.readFileSync(stateFile, 'utf8')); } catch { stored = null; }
    if (stored && stored.version === org.version) {
      state.counter = stored.counter;
      for (const node of stored.nodes) {
        const content = node.type === 'file' ? fs.readFileSync(path.join(contentDir, String(node.id))) : undefined;
        state.nodes.set(node.id, { ...node, ...(content ? { content } : {}) });
      }
    } else {
      seed(state);
    }
  }

  // A file node's bytes never change (a new version is a new node): each is written once.
  function save(state) {
    const nodes = [...state.nodes.values()].map((node) => {
      const { content, digest, ...rest } = node;
      if (content) {
        const file = path.join(contentDir, String(node.id));
        if (!fs.existsSync(file)) fs.writeFileSync(file, content);
      }
      return rest;
    });
    fs.writeFileSync(`${stateFile}.new`, JSON.stringify({ version: org.version, counter: state.counter, nodes }));
    fs.renameSync(`${stateFile}.new`, stateFile);
  }

  function accountOf(req) {
    return oauth.accountOf(req.headers.authorization);
  }

  function userOf(account) {
    return people.find((p) => p.userName === account.username);
  }

  // The server's sign-in: the page, the login form's post and the token path, which takes the
  // registered client as a Basic credential.
  function routes(app) {
    oauth.mount(app, { authorize: '/oauth/authorize', login: '/oauth/login', token: '/oauth/token' });
  }

  // Only the request log and one node's view stay open.
  function controlAllowed(req) {
    return ['/log', '/node'].includes(req.path);
  }

  return { redacted, load, save, routes, accountOf, userOf, people, controlAllowed };
}

module.exports = { createDemo };
