'use strict';
// Local stand-in for the OCR service: POST /ocr/read and /ocr/readimage take the multipart
// field "file" (read with busboy) and answer the document recognised by ocrmypdf.
//
// Usage: node server.js --cert CERT.pem --key KEY.pem [--port N] [--demo]
// Prints "listening <port>" once it accepts connections on 127.0.0.1 (the port given, else one
// chosen here). `--demo` (scripts/demo's text recognition) closes the test control.
// Test control (plain JSON over the same HTTPS port):
//   POST /control   {"mode": "ok" | "500html" | "200html" | "drop" | "stall", "delayMs": N}
//   GET  /requests  every OCR request seen so far: path, field, file name, type, size
// Ends when its standard input closes.

const busboy = require('busboy');
const { execFile } = require('child_process');
const fs = require('fs');
const https = require('https');
const os = require('os');
const path = require('path');

function arg(name) {
  const i = process.argv.indexOf(name);
  return i >= 0 ? process.argv[i + 1] : undefined;
}

let control = { mode: 'ok' };
const demo = process.argv.includes('--demo');
const requests = [];

function send(res, status, body, type) {
  res.writeHead(status, { 'Content-Type': type || 'application/json' });
  res.end(typeof body === 'string' || Buffer.isBuffer(body) ? body : JSON.stringify(body));
}

function readJson(req) {
  return new Promise((resolve) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => {
      try { resolve(JSON.parse(Buffer.concat(chunks).toString() || '{}')); } catch (e) { resolve({}); }
    });
  });
}

// The uploaded file of the field "file", saved to a fresh folder.
function receiveFile(req) {
  return new Promise((resolve, reject) => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ocr-peer-'));
    let saved = null;
    const bb = busboy({ headers: req.headers, limits: { files: 1, fileSize: 50 * 1024 * 1024 } });
    bb.on('file', (field, stream, info) => {
      if (field !== 'file') { stream.resume(); return; }
      const target = path.join(dir, 'input');
      const out = fs.createWriteStream(target);
      let size = 0;
      stream.on('data', (c) => { size += c.length; });
      stream.pipe(out);
      out.on('finish', () => {
        saved = { dir, file: target, field, fileName: info.filename, mimeType: info.mimeType, size };
      });
    });
    bb.on('error', reject);
    bb.on('close', () => {
      // The write stream may finish just after busboy closes.
      const wait = () => (saved ? resolve(saved) : setTimeout(wait, 5));
      setTimeout(wait, 0);
    });
    req.pipe(bb);
  });
}

function recognise(input, isImage) {
  return new Promise((resolve, reject) => {
    const output = path.join(path.dirname(input), 'output.pdf');
    const args = ['--skip-text', '-l', 'eng', '--output-type', 'pdf', '--optimize', '0',
      '--jobs', '1', '--quiet'];
    if (isImage) args.push('--image-dpi', '150');
    args.push(input, output);
    // As long as the program waits for an answer (ten minutes): on a busy machine the
    // recognition takes minutes, and a service that gave up sooner would fail a sound request.
    execFile('ocrmypdf', args, { timeout: 10 * 60000 }, (error, stdout, stderr) => {
      if (error) return reject(new Error(stderr || error.message));
      resolve(fs.readFileSync(output));
    });
  });
}

async function handleOcr(req, res, isImage) {
  const received = await receiveFile(req);
  requests.push({
    path: req.url, field: received.field, fileName: received.fileName,
    mimeType: received.mimeType, size: received.size,
  });
  const mode = control.mode || 'ok';
  if (control.delayMs) await new Promise((r) => setTimeout(r, control.delayMs));
  try {
    if (mode === 'stall') return; // never answers
    if (mode === 'drop') return req.socket.destroy();
    if (mode === '500html') return send(res, 500, '<html><body>Internal error</body></html>', 'text/html');
    if (mode === '200html') return send(res, 200, '<html><body>Maintenance</body></html>', 'text/html');
    const pdf = await recognise(received.file, isImage);
    send(res, 200, pdf, 'application/pdf');
  } catch (e) {
    send(res, 500, { error: String(e.message || e) });
  } finally {
    fs.rmSync(received.dir, { recursive: true, force: true });
  }
}

const server = https.createServer(
  { cert: fs.readFileSync(arg('--cert')), key: fs.readFileSync(arg('--key')) },
  async (req, res) => {
    const url = req.url.split('?')[0];
    if (req.method === 'POST' && url === '/ocr/read') return handleOcr(req, res, false);
    if (req.method === 'POST' && url === '/ocr/readimage') return handleOcr(req, res, true);
    if (demo && (url === '/control' || url === '/requests')) return send(res, 403, { error: 'closed in demo mode' });
    if (url === '/control') {
      control = (await readJson(req)) || {};
      return send(res, 200, { ok: true });
    }
    if (url === '/requests') return send(res, 200, requests);
    send(res, 404, { error: 'not found' });
  });

server.listen(Number(arg('--port') || 0), '127.0.0.1', () => {
  process.stdout.write(`listening ${server.address().port}\n`);
});

process.stdin.on('end', () => process.exit(0));
process.stdin.resume();
