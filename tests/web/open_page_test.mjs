// How ./play --web opens the page (scripts/open-page.sh): with stand-in
// browsers on the PATH, each writing what it was given to a file and ending
// at once with the status the case sets, or staying open for a while.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const script = path.join(process.env.EVOBALL_SOURCE, 'scripts/open-page.sh');
const page = '/some/where/evoball.html';
const url = 'file://' + page;

// A browser that stays open this long, then ends with a failure: longer
// than open_page's trial of 3 s.
const staysSeconds = 8;

// Runs open_page with the browsers given (name: exit status, or 'stays') and
// sleep as the only programs on the PATH; gives its status, what it said and
// which browsers were asked to open what.
function openPage(browsers, environment) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'evoball-open-page-'));
  const pids = path.join(folder, 'pids');
  try {
    const bin = path.join(folder, 'bin');
    fs.mkdirSync(bin);
    fs.symlinkSync('/bin/sleep', path.join(bin, 'sleep'));
    const asked = path.join(folder, 'asked');
    for (const [name, status] of Object.entries(browsers)) {
      const file = path.join(bin, name);
      const end = status === 'stays' ? `sleep ${staysSeconds} &\necho $! >>'${pids}'\nwait $!\nexit 1` : `exit ${status}`;
      fs.writeFileSync(file, `#!/bin/bash\necho $$ >>'${pids}'\necho "${name} $*" >>'${asked}'\n` +
        `echo "${name} talks" >&2\n${end}\n`);
      fs.chmodSync(file, 0o755);
    }
    const log = path.join(folder, 'play.log');
    // No input: bash reads ~/.bashrc when its input is a socket, as node's
    // pipes are.
    const run = spawnSync('/bin/bash', ['-c', 'source "$0" && open_page "$1" "$2"', script, page, log], {
      encoding: 'utf8', env: { PATH: bin, HOME: folder, ...environment }, stdio: ['ignore', 'pipe', 'pipe'],
    });
    const read = (file) => (fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : '');
    return { status: run.status, said: run.stderr, asked: read(asked).split('\n').filter(Boolean), log: read(log) };
  } finally {
    // A browser left open ends here.
    if (fs.existsSync(pids)) {
      for (const pid of fs.readFileSync(pids, 'utf8').split('\n').filter(Boolean)) {
        try { process.kill(Number(pid)); } catch (error) { /* ended already */ }
      }
    }
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

test('without a display it says where the page is and opens nothing', () => {
  const run = openPage({ 'xdg-open': 0 }, {});
  assert.equal(run.status, 0);
  assert.equal(run.said, `the page: ${url}\nno display: open it in a browser yourself\n`);
  assert.deepEqual(run.asked, []);
});

test('with a display the default browser opens it, or the next that can', () => {
  const cases = [
    { browsers: { 'xdg-open': 0, 'firefox-esr': 0 }, environment: { DISPLAY: ':7' }, asked: ['xdg-open'] },
    { browsers: { 'xdg-open': 0 }, environment: { WAYLAND_DISPLAY: 'wayland-0' }, asked: ['xdg-open'] },
    // xdg-open's default browser is Chromium, which refuses to start as root.
    { browsers: { 'xdg-open': 4, 'x-www-browser': 1, 'firefox-esr': 0, chromium: 0 }, environment: { DISPLAY: ':7' },
      asked: ['xdg-open', 'x-www-browser', 'firefox-esr'] },
    // $BROWSER's list comes before the usual ones; names not found are passed over.
    { browsers: { 'xdg-open': 3, mine: 0, 'firefox-esr': 0 }, environment: { DISPLAY: ':7', BROWSER: 'absent:mine' },
      asked: ['xdg-open', 'mine'] },
    { browsers: { 'firefox-esr': 0 }, environment: { DISPLAY: ':7' }, asked: ['firefox-esr'] },
    // Still open after its trial: it opened the page, and however it ends
    // later, no other browser is started.
    { browsers: { 'xdg-open': 'stays', 'firefox-esr': 0 }, environment: { DISPLAY: ':7' }, asked: ['xdg-open'] },
  ];
  for (const { browsers, environment, asked } of cases) {
    const run = openPage(browsers, environment);
    const where = JSON.stringify({ browsers, environment });
    assert.equal(run.status, 0, where + ': ' + run.said);
    assert.deepEqual(run.asked, asked.map((name) => `${name} ${url}`), where);
    assert.equal(run.said.split('\n')[0], `the page: ${url}`, where);
    for (const name of asked.slice(0, -1)) {
      assert.ok(run.said.includes(`${name} could not open it; trying the next browser\n`), where + ': ' + run.said);
    }
    assert.equal(run.log, asked.map((name) => `${name} talks\n`).join(''), where);
  }
});

test('when no browser can open it, it says so and where the page is, with status 1', () => {
  for (const browsers of [{}, { 'xdg-open': 4, chromium: 1 }]) {
    const run = openPage(browsers, { DISPLAY: ':7' });
    assert.equal(run.status, 1);
    assert.match(run.said, new RegExp(`error: no browser could open the page \\(what they said is in .*play\\.log\\); open ${url} yourself\n$`));
  }
});
