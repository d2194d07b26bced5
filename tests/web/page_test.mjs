// evoball.html in Debian's headless Chromium or Firefox: the picture (pixel probes at
// two sizes), the keys and the pointer, the shared link, the downloaded
// trace against evoball-run's, and bad input. Prints the page's steps per
// second, its size and its time to the first frame.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const require = createRequire(path.join(process.env.EVOBALL_WEB_MODULES, 'package.json'));
const puppeteer = require('puppeteer-core');
const pagePath = process.env.EVOBALL_WEB_PAGE;
const pageUrl = pathToFileURL(pagePath).href;
const bin = process.env.EVOBALL_BIN;
const source = process.env.EVOBALL_SOURCE;
// Where the screenshots are kept for a person to look at; a scratch folder
// when unset.
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'evoball-web-page-'));
const shots = process.env.EVOBALL_WEB_SCREENSHOTS || scratch;

// The browser that runs the page: Debian's Chromium through the DevTools
// protocol, or its Firefox ESR through WebDriver BiDi (EVOBALL_WEB_BROWSER
// firefox). Never a browser of puppeteer's own.
const browserName = process.env.EVOBALL_WEB_BROWSER || 'chromium';
const downloads = fs.mkdtempSync(path.join(scratch, 'downloads-'));

function launchOptions() {
  const userDataDir = fs.mkdtempSync(path.join(scratch, 'profile-'));
  if (browserName === 'firefox') {
    // Firefox keeps caches, crash reports and recent files below the home
    // folder besides its profile: a home of the test's own. Downloads go
    // straight into the test's folder, without asking.
    const home = fs.mkdtempSync(path.join(scratch, 'home-'));
    return {
      browser: 'firefox', executablePath: '/usr/bin/firefox-esr', headless: true, userDataDir,
      env: { ...process.env, HOME: home, XDG_CONFIG_HOME: path.join(home, '.config'),
        XDG_CACHE_HOME: path.join(home, '.cache'), XDG_DATA_HOME: path.join(home, '.local/share') },
      extraPrefsFirefox: {
        'browser.download.folderList': 2, 'browser.download.dir': downloads,
        'browser.download.useDownloadDir': true,
        'browser.download.always_ask_before_handling_new_types': false,
        'browser.helperApps.neverAsk.saveToDisk': 'text/csv',
      },
    };
  }
  const args = ['--headless', '--disable-gpu', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--no-first-run',
    '--allow-file-access-from-files'];
  // Chromium refuses to run as root inside its sandbox.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return { executablePath: '/usr/bin/chromium', headless: true, args, userDataDir };
}

let browser;
before(async () => {
  browser = await puppeteer.launch(launchOptions());
});
after(async () => {
  await browser?.close();
  fs.rmSync(scratch, { recursive: true, force: true });
});

async function open(url = pageUrl, width = 1330, height = 1000) {
  const page = await browser.newPage();
  await page.setViewport({ width, height });
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  page.errors = errors;
  await page.goto(url);
  await page.waitForFunction(() => document.body.dataset.ready === 'yes', { timeout: 20000 });
  return page;
}

const shown = (page) => page.evaluate(() => window.evoballPage.module.shown());
const row = (page) => page.evaluate(() => window.evoballPage.module.row());
const message = (page) => page.$eval('#message', (m) => m.textContent);
// Two animation frames: whatever the page does per frame has been done.
const frames = (page, count = 2) => page.evaluate((n) => new Promise((done) => {
  const one = () => (n-- <= 0 ? done() : requestAnimationFrame(one));
  requestAnimationFrame(one);
}), count);
// Paused at step 0 of the match chosen: whatever steps ran since it started
// are undone by the restart, which replays a fixed clock's match exactly.
const pausedAtStart = (page) => page.evaluate(() => {
  window.evoballPage.setPaused(true);
  window.evoballPage.core._evoball_key('r'.charCodeAt(0));
});
const pressKey = async (page, key) => { await page.keyboard.press(key); await frames(page); };

// The colour at field point (x, y) of the canvas as drawn, and the colours of
// the caption band.
function probe(page, points) {
  return page.evaluate((points) => {
    const canvas = document.getElementById('field');
    const context = canvas.getContext('2d');
    const l = window.evoballPage.layout();
    return points.map(([x, y]) => {
      const px = Math.round(l.originX + l.scale * x), py = Math.round(l.height - (l.originY + l.scale * y));
      return Array.from(context.getImageData(px, py, 1, 1).data.slice(0, 3));
    });
  }, points);
}
function bandCounts(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('field');
    const l = window.evoballPage.layout();
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, l.band).data;
    const counts = { black: 0, red: 0, blue: 0, light: 0 };
    for (let i = 0; i < data.length; i += 4) {
      const [r, g, b] = [data[i], data[i + 1], data[i + 2]];
      if (r + g + b === 0) counts.black++;
      else if (r > 200 && g < 60 && b < 60) counts.red++;
      else if (b > 200 && r < 80 && g < 120) counts.blue++;
      else if (r > 200 && g > 200 && b > 200) counts.light++;
    }
    return counts;
  });
}
const near = (got, want, where) => {
  for (let i = 0; i < 3; ++i) assert.ok(Math.abs(got[i] - want[i]) <= 2, `${where}: ${got} is not ${want}`);
};
const rgb = (r, g, b) => [r, g, b].map((c) => Math.round(c * 255));

test('the page is one file under 1 MB and starts drawing quickly', async () => {
  const bytes = fs.statSync(pagePath).size;
  assert.ok(bytes < 1024 * 1024, `evoball.html is ${bytes} bytes`);
  const begin = Date.now();
  const page = await open();
  await frames(page, 1);
  const firstFrame = Date.now() - begin;
  const steps = 2000000;
  const rate = await page.evaluate((steps) => {
    const begin = performance.now();
    window.evoballPage.core._evoball_benchmark(steps);
    return steps / ((performance.now() - begin) / 1000);
  }, steps);
  console.log(`# evoball.html: ${bytes} bytes, first frame after ${firstFrame} ms, ` +
              `${Math.round(rate)} steps/s in ${browserName}`);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the picture shows field, goal lines, players, ball and caption at two sizes', async () => {
  for (const [width, height] of [[1330, 1000], [600, 900]]) {
    const page = await open(pageUrl, width, height);
    await pausedAtStart(page);
    await page.evaluate(() => window.evoballPage.draw());
    const s = await shown(page);
    assert.equal(s.step, 0);
    const v = s.values;
    // Each goal line in the colour of the side that defends it: blue's on the left.
    const [grass, blueGoal, redGoal, red, blue, ball] = await probe(page,
      [[25, 80], [-0.5, 50], [100.5, 50], [v[4], v[5]], [v[8], v[9]], [v[0], v[1]]]);
    const where = `${width} x ${height}`;
    near(grass, rgb(0.10, 0.32, 0.14), where + ' grass');
    near(redGoal, rgb(0.92, 0.10, 0.10), where + ' red goal line');
    near(blueGoal, rgb(0.12, 0.32, 0.98), where + ' blue goal line');
    near(red, rgb(0.92, 0.10, 0.10), where + ' red player');
    near(blue, rgb(0.12, 0.32, 0.98), where + ' blue player');
    near(ball, [255, 255, 255], where + ' ball');
    const band = await bandCounts(page);
    assert.ok(band.black > band.red + band.blue + band.light, where + ': the band is black');
    for (const colour of ['red', 'blue', 'light']) assert.ok(band[colour] > 20, `${where}: ${colour} caption text`);
    const canvasBox = await page.$eval('#field', (c) => [c.clientWidth, c.clientHeight]);
    assert.equal(canvasBox[0], canvasBox[1], where + ': the canvas is square');
    await page.screenshot({ path: path.join(shots, `page-${width}x${height}.png`) });
    await page.close();
  }
});

test('on a narrow canvas the status line is fitted: the step and "paused" show whole', async () => {
  const page = await open(pageUrl, 240, 700);
  const status = await page.evaluate(() => {
    const p = window.evoballPage;
    p.addGenotype('a-genotype-with-a-rather-long-name.txt', p.module.genotypeBits('/genotypes/red.txt'));
    document.getElementById('red-choice').value = 'a-genotype-with-a-rather-long-name.txt';
    p.start(true);
    p.core._evoball_run(4321);
    p.draw();
    const texts = p.core.UTF8ToString(p.core._evoball_picture_texts()).split('\n');
    const line = texts[texts.length - 2];
    const l = p.layout();
    return { line, width: l.width, measured: p.core.measureStatus(line, l.statusSize) };
  });
  assert.equal(status.width, 240);
  assert.match(status.line, /   step 4321   129\.63 s   1x   paused$/);
  assert.ok(status.measured <= status.width, `"${status.line}" is ${status.measured} pixels wide`);
  // Drawn inside the canvas: light pixels in the status line's rows, none in
  // the outermost columns.
  const columns = await page.evaluate(() => {
    const canvas = document.getElementById('field');
    const l = window.evoballPage.layout();
    const top = (l.band >> 1) + 2;
    const data = canvas.getContext('2d').getImageData(0, top, canvas.width, l.band - top).data;
    const lit = [];
    for (let i = 0; i < data.length; i += 4) {
      if (data[i] > 200 && data[i + 1] > 200 && data[i + 2] > 200) lit.push((i / 4) % canvas.width);
    }
    return { count: lit.length, left: Math.min(...lit), right: Math.max(...lit) };
  });
  assert.ok(columns.count > 20, 'the status line is drawn');
  assert.ok(columns.left > 0 && columns.right < status.width - 1, `lit from ${columns.left} to ${columns.right}`);
  await page.screenshot({ path: path.join(shots, 'page-narrow.png') });
  await page.close();
});

test('pause freezes the picture, a step advances one frame, the keys do what they do in evoball-watch', async () => {
  const page = await open();
  await pressKey(page, ' ');
  const frozen = await row(page);
  const picture = await page.$eval('#field', (c) => c.toDataURL());
  await frames(page, 10);
  assert.equal(await row(page), frozen);
  assert.equal(await page.$eval('#field', (c) => c.toDataURL()), picture);
  const before = (await shown(page)).step;
  await pressKey(page, '.');
  assert.equal((await shown(page)).step, before + 1);
  await pressKey(page, 'ArrowRight');
  assert.equal((await shown(page)).step, before + 2);
  await pressKey(page, ',');  // no step back in a live match
  assert.equal((await shown(page)).step, before + 2);
  assert.ok((await shown(page)).paused);
  await pressKey(page, '+');
  assert.equal((await shown(page)).speed, 2);
  await pressKey(page, '-');
  await pressKey(page, '-');
  assert.equal((await shown(page)).speed, 0.5);
  await pressKey(page, '0');
  assert.equal((await shown(page)).speed, 0);
  await pressKey(page, '1');
  assert.equal((await shown(page)).speed, 1);
  await pressKey(page, 'r');
  assert.equal((await shown(page)).step, 0);
  // The buttons are the keys.
  await page.click('button[data-key="."]');
  await frames(page);
  assert.equal((await shown(page)).step, 1);
  const status = await page.evaluate(() => window.evoballPage.module.shown().paused);
  assert.ok(status);
  await page.close();
});

test('played as fast as possible, the match is still drawn at the display\'s frame rate', async () => {
  const page = await open();
  // The median gap between 30 frames, and the steps they showed.
  const gaps = () => page.evaluate(() => new Promise((done) => {
    const stamps = [];
    const first = window.evoballPage.module.shown().step;
    const one = (stamp) => {
      stamps.push(stamp);
      if (stamps.length <= 30) { requestAnimationFrame(one); return; }
      const sorted = stamps.slice(1).map((s, i) => s - stamps[i]).sort((a, b) => a - b);
      done({ median: sorted[sorted.length >> 1], steps: window.evoballPage.module.shown().step - first });
    };
    requestAnimationFrame(one);
  }));
  const realSpeed = await gaps();
  await pressKey(page, '0');
  const fastest = await gaps();
  // Stepping for 30 ms in every frame, as evoball-watch does, drew every
  // other frame of a 60 Hz display.
  assert.ok(fastest.median < 1.4 * realSpeed.median,
    `frames ${fastest.median} ms apart as fast as possible, ${realSpeed.median} ms at real speed`);
  assert.ok(fastest.steps > 100 * Math.max(1, realSpeed.steps), `${fastest.steps} steps against ${realSpeed.steps}`);
  await page.close();
});

test('a person steers with the keys and the pointer, and stops on release', async () => {
  const page = await open();
  await page.select('#red-choice', '(you)');
  await frames(page);
  await pressKey(page, ' ');
  const force = async () => (await shown(page)).values.slice(12, 14);
  await page.keyboard.down('ArrowUp');
  await pressKey(page, '.');
  await pressKey(page, '.');
  assert.deepEqual(await force(page), [0, 10]);
  assert.ok((await shown(page)).values[7] > 0, 'red moves up');
  await page.keyboard.up('ArrowUp');
  await pressKey(page, '.');
  assert.deepEqual(await force(page), [0, 0]);
  await page.keyboard.down('a');
  await pressKey(page, '.');
  assert.deepEqual(await force(page), [-10, 0]);
  await page.keyboard.up('a');
  // The pointer pressed left of the red player pulls it left.
  const v = (await shown(page)).values;
  const target = await page.evaluate(([x, y]) => {
    const l = window.evoballPage.layout();
    const box = document.getElementById('field').getBoundingClientRect();
    const ratio = box.width / l.width;
    return [box.left + (l.originX + l.scale * x) * ratio, box.top + (l.height - (l.originY + l.scale * y)) * ratio];
  }, [v[4] - 20, v[5]]);
  await page.mouse.move(target[0], target[1]);
  await page.mouse.down();
  await pressKey(page, '.');
  const pulled = await force(page);
  assert.ok(pulled[0] < -9.9 && Math.abs(pulled[1]) < 0.5, `pulled by ${pulled}`);
  await page.mouse.up();
  await pressKey(page, '.');
  assert.deepEqual(await force(page), [0, 0]);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a shared link opens the same match at the same step; the downloaded trace is evoball-run\'s', async () => {
  const page = await open();
  await page.select('#red-choice', 'evolved/seed-5-best.txt');
  await page.select('#blue-choice', 'random');
  await pausedAtStart(page);
  await page.evaluate(() => window.evoballPage.core._evoball_run(733));
  const link = await page.evaluate(() => window.evoballPage.currentLink());
  const rowThere = await row(page);
  assert.match(rowThere, /^733,/);

  if (browserName === 'chromium') {
    const session = await page.createCDPSession();
    await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  }
  await page.click('#download');
  const file = path.join(downloads, 'evoball-trace.csv');
  for (let i = 0; i < 100 && !fs.existsSync(file); ++i) await new Promise((r) => setTimeout(r, 100));
  const tracePath = path.join(scratch, 'native.csv');
  const native = spawnSync(path.join(bin, 'evoball-run'), ['--red',
    path.join(source, 'genotypes/evolved/seed-5-best.txt'), '--blue', 'random', '--clock', '92',
    '--steps', '733', '--trace', tracePath], { encoding: 'latin1' });
  assert.equal(native.status, 0, native.stderr);
  assert.ok(fs.readFileSync(file).equals(fs.readFileSync(tracePath)), 'the downloaded trace differs');
  await page.close();

  const again = await open(link);
  assert.equal(await row(again), rowThere);
  assert.equal(await message(again), '');
  const caption = await again.evaluate(() => window.evoballPage.core.UTF8ToString(
    window.evoballPage.core._evoball_picture_texts()));
  assert.match(caption, /seed-5-best\.txt vs random-92\.txt/);
  await again.close();
});

test('bad input: odd genotype files read as the programs read them, bad traces and links refused', async () => {
  const page = await open();
  // Any character other than '1' is a 0, as the programs read it.
  const odd = path.join(scratch, 'odd.txt');
  fs.writeFileSync(odd, Buffer.from('1\r\n1\r1x11 0011\t1' + '10'.repeat(40) + 'e'.repeat(30) + '1'.repeat(500), 'latin1'));
  const input = await page.$('#red-file');
  await input.uploadFile(odd);
  await page.waitForFunction(() => document.getElementById('red-choice').value === 'files/odd.txt');
  await pausedAtStart(page);
  await page.evaluate(() => window.evoballPage.core._evoball_run(500));
  const pageTrace = await page.evaluate(() => window.evoballPage.module.trace());
  const tracePath = path.join(scratch, 'odd.csv');
  const native = spawnSync(path.join(bin, 'evoball-run'), ['--red', odd, '--blue',
    path.join(source, 'genotypes/blue.txt'), '--clock', '92', '--steps', '500', '--trace', tracePath], { encoding: 'latin1' });
  assert.equal(native.status, 0, native.stderr);
  assert.ok(pageTrace === fs.readFileSync(tracePath, 'latin1'), 'the odd genotype plays differently');

  // A malformed trace is refused with its line named.
  const bad = path.join(scratch, 'bad.csv');
  const good = fs.readFileSync(tracePath, 'latin1').split('\n');
  fs.writeFileSync(bad, [good[0], good[1], good[2].replace(/,[^,]*$/, ',oops'), ''].join('\n'));
  await (await page.$('#trace-file')).uploadFile(bad);
  await page.waitForFunction(() => document.getElementById('message').textContent !== '');
  assert.equal(await message(page), "bad.csv: line 3: column 18, 'oops', is not a number");

  // A good trace replays, and steps both ways.
  await (await page.$('#trace-file')).uploadFile(tracePath);
  await page.waitForFunction(() => window.evoballPage.module.live() === false);
  await frames(page);
  assert.equal(await message(page), '');
  assert.equal(await row(page), good[1] + '\n');
  await pressKey(page, '.');
  await pressKey(page, '.');
  await pressKey(page, ',');
  assert.equal(await row(page), good[2] + '\n');
  await pressKey(page, 'r');
  assert.equal(await row(page), good[1] + '\n');

  // A 100 MB trace is refused from its size, and the page goes on.
  const huge = path.join(scratch, 'huge.csv');
  fs.writeFileSync(huge, good[0] + '\n');
  fs.truncateSync(huge, 100 * 1024 * 1024);
  await page.evaluate(() => window.evoballPage.say(''));
  await (await page.$('#trace-file')).uploadFile(huge);
  await page.waitForFunction(() => document.getElementById('message').textContent !== '', { timeout: 5000 });
  assert.match(await message(page), /^huge\.csv is 100 MB; a trace of at most 64 MB is read$/);
  const step = (await shown(page)).step;
  await pressKey(page, '.');
  assert.equal((await shown(page)).step, step + 1);
  await page.close();

  // Malformed fragments: a message, and the bundled pair.
  for (const fragment of ['#red=abc&blue=def&clock=1', '#nonsense', '#red=you&blue=you&clock=-4',
    '#red=' + 'A'.repeat(95) + 'B' + '&blue=you&clock=1&step=2']) {
    const linked = await open(pageUrl + fragment);
    assert.match(await message(linked), /^the link cannot be opened \(.+\): the bundled pair is shown$/, fragment);
    const texts = await linked.evaluate(() => window.evoballPage.core.UTF8ToString(
      window.evoballPage.core._evoball_picture_texts()));
    assert.match(texts, /^red\.txt vs blue\.txt   step /m, fragment);
    await linked.close();
  }
});
