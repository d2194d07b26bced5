// Frames per second of evoball.html with a 1000 x 1000 canvas in Debian's
// headless Chromium, and what each frame costs: the page's own frame loop is
// timed from inside (requestAnimationFrame's timestamps, the time in the
// module's frame, which steps the match, and the time in the rest of the
// frame, which is almost all drawing), at real speed and as fast as possible.
// Then the module's unthrottled steps per second for the bundled pair. A
// benchmark, not a test: the figures depend on the machine and its load.
//   node bench/page_frame_rate.mjs [build folder] [seconds per speed]
// (defaults build and 5; needs the page, ninja -C build evoball-web, and the
// test's node modules, ctest --test-dir build -R Web.PageModules)
import { createRequire } from 'node:module';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const build = path.resolve(process.argv[2] ?? 'build');
const seconds = Number(process.argv[3] ?? 5);
if (!(seconds >= 1)) {
  console.error(`error: the seconds per speed must be a number from 1 up, not '${process.argv[3]}'`);
  process.exit(2);
}
const page = path.join(build, 'bin/evoball.html');
const modules = path.join(build, 'tests/web/page-modules');
for (const [file, how] of [[page, `ninja -C ${build} evoball-web`],
  [path.join(modules, 'node_modules/puppeteer-core'), `ctest --test-dir ${build} -R Web.PageModules`]]) {
  if (!fs.existsSync(file)) {
    console.error(`error: ${file} is missing; make it with: ${how}`);
    process.exit(1);
  }
}
const puppeteer = createRequire(path.join(modules, 'package.json'))('puppeteer-core');

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'evoball-page-fps-'));
const args = ['--headless', '--disable-gpu', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--no-first-run'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({
  executablePath: '/usr/bin/chromium', headless: true, args, userDataDir: path.join(scratch, 'profile'),
});
try {
  const tab = await browser.newPage();
  tab.on('pageerror', (error) => console.error(`error in the page: ${error.message}`));
  // The panel takes 330 pixels beside the stage: the stage and so the
  // canvas are 1000 x 1000.
  await tab.setViewport({ width: 1330, height: 1000, deviceScaleFactor: 1 });
  await tab.goto(pathToFileURL(page).href);
  await tab.waitForFunction(() => document.body.dataset.ready === 'yes', { timeout: 20000 });
  const size = await tab.$eval('#field', (c) => [c.width, c.height]);
  console.log(`canvas ${size[0]} x ${size[1]} pixels, Chromium ${await browser.version()}`);

  // Times the page's frames for a while: its loop asks for the next frame at
  // the end of each, so wrapping requestAnimationFrame wraps every frame
  // from the next on, and the module's frame is looked up on each call.
  const timed = (milliseconds) => tab.evaluate((milliseconds) => new Promise((done) => {
    const core = window.evoballPage.core;
    const frame = core._evoball_frame;
    const request = window.requestAnimationFrame.bind(window);
    const stamps = [], stepping = [], whole = [];
    const firstStep = window.evoballPage.module.shown().step;
    let steppingNow = 0, finished = false;
    core._evoball_frame = (...given) => {
      const begin = performance.now();
      frame(...given);
      steppingNow = performance.now() - begin;
    };
    // The frame asked for in the last one timed comes after the end and is
    // not timed: it must not undo a later timing's wrapping either.
    window.requestAnimationFrame = (callback) => request((stamp) => {
      if (finished) return callback(stamp);
      const begin = performance.now();
      callback(stamp);
      whole.push(performance.now() - begin);
      stepping.push(steppingNow);
      stamps.push(stamp);
      if (stamp - stamps[0] >= milliseconds) {
        finished = true;
        window.requestAnimationFrame = request;
        core._evoball_frame = frame;
        const steps = window.evoballPage.module.shown().step - firstStep;
        done({ stamps, stepping, whole, steps });
      }
    });
  }), milliseconds);
  const summary = (name, { stamps, stepping, whole, steps }) => {
    const gaps = stamps.slice(1).map((stamp, i) => stamp - stamps[i]).sort((a, b) => a - b);
    const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
    const mean = (values) => values.reduce((a, b) => a + b, 0) / values.length;
    const drawing = whole.map((time, i) => time - stepping[i]);
    const fps = (stamps.length - 1) / ((stamps.at(-1) - stamps[0]) / 1000);
    const late = gaps.filter((gap) => gap > 1.5 * median(gaps)).length;
    const ms = (value) => value.toFixed(2) + ' ms';
    console.log(`${name}: ${fps.toFixed(1)} frames/s over ${stamps.length} frames ` +
      `(frame interval median ${ms(median(gaps))}, ${late} longer than 1.5 times that); ` +
      `per frame: stepping ${ms(mean(stepping))} mean / ${ms(Math.max(...stepping))} most, ` +
      `drawing and the rest ${ms(mean(drawing))} mean / ${ms(Math.max(...drawing))} most; ` +
      `${Math.round(steps / ((stamps.at(-1) - stamps[0]) / 1000))} steps/s shown`);
  };

  await tab.evaluate(() => window.evoballPage.core._evoball_key('1'.charCodeAt(0)));
  await timed(1000);  // settling
  summary('real speed (1x)', await timed(seconds * 1000));
  await tab.evaluate(() => window.evoballPage.core._evoball_key('0'.charCodeAt(0)));
  summary('as fast as possible (max)', await timed(seconds * 1000));

  // The module's steps per second, best of three runs of ten million steps
  // of the bundled pair, nothing drawn.
  const steps = 10000000;
  const rates = await tab.evaluate((steps) => {
    window.evoballPage.setPaused(true);
    const rates = [];
    for (let run = 0; run < 3; ++run) {
      const begin = performance.now();
      window.evoballPage.core._evoball_benchmark(steps);
      rates.push(steps / ((performance.now() - begin) / 1000));
    }
    return rates;
  }, steps);
  console.log(`unthrottled: ${rates.map((rate) => (rate / 1e6).toFixed(2)).join(', ')} million steps/s ` +
    `(${steps} steps of red.txt against blue.txt, clock 92, three runs)`);
} finally {
  await browser.close();
  fs.rmSync(scratch, { recursive: true, force: true });
}
