'use strict';
// What the source peers (atlassian, zoho, budibase) share: TLS from the command line, the request log, switches, accepted
// tokens, "busy" answers (429 with Retry-After) and the listening line. Each peer ends when its
// standard input closes.
const fs = require('fs');
const https = require('https');

function arg(name) {
  const i = process.argv.indexOf(name);
  return i >= 0 ? process.argv[i + 1] : undefined;
}

// `express` comes from the peer's own folder, where npm installed it.
module.exports = (express) => {
function makeApp() {
  const state = { log: [], switches: {}, tokens: new Set(), busy: 0 };
  const app = express();
  app.disable('x-powered-by');
  app.set('etag', false);
  app.use((req, res, next) => {
    if (req.path.startsWith('/_control')) return next();
    const entry = { method: req.method, url: req.originalUrl, headers: { ...req.headers } };
    state.log.push(entry);
    res.on('finish', () => { entry.status = res.statusCode; });
    // Switch "busy": {count, retryAfter} answers that many requests with 429.
    const busy = state.switches.busy;
    if (busy && busy.count > state.busy) {
      state.busy += 1;
      res.set('Retry-After', String(busy.retryAfter || 1));
      return res.status(429).json({ error: 'too_many_requests', message: 'Slow down' });
    }
    return next();
  });
  app.post('/_control/reset', (req, res) => {
    state.log = []; state.switches = {}; state.tokens = new Set(); state.busy = 0;
    res.json({ ok: true });
  });
  app.post('/_control/switches', express.json({ limit: '10mb' }), (req, res) => {
    state.switches = req.body || {}; state.busy = 0; res.json({ ok: true });
  });
  app.post('/_control/token', express.json(), (req, res) => { state.tokens.add(req.body.token); res.json({ ok: true }); });
  app.post('/_control/expire', express.json(), (req, res) => { state.tokens.delete(req.body.token); res.json({ ok: true }); });
  app.get('/_control/log', (req, res) => res.json(state.log));
  return { app, state };
}

// The bearer token of the request under `scheme`, when the peer accepts it.
function tokenOk(state, req, scheme) {
  const m = new RegExp(`^${scheme} (.+)$`).exec(req.headers.authorization || '');
  return !!m && state.tokens.has(m[1]);
}

function listen(app) {
  app.use((req, res) => res.status(404).json({ error: 'not_found', message: 'Unknown address' }));
  const tls = { cert: fs.readFileSync(arg('--cert')), key: fs.readFileSync(arg('--key')) };
  const server = https.createServer(tls, app);
  server.listen(0, '127.0.0.1', () => process.stdout.write(`listening ${server.address().port}\n`));
  const stop = () => process.exit(0);
  process.on('SIGTERM', stop);
  process.on('SIGINT', stop);
  process.stdin.on('end', stop);
  process.stdin.resume();
}

return { makeApp, tokenOk, listen, express };
};
