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
