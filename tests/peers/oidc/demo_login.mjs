// Signs the named account in without the login form: `--auto-login ACCOUNT` (user name or
// subject of the accounts file named by OIDC_ACCOUNTS_FILE). For end-to-end tests only: the
// demo launcher passes it when a test asks, never for a person at the keyboard.
import fs from 'node:fs';

function argument(name) {
  const at = process.argv.indexOf(name);
  return at >= 0 ? process.argv[at + 1] : undefined;
}

const wanted = argument('--auto-login');

function accountId() {
  const file = process.env.OIDC_ACCOUNTS_FILE;
  if (!file) return wanted;
  const accounts = JSON.parse(fs.readFileSync(file, 'utf8'));
  const found = accounts.find((a) => a.username === wanted || a.sub === wanted);
  if (!found) throw new Error(`--auto-login: no account ${wanted}`);
  return found.sub;
}

const automatic = wanted ? accountId() : undefined;

// True when it answered the request: the login prompt of an interaction, finished at once.
export async function autoLogin(req, res, provider, url) {
  if (!automatic || req.method !== 'GET' || !/^\/interaction\/[^/]+$/.test(url.pathname)) return false;
  const details = await provider.interactionDetails(req, res);
  if (details.prompt.name !== 'login') return false;
  await provider.interactionFinished(req, res, { login: { accountId: automatic } },
    { mergeWithLastSubmission: false });
  return true;
}

// Further public clients, one per id in OIDC_EXTRA_CLIENT_IDS (comma-separated): the demo's
// individual-storage client beside the Microsoft one.
export function extraClients(template) {
  return (process.env.OIDC_EXTRA_CLIENT_IDS || '').split(',').filter((id) => id)
    .map((id) => ({ ...template, client_id: id }));
}

// With OIDC_STATE_DIR (the demo's data folder) the signing key and the provider's grants,
// sessions and refresh tokens outlive a restart, so that a signed-in demo profile stays signed
// in; without it both live in memory as before.
const stateDir = process.env.OIDC_STATE_DIR;

function writePrivate(file, text) {
  fs.writeFileSync(`${file}.new`, text, { mode: 0o600 });
  fs.renameSync(`${file}.new`, file);
}

export async function signingKey(generate) {
  if (!stateDir) return generate();
  const file = `${stateDir}/oidc-key.json`;
  if (fs.existsSync(file)) return JSON.parse(fs.readFileSync(file, 'utf8'));
  const key = await generate();
  writePrivate(file, JSON.stringify(key));
  return key;
}

export function stateAdapter() {
  if (!stateDir) return undefined;
  const file = `${stateDir}/oidc-store.json`;
  let entries = {};
  try { entries = JSON.parse(fs.readFileSync(file, 'utf8')); } catch { entries = {}; }
  const now = () => Math.floor(Date.now() / 1000);
  for (const [key, entry] of Object.entries(entries)) if (entry.expiresAt && entry.expiresAt < now()) delete entries[key];
  const save = () => writePrivate(file, JSON.stringify(entries));
  return class FileAdapter {
    constructor(name) { this.name = name; }

    key(id) { return `${this.name}:${id}`; }

    async upsert(id, payload, expiresIn) {
      entries[this.key(id)] = { payload, expiresAt: expiresIn ? now() + expiresIn : null };
      save();
    }

    async find(id) {
      const entry = entries[this.key(id)];
      return entry && (!entry.expiresAt || entry.expiresAt >= now()) ? entry.payload : undefined;
    }

    async findByUid(uid) {
      const found = Object.keys(entries).find((k) => k.startsWith(`${this.name}:`) && entries[k].payload.uid === uid);
      return found ? this.find(found.slice(this.name.length + 1)) : undefined;
    }

    async findByUserCode(userCode) {
      const found = Object.keys(entries).find((k) => k.startsWith(`${this.name}:`) && entries[k].payload.userCode === userCode);
      return found ? this.find(found.slice(this.name.length + 1)) : undefined;
    }

    async consume(id) {
      const entry = entries[this.key(id)];
      if (entry) { entry.payload.consumed = now(); save(); }
    }

    async destroy(id) {
      delete entries[this.key(id)];
      save();
    }

    async revokeByGrantId(grantId) {
      for (const key of Object.keys(entries)) if (entries[key].payload.grantId === grantId) delete entries[key];
      save();
    }
  };
}
