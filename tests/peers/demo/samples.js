'use strict';
// Sample files for trying smart upload in the demo: three invoices (PDF with their text), a
// scanned invoice (a picture only, for the text recognition), a Word document, a photo with EXIF
// (camera make, date taken) and an e-mail.
//
// Usage: node samples.js FOLDER   (writes the files, prints the folder)

const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { onePagePdf, crc32 } = require('./documents.js');

// A PDF of text lines: the first as a heading, the rest below it.
const pdfOf = (lines) => onePagePdf(lines.map((text, i) => ({ text, size: i ? 12 : 24, y: 720 - i * 24 })));

// A ZIP archive of stored (uncompressed) entries.
function zipOf(entries) {
  const locals = [];
  const centrals = [];
  let offset = 0;
  for (const [name, text] of entries) {
    const data = Buffer.from(text, 'utf8');
    const nameBytes = Buffer.from(name, 'utf8');
    const crc = crc32(data);
    const local = Buffer.alloc(30);
    local.writeUInt32LE(0x04034b50, 0); local.writeUInt16LE(20, 4); local.writeUInt32LE(crc, 14);
    local.writeUInt32LE(data.length, 18); local.writeUInt32LE(data.length, 22); local.writeUInt16LE(nameBytes.length, 26);
    const central = Buffer.alloc(46);
    central.writeUInt32LE(0x02014b50, 0); central.writeUInt16LE(20, 4); central.writeUInt16LE(20, 6);
    central.writeUInt32LE(crc, 16); central.writeUInt32LE(data.length, 20); central.writeUInt32LE(data.length, 24);
    central.writeUInt16LE(nameBytes.length, 28); central.writeUInt32LE(offset, 42);
    locals.push(local, nameBytes, data);
    centrals.push(central, nameBytes);
    offset += 30 + nameBytes.length + data.length;
  }
  const directory = Buffer.concat(centrals);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0); end.writeUInt16LE(entries.length, 8); end.writeUInt16LE(entries.length, 10);
  end.writeUInt32LE(directory.length, 12); end.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, directory, end]);
}

function docxOf(paragraphs) {
  const body = paragraphs.map((p) => `<w:p><w:r><w:t>${p}</w:t></w:r></w:p>`).join('');
  return zipOf([
    ['[Content_Types].xml', '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>'],
    ['_rels/.rels', '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>'],
    ['word/document.xml', `<?xml version="1.0" encoding="UTF-8"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>${body}</w:body></w:document>`],
  ]);
}

// The EXIF block of a photo, camera make and date taken, as a JPEG APP1 segment.
function exifSegment(make, taken) {
  const ascii = (s) => Buffer.from(s + '\0', 'latin1');
  const makeBytes = ascii(make);
  const takenBytes = ascii(taken);
  // TIFF: header, IFD0 (2 entries), Exif IFD (1 entry), then the values.
  const ifd0 = 8;
  const exifIfd = ifd0 + 2 + 2 * 12 + 4;
  const values = exifIfd + 2 + 12 + 4;
  const tiff = Buffer.alloc(values + makeBytes.length + takenBytes.length);
  tiff.write('II', 0, 'latin1'); tiff.writeUInt16LE(42, 2); tiff.writeUInt32LE(ifd0, 4);
  tiff.writeUInt16LE(2, ifd0);
  const entry = (at, tag, type, count, value) => {
    tiff.writeUInt16LE(tag, at); tiff.writeUInt16LE(type, at + 2); tiff.writeUInt32LE(count, at + 4); tiff.writeUInt32LE(value, at + 8);
  };
  entry(ifd0 + 2, 0x010f, 2, makeBytes.length, values);
  entry(ifd0 + 14, 0x8769, 4, 1, exifIfd);
  tiff.writeUInt16LE(1, exifIfd);
  entry(exifIfd + 2, 0x9003, 2, takenBytes.length, values + makeBytes.length);
  makeBytes.copy(tiff, values);
  takenBytes.copy(tiff, values + makeBytes.length);
  const app1 = Buffer.concat([Buffer.from('Exif\0\0', 'latin1'), tiff]);
  const marker = Buffer.from([0xff, 0xe1, 0, 0]);
  marker.writeUInt16BE(app1.length + 2, 2);
  return Buffer.concat([marker, app1]);
}

// A JPEG picture with the EXIF block where readers look for it: right after the start of the
// image, in place of the encoder's JFIF header.
function withExif(jpeg, make, taken) {
  if (jpeg.length < 4 || jpeg.readUInt16BE(0) !== 0xffd8) throw new Error('not a JPEG picture');
  let rest = jpeg.subarray(2);
  if (rest.readUInt16BE(0) === 0xffe0) rest = rest.subarray(2 + rest.readUInt16BE(2));
  return Buffer.concat([jpeg.subarray(0, 2), exifSegment(make, taken), rest]);
}

// What Ghostscript's `device` makes of `input` (a PDF or PostScript file's bytes) at `dpi`.
function ghostscript(device, dpi, input) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'demo-gs-'));
  try {
    fs.writeFileSync(path.join(dir, 'input'), input);
    execFileSync('gs', ['-q', '-dSAFER', '-dBATCH', '-dNOPAUSE', `-sDEVICE=${device}`, `-r${dpi}`,
      '-o', path.join(dir, 'output'), path.join(dir, 'input')], { stdio: 'ignore' });
    return fs.readFileSync(path.join(dir, 'output'));
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// A photo of a house under a blue sky, 160 x 120 pixels, with the camera make and the date taken
// in its EXIF block.
function sitePhoto(make, taken) {
  const scene = [
    '%!PS', '<< /PageSize [160 120] >> setpagedevice',
    '0.55 0.75 0.95 setrgbcolor 0 45 160 75 rectfill',
    '0.36 0.58 0.30 setrgbcolor 0 0 160 45 rectfill',
    '0.78 0.52 0.32 setrgbcolor 40 30 70 55 rectfill',
    '0.45 0.45 0.50 setrgbcolor newpath 35 85 moveto 75 108 lineto 115 85 lineto closepath fill',
    '0.95 0.85 0.35 setrgbcolor newpath 135 100 10 0 360 arc fill',
    '1 1 1 setrgbcolor 50 55 14 14 rectfill 86 55 14 14 rectfill',
    '0.35 0.22 0.15 setrgbcolor 68 30 14 24 rectfill',
    'showpage', ''].join('\n');
  return withExif(ghostscript('jpeg', 72, Buffer.from(scene, 'latin1')), make, taken);
}

function invoice(reference, customer, amount, due) {
  return pdfOf(['INVOICE', `Reference: ${reference}`, `Customer: ${customer}`, `Amount: ${amount}`,
    `Due date: ${due}`, 'Please pay within 30 days.']);
}

// A grey-scale scan of a PDF's page at 300 dpi, drawn by Ghostscript: a picture without text.
function scanOf(pdf) {
  return ghostscript('pnggray', 300, pdf);
}

function writeSamples(folder) {
  fs.mkdirSync(folder, { recursive: true });
  const files = {
    'Invoice ACME 2024-117.pdf': invoice('2024-117', 'ACME Ltd', '1234.50', '2024-06-30'),
    'Invoice Globex 2024-118.pdf': invoice('2024-118', 'Globex', '99.90', '2024-07-15'),
    'Invoice Initech 2024-119.pdf': pdfOf(['INVOICE', 'Reference: 2024-119', 'Customer: Initech']),
    'Meeting notes.docx': docxOf(['Meeting notes', 'Customer: ACME Ltd', 'Next steps: send the offer.']),
    'Order confirmation.eml': Buffer.from([
      'From: Anna Berg <anna@acme.example>', 'To: Demo User <demo@corvanta.example>',
      'Subject: Order confirmation 2024-117', 'Date: Fri, 14 Jun 2024 10:15:00 +0200',
      'Content-Type: text/plain; charset=utf-8', '', 'Thank you for your order.', ''].join('\r\n'), 'utf8'),
  };
  for (const [name, content] of Object.entries(files)) fs.writeFileSync(path.join(folder, name), content);
  // The pictures are drawn by Ghostscript; without it the demo goes on without them.
  const drawn = {
    'Site photo.jpg': () => sitePhoto('Demo Camera', '2023:07:14 09:30:05'),
  };
  for (const [name, draw] of Object.entries(drawn)) {
    try {
      fs.writeFileSync(path.join(folder, name), draw());
    } catch (error) {
      process.stderr.write(`demo: no sample ${name} (Ghostscript: ${error.message})\n`);
    }
  }
  const scanned = path.join(folder, 'Scanned invoice 2024-120.png');
  if (!fs.existsSync(scanned)) {
    try {
      fs.writeFileSync(scanned, scanOf(invoice('2024-120', 'Nordwind GmbH', '480.00', '2024-08-31')));
    } catch (error) {
      process.stderr.write(`demo: no scanned sample (Ghostscript: ${error.message})\n`);
    }
  }
  return folder;
}

module.exports = { writeSamples, sitePhoto, invoice, scanOf };

if (require.main === module) {
  const folder = process.argv[2];
  if (!folder) {
    process.stderr.write('usage: node samples.js FOLDER\n');
    process.exit(2);
  }
  process.stdout.write(writeSamples(path.resolve(folder)) + '\n');
}
