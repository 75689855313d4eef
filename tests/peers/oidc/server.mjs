// A local OpenID provider that answers on the Microsoft identity platform's paths
// ("/common/oauth2/v2.0/authorize", "/common/oauth2/v2.0/token", or a tenant id in place of
// "common"), issues JWT access tokens with the claims "tid", "upn", "unique_name" and "name",
// refresh tokens, and serves a small Graph profile at "/v1.0/me".
//
// Started by the tests: `node server.mjs` with the environment
//   OIDC_CLIENT_ID   the public client's id
//   OIDC_TENANT_ID   the one tenant id accepted in place of "common"
//   OIDC_PORT        the port to listen on (default: a free one)
//   OIDC_ACCOUNTS_FILE  the accounts of the login form
//   OIDC_STATE_DIR   keeps the signing key, grants and refresh tokens there across restarts
// `--auto-login ACCOUNT` (demo_login.mjs) signs that account in without the form, for tests.
// It listens on 127.0.0.1 on a free port, prints {"port": N} as its first line, and ends when
// its standard input closes (so it never outlives the test).
//
// Test hooks:
//   POST /interaction/:uid/login   form field "login": signs that account in (no password)
//   POST /test/token-status?status=N   the next token request is answered with status N
//   GET  /test/requests            the requests seen so far (method, path, tenant, grant type)
//   POST /v1.0/me/items            counts calls; answers 201, or 401 without a valid token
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

const privateJwk = await signingKey(async () => {
  const { privateKey } = await generateKeyPair('RS256', { extractable: true });
  return { ...(await exportJWK(privateKey)), alg: 'RS256', use: 'sig', kid: 'k1' };
});
const { d, p, q, dp, dq, qi, ...publicJwk } = privateJwk;
const verifyKeys = createLocalJWKSet({ keys: [publicJwk] });

const requests = [];
let nextTokenStatus = null;
let itemPosts = 0;
let issuer = '';

function claimsOf(accountId) {
  const account = accounts[accountId] || { name: accountId, upn: `${accountId}@contoso.test` };
  const claims = { tid: tenantId, name: account.name, unique_name: account.unique_name };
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
  redirect_uris: ['http://localhost:8080', 'http://127.0.0.1/auth.html'],
};
const provider = new Provider('http://127.0.0.1', {
  clients: [client, ...extraClients(client)],
  ...(stateAdapter() ? { adapter: stateAdapter() } : {}),
  scopes,
  claims: { openid: ['sub'], profile: ['name'] },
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
    return { accountId: id, claims: async () => ({ sub: id, name: claimsOf(id).name }) };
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
    grant.addOIDCScope(scopes.join(' '));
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
    if (url.pathname.startsWith('/interaction/') && req.method === 'GET') {
      const details = await provider.interactionDetails(req, res);
      if (details.prompt.name === 'login') {
        res.writeHead(200, { 'content-type': 'text/plain' });
        return res.end(`login ${details.uid}`);
      }
      return await provider.interactionFinished(req, res, { consent: {} }, { mergeWithLastSubmission: true });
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
