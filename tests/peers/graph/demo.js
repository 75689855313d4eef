'use strict';
// The Graph fake's demo mode (`--demo DATA_FOLDER --oidc ISSUER`): the demo organisation's
// SharePoint libraries and OneDrive, items and bytes kept in the data folder across restarts,
// bearer tokens checked against the OpenID peer's keys, audience and expiry, "/v1.0/me" from
// the token, and a control that slows the storage origin. The test-only controls that plant
// tokens or items are closed.

const fs = require('fs');
const path = require('path');
const organisation = require('../demo/organisation.js');
const { createVerifier, redacted } = require('../demo/tokens.js');

function createDemo({ dataDir, issuer }) {
  const org = organisation.expand(organisation.readSeed(), dataDir);
  const stateFile = path.join(dataDir, 'graph-state.json');
  const contentDir = path.join(dataDir, 'graph-content');
  fs.mkdirSync(contentDir, { recursive: true });
  const verifier = createVerifier({ address: issuer, audience: `${issuer}/graph` });
  const libraries = org.libraries.filter((l) => l.kind === 'sharepoint' || l.kind === 'onedrive');
  let bytesPerSecond = 0;

  function seededDrives() {
    const drives = new Map();
    for (const lib of libraries) {
      const items = new Map();
      const root = { id: lib.rootId, name: 'root', folder: true, size: 0, parentId: null,
        created: '2024-01-01T00:00:00.000Z', modified: '2024-01-01T00:00:00.000Z', children: [] };
      items.set(root.id, root);
      for (const seeded of lib.items) {
        if (seeded.recycled) continue;
        const item = { id: seeded.id, name: seeded.name, folder: seeded.folder, size: seeded.size || 0,
          parentId: seeded.parentId, created: seeded.modified, modified: seeded.modified, children: [] };
        if (!seeded.folder) item.file = organisation.contentFile(org, seeded);
        items.set(item.id, item);
        items.get(item.parentId).children.push(item.id);
      }
      seedSharingAndVersions(lib, items);
      drives.set(lib.driveId, { name: lib.driveId, rootId: root.id, items });
    }
    return drives;
  }

  // The first invoice has an earlier version by a colleague; the first contract has two links,
  // a person and a group it is shared with.
  function seedSharingAndVersions(lib, items) {
    const firstFile = [...items.values()].find((i) => !i.folder && i.parentId !== null && i.file);
    if (!firstFile) return;
    if (lib.key === 'finance-invoices') {
      const file = path.join(contentDir, `${firstFile.id}-v1.0`);
      fs.writeFileSync(file, `Earlier draft of ${firstFile.name}\n`);
      firstFile.modifiedBy = 'Anna Berger';
      firstFile.versions = [{ id: '1.0', file, size: fs.statSync(file).size,
        modified: '2023-12-01T09:00:00.000Z', by: 'Ben Keller' }];
    }
    if (lib.key === 'finance-contracts') {
      const web = (kind, n) => `https://share.test/${firstFile.id}/${kind}/seed${n}`;
      firstFile.links = [
        { id: 'seed-link-1', roles: ['read'], link: { type: 'view', scope: 'anonymous', webUrl: web('view', 1) } },
        { id: 'seed-link-2', roles: ['write'], link: { type: 'edit', scope: 'organization', webUrl: web('edit', 2) } },
        { id: 'seed-person', roles: ['write'],
          grantedToV2: { user: { displayName: 'Ben Keller', email: 'ben.keller@demo.test' } } },
        { id: 'seed-group', roles: ['read'],
          grantedToV2: { siteGroup: { displayName: 'Finance Team', loginName: 'finance-team' } } },
      ];
    }
  }

  // The stored state, else the seed's.
  function load(state) {
    let stored = null;
    try { stored = JSON.parse(fs.readFileSync(stateFile, 'utf8')); } catch { stored = null; }
    if (stored && stored.version === org.version) {
      state.counter = stored.counter;
      for (const d of stored.drives) state.drives.set(d.name, { ...d, items: new Map(d.items.map((i) => [i.id, i])) });
    } else {
      state.drives = seededDrives();
    }
    const oneDrive = libraries.find((l) => l.kind === 'onedrive');
    if (oneDrive) state.drives.set('me', state.drives.get(oneDrive.driveId));
    state.switches = switches();
  }

  // Written after every change, through a temporary file so that a kill leaves the old state.
  function save(state) {
    const drives = [...state.drives.entries()].filter(([key]) => key !== 'me')
      .map(([, d]) => ({ name: d.name, rootId: d.rootId, items: [...d.items.values()] }));
    const text = JSON.stringify({ version: org.version, counter: state.counter, drives });
    fs.writeFileSync(`${stateFile}.new`, text);
    fs.renameSync(`${stateFile}.new`, stateFile);
  }

  function webUrl(origin, lib) {
    return `${origin}/sites/${encodeURIComponent(lib.site || 'personal')}/${encodeURIComponent(lib.name)}`;
  }

  // Sites and their libraries for the connector routes.
  function switches() {
    const sites = new Map();
    const siteDrives = {};
    for (const lib of libraries.filter((l) => l.kind === 'sharepoint')) {
      if (!sites.has(lib.siteId)) {
        sites.set(lib.siteId, { id: lib.siteId, displayName: lib.site, description: `${lib.site} site`,
          webUrl: `https://127.0.0.1/sites/${encodeURIComponent(lib.site)}` });
      }
      (siteDrives[lib.siteId] = siteDrives[lib.siteId] || []).push({ id: lib.driveId, name: lib.name,
        description: '', driveType: 'documentLibrary', webUrl: webUrl('https://127.0.0.1', lib) });
    }
    // The account administers the tenant: its connection-wide document types are its to manage.
    const memberOf = [{ displayName: 'Global Administrator', roleTemplateId: '62e90394-69f5-4237-9190-012177145e10' }];
    // The organisation's people, for the user search of the share dialog: the accounts and a
    // colleague who has no sign-in here.
    const people = org.accounts.map((a) => ({ id: `${a.sub}-id`, displayName: a.name, mail: a.email,
      userPrincipalName: a.username, givenName: a.name.split(' ')[0], surname: a.name.split(' ').slice(-1)[0] }));
    people.push({ id: 'ben-keller-id', displayName: 'Ben Keller', mail: 'ben.keller@demo.test',
      userPrincipalName: 'ben.keller@demo.test', givenName: 'Ben', surname: 'Keller' });
    return { sites: [...sites.values()], siteDrives, memberOf, users: people };
  }

  // Null when the request's token is good, else why not.
  async function tokenProblem(req) {
    const why = {};
    req.claims = await verifier.verify(req.headers.authorization, why);
    return req.claims ? null : why.reason;
  }

  // A user record of Graph for the claims of a token of the OpenID peer.
  function userOf(c) {
    const upn = c.upn || c.unique_name;
    return { id: `${c.sub}-id`, displayName: c.name, userPrincipalName: upn, email: c.email || upn };
  }
  // The organisation's account: who made the seeded items.
  const account = org.accounts[0];
  const owner = { id: `${account.sub}-id`, displayName: account.name, userPrincipalName: account.username,
    email: account.email };

  function me(req, res) {
    const c = req.claims;
    res.json({ id: `${c.sub}-id`, displayName: c.name, userPrincipalName: c.upn || c.unique_name,
      mail: c.email || c.upn || null });
  }

  // Only these controls stay open: the request log, one item, and the slowdown.
  function controlAllowed(req) {
    return ['/log', '/item', '/slow'].includes(req.path);
  }

  function slow(req, res) {
    bytesPerSecond = Number((req.body && req.body.bytesPerSecond) || 0);
    res.json({ ok: true, bytesPerSecond });
  }

  // Holds the storage origin's request bodies to the set rate.
  function throttle(req, _res, next) {
    if (bytesPerSecond > 0) {
      req.on('data', (piece) => {
        req.pause();
        setTimeout(() => req.resume(), (piece.length / bytesPerSecond) * 1000);
      });
    }
    next();
  }

  return { redacted, contentDir, load, save, tokenProblem, me, userOf, owner, controlAllowed, slow, throttle };
}

module.exports = { createDemo };
