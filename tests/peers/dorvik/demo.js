'use strict';
// The individual-storage fake's demo mode (`--demo DATA_FOLDER --oidc ISSUER [--port N]`): the
// demo organisation's library with the items of its recycle bin, objects and bytes kept in the
// data folder across restarts, bearer tokens checked against the OpenID peer's keys and expiry,
// and the seeded account's password for password sign-in. The test-only controls that plant
// tokens, users or items are closed.

const fs = require('fs');
const path = require('path');
const organisation = require('../demo/organisation.js');
const { createVerifier, redacted } = require('../demo/tokens.js');
const { saveBeforeAnswer } = require('../demo/kept_state.js');

// Paths whose requests change what is stored.
const changing = /\/(CreateDir|RenameObject|MoveObject|RecycleObject|UploadNewV2|EditFileV2|RestoreObject)\b/;

function createDemo({ dataDir, issuer }) {
  const org = organisation.expand(organisation.readSeed(), dataDir);
  const stateFile = path.join(dataDir, 'storage-state.json');
  const contentDir = path.join(dataDir, 'storage-content');
  fs.mkdirSync(contentDir, { recursive: true });
  const verifier = createVerifier({ address: issuer });
  const libraries = org.libraries.filter((l) => l.kind === 'individual');
  const siteId = `site-${org.tenant.id}`;
  const owner = org.accounts[0];

  function text(iso) {
    return iso.replace('Z', '+00:00');
  }

  function seed(state) {
    for (const lib of libraries) {
      const created = text('2024-01-01T00:00:00.000Z');
      state.objects.set(lib.rootId, { guid: lib.rootId, name: lib.name, folder: true, parent: null,
        created, modified: created, level: 2, recycled: null, revisions: [] });
      for (const seeded of lib.items) {
        const when = text(seeded.modified);
        const o = { guid: seeded.id, name: seeded.name, folder: seeded.folder, parent: seeded.parentId,
          created: when, modified: when, level: 2, revisions: [],
          recycled: seeded.recycled ? { by: owner.name, date: when } : null };
        if (!seeded.folder) {
          const revision = `${seeded.id}-r1`;
          o.revisions.push({ guid: revision, file: organisation.contentFile(org, seeded), size: seeded.size,
            date: when, version: '1' });
          state.revisionOwner.set(revision, o.guid);
        }
        state.objects.set(o.guid, o);
      }
    }
  }

  function load(state) {
    let stored = null;
    try { stored = JSON.parse(fs.readFileSync(stateFile, 'utf8')); } catch { stored = null; }
    if (stored && stored.version === org.version) {
      state.counter = stored.counter;
      for (const o of stored.objects) {
        state.objects.set(o.guid, o);
        for (const r of o.revisions) state.revisionOwner.set(r.guid, o.guid);
      }
    } else {
      seed(state);
    }
    for (const account of org.accounts) state.users.set(account.username, account.password);
    state.switches = {
      sites: [[siteId, org.tenant.name]],
      libraryRows: { [siteId]: libraries.map((lib) => {
        const row = Array(15).fill(null);
        row[1] = lib.name;
        row[12] = org.tenant.name;
        row[13] = 'Demo';
        row[14] = lib.rootId;
        return row;
      }) },
      owners: libraries.map((lib) => ({ driveId: lib.rootId, isOwner: true })),
      config: { clientId: org.clients.individualStorage, scope: ['openid', 'profile', 'offline_access'] },
    };
  }

  function save(state) {
    const text = JSON.stringify({ version: org.version, counter: state.counter, objects: [...state.objects.values()] });
    fs.writeFileSync(`${stateFile}.new`, text);
    fs.renameSync(`${stateFile}.new`, stateFile);
  }

  // Marks requests with a good bearer token and stores after every change.
  async function authenticate(req, res, next) {
    if ((req.headers.authorization || '').startsWith('Bearer ')) {
      req.demoClaims = await verifier.verify(req.headers.authorization);
    }
    saveBeforeAnswer(req, res, () => save(req.app.locals.state()), (r) => changing.test(r.path));
    next();
  }

  function controlAllowed(req) {
    return ['/log', '/object'].includes(req.path);
  }

  return { redacted, contentDir, load, authenticate, controlAllowed };
}

module.exports = { createDemo };
