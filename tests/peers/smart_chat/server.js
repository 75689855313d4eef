'use strict';
// Local stand-in for the AI chat service: sessions per drive, one server-sent event stream per
// session and prompts answered on that stream.
//
// Usage: node server.js --cert CERT.pem --key KEY.pem [--demo ANSWERS.json]
// Prints "listening <port>" once it accepts connections on 127.0.0.1 (port chosen here).
//   POST /create_session {driveId}   → {"sessionId"}; needs "Authorization: Bearer <accepted>"
//                                      and "CORVANTACONNECTION"
//   POST /stream {sessionId}         → text/event-stream of the session (no token needed)
//   POST /prompt {sessionId, prompt, history} → 200 {} and the answer on the session's stream;
//                                      400 for an unknown session
// Test control:
//   POST /_control/reset, /_control/token {token}, /_control/switches {...}, GET /_control/log
// Switches (all optional):
//   chunkBytes N      the stream is written in pieces of N bytes
//   pauseMs N         between pieces and events
//   crlf              lines end with CR LF
//   noise             comments, "event:"/"id:"/"retry:" lines, an unknown type and non-JSON data
//   breakAfter N      the stream connection is cut after N bytes of an answer
//   stall             the answer stops after its first token, the stream stays open
//   busy {count, retryAfter}  that many prompts answered 429 with Retry-After (text as given)
//   promptStatus {status, count}  that many prompts answered with this status
//   createStatus N    /create_session answers with this status
//   errorEvent        the answer ends with an "error" event instead of "end"
//   tokenFirst        the answer has no "documents" event
//   endAlone          the answer is one "end" event
//   sessionId TEXT    the id /create_session hands out (e.g. "Test-Session"); null: none at all
//   answer {docs, tokens}  the answer to every prompt
//   hugeLine N        an event of N bytes without a blank line, then the answer
// In demo mode (--demo FILE) any bearer token is accepted and answers come from the file:
// {"drives": {driveId: {"years": {"2023": [docs]}, "byNumber": {"1234": doc}}}}.
const fs = require('fs');
const https = require('https');

function arg(name) {
  const i = process.argv.indexOf(name);
  return i >= 0 ? process.argv[i + 1] : undefined;
}

const demoFile = arg('--demo');
let state;
function reset() {
  state = { log: [], switches: {}, tokens: new Set(), sessions: new Map(), counter: 0, busy: 0, failed: 0 };
}
reset();

function send(res, status, body, headers) {
  res.writeHead(status, { 'Content-Type': 'application/json', ...(headers || {}) });
  res.end(JSON.stringify(body));
}

function readBody(req) {
  return new Promise((resolve) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => resolve(Buffer.concat(chunks).toString('utf8')));
  });
}

function tokenOk(req) {
  const m = /^Bearer (.+)$/.exec(req.headers.authorization || '');
  if (!m) return false;
  return demoFile ? true : state.tokens.has(m[1]);
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Writes `text` to the session's stream as the switches say; false once the stream is gone.
async function write(session, text) {
  const sw = state.switches;
  const data = Buffer.from(sw.crlf ? text.replace(/\n/g, '\r\n') : text, 'utf8');
  const size = sw.chunkBytes || data.length || 1;
  for (let at = 0; at < data.length; at += size) {
    if (!session.res || session.res.destroyed) return false;
    let piece = data.subarray(at, at + size);
    if (sw.breakAfter !== undefined) {
      const left = sw.breakAfter - session.written;
      if (left <= 0 || piece.length > left) {
        if (left > 0) session.res.write(piece.subarray(0, left));
        session.res.socket.destroy();
        session.res = null;
        return false;
      }
    }
    session.res.write(piece);
    session.written += piece.length;
    if (sw.pauseMs) await sleep(sw.pauseMs);
  }
  return true;
}

const event = (object) => `data: ${JSON.stringify(object)}\n\n`;

function demoAnswer(session, prompt) {
  let answers = {};
  try { answers = JSON.parse(fs.readFileSync(demoFile, 'utf8')); } catch (e) { answers = {}; }
  const drive = (answers.drives || {})[session.driveId];
  if (!drive) return { docs: [], tokens: ['I find no documents in this library yet.'] };
  const year = /\b(20\d\d)\b/.exec(prompt);
  const number = /\b(\d{3,4})\b/.exec(prompt.replace(/\b20\d\d\b/g, ''));
  if (year && drive.years && drive.years[year[1]]) {
    const docs = drive.years[year[1]];
    const cited = docs.slice(0, 3);
    const tokens = [`In ${year[1]} `, `${docs.length} invoices `, 'came in.<br>', 'For example: '];
    cited.forEach((d, i) => tokens.push(`[${d.fileName}](https://source.invalid/?chunkId=${d.chunkId})${i + 1 < cited.length ? ', ' : '.'}`));
    return { docs: cited, tokens };
  }
  if (number && drive.byNumber && drive.byNumber[number[1]]) {
    const d = drive.byNumber[number[1]];
    return { docs: [d], tokens: [`The invoice ${number[1]} `, `is [${d.fileName}](https://source.invalid/?chunkId=${d.chunkId}).`] };
  }
  return { docs: [], tokens: ['Ask me about the invoices of a year ', 'or about one invoice by its number.'] };
}

function answerFor(session, prompt) {
  const sw = state.switches;
  if (sw.answer) return sw.answer;
  if (demoFile) return demoAnswer(session, prompt);
  const docs = [
    { id: 'doc-1', tenantId: 't1', driveId: session.driveId, driveName: 'Invoices', fileName: 'Invoice 1.pdf',
      link: 'https://example.test/doc-1', chunkId: 'c1', content: 'Invoice 1\n----\nTotal 100 EUR' },
    { id: 'doc-2', tenantId: 't1', driveId: session.driveId, fileName: 'Invoice 2.pdf', chunkId: 'c2',
      content: 'Invoice 2\n----\nTotal 200 EUR' },
  ];
  return { docs, tokens: ['You asked: ', prompt, '<br>', 'See [Invoice 1](https://x.test/?chunkId=c1).'] };
}

async function answer(session, prompt) {
  const sw = state.switches;
  session.written = 0;
  if (sw.hugeLine) {
    const filler = 'x'.repeat(sw.hugeLine);
    if (!(await write(session, `data: ${filler}`))) return;
    if (!(await write(session, '\n\n'))) return;
  }
  if (sw.noise) {
    const noise = ': a comment\nevent: message\nid: 7\nretry: 1000\n\ndata: not json\n\n' +
      event({ type: 'start' }) + event({ type: 'unknown', content: 'x' }) +
      event({ type: 'documents', docs: [{ id: 'broken' }] });
    if (!(await write(session, noise))) return;
  }
  if (sw.endAlone) { await write(session, event({ type: 'end' })); return; }
  const { docs, tokens } = answerFor(session, prompt);
  if (!sw.tokenFirst && !(await write(session, event({ type: 'documents', docs })))) return;
  for (let i = 0; i < tokens.length; i += 1) {
    if (!(await write(session, event({ type: 'token', content: tokens[i] })))) return;
    if (sw.stall) return;
  }
  await write(session, event({ type: sw.errorEvent ? 'error' : 'end' }));
}

async function handle(req, res) {
  const url = req.url.split('?')[0];
  const raw = await readBody(req);
  let body = {};
  try { body = raw ? JSON.parse(raw) : {}; } catch (e) { body = null; }
  if (url.startsWith('/_control')) {
    if (demoFile) return send(res, 403, { message: 'Closed in demo mode' });
    if (url === '/_control/reset') { for (const s of state.sessions.values()) if (s.res) s.res.end(); reset(); return send(res, 200, { ok: true }); }
    if (url === '/_control/token') { state.tokens.add(body.token); return send(res, 200, { ok: true }); }
    if (url === '/_control/switches') { state.switches = body || {}; state.busy = 0; state.failed = 0; return send(res, 200, { ok: true }); }
    if (url === '/_control/log') return send(res, 200, state.log);
    return send(res, 404, { error: 'not found' });
  }
  const entry = { method: req.method, url: req.url, headers: { ...req.headers }, body };
  state.log.push(entry);
  if (state.log.length > 500) state.log.shift();
  if (req.method !== 'POST' || body === null) return send(res, 400, { error: 'bad request' });
  const sw = state.switches;

  if (url === '/create_session') {
    if (!tokenOk(req)) return send(res, 401, { error: 'unauthorized' });
    if (!req.headers.corvantaconnection) return send(res, 400, { error: 'CORVANTACONNECTION missing' });
    if (sw.createStatus) return send(res, sw.createStatus, { error: 'refused' });
    state.counter += 1;
    const id = sw.sessionId !== undefined ? sw.sessionId : `s${state.counter}`;
    if (id !== null) state.sessions.set(String(id), { id: String(id), driveId: body.driveId, res: null, written: 0 });
    return send(res, 200, id === null ? { other: 1 } : { sessionId: id });
  }

  if (url === '/stream') {
    const session = state.sessions.get(String(body.sessionId));
    if (!session) return send(res, 404, { error: 'unknown session' });
    if (session.res && !session.res.destroyed) session.res.end();
    res.writeHead(200, { 'Content-Type': 'text/event-stream', 'Cache-Control': 'no-cache' });
    res.flushHeaders();
    session.res = res;
    req.on('close', () => { if (session.res === res) session.res = null; });
    return undefined;
  }

  if (url === '/prompt') {
    if (!tokenOk(req)) return send(res, 401, { error: 'unauthorized' });
    if (!req.headers.corvantaconnection) return send(res, 400, { error: 'CORVANTACONNECTION missing' });
    if (sw.busy && sw.busy.count > state.busy) {
      state.busy += 1;
      return send(res, 429, { error: 'busy' }, { 'Retry-After': String(sw.busy.retryAfter || '1') });
    }
    if (sw.promptStatus && (sw.promptStatus.count === undefined || sw.promptStatus.count > state.failed)) {
      state.failed += 1;
      return send(res, sw.promptStatus.status, { error: 'refused' });
    }
    const session = state.sessions.get(String(body.sessionId));
    if (!session) return send(res, 400, { error: 'unknown session' });
    // The answer waits a little for a stream that is still being opened.
    for (let waited = 0; !session.res && waited < 5000; waited += 20) await sleep(20);
    if (!session.res) return send(res, 400, { error: 'no stream for the session' });
    send(res, 200, {});
    answer(session, String(body.prompt || ''));
    return undefined;
  }
  return send(res, 404, { error: 'not found' });
}

const server = https.createServer(
  { cert: fs.readFileSync(arg('--cert')), key: fs.readFileSync(arg('--key')) },
  (req, res) => { handle(req, res).catch((e) => { try { send(res, 500, { error: String(e) }); } catch (_) { /* gone */ } }); });

const port = Number(arg('--port') || 0);
server.listen(port, '127.0.0.1', () => process.stdout.write(`listening ${server.address().port}\n`));
const stop = () => process.exit(0);
process.on('SIGTERM', stop);
process.on('SIGINT', stop);
process.stdin.on('end', stop);
process.stdin.resume();
