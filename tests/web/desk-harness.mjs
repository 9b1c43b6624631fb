// What every browser test of the desk shares: a real tgedit on a fresh library file, a real
// Chromium driven by playwright-core, and small helpers that act as the user does.
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, rmSync, existsSync, openSync, closeSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import assert from 'node:assert/strict';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..', '..');
export const buildDir = path.resolve(process.env.TG_BUILD_DIR || path.join(root, 'build'));

function onPath(name) {
  try {
    return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim() || null;
  } catch {
    return null;
  }
}

export function chromiumPath() {
  const found = process.env.CHROMIUM || onPath('chromium') || onPath('chromium-browser');
  assert.ok(found && existsSync(found), 'Chromium not found: install Debian chromium or set CHROMIUM');
  return found;
}

export function tgeditPath() {
  const found = process.env.TGEDIT || path.join(buildDir, 'workstation', 'cli', 'tgedit');
  assert.ok(existsSync(found), `tgedit not found at ${found}: build it or set TGEDIT`);
  return found;
}

// A folder of its own for each test's library file, removed when the test ends.
export function scratch(t) {
  const dir = mkdtempSync(path.join(tmpdir(), 'tgdesk-'));
  t.after(() => rmSync(dir, { recursive: true, force: true }));
  return { dir, library: path.join(dir, 'library.db') };
}

export { watchOutput } from './child-output.mjs';
import { watchOutput } from './child-output.mjs';

function stopChild(child) {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => {
    const kill = setTimeout(() => child.kill('SIGKILL'), 5000);
    child.once('exit', () => { clearTimeout(kill); resolve(); });
    child.kill('SIGTERM');
  });
}

// The folder where tgedit remembers the library's port and token between runs: beside the
// test's library, so every test has its own and nothing lands in the user's folders.
export const runtimeDir = (library) => path.join(path.dirname(library), 'run');

// Starts tgedit on the library and waits for the address it prints. A library that is not a
// file (a PostgreSQL connection string) needs a runtime folder given.
export async function startTgedit(t, library, { port = 0, args = [], runtime = runtimeDir(library) } = {}) {
  const child = spawn(tgeditPath(), ['--library', library, '--port', String(port), ...args], {
    stdio: ['ignore', 'pipe', 'pipe'],
    env: { ...process.env, XDG_RUNTIME_DIR: runtime },
  });
  const out = watchOutput(child, 'tgedit');
  const m = await out.waitFor(/http:\/\/127\.0\.0\.1:(\d+)\/\?token=([0-9a-fA-F]+)/, 30000);
  const desk = {
    url: m[0], port: Number(m[1]), token: m[2], child,
    output: out.output,
    stop: () => stopChild(child),
    async api(pathname, body) {
      const res = await fetch(`http://127.0.0.1:${desk.port}${pathname}`, {
        method: body === undefined ? 'GET' : 'POST',
        headers: { 'X-TG-Token': desk.token, 'Content-Type': 'application/json' },
        body: body === undefined ? undefined : JSON.stringify(body),
      });
      return { status: res.status, body: await res.json() };
    },
    async state() { return (await desk.api('/api/state')).body; },
    async clips() { return (await desk.api('/api/clips')).body.clips; },
  };
  t.after(() => desk.stop());
  return desk;
}

// The test media's file NAME (scripts of tests/workstation/media make them in the build folder).
export const testMedia = (name) => path.join(buildDir, 'test-media', name);

// Imports the test media's files into a new library, starts tgedit on it and waits until every
// media job is done. Gives the desk, the library and the imported clips' GUIDs.
export async function deskWithMedia(t, files) {
  const { dir, library } = scratch(t);
  const imported = execFileSync(tgeditPath(), ['import', ...files.map(testMedia), '--create', '--library', library],
    { encoding: 'utf8' });
  const guids = imported.trim().split('\n').map((line) => line.split(/\s+/)[0]);
  const desk = await startTgedit(t, library, { args: ['--media-cache', path.join(dir, 'cache')] });
  await eventually('every media job done', async () => {
    const jobs = (await desk.api('/api/media/jobs')).body.jobs;
    const failed = jobs.find((j) => j.state === 'failed');
    if (failed) assert.fail(`a media job failed: ${failed.message}`);
    return { ok: jobs.length === 3 * files.length && jobs.every((j) => j.state === 'done'), value: jobs };
  }, 180000);
  return { desk, library, guids };
}

// The frame number the viewer's picture shows, read from the test media's blocks (bit 0 on the
// left).
export const pictureNumber = (page) => page.evaluate(() => {
  const v = document.getElementById('viewerVideo');
  const canvas = document.createElement('canvas');
  canvas.width = v.videoWidth;
  canvas.height = v.videoHeight;
  const g = canvas.getContext('2d', { willReadFrequently: true });
  g.drawImage(v, 0, 0);
  let n = 0;
  for (let bit = 0; bit < 16; bit++) {
    const x = Math.floor(((bit + 0.5) * canvas.width) / 16);
    const [r] = g.getImageData(x, Math.floor(canvas.height / 4), 1, 1).data;
    if (r > 128) n |= 1 << bit;
  }
  return n;
});

const shownFrame = (page) => page.locator('#viewer').getAttribute('data-shown-frame');

// Waits for the viewer to stand on the frame (the state its seek must produce), then reads it.
export async function expectFrame(page, frame, what) {
  await page.waitForFunction((f) => document.getElementById('viewer').dataset.shownFrame === String(f) &&
    !document.getElementById('viewerVideo').seeking, frame, { timeout: 15000 })
    .catch(async () => assert.fail(`${what}: the viewer shows frame ${await shownFrame(page)}, want ${frame}`));
  assert.equal(await pictureNumber(page), frame, `${what}: the picture's own number`);
}

// A throwaway PostgreSQL server in a folder of its own (scripts/throwaway-postgres), stopped
// and removed when the test ends; the connection string of its database, or null with the test
// skipped when the server programs are not installed.
export async function throwawayPostgres(t) {
  const folder = mkdtempSync(path.join(tmpdir(), 'tgdesk-pg-'));
  const script = path.join(root, 'scripts', 'throwaway-postgres');
  // The answer goes through a file: the server lives on and would hold a pipe open.
  const answer = `${folder}.out`;
  const fd = openSync(answer, 'w');
  let conninfo;
  try {
    execFileSync(script, ['start', folder], { stdio: ['ignore', fd, 'inherit'] });
    conninfo = readFileSync(answer, 'utf8').trim().split('\n').pop();
  } catch (e) {
    if (e.status === 3) {
      rmSync(folder, { recursive: true, force: true });
      t.skip('PostgreSQL 15 server programs are not installed');
      return null;
    }
    throw e;
  } finally {
    closeSync(fd);
    rmSync(answer, { force: true });
  }
  t.after(() => execFileSync(script, ['stop', folder]));
  return conninfo;
}

// A throwaway primary with a synchronous standby (scripts/throwaway-postgres start-pair): the
// connection text naming both, each server's own, and the ways to fail the primary over.
export async function throwawayPostgresPair(t) {
  const folder = mkdtempSync(path.join(tmpdir(), 'tgdesk-pgpair-'));
  const script = path.join(root, 'scripts', 'throwaway-postgres');
  const run = (...args) => {
    // The answer goes through a file: the servers live on and would hold a pipe open.
    const answer = `${folder}.out`;
    const fd = openSync(answer, 'w');
    try {
      execFileSync(script, [args[0], folder, ...args.slice(1)], { stdio: ['ignore', fd, 'inherit'] });
      return readFileSync(answer, 'utf8').trim().split('\n').filter(Boolean);
    } finally {
      closeSync(fd);
      rmSync(answer, { force: true });
    }
  };
  let both;
  try {
    [both] = run('start-pair');
  } catch (e) {
    if (e.status === 3) {
      rmSync(folder, { recursive: true, force: true });
      t.skip('PostgreSQL 15 server programs are not installed');
      return null;
    }
    throw e;
  }
  t.after(() => run('stop'));
  const single = (index) => both.replace(/(host|port)=([^ ,]+),([^ ]+)/g, (_, key, a, b) => `${key}=${index ? b : a}`);
  return {
    conninfo: both,
    standby: single(1),
    // Every process of the primary at once, as a dying or freezing machine stops them all.
    signalPrimary: (signal) => {
      for (const pid of run('pids', 'primary')) {
        try { process.kill(Number(pid), signal); } catch { /* gone already */ }
      }
    },
    promote: () => run('promote'),
  };
}

// Another editor holding a clip's right to update: `tgedit lock CLIP` until it is stopped.
export async function holdLock(t, library, clip) {
  const child = spawn(tgeditPath(), ['lock', clip, '--library', library], { stdio: ['ignore', 'pipe', 'pipe'] });
  const out = watchOutput(child, 'tgedit lock');
  // It says so once the lock is taken.
  await out.waitFor(/holding the right to update/, 10000);
  const holder = { child, output: out.output, stop: () => stopChild(child) };
  t.after(() => holder.stop());
  return holder;
}

export async function launchBrowser(t) {
  const browser = await chromium.launch({ executablePath: chromiumPath(), headless: true });
  t.after(() => browser.close());
  return browser;
}

export const EDIT_WINDOW = '#screen .win.top[data-class="CTGEditWindow"]';

// Opens the desk as the user does, with the address tgedit printed.
export async function openDesk(browser, desk, { url = desk.url, editWindow = true } = {}) {
  const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.errors = errors;
  await page.goto(url);
  if (editWindow) await page.locator(EDIT_WINDOW).waitFor({ timeout: 15000 });
  await page.locator('#clips tbody tr').first().waitFor({ timeout: 15000 });
  return page;
}

// Saves build/browser/NAME.png; `trim` cuts the empty space below the desk.
export async function screenshot(page, name, { trim = false } = {}) {
  const dir = path.join(buildDir, 'browser');
  mkdirSync(dir, { recursive: true });
  const file = path.join(dir, `${name}.png`);
  let clip;
  if (trim) {
    const box = await page.locator('#desk').boundingBox();
    const viewport = page.viewportSize();
    clip = { x: 0, y: 0, width: viewport.width, height: Math.min(viewport.height, Math.ceil(box.y + box.height + 10)) };
  }
  await page.screenshot({ path: file, clip });
  return file;
}

// ---- the windows as the page draws them ------------------------------------------------------

// The control of the window with that id inside the edit window (or the modal layer).
export const control = (page, id, scope = '#screen') => page.locator(`${scope} .win[data-ctl="${id}"] > .ctl`).first();
export const modalControl = (page, id) => control(page, id, '#modal');

export async function eventually(what, probe, ms = 10000) {
  const end = Date.now() + ms;
  let last;
  for (;;) {
    last = await probe();
    if (last.ok) return last.value;
    if (Date.now() > end) assert.fail(`${what}: ${last.why ?? JSON.stringify(last.value)}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

export const expectValue = (locator, expected, what = 'value') =>
  eventually(what, async () => {
    const value = await locator.inputValue();
    const ok = expected instanceof RegExp ? expected.test(value) : value === expected;
    return { ok, value, why: `got ${JSON.stringify(value)}, want ${expected instanceof RegExp ? expected : JSON.stringify(expected)}` };
  });

export const expectText = (locator, expected, what = 'text') =>
  eventually(what, async () => {
    const value = (await locator.textContent())?.trim();
    const ok = expected instanceof RegExp ? expected.test(value) : value === expected;
    return { ok, value, why: `got ${JSON.stringify(value)}, want ${expected}` };
  });

export const expectCount = (locator, expected, what = 'count') =>
  eventually(what, async () => {
    const value = await locator.count();
    return { ok: value === expected, value, why: `got ${value}, want ${expected}` };
  });

// The page has drawn tgedit's state of that serial or a newer one (it never draws an older one
// after a newer).
export async function drawn(page, serial, what = `state #${serial}`) {
  try {
    await page.waitForFunction((s) => Number(document.getElementById('serial').textContent.slice(1)) >= s,
      serial, { timeout: 10000, polling: 50 });
  } catch {
    assert.fail(`${what}: the page shows ${await page.locator('#serial').textContent()}, want #${serial} or later`);
  }
}

function isEvent(response, match) {
  const request = response.request();
  if (request.method() !== 'POST' || new URL(request.url()).pathname !== '/api/event') return false;
  let event;
  try { event = request.postDataJSON(); } catch { return false; }
  return typeof match === 'string' ? event?.type === match : !!event && match(event);
}

// Runs the user's action, waits for tgedit's answer to the event it makes the page send (the
// first one of that type, or that `match` accepts, sent from then on), then for the page to draw
// that answer or a newer state. Gives tgedit's whole state just after the event: the answer
// carries only the parts that changed, so the rest comes from the page's copy of that revision.
export async function answered(page, match, act, what = String(match)) {
  const response = page.waitForResponse((r) => isEvent(r, match), { timeout: 15000 });
  // An action that fails is the test's failure; the wait it leaves behind must not add another.
  response.catch(() => {});
  await act();
  const res = await response;
  const answer = await res.json();
  assert.ok(res.ok(), `${what}: refused with HTTP ${res.status()}: ${JSON.stringify(answer)}`);
  await drawn(page, answer.serial, what);
  const copy = await page.evaluate(() => window.tgDesk.state());
  assert.ok(copy.desk === answer.desk && copy.revision >= answer.revision, `${what}: the page has not drawn the answer`);
  return { ...copy, ...answer, lists: copy.lists };
}

// The first window of the tree (a state's windows, or a window's children) that `pred` accepts.
export function findWindow(list, pred) {
  for (const w of list || []) {
    if (pred(w)) return w;
    const found = findWindow(w.children, pred);
    if (found) return found;
  }
  return null;
}

// The text of the edit window's box with that control id in a state of tgedit.
export function boxText(state, id) {
  return findWindow(state.windows, (w) => w.id === id && w.kind === 'edit')?.text;
}

// The open message box: waits for it and gives its text.
export async function messageBox(page) {
  const box = page.locator('#modal .messagebox .messageText');
  await box.waitFor({ timeout: 10000 });
  return (await box.textContent()).trim();
}

export async function answerMessageBox(page) {
  await page.locator('#modal .messagebox .answer').click();
  await page.locator('#modal .messagebox').waitFor({ state: 'detached' });
}

export const listRows = (page) => page.locator('#screen .win.list[data-ctl="6017"] tbody tr');

export async function rowTexts(page, index) {
  return listRows(page).nth(index).locator('td').allTextContents();
}

export const expectRow = (page, index, expected, what = `row ${index}`) =>
  eventually(what, async () => {
    const value = await rowTexts(page, index);
    return { ok: JSON.stringify(value) === JSON.stringify(expected), value };
  });

// Drags the library row of the clip onto the edit window, as a user drags from the library, and
// waits until the page shows the desk after the drop. Gives tgedit's state after the drop.
// With `discard`, the edit window holds unsaved edits and the page's question before the drop
// is answered by discarding them.
export async function dropClip(page, clip, { discard = false } = {}) {
  const row = page.locator(`#clips tbody tr[data-clip="${clip.guid}"]`);
  const state = await answered(page, (e) => e.type === 'drop' && e.clip === clip.guid, async () => {
    await row.dragTo(page.locator(EDIT_WINDOW));
    if (discard) await page.locator('#guard .answer.go').click();
  }, `drop of ${clip.name}`);
  await expectText(page.locator('#adjustName'), clip.name, 'clip adjust window shows the dropped clip');
  return state;
}

// A clip of the library long enough to mark a few seconds in.
export async function longClip(desk) {
  const clips = await desk.clips();
  const clip = clips.find((c) => c.length >= 20 * framesPerSecond(c.standard));
  assert.ok(clip, `no clip of 20 seconds or more in the library: ${JSON.stringify(clips)}`);
  return clip;
}

export async function chooseTab(page, text) {
  await page.locator('#screen .win.tab .tabItem', { hasText: text }).click();
  await page.locator('#screen .win.tab .tabItem.selected', { hasText: text }).waitFor();
}

// Keys go to the clip adjust window when no text box has the focus. Each key is answered and
// drawn before the next is pressed; gives tgedit's state after the last one.
export async function adjustKeys(page, ...keys) {
  await page.locator('#adjust h2').click();
  let state;
  for (const key of keys) state = await answered(page, 'adjust', () => page.keyboard.press(key), `key ${key}`);
  return state;
}

export function framesPerSecond(standard) {
  const families = [
    [25, [1, 8, 16, 256, 32768, 2097152, 134217728]],
    [30, [2, 32, 4096, 65536, 4194304, 268435456, 4, 64, 131072, 8388608, 536870912]],
    [24, [512, 8192, 16384, 524288, 1048576, 33554432]],
    [50, [1024]],
    [60, [2048]],
  ];
  for (const [fps, values] of families) if (values.includes(standard)) return fps;
  return 25;
}

// Marks in and out on the clip adjust window with the keyboard: Home, then whole seconds
// forward with Shift+→, then single frames with →.
export async function markWithKeys(page, { inSeconds, inFrames = 0, outSeconds, outFrames = 0 }) {
  const keys = ['Home'];
  for (let i = 0; i < inSeconds; i++) keys.push('Shift+ArrowRight');
  for (let i = 0; i < inFrames; i++) keys.push('ArrowRight');
  keys.push('i', 'Home');
  for (let i = 0; i < outSeconds; i++) keys.push('Shift+ArrowRight');
  for (let i = 0; i < outFrames; i++) keys.push('ArrowRight');
  keys.push('o');
  return (await adjustKeys(page, ...keys)).clipAdjust;
}
