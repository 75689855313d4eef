'use strict';
// The demo organisation: expands organisation.json into libraries, items and document metadata,
// the same way on every machine and in every peer. An item's id derives from its library and
// path, so the storage fakes and the backend name the same document alike without talking to
// each other. Contents are written once into a data folder (materialise) and never committed.

const crypto = require('crypto');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { onePagePdf, crc32 } = require('./documents.js');

const seedFile = path.join(__dirname, 'organisation.json');

function readSeed(file = seedFile) {
  return JSON.parse(fs.readFileSync(file, 'utf8'));
}

// A GUID-shaped id from the library and the item's path ("" for the library's root).
function itemId(libraryKey, itemPath) {
  const h = crypto.createHash('sha256').update(`${libraryKey}\n${itemPath}`).digest('hex');
  return `${h.slice(0, 8)}-${h.slice(8, 12)}-4${h.slice(13, 16)}-a${h.slice(17, 20)}-${h.slice(20, 32)}`;
}

// The Graph drive id of a library.
function driveId(libraryKey) {
  return `b!${crypto.createHash('sha256').update(`drive\n${libraryKey}`).digest('base64url').slice(0, 40)}`;
}

function siteId(domain, siteName) {
  const h = crypto.createHash('sha256').update(`site\n${siteName}`).digest('hex');
  return `${domain},${itemId('site', h)},${itemId('web', h)}`;
}

// Deterministic numbers per item.
function numberOf(text, modulo) {
  return crypto.createHash('sha256').update(text).digest().readUInt32BE(0) % modulo;
}

const months = ['01', '02', '03', '04', '05', '06', '07', '08', '09', '10', '11', '12'];

function pad(n, width) {
  return String(n).padStart(width, '0');
}

// One rule of a library's "generate" list as entries {path, folder, content, type, recycled}.
function entriesOf(rule) {
  const out = [];
  const file = (p, content, extra) => out.push({ path: p, folder: false, content, ...extra });
  const folder = (p) => out.push({ path: p, folder: true });
  switch (rule.pattern) {
    case 'invoices': {
      for (const year of rule.years) folder(String(year));
      for (let i = 0; i < rule.count; i += 1) {
        const year = rule.years[i % rule.years.length];
        const n = pad(i + 1, 4);
        file(`${year}/Invoice ${year}-${n}.pdf`, 'pdf', { type: rule.type, title: `Invoice ${year}-${n}` });
      }
      break;
    }
    case 'contracts':
      for (let i = 0; i < rule.count; i += 1) {
        const n = pad(i + 1, 3);
        file(`Contract ${n}.pdf`, 'pdf', { type: rule.type, title: `Contract ${n}` });
      }
      break;
    case 'deep': {
      let at = rule.folder;
      folder(at);
      for (let level = 2; level <= rule.depth; level += 1) {
        at = `${at}/Level ${level}`;
        folder(at);
      }
      file(`${at}/Bottom note.txt`, 'text', { title: 'Bottom note' });
      break;
    }
    case 'bulk':
      folder(rule.folder);
      for (let i = 0; i < rule.count; i += 1) file(`${rule.folder}/Scan ${pad(i + 1, 5)}.txt`, 'text', { title: `Scan ${i + 1}` });
      break;
    case 'big':
      file(rule.name, 'big', { size: rule.size });
      break;
    case 'reports':
      folder(rule.folder);
      for (let i = 0; i < rule.count; i += 1) {
        const month = months[i % 12];
        const title = `Report ${2023 + Math.floor(i / 12)}-${month}`;
        file(`${rule.folder}/${title}.pdf`, 'pdf', { type: rule.type, title });
      }
      break;
    case 'personal':
      for (let i = 0; i < rule.count; i += 1) {
        const kind = ['pdf', 'text', 'png'][i % 3];
        const ext = { pdf: 'pdf', text: 'txt', png: 'png' }[kind];
        file(`${['Notes', 'Photo', 'Letter', 'Plan', 'Memo'][i % 5]} ${pad(i + 1, 2)}.${ext}`, kind,
          { title: `Personal ${i + 1}` });
      }
      break;
    case 'names':
      folder(rule.folder);
      for (const raw of rule.names) {
        // "@long200.txt": a name of 200 characters; a trailing "/" makes a folder.
        const name = raw === '@long200.txt' ? `${'L'.repeat(196)}.txt` : raw;
        if (name.endsWith('/')) folder(`${rule.folder}/${name.slice(0, -1)}`);
        else file(`${rule.folder}/${name}`, 'text', { title: name });
      }
      break;
    case 'files':
      // Paths of folders (ending in "/") and files, their contents by extension.
      for (const raw of rule.names) {
        if (raw.endsWith('/')) { folder(raw.slice(0, -1)); continue; }
        const name = raw.slice(raw.lastIndexOf('/') + 1);
        const kind = name.endsWith('.pdf') ? 'pdf' : name.endsWith('.png') ? 'png' : 'text';
        file(raw, kind, { title: name.replace(/\.[^.]+$/, '') });
      }
      break;
    case 'recycled':
      for (const name of rule.names) {
        const kind = name.endsWith('.pdf') ? 'pdf' : name.endsWith('.png') ? 'png' : 'text';
        file(name, kind, { title: name, recycled: true });
      }
      break;
    default:
      throw new Error(`unknown pattern ${rule.pattern}`);
  }
  return out;
}

// Field values of a typed document, from the fields its type names.
function valuesOf(seed, typeName, id, title) {
  const type = seed.backend.types.find((t) => t.name === typeName);
  const values = {};
  for (const fieldName of type.fields) {
    const field = seed.backend.fields.find((f) => f.name === fieldName);
    const n = numberOf(`${id}/${fieldName}`, 100000);
    switch (field.kind) {
      case 'string': values[fieldName] = seed.backend.customers[n % seed.backend.customers.length]; break;
      case 'boolean': values[fieldName] = n % 2 ? 'true' : 'false'; break;
      case 'integer': values[fieldName] = title.replace(/\D+/g, ''); break;
      case 'doubleNumber': values[fieldName] = (n / 100).toFixed(2); break;
      case 'date': values[fieldName] = `202${4 + (n % 2)}-${months[n % 12]}-${pad(1 + (n % 28), 2)}`; break;
      case 'select': values[fieldName] = field.items[n % field.items.length]; break;
      case 'tags': values[fieldName] = ['urgent', 'audit', 'q1', 'q2', 'signed'].filter((_, i) => (n >> i) & 1).join(','); break;
      // Approvers are chosen by people; seeded documents have none yet.
      case 'people': break;
      default: throw new Error(`unknown field kind ${field.kind}`);
    }
  }
  return values;
}

// The whole organisation; `dataDir` (optional) gives files their sizes from the written contents.
function expand(seed = readSeed(), dataDir) {
  const libraries = seed.libraries.map((lib) => {
    const entries = lib.generate.flatMap(entriesOf);
    const rootId = itemId(lib.key, '');
    const items = entries.map((e, index) => {
      const slash = e.path.lastIndexOf('/');
      const parentPath = slash < 0 ? '' : e.path.slice(0, slash);
      const id = itemId(lib.key, e.path);
      const item = {
        id, path: e.path, name: e.path.slice(slash + 1), folder: e.folder,
        parentId: itemId(lib.key, parentPath), content: e.content, title: e.title || e.path,
        recycled: !!e.recycled, type: e.type,
        // A fixed modification time per item, spread over the two years before the seed date.
        modified: new Date(Date.UTC(2025, 0, 1) - numberOf(id, 730) * 86400000 - index * 1000).toISOString(),
      };
      if (!e.folder) item.size = e.size !== undefined ? e.size : contentOf(item).length;
      // Most typed documents carry values; every tenth has its type only.
      if (e.type && numberOf(`values/${id}`, 10) !== 0) item.values = valuesOf(seed, e.type, id, item.title);
      return item;
    });
    // "firstValues": the library's first typed file holds these values (the backend's history of
    // that document ends with them) beside those of its other fields.
    const first = lib.firstValues && items.find((i) => !i.folder && i.type);
    if (first) first.values = { ...valuesOf(seed, first.type, first.id, first.title), ...lib.firstValues };
    const library = { ...lib, rootId, driveId: driveId(lib.key), items };
    delete library.generate;
    delete library.firstValues;
    if (lib.site) library.siteId = siteId(`${seed.tenant.domain.split('.')[0]}.sharepoint.test`, lib.site);
    return library;
  });
  const org = { version: seed.version, tenant: seed.tenant, accounts: seed.accounts,
    hostCode: seed.hostCode, clients: seed.clients, backend: seed.backend, libraries };
  if (dataDir) org.contentDir = contentDir(dataDir);
  return org;
}

function contentDir(dataDir) {
  return path.join(dataDir, 'seed-content');
}

// --- Contents ---------------------------------------------------------------------------------

// A one-page PDF that shows its title and a line of text.
function pdfOf(title, line) {
  return onePagePdf([{ text: title, size: 28, y: 720 }, { text: line, size: 12, y: 690 }]);
}

function pngChunk(type, data) {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([length, body, crc]);
}

// A 64×64 PNG in a colour of its own, with a diagonal band.
function pngOf(seedText) {
  const hash = crypto.createHash('sha256').update(seedText).digest();
  const size = 64;
  const rows = [];
  for (let y = 0; y < size; y += 1) {
    const row = Buffer.alloc(1 + size * 3);
    for (let x = 0; x < size; x += 1) {
      const band = Math.abs(x - y) < 6;
      row[1 + x * 3] = band ? 255 : hash[0];
      row[2 + x * 3] = band ? 255 : hash[1];
      row[3 + x * 3] = band ? 255 : hash[2];
    }
    rows.push(row);
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header[8] = 8;
  header[9] = 2;
  return Buffer.concat([
    Buffer.from('89504e470d0a1a0a', 'hex'),
    pngChunk('IHDR', header),
    pngChunk('IDAT', zlib.deflateSync(Buffer.concat(rows))),
    pngChunk('IEND', Buffer.alloc(0)),
  ]);
}

// The bytes of a small item (not of "big" ones, which are streamed by writeBig).
function contentOf(item) {
  switch (item.content) {
    case 'pdf': return pdfOf(item.title, `Demo document ${item.id}`);
    case 'png': return pngOf(item.id);
    case 'text': return Buffer.from(`${item.title}\nDemo text of ${item.path}\n`, 'utf8');
    case 'big': return Buffer.alloc(0);
    default: throw new Error(`unknown content ${item.content}`);
  }
}

// Writes a large file of a repeating, position-dependent pattern in pieces.
function writeBig(file, size) {
  const piece = Buffer.alloc(1 << 20);
  for (let i = 0; i < piece.length; i += 1) piece[i] = (i * 31 + (i >> 8)) & 0xff;
  const fd = fs.openSync(file, 'w');
  try {
    for (let written = 0; written < size; written += piece.length) {
      fs.writeSync(fd, piece, 0, Math.min(piece.length, size - written));
    }
  } finally {
    fs.closeSync(fd);
  }
}

// The file holding an item's seeded contents.
function contentFile(org, item) {
  return path.join(org.contentDir, item.id);
}

// Writes every file's contents into the data folder once; files already there stay.
function materialise(dataDir, seed = readSeed()) {
  const org = expand(seed, dataDir);
  fs.mkdirSync(org.contentDir, { recursive: true });
  for (const lib of org.libraries) {
    for (const item of lib.items) {
      if (item.folder) continue;
      const file = contentFile(org, item);
      if (fs.existsSync(file) && fs.statSync(file).size === item.size) continue;
      const partial = `${file}.partial`;
      if (item.content === 'big') writeBig(partial, item.size);
      else fs.writeFileSync(partial, contentOf(item));
      fs.renameSync(partial, file);
    }
  }
  return org;
}

module.exports = { readSeed, expand, materialise, itemId, driveId, contentFile, contentOf, seedFile };
