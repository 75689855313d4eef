// A local OpenID provider that answers on the Microsoft identity platform's paths
// ("/common/oauth2/v2.0/authorize", "/common/oauth2/v2.0/token", or a tenant id in place of
// "common"), issues JWT access tokens with the claims "tid", "upn", "unique_name" and "name",
// refresh tokens, and serves a small Graph profile at "/v1.0/me".
//
// Started by the tests: `node server.mjs` with the environment
//   OIDC_CLIENT_ID   the public client's id
//   OIDC_TENANT_ID   the one tenant id accepted in place of "common"
//   OIDC_PORT        the port to listen on (default: a free one)
//   OIDC_STATE_DIR   keeps the signing key, grants and refresh tokens there across restarts
//   OIDC_REDIRECT_URIS   further redirect URIs of the client, separated by commas
//   OIDC_ACCOUNTS_FILE   a JSON list of {"username","password","sub","name","email","tid"}: the
//                    accounts of the browser login form (default: alice / wonderland)
// `--auto-login ACCOUNT` (demo_login.mjs) signs that account in without the form, for tests.
// It listens on 127.0.0.1 on a free port, prints {"port": N} as its first line, and ends when
// its standard input closes (so it never outlives the test).
//
// Browsers (requests that accept text/html) get an HTML login form at /interaction/:uid that
// checks user name and password; other clients get the text "login <uid>".
//
// Test hooks:
//   POST /interaction/:uid/login   form field "login": signs that account in (no password)
//   POST /test/token-status?status=N   the next token request is answered with status N
//   POST /test/token-hold          token requests wait (listed in /test/requests as "held")
//   POST /test/token-release       the waiting token requests go on
//   GET  /test/requests            the requests seen so far (method, path, tenant, grant type)
//   POST /v1.0/me/items            counts calls; answers 201, or 401 without a valid token
//   GET  /test/pages/permission[?kind=geo]  a page that asks to show notifications (or for the
//                                  position); its title tells the answer
//   GET  /test/pages/go?to=URL&how=link|script|redirect|image|popup
//                                  leads to URL by a link (id "go"), a script, a server
//                                  redirect, a picture or a new window
import fs from 'node:fs';
import http from 'node:http';
import { generateKeyPair, exportJWK, createLocalJWKSet, jwtVerify } from 'jose';
import Provider from 'oidc-provider';
import { autoLogin, extraClients, signingKey, stateAdapter } from './demo_login.mjs';

const clientId = process.env.OIDC_CLIENT_ID || 'test-client';
const tenantId = process.env.OIDC_TENANT_ID || '11111111-2222-3333-4444-555555555555';
const scopes = [
  'openid', 'offline_access', 'user.read', 'Sites.Read.All', 'Files.ReadWrite',
  'Files.ReadWrite.All', 'User.ReadBasic.All', 'Directory.Read.All',
];

const accounts = {
  alice: { name: 'Alice Example', upn: 'alice@contoso.test' },
  // Has no "upn": the sign-in falls back to "unique_name".
  bob: { name: 'Bob Example', unique_name: 'bob@contoso.test' },
};

// The accounts of the browser login form, by user name.
const formAccounts = new Map();
function loadFormAccounts() {
  const file = process.env.OIDC_ACCOUNTS_FILE;
  const list = file
    ? JSON.parse(fs.readFileSync(file, 'utf8'))
    : [{ username: 'alice', password: 'wonderland', sub: 'alice', name: 'Alice Example',
      email: 'alice@contoso.test' }];
  for (const entry of Array.isArray(list) ? list : []) {
    if (!entry || typeof entry.username !== 'string' || typeof entry.password !== 'string') continue;
    const sub = typeof entry.sub === 'string' && entry.sub ? entry.sub : entry.username;
    formAccounts.set(entry.username, { ...entry, sub });
    if (!accounts[sub]) {
      accounts[sub] = { name: entry.name || entry.username, upn: entry.email || `${sub}@contoso.test` };
      if (entry.tid) accounts[sub].tid = entry.tid;
    }
  }
}
loadFormAccounts();

const redirectUris = ['http://localhost:8080', 'http://127.0.0.1/auth.html'];
for (const uri of (process.env.OIDC_REDIRECT_URIS || '').split(',')) {
  if (uri.trim() && !redirectUris.includes(uri.trim())) redirectUris.push(uri.trim());
}

function escapeHtml(text) {
  return String(text).replace(/[&<>"']/g, (c) => ({
    '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;',
  })[c]);
}

function loginForm(uid, message) {
  return `<!DOCTYPE html><html><head><meta charset="utf-8"><title>Sign in</title></head><body>
<form id="login" method="post" action="/interaction/${escapeHtml(uid)}/form">
<p id="message">${escapeHtml(message || '')}</p>
<label>User name <input id="username" name="username" autocomplete="username"></label>
<label>Password <input id="password" name="password" type="password"></label>
<button id="sign-in" type="submit">Sign in</button>
</form></body></html>`;
}

function sendHtml(res, status, html) {
  res.writeHead(status, { 'content-type': 'text/html; charset=utf-8' });
  res.end(html);
}

function testPage(url) {
  const to = url.searchParams.get('to') || '';
  const how = url.searchParams.get('how') || 'link';
  const target = escapeHtml(to);
  const script = JSON.stringify(to).replace(/</g, '\\u003c');
  switch (how) {
    case 'script':
      return `<!DOCTYPE html><html><body><script>location.href = ${script};</script></body></html>`;
    case 'image':
      return `<!DOCTYPE html><html><body><img id="go" src="${target}"></body></html>`;
    case 'popup':
      return `<!DOCTYPE html><html><body><a id="go" href="${target}" target="_blank">go</a></body></html>`;
    default:
      return `<!DOCTYPE html><html><body><a id="go" href="${target}">go</a></body></html>`;
  }
}

const privateJwk = await signingKey(async () => {
  const { privateKey } = await generateKeyPair('RS256', { extractable: true });
  return { ...(await exportJWK(privateKey)), alg: 'RS256', use: 'sig', kid: 'k1' };
});
const { d, p, q, dp, dq, qi, ...publicJwk } = privateJwk;
const verifyKeys = createLocalJWKSet({ keys: [publicJwk] });

const requests = [];
let nextTokenStatus = null;
// Set while token requests are held back: {released, release}.
let tokenHold = null;
let itemPosts = 0;
let issuer = '';

function claimsOf(accountId) {
  const account = accounts[accountId] || { name: accountId, upn: `${accountId}@contoso.test` };
  const claims = { tid: account.tid || tenantId, name: account.name, unique_name: account.unique_name };
  if (account.upn) claims.upn = account.upn;
  if (!claims.unique_name) delete claims.unique_name;
  return claims;
}

function resource() {
  return `${issuer}/graph`;
}

const client = {
  client_id: clientId,
  application_type: 'native',
  token_endpoint_auth_method: 'none',
  grant_types: ['authorization_code', 'refresh_token'],
  response_types: ['code'],
  redirect_uris: redirectUris,
};
const provider = new Provider('http://127.0.0.1', {
  clients: [client, ...extraClients(client)],
  ...(stateAdapter() ? { adapter: stateAdapter() } : {}),
  scopes,
  claims: { openid: ['sub'], profile: ['name'], email: ['email'] },
  jwks: { keys: [privateJwk] },
  cookies: { keys: ['corvanta-test-cookie-key'] },
  routes: { authorization: '/oauth2/v2.0/authorize', token: '/oauth2/v2.0/token' },
  interactions: { url: (_ctx, interaction) => `/interaction/${interaction.uid}` },
  features: {
    devInteractions: { enabled: false },
    resourceIndicators: {
      enabled: true,
      defaultResource: () => resource(),
      useGrantedResource: () => true,
      getResourceServerInfo: () => ({
        scope: scopes.filter((s) => s !== 'openid' && s !== 'offline_access').join(' '),
        audience: resource(),
        accessTokenFormat: 'jwt',
        accessTokenTTL: 3600,
      }),
    },
  },
  async findAccount(_ctx, id) {
    const claims = claimsOf(id);
    return { accountId: id, claims: async () => ({ sub: id, name: claims.name, email: claims.upn || claims.unique_name }) };
  },
  async extraTokenClaims(_ctx, token) {
    return token.accountId ? claimsOf(token.accountId) : undefined;
  },
  async issueRefreshToken(_ctx, client) {
    return client.grantTypeAllowed('refresh_token');
  },
  async loadExistingGrant(ctx) {
    // Every sign-in grants what it asks for: the tests play a user who always agrees.
    const { Grant } = ctx.oidc.provider;
    const grant = new Grant({ clientId: ctx.oidc.client.clientId, accountId: ctx.oidc.session.accountId });
    grant.addOIDCScope([...scopes, 'profile', 'email'].join(' '));
    grant.addResourceScope(resource(), scopes.join(' '));
    await grant.save();
    return grant;
  },
});
provider.proxy = false;

async function readBody(req) {
  const chunks = [];
  for await (const chunk of req) chunks.push(chunk);
  return Buffer.concat(chunks).toString('utf8');
}

function sendJson(res, status, body) {
  res.writeHead(status, { 'content-type': 'application/json' });
  res.end(JSON.stringify(body));
}

async function bearerClaims(req) {
  const header = req.headers.authorization || '';
  if (!header.startsWith('Bearer ')) return null;
  try {
    const { payload } = await jwtVerify(header.slice(7), verifyKeys, { audience: resource() });
    return payload;
  } catch {
    return null;
  }
}

const callback = provider.callback();

const server = http.createServer(async (req, res) => {
  try {
    const url = new URL(req.url, issuer);
    const tenantMatch = url.pathname.match(/^\/([^/]+)(\/oauth2\/v2\.0\/(authorize|token))$/);
    if (tenantMatch) {
      const tenant = tenantMatch[1];
      if (tenant !== 'common' && tenant !== tenantId) return sendJson(res, 404, { error: 'unknown tenant' });
      const entry = { method: req.method, path: url.pathname, tenant };
      requests.push(entry);
      if (tenantMatch[3] === 'token') {
        if (nextTokenStatus) {
          const status = nextTokenStatus;
          nextTokenStatus = null;
          return sendJson(res, status, status < 300 ? { access_token: 'x', refresh_token: 'y' } : { error: 'server_error' });
        }
        // The grant type is read here, and the provider takes the read body from req.body.
        const form = new URLSearchParams(await readBody(req));
        entry.grantType = form.get('grant_type');
        // Microsoft accepts "offline_access" again on a refresh; the provider keeps it out of the
        // refresh token's scope and would refuse it.
        if (entry.grantType === 'refresh_token' && form.has('scope')) {
          form.set('scope', form.get('scope').split(' ').filter((s) => s !== 'offline_access').join(' '));
        }
        req.body = form.toString();
        if (tokenHold) {
          entry.held = true;
          await tokenHold.released;
        }
      }
      entry.query = Object.fromEntries(url.searchParams);
      // Microsoft's account picker has no counterpart here: it is a login prompt.
      if (url.searchParams.get('prompt') === 'select_account') url.searchParams.set('prompt', 'login');
      req.url = tenantMatch[2] + url.search;
      return callback(req, res);
    }
    const login = url.pathname.match(/^\/interaction\/([^/]+)\/login$/);
    if (login && req.method === 'POST') {
      const form = new URLSearchParams(await readBody(req));
      req.url = url.pathname;
      return await provider.interactionFinished(req, res,
        { login: { accountId: form.get('login') || 'alice' } }, { mergeWithLastSubmission: false });
    }
    if (await autoLogin(req, res, provider, url)) return undefined;
    const formPost = url.pathname.match(/^\/interaction\/([^/]+)\/form$/);
    if (formPost && req.method === 'POST') {
      const form = new URLSearchParams(await readBody(req));
      const account = formAccounts.get(form.get('username') || '');
      if (!account || account.password !== form.get('password')) {
        return sendHtml(res, 200, loginForm(formPost[1], 'Wrong user name or password.'));
      }
      req.url = url.pathname;
      return await provider.interactionFinished(req, res,
        { login: { accountId: account.sub } }, { mergeWithLastSubmission: false });
    }
    if (url.pathname === '/test/pages/permission') {
      const ask = url.searchParams.get('kind') === 'geo'
        ? `navigator.geolocation.getCurrentPosition(() => { document.title = 'granted'; },
  (e) => { document.title = e.code === 1 ? 'denied' : 'failed'; });`
        : "Notification.requestPermission().then((p) => { document.title = p; });";
      return sendHtml(res, 200, `<!DOCTYPE html><html><head><title>asking</title></head><body>
<script>${ask}</script></body></html>`);
    }
    if (url.pathname === '/test/pages/go') {
      if (url.searchParams.get('how') === 'redirect') {
        res.writeHead(302, { location: url.searchParams.get('to') || '/' });
        return res.end();
      }
      return sendHtml(res, 200, testPage(url));
    }
    if (url.pathname.startsWith('/interaction/') && req.method === 'GET') {
      const details = await provider.interactionDetails(req, res);
      if (details.prompt.name === 'login') {
        if ((req.headers.accept || '').includes('text/html')) {
          return sendHtml(res, 200, loginForm(details.uid));
        }
        res.writeHead(200, { 'content-type': 'text/plain' });
        return res.end(`login ${details.uid}`);
      }
      return await provider.interactionFinished(req, res, { consent: {} }, { mergeWithLastSubmission: true });
    }
    if (url.pathname === '/test/token-hold' && req.method === 'POST') {
      if (!tokenHold) {
        let release;
        tokenHold = { released: new Promise((r) => { release = r; }) };
        tokenHold.release = release;
      }
      return sendJson(res, 200, { ok: true });
    }
    if (url.pathname === '/test/token-release' && req.method === 'POST') {
      if (tokenHold) tokenHold.release();
      tokenHold = null;
      return sendJson(res, 200, { ok: true });
    }
    if (url.pathname === '/test/token-status' && req.method === 'POST') {
      nextTokenStatus = Number(url.searchParams.get('status'));
      return sendJson(res, 200, { ok: true });
    }
    if (url.pathname === '/test/requests') return sendJson(res, 200, { requests, itemPosts });
    if (url.pathname === '/v1.0/me' && req.method === 'GET') {
      const claims = await bearerClaims(req);
      if (!claims) return sendJson(res, 401, { error: { code: 'InvalidAuthenticationToken' } });
      return sendJson(res, 200, { id: `${claims.sub}-id`, displayName: claims.name,
        userPrincipalName: claims.upn || claims.unique_name });
    }
    if (url.pathname === '/v1.0/me/items' && req.method === 'POST') {
      await readBody(req);
      const claims = await bearerClaims(req);
      if (!claims) return sendJson(res, 401, { error: { code: 'InvalidAuthenticationToken' } });
      itemPosts += 1;
      return sendJson(res, 201, { id: `item-${itemPosts}` });
    }
    return callback(req, res);
  } catch (error) {
    if (!res.headersSent) sendJson(res, 500, { error: String(error && error.message) });
  }
});

server.listen(Number(process.env.OIDC_PORT || 0), '127.0.0.1', () => {
  const { port } = server.address();
  issuer = `http://127.0.0.1:${port}`;
  process.stdout.write(`${JSON.stringify({ port })}\n`);
});

process.stdin.on('end', () => process.exit(0));
process.stdin.on('close', () => process.exit(0));
process.stdin.resume();
