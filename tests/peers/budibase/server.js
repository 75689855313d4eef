'use strict';
// Local stand-in for a Budibase installation's public interface: the user search (the API-key
// check of the sign-in) and the application search, both behind "x-budibase-api-key".
// Usage: node server.js --cert CERT.pem --key KEY.pem; prints "listening <port>".
// Switches: apiKey (the accepted key), apps [..] (with "status" published or development).
const { makeApp, listen, express } = require('../source_peer_common')(require('express'));

const { app, state } = makeApp();

function keyOk(req, res) {
  if (state.switches.apiKey && req.headers['x-budibase-api-key'] === state.switches.apiKey) return true;
  res.status(401).json({ status: 401, message: 'Invalid API key' });
  return false;
}

app.post('/api/public/v1/users/search', express.json(), (req, res) => {
  if (!keyOk(req, res)) return undefined;
  return res.json({ data: [{ _id: 'us_1', email: 'me@budibase.test' }] });
});

app.post('/api/public/v1/applications/search', express.json(), (req, res) => {
  if (!keyOk(req, res)) return undefined;
  if (!req.body || typeof req.body.name !== 'string') return res.status(400).json({ message: 'name required' });
  return res.json({ data: state.switches.apps || [] });
});

listen(app);
