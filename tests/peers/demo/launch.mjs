// Starts the demo organisation's peers on 127.0.0.1 and writes the program's settings for them.
// Shared by scripts/demo, the end-to-end tests and the start benchmark.
//
//   node launch.mjs [--dir FOLDER] [--reset] [--auto-login ACCOUNT]
//
// FOLDER (default build/demo) keeps, across runs: the demo CA and the peers' certificate
// (ca/), the ports chosen free at the first run (ports.json: stored listings hold absolute
// next-page links), the peers' data (peers/), the accounts of the login form (accounts.json)
// and settings.json for CORVANTA_SETTINGS_FILE. `--reset` wipes the peers' data and the
// program's profile (profile/) together; a seed of another version asks for it.
//
// Prints "ready <json>" with the addresses, account, password and host code once every peer
// listens, then runs until its standard input closes or it gets SIGINT/SIGTERM, and stops the
// peers (they also end when their standard input closes, so they die with the launcher). A peer
// that cannot start is named on standard error; every peer is stopped and the exit code is 1.
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const organisation = require('./organisation.js');
const { signingKey } = require('./oauth_login.js');

const here = path.dirname(fileURLToPath(import.meta.url));
const peersRoot = path.dirname(here);
const repoRoot = path.resolve(peersRoot, '..', '..');

// Every address setting that names no peer points here: nothing listens on port 9 and only root
// could open it.
export const closedAddress = 'https://127.0.0.1:9';
const closedHost = '127.0.0.1:9';

function option(args, name) {
  const at = args.indexOf(name);
  return at >= 0 ? args[at + 1] : undefined;
}

function readJson(file, fallback) {
  try { return JSON.parse(fs.readFileSync(file, 'utf8')); } catch { return fallback; }
}

function writePrivate(file, text) {
  fs.writeFileSync(file, text, { mode: 0o600 });
}

// The demo CA and the peers' certificate for 127.0.0.1 and localhost, made once. The CA's key
// is deleted once it signed: nothing else can ever be issued under it.
function certificates(dir) {
  const ca = path.join(dir, 'ca');
  const files = { ca: path.join(ca, 'ca.pem'), cert: path.join(ca, 'server.pem'), key: path.join(ca, 'server.key') };
  if (Object.values(files).every((f) => fs.existsSync(f))) return files;
  fs.rmSync(ca, { recursive: true, force: true });
  fs.mkdirSync(ca, { recursive: true, mode: 0o700 });
  const run = (args) => execFileSync('openssl', args, { cwd: ca, stdio: ['ignore', 'ignore', 'pipe'] });
  run(['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-keyout', 'ca.key', '-out', 'ca.pem', '-days', '825',
    '-subj', '/CN=Corvanta Demo CA']);
  run(['req', '-newkey', 'rsa:2048', '-nodes', '-keyout', 'server.key', '-out', 'server.csr', '-subj', '/CN=127.0.0.1']);
  fs.writeFileSync(path.join(ca, 'ext.cnf'), 'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n');
  run(['x509', '-req', '-in', 'server.csr', '-CA', 'ca.pem', '-CAkey', 'ca.key', '-CAcreateserial',
    '-out', 'server.pem', '-days', '825', '-extfile', 'ext.cnf']);
  for (const f of ['ca.key', 'server.csr', 'ext.cnf', 'ca.srl']) fs.rmSync(path.join(ca, f), { force: true });
  fs.chmodSync(files.key, 0o600);
  return files;
}

// A free port below the system's range for outgoing connections: a port taken from that range
// can be handed to some process's outgoing connection between this check and the peer's start.
function ephemeralLow() {
  try {
    const low = Number(fs.readFileSync('/proc/sys/net/ipv4/ip_local_port_range', 'utf8').trim().split(/\s+/)[0]);
    if (low > 12000) return low;
  } catch { /* not Linux: any port below 32768 */ }
  return 32768;
}

async function freePort() {
  const high = ephemeralLow();
  for (;;) {
    const port = 10000 + Math.floor(Math.random() * (high - 10000));
    if (await portFree(port)) return port;
  }
}

export const portNames = ['oidc', 'graph', 'graphStorage', 'graphArm', 'storage', 'backend', 'backendProxy', 'smartChat',
  'gdrive', 'gdriveStorage', 'dracoon', 'dracoonStorage', 'ocr'];

// The ports of the first run, kept.
async function ports(dir) {
  const file = path.join(dir, 'ports.json');
  const stored = readJson(file, {});
  const chosen = new Set(Object.values(stored));
  for (const name of portNames) {
    if (stored[name]) continue;
    let port;
    do { port = await freePort(); } while (chosen.has(port));
    chosen.add(port);
    stored[name] = port;
  }
  fs.writeFileSync(file, `${JSON.stringify(stored, null, 2)}\n`);
  return stored;
}

// The program's settings: every address names a peer or the closed port; no real secret.
export function settingsFor(p, caFile, org) {
  const https = (port) => `https://127.0.0.1:${port}`;
  const oidc = `http://127.0.0.1:${p.oidc}`;
  const unused = 'demo-unused';
  return {
    'update.baseUrl': closedAddress,
    'auth.redirectUri': 'http://localhost:8080',
    'microsoft.identityBaseUrl': oidc,
    'microsoft.graphBaseUrl': https(p.graph),
    'microsoft.clientId': org.clients.microsoft,
    'azure.managementResource': https(p.graphArm),
    'azure.managementClientId': org.clients.microsoft,
    // Google's sign-in, user info and Drive are all played by the Drive fake.
    'google.oauthBaseUrl': https(p.gdrive),
    'google.clientId': org.clients.google.id,
    'google.clientSecret': org.clients.google.secret,
    'google.apiBaseUrl': https(p.gdrive),
    'google.driveApiBaseUrl': https(p.gdrive),
    'google.driveWebBaseUrl': https(p.gdrive),
    // A DRACOON server is named by its host when it is added; its client comes from the backend.
    'dracoon.baseUrl': closedAddress,
    'dracoon.clientId': unused,
    'dracoon.defaultClientCredential': `${unused}:${unused}`,
    'atlassian.identityBaseUrl': closedAddress,
    'confluence.clientId': unused,
    'confluence.clientSecret': unused,
    'zoho.accountsBaseUrl': closedAddress,
    'zoho.clientId': unused,
    'zoho.clientSecret': unused,
    'azure.resourceManagerBaseUrl': https(p.graphArm),
    'atlassian.apiBaseUrl': closedAddress,
    // Confluence site names become hosts under this domain: loopback names only.
    'atlassian.siteDomain': '.localhost',
    'zoho.crmBaseUrl': closedAddress,
    'dorvik.identityBaseUrl': oidc,
    'dorvik.clientId': org.clients.individualStorage,
    'dorvik.defaultHost': `127.0.0.1:${p.storage}`,
    'dorvik.audience': https(p.storage),
    'webApp.baseUrl': closedAddress,
    'ocr.host': `127.0.0.1:${p.ocr}`,
    'individualStorage.hostSuffix': '',
    'individualStorage.hostCodes': JSON.stringify({ [org.hostCode]: `127.0.0.1:${p.storage}` }),
    // The accounting action of "An FiBu übergeben" views posts to the backend peer.
    'extensions.dorvik.tenantId': org.tenant.id,
    'extensions.dorvik.host': `127.0.0.1:${p.backend}`,
    'extensions.qb.tenantId': '',
    'extensions.qb.host': closedHost,
    'backend.host': `127.0.0.1:${p.backend}`,
    'smartChat.baseUrl': https(p.smartChat),
    'tls.extraCaCertificates': caFile,
  };
}

// The AI chat peer's answers: the invoices of "Invoices" by year and by number, each a cited
// passage; every other one has no web address (it opens in the program).
function chatAnswers(data, org, p) {
  const drives = {};
  for (const lib of org.libraries.filter((l) => l.key === 'finance-invoices' || l.key === 'finance-contracts')) {
    const years = {};
    const byNumber = {};
    lib.items.filter((item) => !item.folder && !item.recycled).forEach((item, i) => {
      const doc = {
        id: item.id, tenantId: org.tenant.id, driveId: lib.driveId, driveName: lib.name, fileName: item.name,
        chunkId: `c${i}`, content: `${item.title}\n----\n${item.title} of the library ${lib.name}.\nStored as ${item.path}.`,
      };
      if (i % 2 === 0) doc.link = `https://127.0.0.1:${p.graph}/sites/${encodeURIComponent(lib.site || lib.name)}/${encodeURIComponent(item.path)}`;
      const year = /^(\d{4})\//.exec(item.path);
      if (year) (years[year[1]] ||= []).push(doc);
      const number = /-(\d+)\.pdf$/.exec(item.name) || /(\d+)\.pdf$/.exec(item.name);
      if (number) byNumber[number[1]] = doc;
    });
    drives[lib.driveId] = { years, byNumber };
  }
  const file = path.join(data, 'smart-chat-answers.json');
  fs.writeFileSync(file, `${JSON.stringify({ drives })}\n`);
  return file;
}

// One peer: started, and resolved once its "listening" line (or the OpenID peer's {"port"}) came.
function startPeer(name, folder, script, args, env) {
  const child = spawn(process.execPath, [script, ...args], {
    cwd: path.join(peersRoot, folder), env: { ...process.env, ...env }, stdio: ['pipe', 'pipe', 'pipe'],
  });
  const peer = { name, child, errors: '' };
  child.stderr.on('data', (d) => { peer.errors += d; });
  peer.ready = new Promise((resolve, reject) => {
    let out = '';
    const timer = setTimeout(() => reject(new Error(`${name} did not start within 30 s`)), 30000);
    child.stdout.on('data', (d) => {
      out += d;
      if (/listening \d+|\{"port":\d+\}/.test(out)) { clearTimeout(timer); resolve(); }
    });
    child.on('exit', (code) => {
      clearTimeout(timer);
      const detail = peer.errors.trim().split('\n').slice(0, 6).join(' ');
      reject(new Error(`${name} ended with ${code}${detail ? `: ${detail}` : ''}`));
    });
    child.on('error', (e) => { clearTimeout(timer); reject(new Error(`${name}: ${e.message}`)); });
  });
  return peer;
}

function stopPeers(peers) {
  return Promise.all(peers.map((peer) => new Promise((resolve) => {
    const { child } = peer;
    if (child.exitCode !== null || child.signalCode !== null) return resolve();
    const kill = setTimeout(() => child.kill('SIGKILL'), 3000);
    child.once('exit', () => { clearTimeout(kill); resolve(); });
    child.stdin.end();
  })));
}

async function portFree(port) {
  return new Promise((resolve) => {
    const server = net.createServer();
    server.once('error', () => resolve(false));
    server.listen(port, '127.0.0.1', () => server.close(() => resolve(true)));
  });
}

// Tasks to import on the board "Invoice approval": UTF-8, ";" separated, CR LF line ends, a
// quoted ";" and a quoted line break.
const demoTasksCsv = [
  'markup;Customer;Status;Reference;Amount;Due date',
  '"Check the freight costs; compare with the offer";Atlas Freight;Open;4720;310.4;2026-03-02',
  '"Two lines:\r\nfirst, then second";Müller & Söhne;Open;4721;1200;2026-03-09',
  'Ask for a credit note;"Blue Harbour; Ltd";Approved;4722;55;2026-03-16',
].join('\r\n') + '\r\n';

// The peers with packages of their own (the AI chat peer has none).
export const demoPeerFolders = ['oidc', 'graph', 'dorvik', 'backend', 'gdrive', 'dracoon', 'ocr'];

// Prepares the folder and starts the peers; answers {peers, info, stop}.
export async function launch({ dir, reset = false, autoLogin } = {}) {
  const seed = organisation.readSeed();
  fs.mkdirSync(dir, { recursive: true });
  const data = path.join(dir, 'peers');
  const versionFile = path.join(dir, 'seed-version');
  const stored = fs.existsSync(versionFile) ? fs.readFileSync(versionFile, 'utf8').trim() : null;
  if (reset) {
    fs.rmSync(data, { recursive: true, force: true });
    fs.rmSync(path.join(dir, 'profile'), { recursive: true, force: true });
  } else if (stored !== null && stored !== String(seed.version) && fs.existsSync(data)) {
    throw new Error(`the demo seed changed (version ${stored} → ${seed.version}): start again with --reset`);
  }
  fs.mkdirSync(data, { recursive: true });
  fs.writeFileSync(versionFile, `${seed.version}\n`);
  const tls = certificates(dir);
  const p = await ports(dir);
  for (const name of portNames) {
    if (!(await portFree(p[name]))) throw new Error(`port ${p[name]} (${name}) is taken: stop what uses it or start again with a new ${path.join(dir, 'ports.json')}`);
  }
  for (const folder of demoPeerFolders) {
    if (!fs.existsSync(path.join(peersRoot, folder, 'node_modules'))) {
      throw new Error(`the ${folder} peer's packages are missing: run npm ci in ${path.join(peersRoot, folder)}`);
    }
  }
  const org = organisation.materialise(data, seed);
  // The keys of the Drive and DRACOON fakes' tokens, which the backend peer checks too.
  for (const service of ['gdrive', 'dracoon']) signingKey(data, service);
  const accountsFile = path.join(dir, 'accounts.json');
  writePrivate(accountsFile, `${JSON.stringify(org.accounts.map((a) => ({ ...a, tid: org.tenant.id })), null, 2)}\n`);
  const settings = settingsFor(p, tls.ca, org);
  const settingsFile = path.join(dir, 'settings.json');
  fs.writeFileSync(settingsFile, `${JSON.stringify(settings, null, 2)}\n`);

  const issuer = `http://127.0.0.1:${p.oidc}`;
  const common = ['--cert', tls.cert, '--key', tls.key, '--demo', data, '--oidc', issuer];
  const peers = [
    startPeer('OpenID peer', 'oidc', 'server.mjs', autoLogin ? ['--auto-login', autoLogin] : [], {
      OIDC_PORT: String(p.oidc), OIDC_CLIENT_ID: org.clients.microsoft, OIDC_TENANT_ID: org.tenant.id,
      OIDC_ACCOUNTS_FILE: accountsFile, OIDC_EXTRA_CLIENT_IDS: org.clients.individualStorage,
      OIDC_STATE_DIR: data,
    }),
  ];
  const stop = () => stopPeers(peers);
  try {
    // The fakes fetch the OpenID peer's keys: it comes first.
    await peers[0].ready;
    peers.push(
      startPeer('Graph fake', 'graph', 'server.js', [...common, '--port', p.graph, '--storage-port', p.graphStorage,
        '--arm-port', p.graphArm].map(String)),
      startPeer('individual-storage fake', 'dorvik', 'server.js', [...common, '--port', String(p.storage)]),
      startPeer('backend peer', 'backend', 'server.js', [...common, '--port', p.backend, '--proxy-port',
        p.backendProxy, '--dracoon-host', `127.0.0.1:${p.dracoon}`].map(String)),
      startPeer('Google Drive fake', 'gdrive', 'server.js', ['--cert', tls.cert, '--key', tls.key, '--demo', data,
        '--port', p.gdrive, '--storage-port', p.gdriveStorage, '--redirect-uri', settings['auth.redirectUri']].map(String)),
      startPeer('DRACOON fake', 'dracoon', 'server.js', ['--cert', tls.cert, '--key', tls.key, '--demo', data,
        '--port', p.dracoon, '--storage-port', p.dracoonStorage, '--redirect-uri', settings['auth.redirectUri']].map(String)),
      startPeer('text recognition peer', 'ocr', 'server.js', ['--cert', tls.cert, '--key', tls.key, '--demo',
        '--port', String(p.ocr)]),
      startPeer('AI chat peer', 'smart_chat', 'server.js', ['--cert', tls.cert, '--key', tls.key,
        '--demo', chatAnswers(data, org, p), '--port', String(p.smartChat)]),
    );
    await Promise.all(peers.map((peer) => peer.ready));
  } catch (error) {
    await stop();
    throw error;
  }
  const account = org.accounts[0];
  const tasksCsv = path.join(dir, 'tasks.csv');
  fs.writeFileSync(tasksCsv, demoTasksCsv);
  const info = {
    dir, settingsFile, accountsFile, ca: tls.ca, ports: p, issuer,
    graph: `https://127.0.0.1:${p.graph}`, graphStorage: `https://127.0.0.1:${p.graphStorage}`,
    storage: `https://127.0.0.1:${p.storage}`, backend: `https://127.0.0.1:${p.backend}`,
    gdrive: `https://127.0.0.1:${p.gdrive}`, dracoonHost: `127.0.0.1:${p.dracoon}`, ocr: `https://127.0.0.1:${p.ocr}`,
    account: account.username, password: account.password, hostCode: org.hostCode, tasksCsv,
    pids: peers.map((peer) => peer.child.pid),
  };
  return { peers, info, stop };
}

async function main() {
  const args = process.argv.slice(2);
  const dir = path.resolve(option(args, '--dir') || path.join(repoRoot, 'build', 'demo'));
  let running;
  try {
    running = await launch({ dir, reset: args.includes('--reset'), autoLogin: option(args, '--auto-login') });
  } catch (error) {
    process.stderr.write(`demo: ${error.message}\n`);
    process.exit(1);
  }
  let stopping = false;
  const finish = async () => {
    if (stopping) return;
    stopping = true;
    await running.stop();
    process.exit(0);
  };
  for (const peer of running.peers) {
    peer.child.on('exit', (code) => {
      if (!stopping) process.stderr.write(`demo: the ${peer.name} ended (${code}); the program goes on without it\n`);
    });
  }
  process.on('SIGINT', finish);
  process.on('SIGTERM', finish);
  process.stdin.on('end', finish);
  process.stdin.on('close', finish);
  process.stdin.resume();
  process.stdout.write(`ready ${JSON.stringify(running.info)}\n`);
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) main();
