'use strict';
// The page around the WebAssembly module: chooses the sides, paces and draws
// the match that the module plays, reads the keys and the pointer, replays
// and writes traces, and keeps the match in the URL's fragment.
(async function () {
  const core = await createEvoballCore();

  // Files of genotypes go below this folder of the module's memory file
  // system, traces below the other; the module reads them as the programs
  // read files.
  const genotypeFolder = '/genotypes';
  const traceFolder = '/traces';
  // A genotype file is read as far as its 570 positions reach: each takes one
  // character or a CR LF pair, so this many bytes always suffice.
  const genotypeBytesRead = 4096;
  // The largest trace read: about 150000 rows.
  const traceByteLimit = 64 * 1024 * 1024;
  const genotypeBits = 570;
  const defaultClock = 92;
  const personChoice = '(you)';
  const randomChoice = 'random';

  const $ = (id) => document.getElementById(id);
  const canvas = $('field');
  const context = canvas.getContext('2d', { alpha: false });

  // ---- the module's functions, with strings in and out ----
  function withString(text, use) {
    const length = core.lengthBytesUTF8(text) + 1;
    const pointer = core._malloc(length);
    core.stringToUTF8(text, pointer, length);
    try { return use(pointer); } finally { core._free(pointer); }
  }
  const text = (pointer) => core.UTF8ToString(pointer);
  const module = {
    startMatch(red, redPerson, blue, bluePerson, clock) {
      return withString(red, (r) => withString(blue, (b) =>
        core._evoball_start_match(r, redPerson ? 1 : 0, b, bluePerson ? 1 : 0,
          clock === null ? 0 : 1, clock === null ? 0 : clock))) === 1;
    },
    startReplay(path) { return withString(path, (p) => core._evoball_start_replay(p)) === 1; },
    error() { return text(core._evoball_error()); },
    shown() {
      const pointer = core._evoball_shown();
      if (!pointer) return null;
      const v = core.HEAPF64.subarray(pointer >> 3, (pointer >> 3) + 22);
      return { step: v[0], result: v[1], values: Array.from(v.subarray(2, 18)),
        redGoals: v[18], blueGoals: v[19], paused: v[20] === 1, speed: v[21] };
    },
    row() { return text(core._evoball_shown_row()); },
    live() { return core._evoball_live() === 1; },
    trace() { return text(core._evoball_trace()); },
    sideBits(side) { return text(core._evoball_side_bits(side)); },
    explainSide(side) { return text(core._evoball_explain_side(side)); },
    explainFile(path, all) { return withString(path, (p) => text(core._evoball_explain_file(p, all ? 1 : 0))); },
    genotypeBits(path) { return withString(path, (p) => text(core._evoball_genotype_bits(p))); },
    formatRow(values) {
      const pointer = core._malloc(8 * 16);
      core.HEAPF64.set(values, pointer >> 3);
      try { return text(core._evoball_format_row(pointer)); } finally { core._free(pointer); }
    },
  };

  // ---- genotypes: bundled, from files, pasted, from a link ----
  core.FS.mkdir(genotypeFolder);
  core.FS.mkdir(traceFolder);
  const choices = [];  // paths below genotypeFolder, in the order shown
  function addGenotype(name, content) {
    const parts = name.split('/');
    let folder = genotypeFolder;
    for (const part of parts.slice(0, -1)) {
      folder += '/' + part;
      try { core.FS.mkdir(folder); } catch (error) { /* already there */ }
    }
    core.FS.writeFile(genotypeFolder + '/' + name, content);
    if (!choices.includes(name)) {
      choices.push(name);
      for (const side of ['red', 'blue']) {
        const option = document.createElement('option');
        option.value = option.textContent = name;
        $(side + '-choice').insertBefore(option, $(side + '-choice').querySelector('.special'));
      }
    }
  }
  for (const side of ['red', 'blue']) {
    for (const special of [randomChoice, personChoice]) {
      const option = document.createElement('option');
      option.value = option.textContent = special;
      option.className = 'special';
      $(side + '-choice').appendChild(option);
    }
  }
  const bundledNames = Object.keys(bundledGenotypes).sort((a, b) =>
    (a.includes('/') - b.includes('/')) || a.localeCompare(b));
  for (const name of bundledNames) addGenotype(name, bundledGenotypes[name]);

  // A file's own name without folders, safe as a name of the memory file
  // system: the caption shows it as the programs show a genotype file's.
  function plainName(name, fallback) {
    const base = String(name).split(/[\\/]/).pop().replace(/[\u0000-\u001f]/g, '');
    return base === '' || base === '.' || base === '..' ? fallback : base;
  }

  function say(message) { $('message').textContent = message; }

  // ---- the match ----
  const state = {
    red: 'red.txt', blue: 'blue.txt', clock: defaultClock,
    people: [false, false], keys: new Set(), pointer: null, live: true,
  };

  function selectedSide(side) {
    const value = $(side + '-choice').value;
    return { source: value === personChoice ? '' :
      value === randomChoice ? randomChoice : genotypeFolder + '/' + value,
    person: value === personChoice };
  }

  function clockChosen() {
    if ($('clock-ticking').checked) return null;
    const value = $('clock-seconds').value.trim();
    if (!/^[0-9]+$/.test(value) || Number(value) > 4294967295) {
      throw new Error('the clock "' + value + '" is not a whole number of seconds from 0 to 4294967295');
    }
    return Number(value);
  }

  function setPaused(paused) {
    const shown = module.shown();
    if (shown && shown.paused !== paused) core._evoball_key(' '.charCodeAt(0));
  }

  function start(paused) {
    let clock;
    try { clock = clockChosen(); } catch (error) { say(error.message); return false; }
    const red = selectedSide('red'), blue = selectedSide('blue');
    if (!module.startMatch(red.source, red.person, blue.source, blue.person, clock)) {
      say(module.error());
      return false;
    }
    state.people = [red.person, blue.person];
    state.clock = clock;
    state.live = true;
    if (paused) setPaused(true);
    say('');
    explain();
    canvas.focus();
    return true;
  }

  function explain() {
    $('explain-text').textContent = state.live ?
      module.explainSide(0) + '\n' + module.explainSide(1) : 'a replay has no genotypes to explain';
  }

  // ---- the share link: both genotypes, the clock and the step ----
  const alphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_';
  // 570 bits as 96 characters of URL-safe base64, six bits each, the first
  // bit highest; the last six bits are padding and 0.
  function encodeBits(bits) {
    let out = '';
    for (let k = 0; k < genotypeBits; k += 6) {
      let value = 0;
      for (let i = 0; i < 6; ++i) value = value * 2 + (bits[k + i] === '1' ? 1 : 0);
      out += alphabet[value];
    }
    return out;
  }
  function decodeBits(code) {
    if (code.length !== Math.ceil(genotypeBits / 6)) return null;
    let bits = '';
    for (const character of code) {
      const value = alphabet.indexOf(character);
      if (value < 0) return null;
      bits += value.toString(2).padStart(6, '0');
    }
    if (/1/.test(bits.slice(genotypeBits))) return null;
    return bits.slice(0, genotypeBits);
  }

  function currentLink() {
    if (!state.live) return null;
    const shown = module.shown();
    const parts = [];
    ['red', 'blue'].forEach((side, index) => {
      if (state.people[index]) {
        parts.push(side + '=you');
      } else {
        parts.push(side + '=' + encodeBits(module.sideBits(index)));
        const chosen = $(side + '-choice').value;
        const name = chosen === randomChoice ? 'random-' + (state.clock ?? 'clock') + '.txt' : plainName(chosen, side + '.txt');
        parts.push(side + 'name=' + encodeURIComponent(name));
      }
    });
    parts.push('clock=' + (state.clock === null ? 'ticking' : state.clock));
    parts.push('step=' + shown.step);
    return location.href.replace(/#.*$/, '') + '#' + parts.join('&');
  }

  function updateLink() {
    const link = currentLink();
    $('link').value = link ?? '';
    if (link !== null) history.replaceState(null, '', link);
  }

  // Opens the match of a fragment; throws with what is wrong with it.
  function openLink(fragment) {
    const fields = new Map();
    for (const part of fragment.split('&')) {
      const at = part.indexOf('=');
      if (at < 0) throw new Error('"' + part + '" is not a name=value pair');
      fields.set(part.slice(0, at), decodeURIComponent(part.slice(at + 1)));
    }
    const clockText = fields.get('clock');
    if (clockText === undefined) throw new Error('the clock is missing');
    if (clockText !== 'ticking' && (!/^[0-9]+$/.test(clockText) || Number(clockText) > 4294967295)) {
      throw new Error('the clock "' + clockText + '" is neither a whole number of seconds nor "ticking"');
    }
    const stepText = fields.get('step') ?? '0';
    if (!/^[0-9]+$/.test(stepText) || Number(stepText) > 1e7) {
      throw new Error('the step "' + stepText + '" is not a whole number up to 10000000');
    }
    for (const side of ['red', 'blue']) {
      const code = fields.get(side);
      if (code === undefined) throw new Error(side + "'s genotype is missing");
      if (code === 'you') { $(side + '-choice').value = personChoice; continue; }
      const bits = decodeBits(code);
      if (bits === null) throw new Error(side + "'s genotype is not 96 characters of 570 bits");
      const name = plainName(fields.get(side + 'name') ?? side + '.txt', side + '.txt');
      addGenotype('link/' + side + '/' + name, bits);
      $(side + '-choice').value = 'link/' + side + '/' + name;
    }
    $('clock-ticking').checked = clockText === 'ticking';
    $('clock-fixed').checked = clockText !== 'ticking';
    if (clockText !== 'ticking') $('clock-seconds').value = clockText;
    if (!start(true)) throw new Error(module.error());
    core._evoball_run(Number(stepText));
  }

  // ---- replay and download ----
  function replay(name, content) {
    // Named as the file was, so that a refusal names it so.
    core.FS.chdir(traceFolder);
    const path = plainName(name, 'trace.csv');
    core.FS.writeFile(path, content);
    const started = module.startReplay(path);
    core.FS.unlink(path);
    if (!started) { say(module.error()); return false; }
    state.live = false;
    state.people = [false, false];
    say('');
    explain();
    $('link').value = '';
    return true;
  }

  function download() {
    const trace = module.trace();
    if (trace === '') { say(module.error()); return; }
    const url = URL.createObjectURL(new Blob([trace], { type: 'text/csv' }));
    const anchor = document.createElement('a');
    anchor.href = url;
    anchor.download = 'evoball-trace.csv';
    document.body.appendChild(anchor);
    anchor.click();
    anchor.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  }

  // Reads a chosen or dropped file: a trace (by its first line) is
  // replayed, anything else becomes the side's genotype.
  async function readFile(file, side) {
    const head = await file.slice(0, genotypeBytesRead).arrayBuffer();
    const isTrace = new TextDecoder().decode(head.slice(0, 5)) === 'step,';
    if (isTrace) {
      if (file.size > traceByteLimit) {
        say(file.name + ' is ' + Math.round(file.size / 1048576) + ' MB; a trace of at most ' +
            traceByteLimit / 1048576 + ' MB is read');
        return;
      }
      replay(file.name, new Uint8Array(await file.arrayBuffer()));
      return;
    }
    const name = 'files/' + plainName(file.name, side + '.txt');
    addGenotype(name, new Uint8Array(head));
    $(side + '-choice').value = name;
    start(false);
  }

  // ---- drawing: the module's picture on the canvas ----
  const colour = (r, g, b) => 'rgb(' + Math.round(r * 255) + ',' + Math.round(g * 255) + ',' + Math.round(b * 255) + ')';
  // The caption's font, DejaVu Sans Bold as evoball-watch's, at a size in
  // pixels; the module measures the status line in it to fit the line to the
  // canvas, whole pixels rounded up.
  const captionFont = (size) => 'bold ' + size + 'px "DejaVu Sans", Verdana, sans-serif';
  core.measureStatus = (line, size) => {
    context.font = captionFont(size);
    return Math.ceil(context.measureText(line).width);
  };
  let layout = null;
  function draw() {
    const width = canvas.width, height = canvas.height;
    const pointer = core._evoball_picture(width, height, 1);
    if (!pointer) return;
    const f = core.HEAPF32;
    let at = pointer >> 2;
    const next = () => f[at++];
    next(); next();
    const scale = next(), originX = next(), originY = next(), band = next(), count = next();
    layout = { scale, originX, originY, band, width, height };
    const px = (x) => originX + scale * x;
    const py = (y) => height - (originY + scale * y);
    context.fillStyle = colour(0.06, 0.06, 0.08);
    context.fillRect(0, 0, width, height);
    for (let i = 0; i < count; ++i) {
      const kind = next(), style = colour(next(), next(), next()), lineWidth = next();
      const n = [next(), next(), next(), next(), next(), next()];
      context.fillStyle = context.strokeStyle = style;
      context.lineWidth = lineWidth;
      context.beginPath();
      if (kind === 0) {
        context.fillRect(px(n[0]), py(n[3]), scale * (n[2] - n[0]), scale * (n[3] - n[1]));
      } else if (kind === 1 || kind === 2) {
        context.arc(px(n[0]), py(n[1]), scale * n[2], 0, 2 * Math.PI);
        if (kind === 1) context.fill(); else context.stroke();
      } else if (kind === 3) {
        context.moveTo(px(n[0]), py(n[1]));
        context.lineTo(px(n[2]), py(n[3]));
        context.stroke();
      } else if (kind === 4) {
        context.moveTo(px(n[0]), py(n[1]));
        context.lineTo(px(n[2]), py(n[3]));
        context.lineTo(px(n[4]), py(n[5]));
        context.closePath();
        context.fill();
      }
    }
    context.fillStyle = 'rgb(0,0,0)';
    context.fillRect(0, 0, width, band);
    const texts = text(core._evoball_picture_texts()).split('\n');
    let piece = 0;
    for (let line = 0; line < 2; ++line) {
      const size = next(), baseline = next(), pieces = next();
      if (line === 1) layout.statusSize = size;
      context.font = captionFont(size);
      context.textBaseline = 'alphabetic';
      const parts = [];
      let total = 0;
      for (let p = 0; p < pieces; ++p) {
        const part = { style: colour(next(), next(), next()), text: texts[piece++] };
        part.width = context.measureText(part.text).width;
        total += part.width;
        parts.push(part);
      }
      let x = Math.max(0, Math.floor((width - total) / 2));
      for (const part of parts) {
        context.fillStyle = part.style;
        context.fillText(part.text, x, height - baseline);
        x += part.width;
      }
    }
  }

  // The canvas fills the room beside the panel and stays square; its pixels
  // are the display's.
  function fit() {
    const room = $('stage').getBoundingClientRect();
    const portrait = window.innerWidth <= window.innerHeight;
    const side = Math.max(100, Math.floor(portrait ? Math.min(window.innerWidth, window.innerHeight * 0.7) :
      Math.min(room.width, room.height)));
    const ratio = window.devicePixelRatio || 1;
    canvas.style.width = canvas.style.height = side + 'px';
    if (portrait) $('stage').style.height = side + 'px';
    canvas.width = canvas.height = Math.round(side * ratio);
  }
  window.addEventListener('resize', fit);

  // ---- a person's sides: keys and pointer ----
  const keyPush = {
    red: { w: [0, 1], a: [-1, 0], s: [0, -1], d: [1, 0] },
    blue: { ArrowUp: [0, 1], ArrowLeft: [-1, 0], ArrowDown: [0, -1], ArrowRight: [1, 0] },
  };
  function personKeys(index) {
    // One person: both sets steer; two: WASD red, arrows blue.
    const both = state.people[0] && state.people[1];
    if (!both) return Object.assign({}, keyPush.red, keyPush.blue);
    return index === 0 ? keyPush.red : keyPush.blue;
  }
  function steersAPerson(key) {
    return state.people.some((person, index) => person && key in personKeys(index));
  }
  function sendPeople() {
    state.people.forEach((person, index) => {
      if (!person) return;
      let x = 0, y = 0;
      for (const [key, push] of Object.entries(personKeys(index))) {
        if (state.keys.has(key)) { x += push[0]; y += push[1]; }
      }
      const target = state.pointer && state.pointer.side === index ? state.pointer : null;
      core._evoball_person(index, Math.sign(x), Math.sign(y), target ? 1 : 0,
        target ? target.x : 0, target ? target.y : 0);
    });
  }
  function fieldPoint(event) {
    const box = canvas.getBoundingClientRect();
    const x = (event.clientX - box.left) * canvas.width / box.width;
    const y = (event.clientY - box.top) * canvas.height / box.height;
    return { x: (x - layout.originX) / layout.scale, y: (layout.height - y - layout.originY) / layout.scale };
  }
  canvas.addEventListener('pointerdown', (event) => {
    canvas.focus();
    if (!layout || !state.people.some((p) => p)) return;
    const point = fieldPoint(event);
    let side = state.people[0] ? 0 : 1;
    if (state.people[0] && state.people[1]) {
      // The nearer person's player follows the pointer.
      const v = module.shown().values;
      const distance = (x, y) => (x - point.x) ** 2 + (y - point.y) ** 2;
      side = distance(v[4], v[5]) <= distance(v[8], v[9]) ? 0 : 1;
    }
    state.pointer = { side, ...point, id: event.pointerId };
    canvas.setPointerCapture(event.pointerId);
    sendPeople();
    event.preventDefault();
  });
  canvas.addEventListener('pointermove', (event) => {
    if (state.pointer && state.pointer.id === event.pointerId) {
      Object.assign(state.pointer, fieldPoint(event));
      sendPeople();
    }
  });
  for (const type of ['pointerup', 'pointercancel']) {
    canvas.addEventListener(type, (event) => {
      if (state.pointer && state.pointer.id === event.pointerId) {
        state.pointer = null;
        sendPeople();
      }
    });
  }

  // ---- keys, as evoball-watch reads them ----
  const watchKeys = new Map([[' ', ' '], ['.', '.'], [',', ','], ['+', '+'], ['=', '='], ['-', '-'],
    ['_', '_'], ['0', '0'], ['1', '1'], ['r', 'r'], ['t', 't'], ['ArrowRight', '.'], ['ArrowLeft', ',']]);
  function typing(event) {
    const tag = event.target && event.target.tagName;
    return tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT';
  }
  function watchKey(key) {
    sendPeople();
    core._evoball_key(key.charCodeAt(0));
    if (key === 'r' || key === '.' || key === ',' || key === ' ') updateLink();
  }
  document.addEventListener('keydown', (event) => {
    if (typing(event) || event.ctrlKey || event.metaKey || event.altKey) return;
    const key = event.key;
    if (steersAPerson(key) || steersAPerson(key.toLowerCase())) {
      state.keys.add(key.length === 1 ? key.toLowerCase() : key);
      sendPeople();
      event.preventDefault();
      return;
    }
    if (watchKeys.has(key)) {
      watchKey(watchKeys.get(key));
      event.preventDefault();
    }
  });
  document.addEventListener('keyup', (event) => {
    state.keys.delete(event.key.length === 1 ? event.key.toLowerCase() : event.key);
    sendPeople();
  });
  window.addEventListener('blur', () => { state.keys.clear(); state.pointer = null; });

  // ---- the controls ----
  for (const button of document.querySelectorAll('[data-key]')) {
    button.addEventListener('click', () => { watchKey(button.dataset.key); });
  }
  $('start').addEventListener('click', () => { if (start(false)) updateLink(); });
  for (const side of ['red', 'blue']) {
    $(side + '-choice').addEventListener('change', () => start(false));
    $(side + '-file').addEventListener('change', (event) => {
      if (event.target.files[0]) readFile(event.target.files[0], side);
      event.target.value = '';
    });
  }
  let pasteSide = 'red';
  for (const button of document.querySelectorAll('.paste-open')) {
    button.addEventListener('click', () => {
      pasteSide = button.dataset.side;
      $('paste-side').textContent = pasteSide;
      $('paste-area').hidden = false;
      $('paste-text').focus();
    });
  }
  $('paste-add').addEventListener('click', () => {
    const name = 'pasted/' + pasteSide + '/' + plainName($('paste-name').value, 'pasted.txt');
    addGenotype(name, new TextEncoder().encode($('paste-text').value.slice(0, genotypeBytesRead)));
    $(pasteSide + '-choice').value = name;
    $('paste-area').hidden = true;
    start(false);
  });
  $('clock-fixed').addEventListener('change', () => start(false));
  $('clock-ticking').addEventListener('change', () => start(false));
  $('clock-seconds').addEventListener('change', () => { $('clock-fixed').checked = true; start(false); });
  $('trace-file').addEventListener('change', (event) => {
    if (event.target.files[0]) readFile(event.target.files[0], 'red');
    event.target.value = '';
  });
  $('download').addEventListener('click', download);
  $('copy-link').addEventListener('click', async () => {
    updateLink();
    try { await navigator.clipboard.writeText($('link').value); say('link copied'); } catch (error) {
      $('link').select();
      say('the link is selected below: copy it with the keyboard');
    }
  });
  $('measure').addEventListener('click', () => {
    const steps = 1000000;
    const begin = performance.now();
    const goals = core._evoball_benchmark(steps);
    const seconds = (performance.now() - begin) / 1000;
    say(Math.round(steps / seconds).toLocaleString('en') + ' steps/s (' + steps + ' steps of this pair, ' + goals + ' goals)');
  });
  document.addEventListener('dragover', (event) => event.preventDefault());
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    const file = event.dataTransfer.files[0];
    if (file) readFile(file, event.clientX < window.innerWidth / 2 ? 'red' : 'blue');
  });

  // ---- start: the link's match, or the bundled pair ----
  $('red-choice').value = 'red.txt';
  $('blue-choice').value = 'blue.txt';
  $('clock-seconds').value = String(defaultClock);
  fit();
  const fragment = location.hash.replace(/^#/, '');
  if (fragment !== '') {
    try {
      openLink(fragment);
      say('');
    } catch (error) {
      $('red-choice').value = 'red.txt';
      $('blue-choice').value = 'blue.txt';
      $('clock-fixed').checked = true;
      $('clock-seconds').value = String(defaultClock);
      start(false);
      say('the link cannot be opened (' + error.message + '): the bundled pair is shown');
    }
  } else {
    start(false);
  }
  updateLink();

  // The display's frame interval, the median of the latest gaps between
  // frames (60 Hz until there are some), and the share of it that a frame
  // may spend stepping a fast match: the rest is left for drawing, so a
  // match played as fast as possible is still drawn on every frame. The
  // page starts at real speed, whose frames come at the display's rate.
  const frameGaps = [];
  const frameGapsKept = 31;
  const steppingShare = 0.6;
  let lastFrameAt = null;
  function steppingBudget(now) {
    if (lastFrameAt !== null && now > lastFrameAt) {
      frameGaps.push(now - lastFrameAt);
      if (frameGaps.length > frameGapsKept) frameGaps.shift();
    }
    lastFrameAt = now;
    const sorted = [...frameGaps].sort((a, b) => a - b);
    const interval = sorted.length > 0 ? sorted[sorted.length >> 1] : 1000 / 60;
    return steppingShare * interval;
  }

  let lastPaused = null;
  function tick(now) {
    sendPeople();
    core._evoball_frame(steppingBudget(now));
    const shown = module.shown();
    if (shown && shown.paused !== lastPaused) {
      lastPaused = shown.paused;
      document.querySelector('button[data-key=" "]').textContent = shown.paused ? 'resume' : 'pause';
      if (shown.paused) updateLink();
    }
    $('clock-now').textContent = state.clock === null ? 'now ' + Math.floor(Date.now() / 1000) : '';
    draw();
    requestAnimationFrame(tick);
  }
  requestAnimationFrame(tick);

  // What the tests read and do.
  window.evoballPage = {
    module, core, start, openLink, replay, readFile, currentLink, setPaused,
    layout: () => layout, draw, fit, say, state,
    addGenotype,
  };
  document.body.dataset.ready = 'yes';
})().catch((error) => {
  document.getElementById('message').textContent = 'the page cannot start: ' + error.message;
  throw error;
});
