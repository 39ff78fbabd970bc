#!/usr/bin/env node
// Times general-purpose X12 and EDIFACT parsers from the npm registry on the
// benchmark data, so that the engine's table can show where it stands next
// to them. The packages are tools we compare against and nothing more: they
// are installed at benchmark time into a scratch folder (build-bench/npm),
// pinned to the versions below, and only ever called through their
// documented interfaces.
//
//   node drive.js --install PREFIX
//       installs whichever pinned package is missing from PREFIX, then
//       reports for every parser its version, the syntax it reads and
//       whether it can run;
//   node drive.js --prefix PREFIX PARSER PATH...
//       parses every PATH (a directory stands for its regular files in name
//       order) with PARSER and reports what it found and how long it took.
//
// Both report NAME=VALUE lines on standard output, one a line, as the
// benchmark's own cases do. The clock starts after Node has started, the
// package is loaded and the file names are listed; it covers reading every
// file and parsing it, and walking the whole result (every segment, element
// and component value), so that a parser that builds its values lazily pays
// for them too. Exit status 1 when a parse fails, 2 for wrong arguments.
'use strict';

const childProcess = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { createRequire } = require('node:module');

// The parsers, their pinned versions and what they read.
const kParsers = [
  { name: 'node-x12', version: '1.7.1', syntax: 'x12', run: RunNodeX12 },
  { name: 'x12-parser', version: '1.3.0', syntax: 'x12', run: RunX12Parser },
  { name: 'edifact', version: '1.2.12', syntax: 'edifact', run: RunEdifact },
];

const kInstallSeconds = 300;

function Report(name, value) {
  process.stdout.write(`${name}=${String(value).replace(/\r/g, '\\r').replace(/\n/g, '\\n')}\n`);
}

function Fail(message) {
  const error = new Error(message);
  error.reported = true;
  throw error;
}

// ---------------------------------------------------------------- install

function InstalledVersion(prefix, name) {
  try {
    const manifest = path.join(prefix, 'node_modules', name, 'package.json');
    return JSON.parse(fs.readFileSync(manifest, 'utf8')).version;
  } catch {
    return null;
  }
}

// One npm run; its output goes to PREFIX/install.log, not to the table.
function Npm(prefix, packages, log) {
  fs.appendFileSync(log, `\n$ npm install ${packages.join(' ')}\n`);
  const result = childProcess.spawnSync(
      'npm',
      ['install', '--prefix', prefix, '--save-exact', '--no-package-lock', '--no-audit',
       '--no-fund', '--loglevel=error', ...packages],
      { encoding: 'utf8', timeout: kInstallSeconds * 1000 });
  fs.appendFileSync(log, (result.stdout || '') + (result.stderr || ''));
  if (result.error) {
    return result.error.code === 'ENOENT' ? 'npm not found' : `npm: ${result.error.message}`;
  }
  if (result.status !== 0) return `npm install failed (exit status ${result.status})`;
  return '';
}

function Install(prefix) {
  fs.mkdirSync(prefix, { recursive: true });
  const log = path.join(prefix, 'install.log');
  const missing = kParsers.filter((p) => InstalledVersion(prefix, p.name) !== p.version);
  const reasons = new Map();
  if (missing.length > 0) {
    // All at once first; when that fails (a package gone from the registry,
    // say), one at a time, so that one missing package costs only its own
    // rows.
    const packages = missing.map((p) => `${p.name}@${p.version}`);
    if (Npm(prefix, packages, log) !== '' && missing.length > 1) {
      for (const p of missing) {
        if (InstalledVersion(prefix, p.name) === p.version) continue;
        const reason = Npm(prefix, [`${p.name}@${p.version}`], log);
        if (reason !== '') reasons.set(p.name, reason);
      }
    }
  }
  Report('parsers', kParsers.map((p) => p.name).join(','));
  for (const p of kParsers) {
    Report(`${p.name}.version`, p.version);
    Report(`${p.name}.syntax`, p.syntax);
    let status = 'ready';
    if (InstalledVersion(prefix, p.name) !== p.version) {
      status = `not installed (${reasons.get(p.name) || 'npm install failed'}; see ${log})`;
    }
    Report(`${p.name}.status`, status);
  }
  return 0;
}

// ---------------------------------------------------------------- parsing

// What a run found; values are the leaf strings (elements, or components
// where the parser splits them), check sums their lengths so that none of
// them can be skipped.
class Tally {
  constructor() {
    this.files = 0;
    this.bytes = 0;
    this.segments = 0;
    this.elements = 0;
    this.values = 0;
    this.check = 0;
    this.notes = [];
  }
  Value(text) {
    ++this.values;
    this.check += text.length;
  }
}

// Files as the floor and the engine see them: 8-bit bytes, one character
// each.
function ReadText(file, tally) {
  const bytes = fs.readFileSync(file);
  tally.bytes += bytes.length;
  ++tally.files;
  return bytes.toString('latin1');
}

// node-x12: the whole interchange parsed into an object model. The ST/SE and
// GS/GE and ISA/IEA segments are the headers and trailers of the
// transaction, group and interchange objects.
function RunNodeX12(lib, files, tally) {
  const { X12Parser } = lib;
  let absent = 0;
  const segment = (s) => {
    // A file cut short parses without its trailers.
    if (!s) {
      ++absent;
      return;
    }
    ++tally.segments;
    for (const element of s.elements) {
      ++tally.elements;
      tally.Value(element.value);
    }
  };
  for (const file of files) {
    // A parser of its own for every file: one parser object keeps what it
    // parsed, and so slows down with every file it is given.
    const result = new X12Parser(true).parse(ReadText(file, tally));
    // Several interchanges in one file come back as a "fat" interchange.
    const interchanges = Array.isArray(result.interchanges) ? result.interchanges : [result];
    for (const interchange of interchanges) {
      segment(interchange.header);
      for (const group of interchange.functionalGroups) {
        segment(group.header);
        for (const transaction of group.transactions) {
          segment(transaction.header);
          for (const s of transaction.segments) segment(s);
          segment(transaction.trailer);
        }
        segment(group.trailer);
      }
      segment(interchange.trailer);
    }
  }
  if (absent > 0) tally.notes.push(`${absent} header or trailer segment(s) missing`);
}

// x12-parser: a transform stream that pushes one object a segment, the
// elements under the keys "1", "2", ...
async function RunX12Parser(lib, files, tally) {
  const { X12parser } = lib;
  let empty = 0;
  for (const file of files) {
    tally.bytes += fs.statSync(file).size;
    ++tally.files;
    await new Promise((resolve, reject) => {
      const parser = new X12parser();
      parser.on('error', reject);
      const source = fs.createReadStream(file);
      source.on('error', reject);
      source.pipe(parser)
          .on('data', (s) => {
            // The line end after the last terminator comes out as a segment
            // without a name; it is no segment of the data.
            if (!s.name) {
              ++empty;
              return;
            }
            ++tally.segments;
            for (const key in s) {
              if (key === 'name') continue;
              ++tally.elements;
              tally.Value(s[key]);
            }
          })
          .on('end', resolve);
    });
  }
  if (empty > 0) tally.notes.push(`${empty} empty segment object(s) from line ends not counted`);
}

// edifact: the Reader turns a document into an array of segments, each an
// array of elements, each an array of components. It takes the separators
// from the UNA service string and does not return that string; the floor and
// the manifest count it as a segment, so it is counted here too.
function RunEdifact(lib, files, tally) {
  const { Reader } = lib;
  let una = 0;
  for (const file of files) {
    const text = ReadText(file, tally);
    const segments = new Reader({ autoDetectEncoding: true }).parse(text);
    if (text.startsWith('UNA')) ++una;
    for (const s of segments) {
      ++tally.segments;
      for (const element of s.elements) {
        ++tally.elements;
        for (const component of element) tally.Value(component);
      }
    }
  }
  tally.segments += una;
  if (una > 0) tally.notes.push(`${una} UNA service string(s) counted as segments`);
}

function ListFiles(paths) {
  const files = [];
  for (const p of paths) {
    if (fs.statSync(p).isDirectory()) {
      const names = fs.readdirSync(p, { withFileTypes: true })
                        .filter((entry) => entry.isFile())
                        .map((entry) => entry.name)
                        .sort();
      for (const name of names) files.push(path.join(p, name));
    } else {
      files.push(p);
    }
  }
  return files;
}

async function Parse(prefix, parserName, paths) {
  const parser = kParsers.find((p) => p.name === parserName);
  if (!parser) Fail(`unknown parser ${parserName}`);
  const installed = InstalledVersion(prefix, parser.name);
  if (installed !== parser.version) {
    Fail(`${parser.name}@${parser.version} is not installed in ${prefix}`);
  }
  const lib = createRequire(path.join(path.resolve(prefix), 'package.json'))(parser.name);
  const files = ListFiles(paths);
  if (files.length === 0) Fail('no files to parse');

  const tally = new Tally();
  const cpuStart = process.cpuUsage();
  const start = process.hrtime.bigint();
  await parser.run(lib, files, tally);
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  const cpu = process.cpuUsage(cpuStart);

  Report('parser', parser.name);
  Report('version', parser.version);
  Report('seconds', seconds.toFixed(6));
  Report('cpu_seconds', ((cpu.user + cpu.system) / 1e6).toFixed(6));
  Report('bytes', tally.bytes);
  Report('files', tally.files);
  Report('records', tally.segments);
  Report('elements', tally.elements);
  Report('values', tally.values);
  Report('check', tally.check);
  Report('notes', tally.notes.join('; '));
  return 0;
}

// ---------------------------------------------------------------- arguments

const kUsage = 'usage: node drive.js --install PREFIX\n' +
    '       node drive.js --prefix PREFIX PARSER PATH...\n' +
    `parsers: ${kParsers.map((p) => `${p.name}@${p.version} (${p.syntax})`).join(', ')}\n`;

async function Main(args) {
  if (args.length === 2 && args[0] === '--install') return Install(args[1]);
  if (args.length >= 4 && args[0] === '--prefix') return Parse(args[1], args[2], args.slice(3));
  process.stderr.write(kUsage);
  return 2;
}

Main(process.argv.slice(2)).then(
    (status) => {
      process.exitCode = status;
    },
    (error) => {
      Report('failed', error && error.reported ? error.message : String(error));
      process.exitCode = 1;
    });
