// The demo organisation, its launcher and the peers' demo modes, run as a user's program would
// meet them: a real sign-in at the OpenID peer, then the storage fakes and the backend with the
// token it issued. Run with `node --test` (CTest: demo_peers).
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import https from 'node:https';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { createRequire } from 'node:module';
import { launch, closedAddress, portNames } from './launch.mjs';

const require = createRequire(import.meta.url);
const organisation = require('./organisation.js');
const here = path.dirname(fileURLToPath(import.meta.url));
const repoRoot = path.resolve(here, '..', '..', '..');

// --- small HTTP client with the demo CA and a cookie jar ------------------------------------

function request(url, { method = 'GET', headers = {}, body, ca, jar } = {}) {
  const target = new URL(url);
  const lib = target.protocol === 'https:' ? https : http;
  const sent = { ...headers };
  if (jar && jar.size) sent.cookie = [...jar].map(([k, v]) => `${k}=${v}`).join('; ');
  if (body !== undefined) sent['content-length'] = Buffer.byteLength(body);
  return new Promise((resolve, reject) => {
    const req = lib.request(target, { method, headers: sent, ca }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => {
        for (const line of res.headers['set-cookie'] || []) {
          const [pair] = line.split(';');
          const eq = pair.indexOf('=');
          if (jar) jar.set(pair.slice(0, eq), pair.slice(eq + 1));
        }
        const text = Buffer.concat(chunks);
        let json;
        try { json = JSON.parse(text.toString('utf8')); } catch { json = undefined; }
        resolve({ status: res.statusCode, headers: res.headers, body: text, json });
      });
    });
    req.on('error', reject);
    if (body !== undefined) req.write(body);
    req.end();
  });
}

// The authorisation-code flow with PKCE as the program runs it; the automatic login stands in
// for the login form. Answers the token response.
async function signIn(info, clientId, tenant) {
  const jar = new Map();
  const verifier = crypto.randomBytes(32).toString('base64url');
  const challenge = crypto.createHash('sha256').update(verifier).digest('base64url');
  const redirect = 'http://localhost:8080';
  const start = new URL(`${info.issuer}/${tenant}/oauth2/v2.0/authorize`);
  start.search = new URLSearchParams({ client_id: clientId, response_type: 'code', redirect_uri: redirect,
    scope: 'openid offline_access user.read Files.ReadWrite.All', code_challenge: challenge,
    code_challenge_method: 'S256', state: 's1' }).toString();
  let at = start.toString();
  for (let hop = 0; hop < 12; hop += 1) {
    const answer = await request(at, { jar });
    assert.ok([302, 303].includes(answer.status), `hop ${at} answered ${answer.status} ${answer.body}`);
    const next = new URL(answer.headers.location, at);
    if (next.origin === new URL(redirect).origin) {
      const code = next.searchParams.get('code');
      assert.ok(code, `no code in ${next}`);
      const form = new URLSearchParams({ grant_type: 'authorization_code', code, redirect_uri: redirect,
        client_id: clientId, code_verifier: verifier }).toString();
      const token = await request(`${info.issuer}/${tenant}/oauth2/v2.0/token`, { method: 'POST', body: form,
        headers: { 'content-type': 'application/x-www-form-urlencoded' } });
      assert.equal(token.status, 200, token.body.toString());
      return token.json;
    }
    at = next.toString();
  }
  throw new Error('the sign-in did not come back');
}

// The sign-in of the Google Drive and DRACOON fakes as the program's web view runs it: their
// login page with the account's name and password, the redirect with a code, and the code
// exchanged with the PKCE verifier by the registered client. Answers the token response.
async function formSignIn(base, { authorize, login, token, client, basic }, account, password) {
  const verifier = crypto.randomBytes(32).toString('base64url');
  const challenge = crypto.createHash('sha256').update(verifier).digest('base64url');
  const redirect = 'http://localhost:8080';
  const ca = fs.readFileSync(base.ca);
  const start = new URL(authorize, base.origin);
  start.search = new URLSearchParams({ client_id: client.id, response_type: 'code', redirect_uri: redirect,
    scope: 'openid', state: 's1', code_challenge: challenge, code_challenge_method: 'S256' }).toString();
  const page = await request(start.toString(), { ca });
  assert.equal(page.status, 200);
  const id = /name="request" value="([^"]+)"/.exec(page.body.toString())[1];
  const post = (user, secret) => request(new URL(login, base.origin).toString(), { method: 'POST', ca,
    headers: { 'content-type': 'application/x-www-form-urlencoded' },
    body: new URLSearchParams({ request: id, username: user, password: secret }).toString() });
  const refused = await post(account, 'wrong');
  assert.equal(refused.status, 200);
  assert.match(refused.body.toString(), /Wrong user name or password/);
  const signedIn = await post(account, password);
  assert.equal(signedIn.status, 302);
  const back = new URL(signedIn.headers.location);
  assert.equal(back.origin, redirect);
  assert.equal(back.searchParams.get('state'), 's1');
  const exchange = (code, codeVerifier) => {
    const form = { grant_type: 'authorization_code', code, redirect_uri: redirect, code_verifier: codeVerifier };
    const headers = { 'content-type': 'application/x-www-form-urlencoded' };
    if (basic) headers.authorization = `Basic ${Buffer.from(`${client.id}:${client.secret}`).toString('base64')}`;
    else Object.assign(form, { client_id: client.id, client_secret: client.secret });
    return request(new URL(token, base.origin).toString(), { method: 'POST', ca, headers,
      body: new URLSearchParams(form).toString() });
  };
  const answer = await exchange(back.searchParams.get('code'), verifier);
  assert.equal(answer.status, 200, answer.body.toString());
  // A code is good once.
  assert.equal((await exchange(back.searchParams.get('code'), verifier)).status, 400);
  return answer.json;
}

function listeningAddresses() {
  const out = new Map();
  for (const file of ['/proc/net/tcp', '/proc/net/tcp6']) {
    if (!fs.existsSync(file)) continue;
    for (const line of fs.readFileSync(file, 'utf8').split('\n').slice(1)) {
      const cols = line.trim().split(/\s+/);
      if (cols[3] !== '0A') continue;
      const [address, port] = cols[1].split(':');
      out.set(parseInt(port, 16), (out.get(parseInt(port, 16)) || []).concat(address));
    }
  }
  return out;
}

function accepts(port) {
  return new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1');
    socket.once('connect', () => { socket.destroy(); resolve(true); });
    socket.once('error', () => resolve(false));
  });
}

function tempDir() {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'demo-test-'));
}

// A folder whose launches keep their ports from a range no other test picks from (the
// launcher's own picks lie from 10000 up): the tests that stop and start again on kept ports
// would otherwise find one taken by a test beside them while their peers were down.
async function folderWithPortsApart() {
  const dir = tempDir();
  const chosen = new Set();
  const stored = {};
  for (const name of portNames) {
    let port;
    do { port = 5000 + crypto.randomInt(5000); } while (chosen.has(port) || !(await free(port)));
    chosen.add(port);
    stored[name] = port;
  }
  fs.writeFileSync(path.join(dir, 'ports.json'), `${JSON.stringify(stored, null, 2)}\n`);
  return dir;
}

function free(port) {
  return new Promise((resolve) => {
    const server = net.createServer();
    server.once('error', () => resolve(false));
    server.listen(port, '127.0.0.1', () => server.close(() => resolve(true)));
  });
}

// --- the seed -----------------------------------------------------------------------------

describe('the demo organisation', () => {
  const org = organisation.expand();
  const library = (key) => org.libraries.find((l) => l.key === key);

  test('expands alike every time, with one id per library and path', () => {
    assert.deepEqual(organisation.expand(), org);
    for (const lib of org.libraries) {
      const ids = new Set(lib.items.map((i) => i.id));
      assert.equal(ids.size, lib.items.length, `${lib.key} repeats an id`);
      assert.ok(!ids.has(lib.rootId));
      for (const item of lib.items) {
        assert.equal(item.id, organisation.itemId(lib.key, item.path));
        assert.ok(item.parentId === lib.rootId || ids.has(item.parentId), `${item.path} has no parent`);
      }
    }
    // The same path in two libraries is two documents.
    assert.notEqual(organisation.itemId('a', 'x.txt'), organisation.itemId('b', 'x.txt'));
  });

  test('holds the libraries and the awkward names a user meets', () => {
    const files = (key, prefix) => library(key).items.filter((i) => !i.folder && i.path.startsWith(prefix));
    const cases = [
      ['finance-invoices', '', 300],
      ['finance-invoices', '2023/', 100],
      ['finance-contracts', '', 60],
      ['projects-documents', 'Scans/', 2000],
      ['onedrive-anna', '', 30],
    ];
    for (const [key, prefix, count] of cases) assert.equal(files(key, prefix).length, count, `${key} ${prefix}`);
    const deepest = Math.max(...library('projects-documents').items.filter((i) => i.folder).map((i) => i.path.split('/').length));
    assert.equal(deepest, 12);
    assert.ok(library('projects-documents').items.some((i) => i.size === 50 * 1024 * 1024));
    const storage = library('storage-demo');
    assert.deepEqual(storage.items.filter((i) => i.recycled).map((i) => i.name),
      ['Old offer.pdf', 'Draft minutes.txt', 'Logo draft.png']);
    const names = storage.items.map((i) => i.name);
    for (const wanted of ['Q1 #1.txt', '100% done.txt', 'C++ notes.txt', 'Tom & Jerry.txt', 'Say "hi".txt',
      "It's here.txt", 'Übersicht.txt', 'Report.txt', 'report.txt', '..\\x.txt']) {
      assert.ok(names.includes(wanted), wanted);
    }
    assert.ok(names.some((n) => n.length === 200));
    assert.ok(storage.items.some((i) => i.folder && i.name === 'Budget.xlsx'));
  });

  test('describes most typed documents with values of every field kind', () => {
    const typed = org.libraries.flatMap((l) => l.items).filter((i) => i.type);
    const valued = typed.filter((i) => i.values);
    assert.ok(valued.length > typed.length / 2 && valued.length < typed.length);
    const kinds = new Set(org.backend.fields.map((f) => f.kind));
    assert.equal(kinds.size, 9);
    for (const type of ['Invoice', 'Contract', 'Project report']) assert.ok(typed.some((i) => i.type === type), type);
    assert.equal(org.backend.templates.length, 3);
  });

  test('writes contents once: PDFs with their title, PNGs, text', () => {
    const dir = tempDir();
    try {
      const written = organisation.materialise(dir);
      const invoice = library('finance-invoices').items.find((i) => !i.folder);
      const pdf = fs.readFileSync(organisation.contentFile(written, invoice), 'latin1');
      assert.ok(pdf.startsWith('%PDF-') && pdf.includes(`(${invoice.title})`));
      const png = library('onedrive-anna').items.find((i) => i.name.endsWith('.png'));
      assert.equal(fs.readFileSync(organisation.contentFile(written, png)).subarray(1, 4).toString(), 'PNG');
      for (const lib of written.libraries) {
        for (const item of lib.items.filter((i) => !i.folder)) {
          assert.equal(fs.statSync(organisation.contentFile(written, item)).size, item.size, item.path);
        }
      }
      const big = library('projects-documents').items.find((i) => i.content === 'big');
      const before = fs.statSync(organisation.contentFile(written, big)).mtimeMs;
      organisation.materialise(dir);
      assert.equal(fs.statSync(organisation.contentFile(written, big)).mtimeMs, before);
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });
});

// --- the launcher and the peers -------------------------------------------------------------

describe('the launched demo', () => {
  const dir = tempDir();
  let running;
  let info;
  let org;
  let token;

  before(async () => {
    running = await launch({ dir, autoLogin: 'anna.berger@demo.test' });
    info = running.info;
    org = organisation.expand(organisation.readSeed(), path.join(dir, 'peers'));
    token = await signIn(info, org.clients.microsoft, org.tenant.id);
  });
  after(async () => {
    if (running) await running.stop();
    fs.rmSync(dir, { recursive: true, force: true });
  });

  const ca = () => fs.readFileSync(info.ca);
  const bearer = (t = token.access_token) => ({ authorization: `Bearer ${t}` });
  const graph = (p, options = {}) => request(`${info.graph}/v1.0/${p}`, { ca: ca(), ...options });
  const library = (key) => org.libraries.find((l) => l.key === key);

  test('every address setting of the installed file is a peer or a closed port on this machine', () => {
    const installed = JSON.parse(fs.readFileSync(path.join(repoRoot, 'runner', 'settings.json'), 'utf8'));
    const written = JSON.parse(fs.readFileSync(info.settingsFile, 'utf8'));
    const loopback = (host) => ['127.0.0.1', 'localhost', '[::1]'].includes(host);
    const ports = new Set([...Object.values(info.ports), 9]);
    const addressLike = (key, value) => /(Url|url|[Hh]ost|Resource|audience|redirectUri)$/.test(key) ||
      /^[a-z]+:\/\//.test(value);
    for (const key of Object.keys(installed)) {
      assert.ok(Object.hasOwn(written, key), `the demo settings leave ${key} at its installed value`);
      const value = written[key];
      if (!addressLike(key, value) || value === '') continue;
      const url = new URL(/^[a-z]+:\/\//.test(value) ? value : `https://${value}`);
      assert.ok(loopback(url.hostname), `${key} = ${value} leaves the machine`);
      if (url.hostname === '127.0.0.1') assert.ok(ports.has(Number(url.port)), `${key} = ${value} names no peer`);
    }
    for (const host of Object.values(JSON.parse(written['individualStorage.hostCodes']))) {
      assert.equal(host, `127.0.0.1:${info.ports.storage}`);
    }
    assert.equal(written['tls.extraCaCertificates'], info.ca);
    assert.equal(closedAddress, 'https://127.0.0.1:9');
    // No secret of the installation comes along.
    for (const key of Object.keys(written).filter((k) => /[Ss]ecret|Credential/.test(k))) {
      assert.notEqual(written[key], installed[key], key);
    }
  });

  test('the peers listen on 127.0.0.1 only', () => {
    const listening = listeningAddresses();
    for (const [name, port] of Object.entries(info.ports)) {
      assert.deepEqual(listening.get(port), ['0100007F'], `${name} on ${port}`);
    }
  });

  test('the Graph fake checks tokens and answers the organisation', async () => {
    const other = crypto.generateKeyPairSync('rsa', { modulusLength: 2048 });
    const [head, body] = token.access_token.split('.');
    const forged = `${head}.${body}.${crypto.sign('RSA-SHA256', Buffer.from(`${head}.${body}`), other.privateKey).toString('base64url')}`;
    const claims = JSON.parse(Buffer.from(body, 'base64url'));
    const expired = { ...claims, exp: Math.floor(Date.now() / 1000) - 10 };
    const stale = `${head}.${Buffer.from(JSON.stringify(expired)).toString('base64url')}.${token.access_token.split('.')[2]}`;
    const cases = [
      ['no token', {}, 401],
      ['a forged signature', bearer(forged), 401],
      ['changed claims', bearer(stale), 401],
      ['not a token', bearer('abc'), 401],
      ['the issued token', bearer(), 200],
    ];
    for (const [name, headers, status] of cases) {
      assert.equal((await graph('me', { headers })).status, status, name);
    }
    const me = await graph('me', { headers: bearer() });
    assert.equal(me.json.id, `${claims.sub}-id`);

    const sites = await graph('sites?search=*', { headers: bearer() });
    assert.deepEqual(sites.json.value.map((s) => s.displayName).sort(), ['Finance', 'Projects']);
    const finance = sites.json.value.find((s) => s.displayName === 'Finance');
    const drives = await graph(`sites/${finance.id}/drives`, { headers: bearer() });
    assert.deepEqual(drives.json.value.map((d) => d.name), ['Invoices', 'Contracts']);

    const invoices = library('finance-invoices');
    const years = await graph(`drives/${invoices.driveId}/root/children`, { headers: bearer() });
    assert.deepEqual(years.json.value.map((i) => i.name), ['2022', '2023', '2024']);
    const y2023 = years.json.value.find((i) => i.name === '2023');
    assert.equal(y2023.id, organisation.itemId(invoices.key, '2023'));
    const page = await graph(`drives/${invoices.driveId}/items/${y2023.id}/children?$top=40`, { headers: bearer() });
    assert.equal(page.json.value.length, 40);
    assert.ok(page.json['@odata.nextLink'].startsWith(`${info.graph}/`));

    const mine = await graph('me/drive/root/children', { headers: bearer() });
    assert.equal(mine.json.value.length, 30);
    // Downloads come from the storage origin, which needs no token.
    const file = mine.json.value.find((i) => i.name.endsWith('.pdf'));
    const link = await graph(`me/drive/items/${file.id}/content`, { headers: bearer() });
    assert.equal(link.status, 302);
    assert.ok(link.headers.location.startsWith(info.graphStorage));
    const bytes = await request(link.headers.location, { ca: ca() });
    assert.ok(bytes.body.toString('latin1').startsWith('%PDF-'));

    // The seeded items were made by the organisation's account; a folder made with the token
    // names the signed-in user as its creator and last editor: never a user of no organisation.
    const account = org.accounts[0];
    assert.deepEqual([file.createdBy.user.displayName, file.lastModifiedBy.user.displayName], [account.name, account.name]);
    const made = await graph('me/drive/root/children', { method: 'POST', body: JSON.stringify({ name: 'Made by the account', folder: {} }),
      headers: { ...bearer(), 'content-type': 'application/json' } });
    assert.equal(made.status, 201);
    assert.deepEqual([made.json.createdBy.user.displayName, made.json.lastModifiedBy.user.displayName], [claims.name, claims.name]);
    assert.equal((await graph(`me/drive/items/${made.json.id}`, { method: 'DELETE', headers: bearer() })).status, 204);
  });

  test('the test controls that plant tokens or items are closed', async () => {
    const cases = [
      [`${info.graph}/_control/token`, { token: 'x' }, 403],
      [`${info.graph}/_control/seed`, { drive: 'me', items: [] }, 403],
      [`${info.graph}/_control/reset`, {}, 403],
      [`${info.storage}/_control/token`, { token: 'x' }, 403],
      [`${info.storage}/_control/user`, { user: 'x', password: 'y' }, 403],
      [`${info.backend}/control`, { scenario: {} }, 403],
      [`${info.backend}/workspace`, { user: 'x', text: 'y' }, 403],
      [`${info.graph}/_control/slow`, { bytesPerSecond: 0 }, 200],
    ];
    for (const [url, body, status] of cases) {
      const answer = await request(url, { method: 'POST', ca: ca(), body: JSON.stringify(body),
        headers: { 'content-type': 'application/json' } });
      assert.equal(answer.status, status, url);
    }
  });

  test('the request logs show that a token came, never the token', async () => {
    await graph('me', { headers: bearer() });
    await request(`${info.storage}/api/DMS/ListRecycled`, { method: 'POST', ca: ca(), body: '{}',
      headers: { ...bearer(), 'content-type': 'application/json' } });
    await request(`${info.backend}/graphql`, { method: 'POST', ca: ca(), body: '{"query":"{ me { uPN } }"}',
      headers: { ...bearer(), 'content-type': 'application/json' } });
    for (const url of [`${info.graph}/_control/log`, `${info.storage}/_control/log`, `${info.backend}/requests`]) {
      const log = await request(url, { ca: ca() });
      assert.equal(log.status, 200, url);
      assert.ok(!log.body.toString().includes(token.access_token.split('.')[2]), `${url} shows the token`);
      assert.ok(log.json.some((e) => e.headers && e.headers.authorization === '[redacted]'), url);
    }
  });

  test('the individual-storage fake shows its recycle bin to the signed-in account only', async () => {
    const storage = library('storage-demo');
    const basic = (user, password) => ({ authorization: `Basic ${Buffer.from(`${user}:${password}`).toString('base64')}`,
      'content-type': 'application/json' });
    const list = (headers) => request(`${info.storage}/api/DMS/ListRecycled`, { method: 'POST', ca: ca(), headers,
      body: JSON.stringify({ GUID: storage.rootId }) });
    const cases = [
      ['no credentials', { 'content-type': 'application/json' }, 401],
      ['a wrong password', basic(info.account, 'wrong'), 401],
      ['a forged bearer', { ...bearer('a.b.c'), 'content-type': 'application/json' }, 401],
      ['the seeded password', basic(info.account, info.password), 200],
      ['the issued token', { ...bearer(), 'content-type': 'application/json' }, 200],
    ];
    for (const [name, headers, status] of cases) assert.equal((await list(headers)).status, status, name);
    const bin = await list({ ...bearer(), 'content-type': 'application/json' });
    assert.deepEqual(bin.json.files.map((f) => f.fileName).sort(), ['Draft minutes.txt', 'Logo draft.png', 'Old offer.pdf']);
  });

  test('the backend answers types and values of the seeded documents with a good token', async () => {
    const invoice = library('finance-invoices').items.find((i) => i.values);
    const query = JSON.stringify({
      query: 'query q($ids: [String!]!) { documentTypesByDocIds(docIds: $ids) { documentGuid documentType { name } } customFieldValuesByDocuementGuid(docGuids: $ids) { value customField { customFieldName customFieldTypeENumber } } }',
      variables: { ids: [invoice.id] },
    });
    const post = (headers) => request(`${info.backend}/graphql`, { method: 'POST', ca: ca(), body: query,
      headers: { 'content-type': 'application/json', ...headers } });
    assert.equal((await post({})).status, 401);
    assert.equal((await post(bearer('a.b.c'))).status, 401);
    // An individual storage connection signed in with its password sends its credentials.
    const basic = (password) => ({ authorization: `Basic ${Buffer.from(`${info.account}:${password}`).toString('base64')}` });
    assert.equal((await post(basic('wrong'))).status, 401);
    assert.equal((await post(basic(info.password))).status, 200);
    const answer = await post(bearer());
    assert.equal(answer.status, 200);
    assert.deepEqual(answer.json.data.documentTypesByDocIds, [{ documentGuid: invoice.id, documentType: { name: 'Invoice' } }]);
    const values = answer.json.data.customFieldValuesByDocuementGuid[0];
    assert.equal(values.find((v) => v.customField.customFieldName === 'Amount').value, invoice.values.Amount);
  });

  test('a write of values records on the document who wrote them last and when', async () => {
    const invoice = library('finance-invoices').items.find((i) => i.values);
    const me = org.accounts[0];
    const ask = async (query, variables) => (await request(`${info.backend}/graphql`, { method: 'POST', ca: ca(),
      body: JSON.stringify({ query, variables }),
      headers: { 'content-type': 'application/json', mapped: me.username, ...bearer() } })).json;
    const status = (await ask('query q($ids: [String!]!) { customFieldValuesByDocuementGuid(docGuids: $ids) { customFieldId customField { customFieldName } } }',
      { ids: [invoice.id] })).data.customFieldValuesByDocuementGuid[0].find((v) => v.customField.customFieldName === 'Status');
    const before = Date.now();
    const written = await ask('mutation m($d: String!, $l: String!, $i: [KeyValuePairOfStringAndStringInput!]!) { setCustomFieldValue(documentGuid: $d, documentLibraryGuid: $l, input: $i) }',
      { d: invoice.id, l: library('finance-invoices').driveId, i: [{ key: String(status.customFieldId), value: 'Approved' }] });
    assert.equal(written.data.setCustomFieldValue, true);
    const record = (await ask('query q($ids: [String!]!) { externalDocument(documentIds: $ids) { tagsLastEditedDateTime tagLastEditedByUser tagLastEditedByUserUPN } }',
      { ids: [invoice.id] })).data.externalDocument[0];
    assert.deepEqual([record.tagLastEditedByUser, record.tagLastEditedByUserUPN], [me.name, me.username]);
    assert.ok(Date.parse(record.tagsLastEditedDateTime) >= before - 1000, record.tagsLastEditedDateTime);
  });

  test('the backend holds the seeded document chat, notifies its mention and records a rename', async () => {
    const invoice = library('finance-invoices').items.find((i) => !i.folder && i.type === 'Invoice');
    const me = org.accounts[0].username;
    const ask = async (query, variables) => (await request(`${info.backend}/graphql`, { method: 'POST', ca: ca(),
      body: JSON.stringify({ query, variables }),
      headers: { 'content-type': 'application/json', mapped: me, ...bearer() } })).json;
    const chat = await ask('query q($d: String!) { messages(documentId: $d) { content sender { uPN } mentionedUsers { uPN } } }',
      { d: invoice.id });
    const last = chat.data.messages.at(-1);
    assert.equal(last.sender.uPN, 'ben.keller@demo.test');
    assert.deepEqual(last.mentionedUsers.map((u) => u.uPN), [me]);
    const notes = await ask('query { userNotifications(skip: 0) { userNotificationType read message { content document { documentGuid documentName } } } }');
    const mention = notes.data.userNotifications.find((n) => n.message.document.documentGuid === invoice.id);
    assert.equal(mention.userNotificationType, 'MENTIONED_MESSAGE');
    assert.equal(mention.message.content, last.content);
    assert.equal(mention.message.document.documentName, invoice.name);
    // Every connection names the same user; each is told the news of its own tenant: the
    // individual storage's connection (the account's credentials) not the Microsoft tenant's
    // mention, or the user would count it once per connection.
    const count = 'query { newsCounter(date: 0) }';
    assert.equal((await ask(count)).data.newsCounter, 1);
    const asStorage = async (query) => (await request(`${info.backend}/graphql`, { method: 'POST', ca: ca(),
      body: JSON.stringify({ query }), headers: { 'content-type': 'application/json', mapped: me, corvantaconnection: 'dorvik',
        authorization: `Basic ${Buffer.from(`${info.account}:${info.password}`).toString('base64')}` } })).json;
    assert.equal((await asStorage(count)).data.newsCounter, 0);
    assert.deepEqual((await asStorage('query { userNotifications(skip: 0) { id } }')).data.userNotifications, []);

    const history = async () => (await ask('query q($d: String!) { tagsHistory(documentId: $d) { value revision type changedByUser changedByUserUpn } }',
      { d: invoice.id })).data.tagsHistory;
    const before = await history();
    assert.ok(before.some((h) => !h.type && h.value.startsWith(`Invoice draft.pdf -> ${invoice.name}`)), 'a seeded rename');
    await ask('mutation m($d: String!, $n: String!) { notifyExternalDocumentRenamed(documentId: $d, documentName: $n) }',
      { d: invoice.id, n: 'Renamed invoice.pdf' });
    const after = await history();
    const rename = after.find((h) => h.revision === Math.max(...before.map((b) => b.revision)) + 1);
    assert.equal(rename.value.split('\n')[0], `${invoice.name} -> Renamed invoice.pdf`);
    // The change names the user by the display name the backend knows, beside the login.
    assert.deepEqual([rename.changedByUser, rename.changedByUserUpn], [org.accounts[0].name, me]);
  });

  test('the search finds the seeded documents by their values and lists the seeded views', async () => {
    const headers = { 'content-type': 'application/json', corvantaconnection: 'SP',
      mapped: org.accounts[0].username, ...bearer() };
    const post = async (query, variables) => {
      const answer = await request(`${info.backend}/graphql`, { method: 'POST', ca: ca(), headers,
        body: JSON.stringify({ query, variables }) });
      assert.equal(answer.status, 200);
      assert.ok(!answer.json.errors, JSON.stringify(answer.json.errors));
      return answer.json.data;
    };
    const drives = org.libraries.filter((l) => l.kind !== 'individual').map((l) => l.driveId);
    const found = await post('query q($d: [String!]!) { searchResultsV2Elastic(searchText: "Nordwind", tags: [], documentType: [], docLibGuids: $d, pageIndex: 0, pageSize: 60, includeTaskItems: false) { totalItemsCount documents { documentGuid documentName documentType { documentTypeId name description } } } }', { d: drives });
    const expected = org.libraries.flatMap((l) => l.items).filter((i) => i.values && i.values.Customer === 'Nordwind GmbH' && !i.recycled);
    assert.equal(found.searchResultsV2Elastic.totalItemsCount, expected.length);
    assert.ok(expected.length > 0);
    // A document's type, in a hit, in its complete record and by its id, carries the description
    // the type has (a document type's JSON export writes it).
    const hit = found.searchResultsV2Elastic.documents.find((d) => d.documentType);
    assert.ok(hit);
    const described = `${hit.documentType.name} documents of the demo organisation`;
    assert.equal(hit.documentType.description, described);
    const record = await post('query q($ids: [String!]!) { externalDocument(documentIds: $ids) { documentType { description } } }', { ids: [hit.documentGuid] });
    assert.equal(record.externalDocument[0].documentType.description, described);
    const byId = await post('query q($ids: [Long!]!) { documentTypesByIds(documentTypeIds: $ids) { description } }', { ids: [hit.documentType.documentTypeId] });
    assert.equal(byId.documentTypesByIds[0].description, described);
    const views = await post('query q($d: [String!]!) { searchViews(driveIds: $d) { id name editable isFavorite isPrivate } }', { d: drives });
    const byName = Object.fromEntries(views.searchViews.map((v) => [v.name, v]));
    assert.deepEqual(Object.keys(byName).sort(), ['An FiBu übergeben', 'Nordwind contracts', 'Open invoices']);
    assert.equal(byName['Open invoices'].isFavorite, true);
    assert.equal(byName['Nordwind contracts'].editable, false);
    // The accounting service takes posts, and refuses while its marker file lies there.
    const post2 = () => request(`${info.backend}/api/import`, { method: 'POST', ca: ca(),
      headers: { 'content-type': 'application/json' }, body: '{"driveItemIds":["x"]}' });
    assert.equal((await post2()).status, 200);
    const marker = path.join(info.dir, 'peers', 'refuse-import');
    fs.writeFileSync(marker, '');
    try {
      assert.equal((await post2()).status, 503);
    } finally {
      fs.rmSync(marker);
    }
  });

  test('the backend lists the seeded document types with valid templates, and their gallery', async () => {
    const post = (query, variables) => request(`${info.backend}/graphql`, { method: 'POST', ca: ca(),
      headers: { 'content-type': 'application/json', ...bearer() }, body: JSON.stringify({ query, variables }) });
    const selection = '{ documentTypeId name isTenantGlobal namingTemplate pathTemplate tagGroups { name } ' +
      'customFieldDocumentTypes { required customField { customFieldId customFieldTypeENumber } } }';
    const drives = ['finance-invoices', 'finance-contracts', 'projects-documents'].map((k) => library(k).driveId);
    const lists = await post(`query q($d: [String!]!, $t: [String!]) { documentTypesByDriveGuids(driveIds: $d, tenantIds: $t) ${selection} }`,
      { d: drives, t: [org.tenant.id] });
    const named = lists.json.data.documentTypesByDriveGuids.map((l) => l.map((t) => t.name));
    assert.deepEqual(named, [['Invoice'], ['Contract'], ['Project report'], ['Receipt']]);
    const gallery = await post(`query { documentTypeTemplates ${selection} }`);
    const all = lists.json.data.documentTypesByDriveGuids.flat().concat(gallery.json.data.documentTypeTemplates);
    assert.equal(gallery.json.data.documentTypeTemplates.length, 3);
    // Every template is valid: not empty, no leading "/", placeholders of required fields only.
    for (const type of all) {
      const required = type.customFieldDocumentTypes.filter((p) => p.required).map((p) => `[[!${p.customField.customFieldId}]]`);
      assert.ok(type.tagGroups.length > 0 && required.length > 0, type.name);
      for (const text of [type.namingTemplate, type.pathTemplate]) {
        assert.ok(text && !text.startsWith('/'), `${type.name}: ${text}`);
        for (const m of text.match(/\[\[!(.*?)\]\]/g) || []) assert.ok(required.includes(m), `${type.name}: ${m}`);
      }
    }
  });

  test('Google Drive and DRACOON sign the account in on their own pages and list its folders', async () => {
    const account = org.accounts[0];
    const drive = { origin: info.gdrive, ca: info.ca };
    const googleToken = await formSignIn(drive, { authorize: '/o/oauth2/auth', login: '/o/oauth2/login',
      token: '/o/oauth2/token', client: org.clients.google }, account.username, account.password);
    const googleGet = (p, t = googleToken.access_token) => request(`${info.gdrive}${p}`, { ca: ca(),
      headers: { authorization: `Bearer ${t}` } });
    const me = await googleGet('/oauth2/v1/userinfo');
    assert.equal(me.json.email, account.email);
    assert.equal(me.json.name, account.name);
    assert.equal((await googleGet('/oauth2/v1/userinfo', token.access_token)).status, 401, 'a Microsoft token');
    const root = await googleGet(`/drive/v3/files?q=${encodeURIComponent("'root' in parents and trashed = false")}&fields=files(name,mimeType)`);
    assert.deepEqual(root.json.files.map((f) => f.name).sort(), ['Marketing', 'Meeting notes.txt', 'Offers']);

    const server = { origin: `https://${info.dracoonHost}`, ca: info.ca };
    assert.equal((await request(`${server.origin}/api/v4/auth/ping`, { ca: ca() })).status, 200);
    // The backend names the server's client to anyone: the program asks before the sign-in.
    const registration = await request(`${info.backend}/graphql`, { method: 'POST', ca: ca(),
      headers: { 'content-type': 'application/json' }, body: JSON.stringify({
        query: 'query ($code: String!) { __typename clientAppRegistrationByHost(host: $code) { __typename clientId secret } }',
        variables: { code: info.dracoonHost } }) });
    assert.deepEqual(registration.json.data.clientAppRegistrationByHost,
      { __typename: 'ClientAppRegistration', clientId: org.clients.dracoon.id, secret: org.clients.dracoon.secret });
    const dracoonToken = await formSignIn(server, { authorize: '/oauth/authorize', login: '/oauth/login',
      token: '/oauth/token', client: org.clients.dracoon, basic: true }, account.username, account.password);
    const dracoonGet = (p, t = dracoonToken.access_token) => request(`${server.origin}/api/v4${p}`, { ca: ca(),
      headers: { authorization: `Bearer ${t}` } });
    assert.equal((await dracoonGet('/user/account')).json.email, account.email);
    assert.equal((await dracoonGet('/user/account', googleToken.access_token)).status, 401, 'a Google token');
    const rooms = await dracoonGet('/nodes?parent_id=0');
    assert.deepEqual(rooms.json.items.map((r) => r.name), ['Customer exchange']);
    const inRoom = await dracoonGet(`/nodes?parent_id=${rooms.json.items[0].id}`);
    assert.deepEqual(inRoom.json.items.map((n) => n.name).sort(), ['Atlas Freight', 'Nordwind GmbH', 'Welcome.txt']);
    // What the account makes in the room names the account as its creator and last editor: a
    // folder, and a file copied into it.
    const dracoonPost = async (p, body) => (await request(`${server.origin}/api/v4${p}`, { method: 'POST', ca: ca(),
      body: JSON.stringify(body), headers: { authorization: `Bearer ${dracoonToken.access_token}`,
        'content-type': 'application/json' } })).json;
    const folder = await dracoonPost('/nodes/folders', { parentId: rooms.json.items[0].id, name: 'Made by the account' });
    const welcome = inRoom.json.items.find((n) => n.name === 'Welcome.txt');
    const copied = await dracoonPost(`/nodes/${folder.id}/copy_to`, { items: [{ id: welcome.id }], resolutionStrategy: 'autorename' });
    for (const made of [folder, copied]) {
      assert.deepEqual([made.createdBy.email, made.updatedBy.email], [account.email, account.email], made.name);
    }
    // A refresh token brings a new access token.
    const refreshed = await request(`${server.origin}/oauth/token`, { method: 'POST', ca: ca(),
      headers: { 'content-type': 'application/x-www-form-urlencoded',
        authorization: `Basic ${Buffer.from(`${org.clients.dracoon.id}:${org.clients.dracoon.secret}`).toString('base64')}` },
      body: new URLSearchParams({ grant_type: 'refresh_token', refresh_token: dracoonToken.refresh_token }).toString() });
    assert.equal(refreshed.status, 200);
    assert.equal((await dracoonGet('/user/account', refreshed.json.access_token)).status, 200);
    // The backend takes both services' tokens, as it takes the Microsoft ones.
    for (const t of [googleToken.access_token, dracoonToken.access_token]) {
      const asked = await request(`${info.backend}/graphql`, { method: 'POST', ca: ca(), body: '{"query":"{ me { uPN } }"}',
        headers: { authorization: `Bearer ${t}`, 'content-type': 'application/json' } });
      assert.equal(asked.status, 200);
    }
    for (const url of [`${info.gdrive}/_control/token`, `${server.origin}/_control/token`, `${info.ocr}/control`]) {
      const closed = await request(url, { method: 'POST', ca: ca(), headers: { 'content-type': 'application/json' },
        body: JSON.stringify({ token: 'x' }) });
      assert.equal(closed.status, 403, url);
    }
  });

  test('the text recognition reads the scanned sample invoice', async () => {
    const folder = path.join(dir, 'samples');
    require('./samples.js').writeSamples(folder);
    const scan = fs.readFileSync(path.join(folder, 'Scanned invoice 2024-120.png'));
    const boundary = 'demo-boundary';
    const body = Buffer.concat([Buffer.from(`--${boundary}\r\nContent-Disposition: form-data; name="file"; ` +
      `filename="scan.png"\r\nContent-Type: application/pdf\r\n\r\n`), scan, Buffer.from(`\r\n--${boundary}--\r\n`)]);
    const answer = await request(`${info.ocr}/ocr/readimage`, { method: 'POST', ca: ca(), body,
      headers: { 'content-type': `multipart/form-data; boundary=${boundary}` } });
    assert.equal(answer.status, 200);
    const { fileText } = require('../backend/predictions.js');
    const text = fileText({ bytes: answer.body });
    assert.match(text, /^Customer: Nordwind GmbH$/m);
    assert.match(text, /^Amount: 480\.00$/m);
  });

  test('a refreshed token works as the first did', async () => {
    const form = new URLSearchParams({ grant_type: 'refresh_token', refresh_token: token.refresh_token,
      client_id: org.clients.microsoft }).toString();
    const refreshed = await request(`${info.issuer}/${org.tenant.id}/oauth2/v2.0/token`, { method: 'POST', body: form,
      headers: { 'content-type': 'application/x-www-form-urlencoded' } });
    assert.equal(refreshed.status, 200);
    assert.equal((await graph('me', { headers: bearer(refreshed.json.access_token) })).status, 200);
  });
});

describe('the sample files', () => {
  // The segments of a JPEG file up to its image data: marker and payload of each.
  function jpegSegments(bytes) {
    assert.equal(bytes.readUInt16BE(0), 0xffd8, 'starts as a JPEG picture');
    const segments = [];
    for (let at = 2; at + 4 <= bytes.length;) {
      assert.equal(bytes[at], 0xff, `a marker at ${at}`);
      const marker = bytes[at + 1];
      const length = bytes.readUInt16BE(at + 2);
      segments.push({ marker, payload: bytes.subarray(at + 4, at + 2 + length), rest: bytes.length - at - 2 - length });
      if (marker === 0xda) break;
      at += 2 + length;
    }
    return segments;
  }

  test('the site photo is a real picture with the camera and the date taken in its EXIF block', () => {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'demo-samples-'));
    try {
      require('./samples.js').writeSamples(folder);
      const photo = fs.readFileSync(path.join(folder, 'Site photo.jpg'));
      const segments = jpegSegments(photo);
      assert.equal(segments[0].marker, 0xe1, 'the EXIF block comes first');
      const exif = segments[0].payload.toString('latin1');
      assert.ok(exif.startsWith('Exif\0\0'));
      assert.ok(exif.includes('Demo Camera\0') && exif.includes('2023:07:14 09:30:05\0'));
      const frame = segments.find((s) => s.marker === 0xc0 || s.marker === 0xc2);
      assert.ok(frame, 'a frame header');
      assert.deepEqual([frame.payload.readUInt16BE(3), frame.payload.readUInt16BE(1), frame.payload[5]], [160, 120, 3]);
      const scan = segments.at(-1);
      assert.equal(scan.marker, 0xda, 'the image data follows');
      assert.ok(scan.rest > 1000, 'with the picture in it');
      assert.equal(photo.readUInt16BE(photo.length - 2), 0xffd9, 'and ends the picture');
    } finally {
      fs.rmSync(folder, { recursive: true, force: true });
    }
  });
});

describe('launching and stopping', () => {
  test('changes are kept across launches, a reset starts over, and stopping closes every port', async () => {
    const dir = await folderWithPortsApart();
    let running;
    try {
      running = await launch({ dir, autoLogin: 'anna-berger' });
      const org = organisation.expand();
      const issued = await signIn(running.info, org.clients.microsoft, 'common');
      const token = issued.access_token;
      const ca = fs.readFileSync(running.info.ca);
      const headers = { authorization: `Bearer ${token}`, 'content-type': 'application/json' };
      const made = await request(`${running.info.graph}/v1.0/me/drive/root/children`, { method: 'POST', ca, headers,
        body: JSON.stringify({ name: 'Kept folder', folder: {} }) });
      assert.equal(made.status, 201);
      // A copy into it: the copy comes into being as its monitor is polled.
      const oneDrive = org.libraries.find((l) => l.kind === 'onedrive');
      const copied = oneDrive.items.find((i) => !i.folder && !i.recycled);
      const copy = await request(`${running.info.graph}/v1.0/me/drive/items/${copied.id}/copy`, { method: 'POST', ca,
        headers, body: JSON.stringify({ parentReference: { driveId: oneDrive.driveId, id: made.json.id } }) });
      assert.equal(copy.status, 202);
      const polled = await request(copy.headers.location, { ca });
      assert.equal(polled.json.status, 'completed');
      // A Drive folder and a DRACOON file, made with the tokens of their own sign-ins.
      const account = org.accounts[0];
      const google = await formSignIn({ origin: running.info.gdrive, ca: running.info.ca },
        { authorize: '/o/oauth2/auth', login: '/o/oauth2/login', token: '/o/oauth2/token', client: org.clients.google },
        account.username, account.password);
      const driveFolder = await request(`${running.info.gdrive}/drive/v3/files`, { method: 'POST', ca,
        headers: { authorization: `Bearer ${google.access_token}`, 'content-type': 'application/json' },
        body: JSON.stringify({ name: 'Kept drive folder', mimeType: 'application/vnd.google-apps.folder' }) });
      assert.equal(driveFolder.status, 200);
      const driveNames = (r) => request(`${r.info.gdrive}/drive/v3/files?q=${encodeURIComponent("'root' in parents")}&fields=files(name)`,
        { ca, headers: { authorization: `Bearer ${google.access_token}` } }).then((a) => a.json.files.map((f) => f.name));
      const dracoon = await formSignIn({ origin: `https://${running.info.dracoonHost}`, ca: running.info.ca },
        { authorize: '/oauth/authorize', login: '/oauth/login', token: '/oauth/token', client: org.clients.dracoon, basic: true },
        account.username, account.password);
      const dracoonApi = (r, p, options = {}) => request(`https://${r.info.dracoonHost}/api/v4${p}`, { ca, ...options,
        headers: { authorization: `Bearer ${dracoon.access_token}`, 'content-type': 'application/json' } });
      const room = (await dracoonApi(running, '/nodes?parent_id=0')).json.items[0];
      const keptNode = await dracoonApi(running, '/nodes/folders', { method: 'POST',
        body: JSON.stringify({ parentId: room.id, name: 'Kept room folder' }) });
      assert.equal(keptNode.status, 201);
      const roomNames = async (r) => (await dracoonApi(r, `/nodes?parent_id=${room.id}`)).json.items.map((n) => n.name);
      const backend = (r, query, variables) => request(`${r.info.backend}/graphql`, { method: 'POST', ca,
        headers: { ...headers, authorization: `Bearer ${token}` }, body: JSON.stringify({ query, variables }) });
      const renamed = await backend(running, 'mutation m($i: UpdateDocumentTypeInput!) { updateDocumentType(input: $i) { documentTypeId } }',
        { i: { documentTypeId: 11, documentTypeName: 'Kept contract', pathTemplate: 'Kept', driveId: org.libraries[1].driveId } });
      assert.equal(renamed.json.data.updateDocumentType.documentTypeId, 11);
      const typeNames = async (r) => (await backend(r, 'query q($d: [String!]!) { documentTypesByDriveGuids(driveIds: $d) { name } }',
        { d: [org.libraries[1].driveId] })).json.data.documentTypesByDriveGuids.flat().map((t) => t.name);
      const ports = Object.values(running.info.ports);
      await running.stop();
      for (const port of ports) assert.equal(await accepts(port), false, `port ${port} still open`);

      const names = async (r) => {
        const t = (await signIn(r.info, org.clients.microsoft, 'common')).access_token;
        const list = await request(`${r.info.graph}/v1.0/me/drive/root/children?$top=999`, { ca,
          headers: { authorization: `Bearer ${t}` } });
        return list.json.value.map((i) => i.name);
      };
      running = await launch({ dir, autoLogin: 'anna-berger' });
      assert.deepEqual(Object.values(running.info.ports), ports, 'the ports of the first run are kept');
      assert.ok((await names(running)).includes('Kept folder'));
      const keptToken = (await signIn(running.info, org.clients.microsoft, 'common')).access_token;
      const inKept = await request(`${running.info.graph}/v1.0/me/drive/items/${made.json.id}/children`, { ca,
        headers: { authorization: `Bearer ${keptToken}` } });
      assert.deepEqual(inKept.json.value.map((i) => i.name), [copied.name], 'the copy is kept');
      assert.deepEqual(await typeNames(running), ['Kept contract']);
      // The Drive and DRACOON changes are kept, and their tokens still work.
      assert.ok((await driveNames(running)).includes('Kept drive folder'));
      assert.ok((await roomNames(running)).includes('Kept room folder'));
      // A signed-in profile stays signed in: the token and the refresh token of the first launch
      // still work.
      const me = await request(`${running.info.graph}/v1.0/me`, { ca, headers: { authorization: `Bearer ${token}` } });
      assert.equal(me.status, 200);
      const refreshed = await request(`${running.info.issuer}/common/oauth2/v2.0/token`, { method: 'POST',
        headers: { 'content-type': 'application/x-www-form-urlencoded' },
        body: new URLSearchParams({ grant_type: 'refresh_token', refresh_token: issued.refresh_token,
          client_id: org.clients.microsoft }).toString() });
      assert.equal(refreshed.status, 200, refreshed.body.toString());
      await running.stop();

      running = await launch({ dir, reset: true, autoLogin: 'anna-berger' });
      assert.ok(!(await names(running)).includes('Kept folder'));
      const fresh = (await signIn(running.info, org.clients.microsoft, 'common')).access_token;
      const freshNames = (await request(`${running.info.backend}/graphql`, { method: 'POST', ca,
        headers: { 'content-type': 'application/json', authorization: `Bearer ${fresh}` },
        body: JSON.stringify({ query: 'query q($d: [String!]!) { documentTypesByDriveGuids(driveIds: $d) { name } }',
          variables: { d: [org.libraries[1].driveId] } }) })).json.data.documentTypesByDriveGuids.flat().map((t) => t.name);
      assert.deepEqual(freshNames, ['Contract']);
      await running.stop();

      fs.writeFileSync(path.join(dir, 'seed-version'), '0\n');
      await assert.rejects(launch({ dir }), /--reset/);
    } finally {
      await running.stop();
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });

  test('what the user files, imports and uploads is answered at once and after a restart', async () => {
    const dir = await folderWithPortsApart();
    let running;
    try {
      running = await launch({ dir, autoLogin: 'anna-berger' });
      const org = organisation.expand();
      const ca = fs.readFileSync(running.info.ca);
      const account = org.accounts[0];
      const invoices = org.libraries.find((l) => l.key === 'finance-invoices');
      const token = (await signIn(running.info, org.clients.microsoft, 'common')).access_token;
      const backend = async (r, query, variables) => {
        const answer = await request(`${r.info.backend}/graphql`, { method: 'POST', ca,
          headers: { 'content-type': 'application/json', authorization: `Bearer ${token}`, mapped: account.username,
            corvantaconnection: 'SP' },
          body: JSON.stringify({ query, variables }) });
        assert.equal(answer.status, 200, answer.body.toString());
        assert.ok(!answer.json.errors, JSON.stringify(answer.json.errors));
        return answer.json.data;
      };
      const types = (await backend(running, 'query q($d: [String!]!) { documentTypesByDriveGuids(driveIds: $d) { documentTypeId name customFieldDocumentTypes { customField { customFieldId customFieldName } } } }',
        { d: [invoices.driveId] })).documentTypesByDriveGuids.flat();
      const invoiceType = types.find((t) => t.name === 'Invoice');
      const fieldId = (name) => String(invoiceType.customFieldDocumentTypes
        .find((p) => p.customField.customFieldName === name).customField.customFieldId);
      const pairs = (values) => Object.entries(values).map(([name, value]) => ({ key: fieldId(name), value }));

      // An upload filed by smart upload with its type and values; the empty value is left out.
      const uploaded = 'uploaded-invoice-4800';
      const filed = { Customer: 'Nordwind GmbH', Reference: '4800', Amount: '480.00' };
      assert.equal((await backend(running, 'mutation m($i: SetDocumentTypeInput!) { setDocumentTypeByDocId(input: $i) }',
        { i: { documentId: uploaded, documentLibraryGuid: invoices.driveId, documentTypeId: invoiceType.documentTypeId,
          tenantId: org.tenant.id, tags: [], filename: 'Scanned invoice 2024-120.pdf',
          customFields: pairs({ ...filed, Keywords: '' }) } })).setDocumentTypeByDocId, true);
      // A task imported on the invoice board: its values are its document's.
      const imported = { Customer: 'Atlas Freight', Status: 'Open', Reference: '4720', Amount: '310.4' };
      const task = (await backend(running, 'mutation m($i: CreateTaskBoardItemInput!) { createTaskBoardItem(input: $i) { documentGuid } }',
        { i: { driveId: invoices.driveId, tenantId: org.tenant.id, filename: '', documentTypeId: invoiceType.documentTypeId,
          customFieldValues: pairs(imported), markup: JSON.stringify([{ insert: 'Check the freight costs\n' }]) } }))
        .createTaskBoardItem.documentGuid;

      // What the properties, the file list's chips, the search and the task board read of both.
      const read = async (r) => {
        const out = {};
        for (const id of [uploaded, task]) {
          const data = await backend(r, `query q($ids: [String!]!, $d: [String!]!, $one: String!) {
            customFieldValuesByDocuementGuid(docGuids: $ids) { value customField { customFieldName } }
            documentTypeByDocIdComplete(docId: $one) { name }
            documentTypesByDocIds(docIds: $ids) { documentType { name } }
            externalDocument(documentIds: $ids) { documentType { name } customFieldValues { value customFieldId } }
            searchResultsV2Elastic(searchText: "*", tags: [], documentType: ["Invoice"], docLibGuids: $d, pageIndex: 0,
              pageSize: 10000, includeTaskItems: true) { documents { documentGuid documentType { name } customFieldValues { value customFieldId } } } }`,
          { ids: [id], one: id, d: [invoices.driveId] });
          const byKey = (list) => Object.fromEntries((list || []).map((v) => [String(v.customFieldId), v.value]));
          const hit = data.searchResultsV2Elastic.documents.find((d) => d.documentGuid === id);
          const record = data.externalDocument[0];
          out[id] = {
            values: Object.fromEntries(data.customFieldValuesByDocuementGuid.flat().map((v) => [v.customField.customFieldName, v.value])),
            type: data.documentTypeByDocIdComplete && data.documentTypeByDocIdComplete.name,
            chip: data.documentTypesByDocIds.map((d) => d.documentType.name),
            record: record && { type: record.documentType && record.documentType.name, values: byKey(record.customFieldValues) },
            hit: hit && { type: hit.documentType && hit.documentType.name, values: byKey(hit.customFieldValues) },
          };
        }
        return out;
      };
      const byId = (values) => Object.fromEntries(Object.entries(values).map(([name, value]) => [fieldId(name), value]));
      const expected = {
        [uploaded]: { values: filed, type: 'Invoice', chip: ['Invoice'], record: { type: 'Invoice', values: byId(filed) },
          hit: { type: 'Invoice', values: byId(filed) } },
        [task]: { values: imported, type: 'Invoice', chip: ['Invoice'], record: { type: 'Invoice', values: byId(imported) },
          hit: { type: 'Invoice', values: byId(imported) } },
      };
      assert.deepEqual(await read(running), expected);

      // A file uploaded into the DRACOON room, finished by the poll of its upload.
      const dracoon = await formSignIn({ origin: `https://${running.info.dracoonHost}`, ca: running.info.ca },
        { authorize: '/oauth/authorize', login: '/oauth/login', token: '/oauth/token', client: org.clients.dracoon, basic: true },
        account.username, account.password);
      const dracoonApi = async (r, p, { method = 'GET', body } = {}) => request(`https://${r.info.dracoonHost}/api/v4${p}`, {
        ca, method, body: body === undefined ? undefined : JSON.stringify(body),
        headers: { authorization: `Bearer ${dracoon.access_token}`, 'content-type': 'application/json' } });
      const room = (await dracoonApi(running, '/nodes?parent_id=0')).json.items[0];
      const folderOf = async (r) => (await dracoonApi(r, `/nodes?parent_id=${room.id}`)).json.items
        .find((n) => n.name === 'Nordwind GmbH');
      const folder = await folderOf(running);
      const bytes = Buffer.from('the pasted invoice\n');
      const channel = await dracoonApi(running, '/nodes/files/uploads', { method: 'POST',
        body: { parentId: folder.id, name: 'Pasted invoice.pdf', size: bytes.length, directS3Upload: true } });
      assert.equal(channel.status, 201);
      const upload = channel.json.uploadId;
      const urls = await dracoonApi(running, `/nodes/files/uploads/${upload}/s3_urls`, { method: 'POST',
        body: { firstPartNumber: 1, lastPartNumber: 1, size: bytes.length } });
      const put = await request(urls.json.urls[0].url, { method: 'PUT', ca, body: bytes });
      assert.equal(put.status, 200);
      const finished = await dracoonApi(running, `/nodes/files/uploads/${upload}/s3`, { method: 'PUT',
        body: { parts: [{ partNumber: 1, partEtag: put.headers.etag.replace(/"/g, '') }] } });
      assert.equal(finished.status, 202);
      const polled = await dracoonApi(running, `/nodes/files/uploads/${upload}`);
      assert.equal(polled.json.status, 'done');
      const namesIn = async (r) => (await dracoonApi(r, `/nodes?parent_id=${folder.id}`)).json.items.map((n) => n.name);
      assert.ok((await namesIn(running)).includes('Pasted invoice.pdf'));

      // The peers stop as soon as they have answered; everything is there after the start.
      await running.stop();
      running = await launch({ dir, autoLogin: 'anna-berger' });
      assert.deepEqual(await read(running), expected);
      assert.ok((await namesIn(running)).includes('Pasted invoice.pdf'), 'the upload is kept');
    } finally {
      if (running) await running.stop();
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });

  test('a peer that cannot start is named and nothing stays running', async () => {
    const dir = await folderWithPortsApart();
    const blocker = net.createServer();
    try {
      const first = await launch({ dir });
      await first.stop();
      const ports = JSON.parse(fs.readFileSync(path.join(dir, 'ports.json'), 'utf8'));
      await new Promise((resolve) => blocker.listen(ports.backend, '127.0.0.1', resolve));
      await assert.rejects(launch({ dir }), new RegExp(`port ${ports.backend} \\(backend\\) is taken`));
      for (const [name, port] of Object.entries(ports)) {
        if (name !== 'backend') assert.equal(await accepts(port), false, `${name} still open`);
      }
    } finally {
      blocker.close();
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });
});
