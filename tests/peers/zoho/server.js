'use strict';
// Local stand-in for Zoho accounts and the Zoho CRM interface: the token endpoint (multipart
// code exchange, refresh in a form body), the current user and the organisation.
// Usage: node server.js --cert CERT.pem --key KEY.pem; prints "listening <port>".
// Switches: users [..], org [..] (the lists the CRM answers), codes {code: token},
// refreshTokens {refresh: token}, noRefreshToken (token answers without "refresh_token").
const { makeApp, tokenOk, listen, express } = require('../source_peer_common')(require('express'));

const { app, state } = makeApp();

// The fields of a multipart/form-data body, read without a library: the tests send small ones.
function multipartFields(req, raw) {
  const m = /boundary="?([^";]+)"?/.exec(req.headers['content-type'] || '');
  if (!m) return null;
  const fields = {};
  for (const part of raw.split(`--${m[1]}`)) {
    const name = /name="([^"]+)"/.exec(part);
    const at = part.indexOf('\r\n\r\n');
    if (name && at >= 0) fields[name[1]] = part.slice(at + 4).replace(/\r\n$/, '');
  }
  return fields;
}

app.post('/oauth/v2/token', express.text({ type: '*/*' }), (req, res) => {
  const type = req.headers['content-type'] || '';
  let fields;
  if (type.startsWith('multipart/form-data')) fields = multipartFields(req, req.body || '');
  else fields = Object.fromEntries(new URLSearchParams(req.body || ''));
  const sw = state.switches;
  let token;
  if (fields && fields.grant_type === 'authorization_code') token = (sw.codes || {})[fields.code];
  if (fields && fields.grant_type === 'refresh_token') token = (sw.refreshTokens || {})[fields.refresh_token];
  if (!token || !fields.client_secret) return res.status(400).json({ error: 'invalid_code' });
  state.tokens.add(token);
  const answer = { access_token: token, expires_in: 3600, api_domain: 'crm.test', token_type: 'Bearer' };
  if (!sw.noRefreshToken) answer.refresh_token = `refresh-of-${token}`;
  return res.json(answer);
});

function crm(list) {
  return (req, res) => {
    if (!tokenOk(state, req, 'Zoho-oauthtoken')) return res.status(401).json({ code: 'INVALID_TOKEN', message: 'invalid oauth token', status: 'error' });
    return res.json({ [list]: state.switches[list] || [] });
  };
}
app.get('/crm/v2/users', crm('users'));
app.get('/crm/v2/org', crm('org'));

listen(app);
