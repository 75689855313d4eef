'use strict';
// Smart upload's predictions by fixed rules from the uploaded file's text, and the trainings.
//
// Rules ("data"."predictionRules", else the built-in one): a rule matches when its "match" text
// occurs in the file's text (ignoring case). It proposes the library {driveId, driveName} with
// "score", the document type "documentTypeId" (when it is among the asked libraries, or for the
// global prediction when "global" is set) and, for each entry of "fields" (custom-field id to a
// label), the value written as "Label: value" on a line of the text.
// Each extraction gets a cacheId; an unknown cacheId is an error. Trainings are logged
// (GET /trainings).
// Commands ("prediction" of the scenario): "errors": root fields that answer a GraphQL error;
// "empty": root fields that answer an empty list; "delays": root field to milliseconds (answers
// can so come out of order); "refuseNth": the n-th prediction request (1-based, counting all
// prediction fields) answers an error; "answers": root field to a raw answer (records with
// missing keys, wrong types, long lists).

const busboy = require('busboy');
const zlib = require('zlib');

const DEFAULT_RULES = [{
  match: 'invoice', driveId: 'drive-invoices', driveName: 'Finance | Invoices', score: 0.93,
  documentTypeId: 10, global: false,
  fields: { 100: 'Customer', 101: 'Amount', 102: 'Due date' },
}];

// The lines of a PDF's text drawn with hex strings of UTF-16 code units, as the text layer of a
// recognised scan is, in streams that may be compressed: a line ends where the text moves down.
function hexTextLines(bytes) {
  const raw = bytes.toString('latin1');
  const lines = [];
  const streams = /stream\r?\n/g;
  let s;
  while ((s = streams.exec(raw))) {
    const start = s.index + s[0].length;
    const end = raw.indexOf('endstream', start);
    if (end < 0) break;
    let content;
    try { content = zlib.inflateSync(bytes.subarray(start, end)).toString('latin1'); } catch { content = raw.slice(start, end); }
    for (const block of content.match(/\bBT\b[\s\S]*?\bET\b/g) || []) {
      let line = '';
      const tokens = /<([0-9A-Fa-f]*)>|(-?\d*\.?\d+)\s+(-?\d*\.?\d+)\s+Td\b/g;
      let t;
      while ((t = tokens.exec(block))) {
        if (t[1] !== undefined) {
          const hex = t[1].length % 4 === 0 ? t[1] : '';
          for (let i = 0; i < hex.length; i += 4) line += String.fromCharCode(parseInt(hex.slice(i, i + 4), 16));
        } else if (Number(t[3]) !== 0) {
          lines.push(line.trim());
          line = '';
        }
      }
      lines.push(line.trim());
    }
  }
  return lines.filter((l) => l);
}

// The text of an uploaded file: the strings of a PDF's text operators (and its recognised text
// layer), else the bytes as text.
function fileText(upload) {
  if (!upload) return '';
  const raw = upload.bytes ? upload.bytes.toString('latin1') : String(upload.content || '');
  if (raw.startsWith('%PDF')) {
    const parts = [];
    const re = /\(((?:\\.|[^\\)])*)\)\s*Tj/g;
    let m;
    while ((m = re.exec(raw))) parts.push(m[1].replace(/\\(.)/g, '$1'));
    if (upload.bytes) parts.push(...hexTextLines(upload.bytes));
    return parts.join('\n');
  }
  return raw;
}

function valueOf(text, label) {
  const re = new RegExp('^\\s*' + label.replace(/[.*+?^${}()|[\]\\]/g, '\\$&') + '\\s*:\\s*(.+?)\\s*$', 'im');
  const m = re.exec(text);
  return m ? m[1] : null;
}

function createPredictions({ scenario, data, GraphQLError }) {
  let extractions = new Map();
  let nextCache = 1;
  let trainings = [];
  let predictionCount = 0;

  const rules = () => data('predictionRules', DEFAULT_RULES);
  const commands = () => scenario().prediction || {};

  async function gate(field) {
    predictionCount += 1;
    const c = commands();
    const delay = (c.delays || {})[field];
    if (delay) await new Promise((r) => setTimeout(r, delay));
    if ((c.errors || []).includes(field)) throw new GraphQLError(`${field} failed`);
    if (c.refuseNth && predictionCount === c.refuseNth) throw new GraphQLError(`request ${predictionCount} refused`);
    if ((c.answers || {})[field] !== undefined) return { raw: c.answers[field] };
    if ((c.empty || []).includes(field)) return { raw: [] };
    return null;
  }

  function extract(file) {
    const text = fileText(file);
    const id = nextCache++;
    extractions.set(id, text);
    return { id, text };
  }
  function textOf(cacheId, file) {
    if (cacheId !== undefined && cacheId !== null) {
      if (!extractions.has(Number(cacheId))) throw new GraphQLError(`unknown cacheId ${cacheId}`);
      return { id: Number(cacheId), text: extractions.get(Number(cacheId)) };
    }
    if (!file) throw new GraphQLError('neither file nor cacheId');
    return extract(file);
  }
  const matching = (text) => rules().filter((r) => text.toLowerCase().includes(String(r.match).toLowerCase()));
  const values = (rule, text) => Object.entries(rule.fields || {})
    .map(([id, label]) => ({ id: Number(id), value: valueOf(text, label) }))
    .filter((v) => v.value !== null)
    .map((v, i) => ({ customFieldId: v.id, value: v.value, isKeyValue: i === 0,
      predictionGuid: `pg-${rule.documentTypeId}-${v.id}`, isMappedField: false, libraryName: null }));
  const docType = (rule, cacheId, text) => ({
    documentTypeId: rule.documentTypeId, mappingId: `map-${rule.documentTypeId}`, extractCacheId: cacheId,
    score: rule.score, customFieldPredictions: values(rule, text) });

  const resolvers = {
    predictDrive: async ({ file }) => {
      const forced = await gate('predictDrive');
      if (forced) return forced.raw;
      const { id, text } = extract(file);
      return matching(text).filter((r) => r.driveId && !r.global)
        .map((r) => ({ driveId: r.driveId, driveName: r.driveName, score: r.score, cacheId: id }));
    },
    predictDocumentTypeMultiV3: async ({ file, driveIds, cacheId }) => {
      const forced = await gate('predictDocumentTypeMultiV3');
      if (forced) return forced.raw;
      const { id, text } = textOf(cacheId, file);
      return matching(text).filter((r) => !r.global && driveIds.includes(r.driveId))
        .map((r) => docType(r, id, text));
    },
    predictGlobalDocumenttype: async ({ file }) => {
      const forced = await gate('predictGlobalDocumenttype');
      if (forced) return forced.raw;
      const { id, text } = extract(file);
      return matching(text).filter((r) => r.global).map((r) => docType(r, id, text));
    },
    predictTags: async ({ extractCacheId, mappingId, file }) => tags('predictTags', extractCacheId, mappingId, file),
    predictGlobalTags: async ({ extractCacheId, mappingId, file }) => tags('predictGlobalTags', extractCacheId, mappingId, file),
    predictGenAiTags: async ({ documentTypeId, file }) => {
      const forced = await gate('predictGenAiTags');
      if (forced) return forced.raw;
      const text = fileText(file);
      const rule = rules().find((r) => Number(r.documentTypeId) === Number(documentTypeId));
      return rule ? values(rule, text) : [];
    },
    trainDocumentTypeByDocIdV3: ({ input }) => {
      const { file, ...rest } = input;
      trainings.push({ ...rest, fileName: file ? file.fileName : null, size: file ? file.size : 0 });
      return true;
    },
  };

  async function tags(field, extractCacheId, mappingId, file) {
    const forced = await gate(field);
    if (forced) return forced.raw;
    if (!extractions.has(Number(extractCacheId))) throw new GraphQLError(`unknown cacheId ${extractCacheId}`);
    const text = extractions.get(Number(extractCacheId));
    const rule = rules().find((r) => `map-${r.documentTypeId}` === mappingId);
    return rule ? values(rule, text) : [];
  }

  return {
    resolvers,
    trainings: () => trainings,
    reset() {
      extractions = new Map();
      nextCache = 1;
      trainings = [];
      predictionCount = 0;
    },
    resetCounters() { predictionCount = 0; },
  };
}

// A GraphQL multipart request read with busboy: the operations with each mapped file put in
// place as {fileName, mimeType, size, content, bytes}.
function readGraphQLMultipart(headers, raw) {
  return new Promise((resolve, reject) => {
    const fields = {};
    const files = {};
    const bb = busboy({ headers });
    bb.on('field', (name, value) => { fields[name] = value; });
    bb.on('file', (name, stream, info) => {
      const chunks = [];
      stream.on('data', (c) => chunks.push(c));
      stream.on('end', () => {
        const bytes = Buffer.concat(chunks);
        files[name] = { fileName: info.filename, mimeType: info.mimeType, size: bytes.length, content: bytes.toString(), bytes };
      });
    });
    bb.on('error', reject);
    bb.on('close', () => {
      try {
        const operations = JSON.parse(fields.operations);
        const map = JSON.parse(fields.map || '{}');
        for (const [key, paths] of Object.entries(map)) {
          for (const p of paths) {
            const segs = p.split('.');
            let target = operations;
            for (const s of segs.slice(0, -1)) target = target[s];
            target[segs[segs.length - 1]] = files[key];
          }
        }
        resolve(operations);
      } catch (e) {
        reject(e);
      }
    });
    bb.end(raw);
  });
}

module.exports = { createPredictions, readGraphQLMultipart, fileText, DEFAULT_RULES };
