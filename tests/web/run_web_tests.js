#!/usr/bin/env node
// The web page of lectern in a real browser (Debian's chromium, driven by
// puppeteer-core): courses are published with pixtool publish, served from
// the loopback interface, and their lessons answered with real key presses.
// What the page shows is compared with what the native lectern shows for
// the same keys: its --dump-screen text and its --screenshot pixels.
//
//   run_web_tests.js --lectern PATH --pixtool PATH --web DIR [--chromium PATH] [--only NAME]
//
// Ends with the line "N passed, N failed"; exits 1 when any test fails.
'use strict';

const assert = require('assert');
const childProcess = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

const HERE = __dirname;
const ROOT = path.resolve(HERE, '..', '..');
const TIMEOUT_MS = 15000;

function options() {
  const args = process.argv.slice(2);
  const out = { chromium: '/usr/bin/chromium', only: null };
  for (let i = 0; i < args.length; i += 2) {
    const name = args[i].replace(/^--/, '');
    if (!(name in { lectern: 1, pixtool: 1, web: 1, chromium: 1, only: 1 })) throw new Error('unknown option ' + args[i]);
    out[name] = path.resolve(args[i + 1]);
    if (name === 'only') out.only = args[i + 1];
  }
  for (const needed of ['lectern', 'pixtool', 'web']) if (!out[needed]) throw new Error(`--${needed} is needed`);
  return out;
}
const opts = options();
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'lectern-web-'));
const sites = path.join(work, 'sites');
fs.mkdirSync(sites);

function run(command, args, cwd, env) {
  return childProcess.spawnSync(command, args, { cwd, env: { ...process.env, ...env }, encoding: 'latin1' });
}

// A course folder with the given lessons (plain texts scrambled into .PIX
// files), published as the site `name`.
function publish(name, lessons, publishArgs = [], env = {}) {
  const course = path.join(work, 'courses', name);
  fs.mkdirSync(course, { recursive: true });
  for (const [target, source] of Object.entries(lessons)) {
    const result = run(opts.pixtool, ['scramble', source, path.join(course, target)], undefined, env);
    assert.strictEqual(result.status, 0, result.stderr);
  }
  const result = run(opts.pixtool, ['publish', course, path.join(sites, name), ...publishArgs],
                     undefined, { LECTERN_WEB_DIR: opts.web, ...env });
  assert.strictEqual(result.status, 0, result.stderr);
  return course;
}

// The native lectern on a copy of the course with a key script: its screen
// text and, when asked, its screenshot (kept in the sites folder, so that
// the page can load it).
function native(course, lesson, keys, screenshotName, runs = 1) {
  const dir = fs.mkdtempSync(path.join(work, 'native-'));
  fs.cpSync(course, dir, { recursive: true });
  const args = ['--display=none', `--keys=${keys}`, `--dump-screen=${path.join(dir, 'screen.txt')}`];
  if (screenshotName) args.push(`--screenshot=${path.join(sites, screenshotName)}`);
  for (let i = 0; i < runs; ++i) run(opts.lectern, [...args, lesson], dir);
  return fs.readFileSync(path.join(dir, 'screen.txt'), 'utf8');
}

// A static file server for the sites, on the loopback interface.
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
                '.json': 'application/json', '.png': 'image/png' };
function serve() {
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://localhost');
    let file = path.join(sites, decodeURIComponent(url.pathname));
    if (!file.startsWith(sites)) { response.writeHead(403); response.end(); return; }
    if (file.endsWith('/')) file += 'index.html';
    fs.readFile(file, (error, data) => {
      if (error) { response.writeHead(404); response.end(); return; }
      response.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
      response.end(data);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

async function waitFor(what, check, timeoutMs = TIMEOUT_MS) {
  const start = Date.now();
  let last;
  for (;;) {
    last = await check();
    if (last === true) return;
    if (Date.now() - start > timeoutMs) throw new Error(`timed out waiting for ${what}${last ? ': ' + last : ''}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}
// A prompt may show a moment before the lesson asks for the key, and an
// answer starts by dropping keys typed ahead, as on a PC: keys are pressed
// a moment after the prompt shows, as a student would.
const settle = () => new Promise((resolve) => setTimeout(resolve, 300));
const screenText = (page) => page.evaluate(() => window.lectern.screenText());
const status = (page) => page.evaluate(() => window.lectern.status());
async function waitForText(page, text) {
  await waitFor(`"${text}" on the screen`, async () => (await screenText(page)).includes(text) || 'not yet');
}
async function waitForScreen(page, expected) {
  await waitFor('the native screen', async () => {
    const shown = await screenText(page);
    return shown === expected || `the page shows\n${shown}\nnative lectern showed\n${expected}`;
  });
}
async function waitForEnd(page, exitCode = 0) {
  await waitFor('the end of the lesson', async () => {
    const now = await status(page);
    return (!now.running && now.exitCode === exitCode) || JSON.stringify(now);
  });
}

// How many screen pixels of the canvas differ from the native screenshot
// `reference` (each screen pixel is a whole block of canvas pixels).
function canvasDiffers(page, reference) {
  return page.evaluate(async (url) => {
    const image = new Image();
    image.src = url;
    await image.decode();
    const w = image.width, h = image.height;
    const plain = document.createElement('canvas');
    plain.width = w;
    plain.height = h;
    const plainContext = plain.getContext('2d');
    plainContext.drawImage(image, 0, 0);
    const want = plainContext.getImageData(0, 0, w, h).data;
    const screen = document.getElementById('screen');
    const kx = screen.width / w, ky = screen.height / h;
    if (!Number.isInteger(kx) || !Number.isInteger(ky)) return `the canvas is ${screen.width} x ${screen.height}`;
    const got = screen.getContext('2d').getImageData(0, 0, screen.width, screen.height).data;
    let differing = 0;
    for (let y = 0; y < h; ++y) {
      for (let x = 0; x < w; ++x) {
        for (const [dx, dy] of [[0, 0], [kx - 1, ky - 1]]) {
          const g = ((y * ky + dy) * screen.width + x * kx + dx) * 4, r = (y * w + x) * 4;
          if (got[g] !== want[r] || got[g + 1] !== want[r + 1] || got[g + 2] !== want[r + 2]) { ++differing; break; }
        }
      }
    }
    return differing ? `${differing} of ${w * h} pixels differ (scale ${kx} x ${ky})` : true;
  }, reference);
}

const tests = [];
function test(name, body) { tests.push({ name, body }); }

test('quiz answered with real key presses', async ({ browser, base }) => {
  const course = publish('quiz', { 'QUIZ.PIX': path.join(HERE, 'lessons', 'QUIZ.pil') });
  const page = await browser.newPage();
  await page.goto(base + 'quiz/');
  await waitForText(page, 'What is 6 times 7?');
  assert.deepStrictEqual(await status(page), { running: true, exitCode: null });
  await settle();
  await page.keyboard.type('42');
  await page.keyboard.press('Enter');
  // The command cannot run in a browser; the lesson goes on past it.
  await waitForText(page, 'Press any key to end.');
  assert.match(await screenText(page), /Right, well done!/);
  await page.keyboard.press('x');
  await waitForEnd(page);
  assert.strictEqual(await screenText(page), native(course, 'QUIZ', '42\\rx'));
  assert.match(await page.$eval('#status', (e) => e.textContent), /ended/);
});

test('a loop run from the line cache keeps the page alive: Ctrl-C reaches it', async ({ browser, base }) => {
  publish('spin', { 'SPIN.PIX': path.join(HERE, 'lessons', 'SPIN.pil') });
  const page = await browser.newPage();
  await page.goto(base + 'spin/');
  await waitForText(page, 'Counting until Ctrl-C');
  await settle();
  assert.deepStrictEqual(await status(page), { running: true, exitCode: null });
  await page.keyboard.down('Control');
  await page.keyboard.press('c');
  await page.keyboard.up('Control');
  // The loop never ends by itself: only the break request can end it.
  await waitForEnd(page);
});

test('a tap brings up the keyboard of a phone, whose text reaches the lesson', async ({ browser, base }) => {
  publish('phone', { 'QUIZ.PIX': path.join(HERE, 'lessons', 'QUIZ.pil') });
  const page = await browser.newPage();
  await page.emulate(puppeteer.KnownDevices['Pixel 5']);
  await page.goto(base + 'phone/');
  await waitForText(page, 'What is 6 times 7?');
  await settle();
  await page.tap('#screen');
  assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'keys');
  // What an on-screen keyboard sends: text input, and Enter as a line break.
  await page.evaluate(() => {
    const keys = document.getElementById('keys');
    for (const [inputType, data] of [['insertText', '4'], ['insertText', '2'], ['insertLineBreak', null]]) {
      keys.value += data || '';
      keys.dispatchEvent(new InputEvent('input', { inputType, data, bubbles: true }));
    }
  });
  await waitForText(page, 'Right, well done!');
});

test('graphics on the canvas pixel for pixel, shown while the lesson waits', async ({ browser, base }) => {
  const course = publish('draw', { 'DRAW.PIX': path.join(HERE, 'lessons', 'DRAW.pil') });
  native(course, 'DRAW', '', 'draw-cga.png');
  native(course, 'DRAW', '\\r', 'draw-ega.png');
  const page = await browser.newPage();
  for (const viewport of [{ width: 800, height: 640 }, { width: 1400, height: 1000 }]) {
    await page.setViewport(viewport);
    await page.goto(base + 'draw/');
    await waitFor('the CGA picture', () => canvasDiffers(page, base + 'draw-cga.png'));
  }
  assert.strictEqual((await status(page)).running, true);
  await page.keyboard.press('Enter');
  await waitFor('the EGA picture', () => canvasDiffers(page, base + 'draw-ega.png'));
  await page.keyboard.press('Enter');
  await waitForEnd(page);
});

test('a course whose main program calls modules; another lesson by the address', async ({ browser, base }) => {
  const examples = path.join(ROOT, 'examples');
  const course = publish('numbers', {
    'COURSE.PIX': path.join(examples, 'course.pil'),
    'FRACT.PIX': path.join(examples, 'fract.pil'),
    'DECIMAL.PIX': path.join(examples, 'decimal.pil'),
  }, ['--lesson', 'course']);
  const page = await browser.newPage();
  await page.goto(base + 'numbers/');
  await waitForText(page, 'Your choice:');
  // Each key after the lesson has asked for it: an answer starts by
  // dropping keys typed ahead, as on a PC.
  const steps = [['1', 'How many quarters'], ['3\r', 'No, four.'], ['2', 'Write one half'], ['.5\r', 'Right.'],
                 ['7', 'Please choose'], ['q', null]];
  for (const [keys, answer] of steps) {
    await settle();
    for (const key of keys) await page.keyboard.press(key === '\r' ? 'Enter' : key);
    if (answer) await waitForText(page, answer);
  }
  await waitForEnd(page);
  assert.strictEqual(await screenText(page), native(course, 'COURSE', '1{wait 300}3\\r{wait 300}2.5\\r7q'));

  await page.goto(base + 'numbers/?lesson=fract');
  await waitForText(page, 'A fraction names a part of a whole.');
});

test('K: records and printer output survive a reload and are read back', async ({ browser, base }) => {
  const course = publish('keep', { 'KEEP.PIX': path.join(HERE, 'lessons', 'KEEP.pil') });
  const page = await browser.newPage();
  await page.goto(base + 'keep/');
  await waitForText(page, 'run');
  await settle();
  await page.keyboard.press('Enter');
  await waitForEnd(page);
  await waitFor('k.rec in storage', async () =>
    (await page.evaluate(async () => Array.from(await window.lectern.readFile('k.rec') || []).length)) > 0 || 'none');
  await page.reload();
  await waitFor('the second run', async () => (await status(page)).running || 'not running');
  await waitForScreen(page, native(course, 'KEEP', '', null, 2));
  const record = await page.evaluate(async () => String.fromCharCode(...await window.lectern.readFile('K.REC')));
  assert.strictEqual(record, 'run\r\nrun\r\n');
  await page.keyboard.press('Enter');
  await waitForEnd(page);
  // Printer output is kept as well, each run's after the last.
  const printed = await page.evaluate(async () => String.fromCharCode(...await window.lectern.readFile('printer.txt')));
  assert.strictEqual(printed.split('printed').length - 1, 2, `printer.txt: ${JSON.stringify(printed)}`);
});

test('a tone reaches Web Audio with its frequency', async ({ browser, base }) => {
  publish('tone', { 'TONE.PIX': path.join(HERE, 'lessons', 'TONE.pil') });
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(() => {
    window.toneLog = [];
    const setValueAtTime = AudioParam.prototype.setValueAtTime;
    AudioParam.prototype.setValueAtTime = function (value, time) {
      window.toneLog.push(value);
      return setValueAtTime.call(this, value, time);
    };
    const createOscillator = AudioContext.prototype.createOscillator;
    AudioContext.prototype.createOscillator = function () {
      const oscillator = createOscillator.call(this);
      window.oscillator = oscillator;
      return oscillator;
    };
  });
  await page.goto(base + 'tone/');
  await waitForText(page, 'Press a key for the tone.');
  await settle();
  const pressed = Date.now();
  await page.keyboard.press('Enter');
  await waitForText(page, 'Played.');
  // Twenty ticks of the PC clock sound in real time, without freezing the
  // page meanwhile.
  assert.ok(Date.now() - pressed >= 1000, `the note took ${Date.now() - pressed} ms`);
  const result = await page.evaluate(() => ({ type: window.oscillator && window.oscillator.type, log: window.toneLog }));
  assert.strictEqual(result.type, 'square');
  const frequencies = result.log.filter((value) => value > 1);
  assert.ok(frequencies.some((hz) => Math.abs(hz - 1193182 / 2710) < 4.4), `frequencies set: ${frequencies}`);
});

test('the key in force when publishing unscrambles the course in the page', async ({ browser, base }) => {
  publish('otherkey', { 'QUIZ.PIX': path.join(HERE, 'lessons', 'QUIZ.pil') }, [], { LECTERN_PIX_KEY: '1234:abcd' });
  const description = JSON.parse(fs.readFileSync(path.join(sites, 'otherkey', 'course.json'), 'utf8'));
  assert.strictEqual(description.pixKey, '1234:abcd');
  const page = await browser.newPage();
  await page.goto(base + 'otherkey/');
  await waitForText(page, 'What is 6 times 7?');
});

test('pixtool publish: which lesson, which folder, which page', async () => {
  const course = path.join(work, 'courses', 'two');
  fs.mkdirSync(course, { recursive: true });
  for (const name of ['ONE', 'TWO']) {
    run(opts.pixtool, ['scramble', path.join(HERE, 'lessons', 'QUIZ.pil'), path.join(course, name + '.PIX')]);
  }
  const publish = (out, args = [], env = { LECTERN_WEB_DIR: opts.web }) =>
    run(opts.pixtool, ['publish', course, out, ...args], undefined, env);
  const out = path.join(work, 'two-site');
  let result = publish(out);
  assert.strictEqual(result.status, 1);
  assert.match(result.stderr, /several lessons \(ONE, TWO\).*--lesson/);
  result = publish(out, ['--lesson', 'three']);
  assert.strictEqual(result.status, 1);
  assert.match(result.stderr, /no lesson three\.PIX/);
  // A lesson named in any case; publishing again makes the site anew.
  for (let i = 0; i < 2; ++i) {
    result = publish(out, ['--lesson=two']);
    assert.strictEqual(result.status, 0, result.stderr);
  }
  assert.strictEqual(JSON.parse(fs.readFileSync(path.join(out, 'course.json'), 'utf8')).lesson, 'TWO');
  assert.deepStrictEqual(fs.readdirSync(path.join(out, 'course')).sort(), ['ONE.PIX', 'TWO.PIX']);
  // Someone's folder is left alone.
  const foreign = path.join(work, 'foreign');
  fs.mkdirSync(foreign);
  fs.writeFileSync(path.join(foreign, 'notes.txt'), 'mine');
  result = publish(foreign, ['--lesson', 'one']);
  assert.strictEqual(result.status, 1);
  assert.strictEqual(fs.readFileSync(path.join(foreign, 'notes.txt'), 'utf8'), 'mine');
  // Without the page's files, it says how to build them.
  const empty = path.join(work, 'no-page');
  fs.mkdirSync(empty);
  result = publish(path.join(work, 'unused'), ['--lesson', 'one'], { LECTERN_WEB_DIR: empty });
  assert.strictEqual(result.status, 1);
  assert.match(result.stderr, /scripts\/build-web\.sh/);
});

async function main() {
  const server = await serve();
  const base = `http://127.0.0.1:${server.address().port}/`;
  const browser = await puppeteer.launch({
    executablePath: opts.chromium,
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage'],
  });
  let passed = 0, failed = 0;
  for (const { name, body } of tests) {
    if (opts.only && !name.includes(opts.only)) continue;
    const started = Date.now();
    try {
      await body({ browser, base });
      ++passed;
      console.log(`ok ${name} (${Date.now() - started} ms)`);
    } catch (error) {
      ++failed;
      console.log(`FAIL ${name}\n    ${String(error && error.stack || error).replace(/\n/g, '\n    ')}`);
    }
    for (const page of await browser.pages()) if (page.url() !== 'about:blank') await page.close();
  }
  await browser.close();
  server.close();
  fs.rmSync(work, { recursive: true, force: true });
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed || !passed ? 1 : 0);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
