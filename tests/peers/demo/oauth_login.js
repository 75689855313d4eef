'use strict';
// The OAuth sign-in of the demo's Google Drive and DRACOON fakes: an authorisation page with a
// login form for the demo organisation's accounts, codes bound to the client, the redirect
// address and the PKCE challenge, and access and refresh tokens signed with a key kept in the
// data folder, so that a signed-in demo profile stays signed in across restarts. Tokens and
// passwords are never logged.

const crypto = require('crypto');
const fs = require('fs');
const path = require('path');

const CODE_LIFETIME_MS = 5 * 60 * 1000;
const PENDING_LIFETIME_MS = 30 * 60 * 1000;

function escapeHtml(text) {
  return String(text).replace(/[&<>"']/g, (c) => ({
    '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;',
  })[c]);
}

// The key that signs the tokens of the service `name`, made once in the data folder (the launcher
// makes both before any peer starts, so no two peers make one at once).
function signingKey(dataDir, name) {
  const file = path.join(dataDir, `${name}-oauth.key`);
  try {
    const key = fs.readFileSync(file);
    if (key.length === 32) return key;
  } catch { /* made below */ }
  const key = crypto.randomBytes(32);
  fs.writeFileSync(file, key, { mode: 0o600 });
  return key;
}

function sameSecret(a, b) {
  const x = Buffer.from(String(a));
  const y = Buffer.from(String(b));
  return x.length === y.length && crypto.timingSafeEqual(x, y);
}

// `accounts`: [{username, password, sub, name, email}]; `clients`: client id → secret;
// `redirectUris`: the redirect addresses accepted; `title`: the page's heading.
function createOAuth({ dataDir, name, title, accounts, clients, redirectUris,
  accessLifetimeS = 3600, now = () => Date.now() }) {
  const key = signingKey(dataDir, name);
  const pending = new Map();
  const codes = new Map();

  function sign(payload) {
    const body = Buffer.from(JSON.stringify({ ...payload, svc: name })).toString('base64url');
    const mac = crypto.createHmac('sha256', key).update(body).digest('base64url');
    return `${body}.${mac}`;
  }

  // The claims of a token of this service and kind, or null.
  function check(token, kind) {
    const m = /^([A-Za-z0-9_-]+)\.([A-Za-z0-9_-]+)$/.exec(String(token || ''));
    if (!m) return null;
    const mac = crypto.createHmac('sha256', key).update(m[1]).digest('base64url');
    if (!sameSecret(mac, m[2])) return null;
    let claims;
    try { claims = JSON.parse(Buffer.from(m[1], 'base64url').toString('utf8')); } catch { return null; }
    if (claims.svc !== name || claims.kind !== kind) return null;
    if (claims.exp !== undefined && claims.exp * 1000 <= now()) return null;
    return claims;
  }

  const accountOfSub = (sub) => accounts.find((a) => a.sub === sub) || null;

  function loginPage(id, message) {
    return `<!DOCTYPE html><html><head><meta charset="utf-8"><title>${escapeHtml(title)}</title></head>
<body><h1>${escapeHtml(title)}</h1>
<form id="login" method="post" action="login">
<input type="hidden" name="request" value="${escapeHtml(id)}">
<p id="message">${escapeHtml(message || '')}</p>
<label>User name <input id="username" name="username" autocomplete="username"></label>
<label>Password <input id="password" name="password" type="password"></label>
<button id="sign-in" type="submit">Sign in</button>
</form></body></html>`;
  }

  function errorPage(message) {
    return { status: 400, html: `<!DOCTYPE html><html><body><p id="message">${escapeHtml(message)}</p></body></html>` };
  }

  function sweep() {
    const t = now();
    for (const [id, p] of pending) if (p.expires < t) pending.delete(id);
    for (const [code, c] of codes) if (c.expires < t) codes.delete(code);
  }

  // GET of the authorisation page: {status, html}.
  function authorize(query) {
    sweep();
    if (query.response_type !== 'code') return errorPage('Only the code flow is offered.');
    if (!Object.prototype.hasOwnProperty.call(clients, query.client_id || '')) return errorPage('Unknown client.');
    if (!redirectUris.includes(query.redirect_uri)) return errorPage('This redirect address is not registered.');
    if (query.code_challenge && query.code_challenge_method !== 'S256') return errorPage('Only S256 challenges.');
    const id = crypto.randomBytes(12).toString('base64url');
    pending.set(id, { clientId: query.client_id, redirectUri: query.redirect_uri, state: query.state,
      challenge: query.code_challenge || null, scope: query.scope || '', expires: now() + PENDING_LIFETIME_MS });
    return { status: 200, html: loginPage(id) };
  }

  // POST of the login form: {status, html} or {redirect}.
  function login(form) {
    sweep();
    const request = pending.get(form.request || '');
    if (!request) return errorPage('This sign-in has expired: start it again.');
    const account = accounts.find((a) => a.username === form.username);
    if (!account || !sameSecret(account.password, form.password || '')) {
      return { status: 200, html: loginPage(form.request, 'Wrong user name or password.') };
    }
    pending.delete(form.request);
    const code = crypto.randomBytes(16).toString('base64url');
    codes.set(code, { ...request, sub: account.sub, expires: now() + CODE_LIFETIME_MS });
    const target = new URL(request.redirectUri);
    target.searchParams.set('code', code);
    if (request.state !== undefined) target.searchParams.set('state', request.state);
    return { redirect: target.toString() };
  }

  function issue(sub, clientId, scope, withRefresh) {
    const body = {
      access_token: sign({ kind: 'access', sub, cid: clientId, exp: Math.floor(now() / 1000) + accessLifetimeS }),
      token_type: 'Bearer', expires_in: accessLifetimeS, scope,
    };
    if (withRefresh) body.refresh_token = sign({ kind: 'refresh', sub, cid: clientId, n: crypto.randomBytes(6).toString('hex') });
    return body;
  }

  // The token endpoint, given the form and the client as authenticated by the caller (id and
  // secret from the form or a Basic header): {status, body}.
  function token(form, client) {
    sweep();
    const bad = (error, status = 400) => ({ status, body: { error, error_description: error } });
    if (!client || !Object.prototype.hasOwnProperty.call(clients, client.id) || !sameSecret(clients[client.id], client.secret || '')) {
      return bad('invalid_client', 401);
    }
    if (form.grant_type === 'authorization_code') {
      const code = codes.get(form.code || '');
      codes.delete(form.code || '');
      if (!code || code.clientId !== client.id || code.redirectUri !== form.redirect_uri) return bad('invalid_grant');
      if (code.challenge) {
        const hashed = crypto.createHash('sha256').update(String(form.code_verifier || '')).digest('base64url');
        if (!sameSecret(hashed, code.challenge)) return bad('invalid_grant');
      }
      return { status: 200, body: issue(code.sub, client.id, code.scope, true) };
    }
    if (form.grant_type === 'refresh_token') {
      const claims = check(form.refresh_token, 'refresh');
      if (!claims || claims.cid !== client.id || !accountOfSub(claims.sub)) return bad('invalid_grant');
      return { status: 200, body: issue(claims.sub, client.id, form.scope || '', true) };
    }
    return bad('unsupported_grant_type');
  }

  // The account of a request's "Authorization: Bearer …", or null.
  function accountOf(authorization) {
    const m = /^Bearer (.+)$/.exec(authorization || '');
    const claims = m && check(m[1], 'access');
    return claims ? accountOfSub(claims.sub) : null;
  }

  function readForm(req) {
    return new Promise((resolve) => {
      const chunks = [];
      req.on('data', (c) => chunks.push(c));
      req.on('end', () => resolve(Object.fromEntries(new URLSearchParams(Buffer.concat(chunks).toString('utf8')))));
    });
  }

  // The page, the login form's post and the token endpoint on an express app, at the paths
  // {authorize, login, token}; the login path is the page's relative "login".
  function mount(app, paths) {
    app.get(paths.authorize, (req, res) => {
      const page = authorize(req.query);
      res.status(page.status).type('html').send(page.html);
    });
    app.post(paths.login, async (req, res) => {
      const answer = login(await readForm(req));
      if (answer.redirect) return res.redirect(302, answer.redirect);
      return res.status(answer.status).type('html').send(answer.html);
    });
    app.post(paths.token, async (req, res) => {
      const form = await readForm(req);
      const answer = token(form, clientOf(req.headers.authorization, form));
      res.status(answer.status).json(answer.body);
    });
  }

  return { authorize, login, token, accountOf, mount };
}

// The client of a token request: a Basic header, else the form's client_id and client_secret.
function clientOf(authorization, form) {
  const m = /^Basic (.+)$/.exec(authorization || '');
  if (m) {
    const text = Buffer.from(m[1], 'base64').toString('utf8');
    const colon = text.indexOf(':');
    if (colon < 0) return null;
    return { id: decodeURIComponent(text.slice(0, colon)), secret: decodeURIComponent(text.slice(colon + 1)) };
  }
  return form.client_id ? { id: form.client_id, secret: form.client_secret || '' } : null;
}

// For a peer that takes the tokens of the service `name` of this data folder (the backend): the
// account of a request's "Authorization: Bearer …", or null.
function tokenChecker(dataDir, name, accounts) {
  return createOAuth({ dataDir, name, title: name, accounts, clients: {}, redirectUris: [] }).accountOf;
}

module.exports = { createOAuth, clientOf, escapeHtml, signingKey, tokenChecker };
