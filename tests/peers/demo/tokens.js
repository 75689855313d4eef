'use strict';
// Checks the bearer tokens the demo's OpenID peer issues: RS256 signature against the keys it
// publishes at "<address>/jwks", the issuer its discovery document names, the audience (when
// given) and the expiry. Shared by the storage fakes and the backend peer in their demo modes;
// no token is ever logged.

const crypto = require('crypto');

function decodePart(part) {
  return JSON.parse(Buffer.from(part, 'base64url').toString('utf8'));
}

function createVerifier({ address, audience, now = () => Date.now() }) {
  let keys = new Map();
  let fetchedAt = 0;
  let issuer = null;

  async function refreshKeys() {
    // At most once a second, so that forged key ids cannot make the peer hammer the issuer.
    if (now() - fetchedAt < 1000) return;
    fetchedAt = now();
    const discovery = await fetch(`${address}/.well-known/openid-configuration`);
    if (discovery.ok) issuer = (await discovery.json()).issuer;
    const answer = await fetch(`${address}/jwks`);
    if (!answer.ok) return;
    const { keys: list } = await answer.json();
    keys = new Map(list.filter((k) => k.kty === 'RSA').map((k) => [k.kid, crypto.createPublicKey({ key: k, format: 'jwk' })]));
  }

  // The token's claims, or null with the reason in `why` ("missing", "malformed", "signature",
  // "issuer", "audience", "expired").
  async function verify(authorization, why = {}) {
    const m = /^Bearer ([A-Za-z0-9_-]+)\.([A-Za-z0-9_-]+)\.([A-Za-z0-9_-]+)$/.exec(authorization || '');
    if (!m) { why.reason = authorization ? 'malformed' : 'missing'; return null; }
    let header;
    let claims;
    try {
      header = decodePart(m[1]);
      claims = decodePart(m[2]);
    } catch {
      why.reason = 'malformed';
      return null;
    }
    if (header.alg !== 'RS256') { why.reason = 'signature'; return null; }
    if (!keys.has(header.kid)) {
      try { await refreshKeys(); } catch { /* the issuer is away: the token cannot be checked */ }
    }
    const key = keys.get(header.kid);
    const signed = Buffer.from(`${m[1]}.${m[2]}`);
    if (!key || !crypto.verify('RSA-SHA256', signed, key, Buffer.from(m[3], 'base64url'))) {
      why.reason = 'signature';
      return null;
    }
    if (!issuer || claims.iss !== issuer) { why.reason = 'issuer'; return null; }
    const audiences = Array.isArray(claims.aud) ? claims.aud : [claims.aud];
    if (audience && !audiences.includes(audience)) { why.reason = 'audience'; return null; }
    if (typeof claims.exp !== 'number' || claims.exp * 1000 <= now()) { why.reason = 'expired'; return null; }
    return claims;
  }

  return { verify };
}

module.exports = { createVerifier };

// A request log to hand out: every credential header shows only that it was there.
function redacted(log) {
  return log.map((entry) => {
    if (!entry.headers) return entry;
    const headers = { ...entry.headers };
    for (const name of ['authorization', 'cookie']) if (headers[name]) headers[name] = '[redacted]';
    return { ...entry, headers };
  });
}

module.exports.redacted = redacted;
