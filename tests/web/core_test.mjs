// The page's WebAssembly module under node, held against the native programs
// of the same build: its traces against evoball-run --trace byte for byte,
// its trace formatter against the native one on many doubles, its rule texts
// against evoball-explain, and its trace reader's refusals against
// evoball-watch's.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const require = createRequire(import.meta.url);
const createEvoballCore = require(process.env.EVOBALL_WEB_CORE);
const bin = process.env.EVOBALL_BIN;
const source = process.env.EVOBALL_SOURCE;
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'evoball-web-core-'));
process.on('exit', () => fs.rmSync(scratch, { recursive: true, force: true }));

const core = await createEvoballCore();

function withString(text, use) {
  const length = core.lengthBytesUTF8(text) + 1;
  const pointer = core._malloc(length);
  core.stringToUTF8(text, pointer, length);
  try { return use(pointer); } finally { core._free(pointer); }
}
const text = (pointer) => core.UTF8ToString(pointer);

// The host's file at the same path in the module's memory file system, so
// that both name it alike.
function mirror(file) {
  core.FS.mkdirTree(path.dirname(file));
  core.FS.writeFile(file, fs.readFileSync(file));
  return file;
}

function run(program, args, options = {}) {
  const result = spawnSync(path.join(bin, program), args, { encoding: 'latin1', ...options });
  return result;
}

// A genotype file that is no genotype: a CR LF, a lone CR, letters and the
// byte that ends a Windows text stream; the programs read '1' as 1 and
// anything else as 0, up to that byte.
const oddGenotype = path.join(scratch, 'odd genotype.txt');
fs.writeFileSync(oddGenotype, Buffer.from('1\r\n1\r1x11 0011\t1' + '10'.repeat(40) + '\x1a' + '1'.repeat(600), 'latin1'));

const genotypes = (name) => path.join(source, 'genotypes', name);
const data = (name) => path.join(source, 'tests', 'data', name);

test('a live match gives the trace of evoball-run --trace, byte for byte', () => {
  const cases = [
    { red: data('golden-red.txt'), blue: data('golden-blue.txt'), clock: 777, steps: 5000 },
    { red: genotypes('red.txt'), blue: genotypes('blue.txt'), clock: 92, steps: 3000 },
    { red: genotypes('evolved/seed-5-best.txt'), blue: genotypes('evolved/seed-2.txt'), clock: 1, steps: 4000 },
    { red: genotypes('evolved/seed-6-best.txt'), blue: genotypes('hand-made/blue.txt'), clock: 4294967295, steps: 2500 },
    { red: 'random', blue: 'random', clock: 12345, steps: 2000 },
    { red: 'random', blue: genotypes('red.txt'), clock: 0, steps: 2000 },
    { red: genotypes('panel/zero.txt'), blue: 'random', clock: 7, steps: 1500 },
    { red: oddGenotype, blue: genotypes('blue.txt'), clock: 5, steps: 1500 },
  ];
  for (const c of cases) {
    const where = `${c.red} vs ${c.blue} at clock ${c.clock}`;
    for (const file of [c.red, c.blue]) if (file !== 'random') mirror(file);
    const started = withString(c.red, (r) => withString(c.blue, (b) =>
      core._evoball_start_match(r, 0, b, 0, 1, c.clock)));
    assert.equal(started, 1, where + ': ' + text(core._evoball_error()));
    assert.equal(core._evoball_run(c.steps), c.steps, where);
    const page = text(core._evoball_trace());
    const tracePath = path.join(scratch, 'native.csv');
    const native = run('evoball-run', ['--red', c.red, '--blue', c.blue, '--clock', String(c.clock),
      '--steps', String(c.steps), '--trace', tracePath]);
    assert.equal(native.status, 0, native.stderr);
    assert.ok(page === fs.readFileSync(tracePath, 'latin1'), where + ': the traces differ');
  }
});

test('the ticking clock reads the calendar as evoball-run does', (t) => {
  const faketime = spawnSync('faketime', ['--version']);
  if (faketime.error) { t.skip('faketime is not installed'); return; }
  // The calendar frozen at one second for both: the real clock's path, with
  // its random genotypes and kick-offs, gives the same match.
  const moment = '2026-12-26 01:00:00';
  const seconds = Date.UTC(2026, 11, 26, 1, 0, 0) / 1000;
  const realNow = Date.now;
  Date.now = () => seconds * 1000 + 250;
  let page;
  try {
    mirror(genotypes('blue.txt'));
    withString('random', (r) => withString(genotypes('blue.txt'), (b) =>
      assert.equal(core._evoball_start_match(r, 0, b, 0, 0, 0), 1)));
    core._evoball_run(2000);
    page = text(core._evoball_trace());
  } finally {
    Date.now = realNow;
  }
  const tracePath = path.join(scratch, 'ticking.csv');
  // -f: the calendar stands still at that second (without it, it runs on
  // from there, and a slow start reads the next second).
  const native = spawnSync('faketime', ['-f', moment, path.join(bin, 'evoball-run'), '--red', 'random',
    '--blue', genotypes('blue.txt'), '--steps', '2000', '--trace', tracePath],
  { encoding: 'latin1', env: { ...process.env, TZ: 'UTC' } });
  assert.equal(native.status, 0, native.stderr);
  assert.ok(page === fs.readFileSync(tracePath, 'latin1'), 'the traces differ');
  // And it is the match of that second on a fixed clock.
  withString('random', (r) => withString(genotypes('blue.txt'), (b) =>
    core._evoball_start_match(r, 0, b, 0, 1, seconds)));
  core._evoball_run(2000);
  assert.ok(text(core._evoball_trace()) === page);
});

// Sixteen doubles a row, of every kind: random bit patterns (NaNs and
// infinities among them), zeros, subnormals, the extremes, integers, values
// whose 18th significant digit is a 5 (ties at 17 digits), powers of ten and
// their neighbours.
function manyDoubles(count) {
  const bits = [];
  let state = 0x9e3779b97f4a7c15n;
  const mask = (1n << 64n) - 1n;
  const next = () => {
    state ^= (state << 13n) & mask; state ^= state >> 7n; state ^= (state << 17n) & mask;
    return state;
  };
  const view = new DataView(new ArrayBuffer(8));
  const ofDouble = (x) => { view.setFloat64(0, x); return view.getBigUint64(0); };
  const specials = [0, -0, 1, -1, 0.1, 0.2, 0.30000000000000004, 1e-300, 5e-324, -5e-324,
    2.2250738585072014e-308, 2.225073858507201e-308, 1.7976931348623157e308, -1.7976931348623157e308,
    Infinity, -Infinity, NaN, 9007199254740993, 2 ** 53, 123456789.125, 100, 0.03, 92.5, 1 / 3];
  for (const x of specials) bits.push(ofDouble(x));
  for (let k = -300; k <= 300; k += 3) {
    const p = Number('1e' + k);
    bits.push(ofDouble(p), ofDouble(p) + 1n, ofDouble(p) - 1n);
  }
  for (let m = 26215; m < 262144 && bits.length < count / 2; m += 97) bits.push(ofDouble(m / 262144));
  for (let i = 0; bits.length < count * 0.75; ++i) {
    bits.push(ofDouble(Number(next() % 2000001n) - 1000000), ofDouble(Number(next() % 100000n) / 1024));
  }
  while (bits.length < count) {
    bits.push(next());
    // A finite double of ordinary size too: a random significand, exponent near 1.
    bits.push((next() & 0x800fffffffffffffn) | (BigInt(1023 - 40 + Number(next() % 80n)) << 52n));
  }
  bits.length = count - (count % 16);
  return bits;
}

test('the trace formatter writes every double as the native %.17g does', () => {
  const bits = manyDoubles(96000);
  const input = bits.map((b) => b.toString(16)).join('\n') + '\n';
  const native = spawnSync(process.env.EVOBALL_FORMAT_REFERENCE, [], { input, encoding: 'latin1', maxBuffer: 1 << 28 });
  assert.equal(native.status, 0, native.stderr);
  const nativeRows = native.stdout.split('\n');
  const values = core._malloc(8 * 16);
  const view = new DataView(new ArrayBuffer(8));
  try {
    for (let row = 0; row < bits.length / 16; ++row) {
      for (let i = 0; i < 16; ++i) {
        view.setBigUint64(0, bits[row * 16 + i]);
        core.HEAPF64[(values >> 3) + i] = view.getFloat64(0);
      }
      const page = text(core._evoball_format_row(values));
      assert.equal(page, nativeRows[row] + '\n', 'row ' + row);
    }
  } finally {
    core._free(values);
  }
});

test("the rules in words are evoball-explain's", () => {
  const files = [data('golden-red.txt'), data('golden-blue.txt'), oddGenotype];
  const walk = (folder) => {
    for (const entry of fs.readdirSync(folder, { withFileTypes: true })) {
      const full = path.join(folder, entry.name);
      if (entry.isDirectory()) walk(full); else if (entry.name.endsWith('.txt')) files.push(full);
    }
  };
  walk(path.join(source, 'genotypes'));
  for (const file of files) {
    mirror(file);
    for (const all of [false, true]) {
      const native = run('evoball-explain', all ? ['--all', file] : [file]);
      assert.equal(native.status, 0, native.stderr);
      const page = withString(file, (p) => text(core._evoball_explain_file(p, all ? 1 : 0)));
      assert.equal(page, native.stdout, file + (all ? ' --all' : ''));
    }
  }
});

test("a replay refuses what evoball-watch refuses, naming the line, and steps both ways", () => {
  const header = fs.readFileSync(path.join(source, 'match/trace_row.hpp'), 'latin1')
    .match(/"(step,result,[^"]*)"\s*"([^"]*)\\n"/).slice(1).join('');
  const good = path.join(scratch, 'good.csv');
  assert.equal(run('evoball-run', ['--red', genotypes('red.txt'), '--blue', genotypes('blue.txt'),
    '--clock', '92', '--steps', '400', '--trace', good]).status, 0);
  const goodText = fs.readFileSync(good, 'latin1');
  const rows = goodText.split('\n');
  const bad = [
    'not a trace\n',
    header + '\n',
    header + '\n' + rows[1],
    header + '\n' + rows[1] + '\n' + rows[3] + '\n',
    header + '\n' + rows[1].replace(/,[^,]*$/, ',x') + '\n',
    header + '\n' + rows[1].replace(/^0,0/, '0,3') + '\n',
    header + '\n' + rows[1] + ',1\n',
    header + '\n' + rows[1].replace(/^0,0,/, '0,0,+') + '\n',
  ];
  bad.forEach((content, index) => {
    const file = path.join(scratch, `bad-${index}.csv`);
    fs.writeFileSync(file, content, 'latin1');
    mirror(file);
    const native = run('evoball-watch', ['--trace', file]);
    assert.equal(native.status, 1);
    assert.equal(withString(file, (p) => core._evoball_start_replay(p)), 0, file);
    assert.equal('evoball-watch: ' + text(core._evoball_error()) + '\n', native.stderr, file);
  });

  mirror(good);
  assert.equal(withString(good, (p) => core._evoball_start_replay(p)), 1);
  assert.equal(core._evoball_length(), 401);
  const shownStep = () => core.HEAPF64[core._evoball_shown() >> 3];
  for (let i = 0; i < 10; ++i) core._evoball_step_forward();
  assert.equal(shownStep(), 10);
  core._evoball_step_back();
  assert.equal(shownStep(), 9);
  assert.equal(text(core._evoball_shown_row()), rows[10] + '\n');
  assert.equal(core._evoball_run(1000), 391);
  assert.ok(text(core._evoball_trace()) === goodText);
});
