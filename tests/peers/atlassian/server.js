'use strict';
// Local stand-in for the Atlassian identity and API services: the token endpoint (JSON
// bodies), "/me" and the accessible resources (the user's sites).
// Usage: node server.js --cert CERT.pem --key KEY.pem; prints "listening <port>".
// Switches: sites [..] (the accessible resources), email (of "/me"; absent: none), codes {code:
// token} (accepted authorisation codes), refreshTokens {refresh: token}.
const { makeApp, tokenOk, listen, express } = require('../source_peer_common')(require('express'));

const { app, state } = makeApp();

app.post('/oauth/token', express.json(), (req, res) => {
  const body = req.body || {};
  const sw = state.switches;
  let token;
  if (body.grant_type === 'authorization_code') token = (sw.codes || {})[body.code];
  if (body.grant_type === 'refresh_token') token = (sw.refreshTokens || {})[body.refresh_token];
  if (!token || body.client_id === undefined) return res.status(403).json({ error: 'invalid_grant', error_description: 'Unknown grant' });
  state.tokens.add(token);
  return res.json({ access_token: token, refresh_token: `refresh-of-${token}`, expires_in: 3600, token_type: 'Bearer' });
});

app.get('/me', (req, res) => {
  if (!tokenOk(state, req, 'Bearer')) return res.status(401).json({ code: 401, message: 'Unauthorized' });
  const me = { account_id: 'acc-1' };
  if (state.switches.email) me.email = state.switches.email;
  return res.json(me);
});

app.get('/oauth/token/accessible-resources', (req, res) => {
  if (!tokenOk(state, req, 'Bearer')) return res.status(401).json({ code: 401, message: 'Unauthorized' });
  return res.json(state.switches.sites || []);
});

listen(app);
