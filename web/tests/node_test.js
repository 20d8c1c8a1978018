// The web host's own code under node: runs of the module as the page's
// worker makes them (run_module.js, one process a run, whose status is the
// run's), and the page's screen (screen.js).
//
// Usage: VORTALIX_WEB_MODULE=build-web/vortalix.js node --test node_test.js
'use strict';
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const test = require('node:test');
const { ConsoleScreen, cp437Character } = require('../screen.js');

const MODULE = path.resolve(process.env.VORTALIX_WEB_MODULE || 'vortalix.js');
const SOURCE_DIR = path.resolve(__dirname, '..', '..');
const SAMPLE_DSK = fs.readFileSync(path.join(SOURCE_DIR, 'examples', 'SAMPLE.DSK'));
const SAMPLE_IMG = fs.readFileSync(path.join(SOURCE_DIR, 'examples', 'SAMPLE.IMG'));

// The console's bytes, as a terminal receives them from the POSIX host.
const BANNER =
  '\r\nVortalix v1.3\r\n' +
  'Utilidad de conversi\xA2n de imagenes DSK (Brelkin) a 720 (Raw File)\r\n' +
  'Convierte imagenes de disquete DSK en imagenes raw de 720 KB\r\n\r\n';
const PERCENTAGES = [6, 10, 13, 16, 20, 23, 27, 30, 33, 37, 40, 44, 47, 50, 54, 57, 61, 64, 67, 71,
  74, 77, 81, 84, 88, 91, 94, 98, 100];
const PROGRESS = PERCENTAGES.map((percent) => '\r ' + percent + ' %').join('') + '\r\n';
const CONVERSION = BANNER + PROGRESS + '\r\nHecho =8-)\r\n';
const failure = (message) => BANNER + message + '\r\n';
// The alert tone's steps: 31 and 4 ticks of 2048 periods of 1,193,180 Hz.
const TONE = [
  { step: { frequency: 131, seconds: (31 * 2048) / 1193180 } },
  { step: { frequency: 0, seconds: (4 * 2048) / 1193180 } },
  { scheduled: true },
  { silence: true },
];

// One run: the image under the name, as the page gives it.
function run(name, image) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'vortalix-node-'));
  const imageFile = path.join(folder, 'image');
  fs.writeFileSync(imageFile, image);
  const made = path.join(folder, 'made');
  fs.mkdirSync(made);
  const args = [path.join(__dirname, 'run_module.js'), MODULE, imageFile];
  if (name !== null) args.push(name, made);
  const done = spawnSync(process.execPath, ['--no-experimental-fetch', ...args], {
    env: { ...process.env, NODE_PATH: '/usr/share/nodejs' },
    encoding: 'latin1',
  });
  const errorLines = done.stderr.split('\n').filter((line) => line !== '');
  const files = {};
  for (const file of fs.readdirSync(made)) files[file] = fs.readFileSync(path.join(made, file));
  fs.rmSync(folder, { recursive: true });
  return {
    status: done.status,
    console: done.stdout,
    tone: errorLines.filter((l) => l.startsWith('tone: ')).map((l) => JSON.parse(l.slice(6))),
    errors: errorLines.filter((l) => !l.startsWith('tone: ')),
    files,
  };
}

test('a conversion: the console bytes of a terminal, the raw image, status 0, no tone', () => {
  for (const [name, rawName] of [
    ['SAMPLE.DSK', 'SAMPLE.720'],
    ['game.dsk', 'game.720'],
    ['Monkey Island (1990).dsk', 'Monkey Island (1990).720'],
  ]) {
    const result = run(name, SAMPLE_DSK);
    assert.equal(result.console, CONVERSION, name);
    assert.deepEqual(Object.keys(result.files), [rawName], name);
    assert.ok(result.files[rawName].equals(SAMPLE_IMG), name);
    assert.deepEqual([result.status, result.errors, result.tone], [0, [], []], name);
  }
});

test('no name: the usage line, status 0, nothing made', () => {
  const result = run(null, SAMPLE_DSK);
  assert.equal(result.console, BANNER + 'Uso:    VORTALIX  <filename.ext>\r\n');
  assert.deepEqual([result.status, result.errors, result.files], [0, [], {}]);
});

test('failures: the message, the line of standard error, the tone cut by the end, nothing made', () => {
  const cases = [
    ['x*y.dsk', 64, 'Nombre de archivo incorrecto', 'vortalix: x*y.dsk: bad file name (error 64)'],
    ['COM2:', 68, 'Error no documentado', 'vortalix: COM2:: device unavailable (error 68)'],
    ['sub/game.dsk', 76, 'Error no documentado', 'vortalix: sub/game.dsk: path not found (error 76)'],
  ];
  for (const [name, status, message, line] of cases) {
    const result = run(name, SAMPLE_DSK);
    assert.equal(result.console, failure(message), name);
    assert.deepEqual([result.status, result.errors, result.files], [status, [line], {}], name);
    assert.deepEqual(result.tone, TONE, name);
  }
});

test('the screen: the redraw in place, the wrap after the last column, the scroll of the text area', () => {
  const screen = new ConsoleScreen();
  screen.write(Buffer.from(CONVERSION, 'latin1'));
  assert.deepEqual(screen.text().split('\n').slice(0, 9), [
    '', 'Vortalix v1.3',
    'Utilidad de conversión de imagenes DSK (Brelkin) a 720 (Raw File)',
    'Convierte imagenes de disquete DSK en imagenes raw de 720 KB', '', ' 100 %', '',
    'Hecho =8-)', '']);
  assert.equal(screen.text().split('\n').length, 25);

  const wrapped = new ConsoleScreen();
  wrapped.write(Buffer.from('x'.repeat(80) + '\ryz'));
  assert.deepEqual(wrapped.text().split('\n').slice(0, 2), ['yz' + 'x'.repeat(78), '']);
  wrapped.write(Buffer.from('\r' + 'w'.repeat(81)));
  assert.deepEqual(wrapped.text().split('\n').slice(0, 2), ['w'.repeat(80), 'w']);

  const scrolled = new ConsoleScreen();
  for (let line = 1; line <= 30; line += 1) scrolled.write(Buffer.from(line + '\r\n'));
  const rows = scrolled.text().split('\n');
  assert.deepEqual([rows[0], rows[22], rows[23], rows[24]], ['8', '30', '', '']);
});

test('code page 437: the banner byte, the upper half, the controls', () => {
  assert.deepEqual([0xa2, 0x80, 0xdb, 0xff, 0x41].map(cp437Character), ['ó', 'Ç', '█', '\u00a0', 'A']);
  assert.deepEqual([0x07, 0x09, 0x1b, 0x7f].map(cp437Character), [null, null, null, null]);
});
