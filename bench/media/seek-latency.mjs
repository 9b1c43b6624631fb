// Seek latency in Chromium: from asking for a frame to that frame presented, for the 25 and the
// 59.94 test file, in tgedit's viewer and beside it in a bare peer (a plain <video> on a bare
// page from a bare server of its own, playing the same proxy file). The same random frames,
// in the same order, on both; median and p95 in milliseconds.
//
// tgedit: the seek goes the way of the viewer's own seeks: an event to tgedit, the position
// back in the state, the viewer seeking its video. The bare peer sets currentTime. Either way
// the time ends at the first presented frame (requestVideoFrameCallback) whose picture shows
// the number of the frame asked for (each test frame carries its number as blocks).
//
// Run: cmake --build build --target bench_seek, or node bench/media/seek-latency.mjs
//      [--seeks N] (TG_BUILD_DIR, TGEDIT and CHROMIUM as for the browser tests).
import http from 'node:http';
import { execFileSync } from 'node:child_process';
import { createReadStream, statSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import {
  buildDir, scratch, startTgedit, tgeditPath, launchBrowser, openDesk, eventually,
} from '../../tests/web/desk-harness.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const seeks = Number(process.argv[process.argv.indexOf('--seeks') + 1]) || 200;
const FILES = [
  { name: 'p25_long.mov', label: '25', rate: [25, 1] },
  { name: 'df5994_2ch.mov', label: '59.94', rate: [60000, 1001] },
];

// Cleanups in reverse order, as node:test's t.after runs them.
const cleanups = [];
const t = { after: (fn) => cleanups.push(fn) };

// A fixed sequence of frames, none the same as the one before it.
function randomFrames(count, frames, seed) {
  let state = seed >>> 0;
  const next = () => { state = (state * 1664525 + 1013904223) >>> 0; return state / 2 ** 32; };
  const list = [];
  let last = -1;
  while (list.length < count) {
    const frame = Math.floor(next() * frames);
    if (frame !== last) list.push(frame);
    last = frame;
  }
  return list;
}

const stats = (ms) => {
  const sorted = [...ms].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)];
  return { median: at(0.5), p95: at(0.95) };
};

// In the page: resolves with the time from act() to the first presented frame of media time
// `frame`, and the picture's own number of that frame.
const MEASURE = `
window.benchSeek = (video, frame, act) => new Promise((resolve, reject) => {
  const canvas = document.createElement('canvas');
  const g = canvas.getContext('2d', { willReadFrequently: true });
  const pictureNumber = () => {
    canvas.width = video.videoWidth;
    canvas.height = video.videoHeight;
    g.drawImage(video, 0, 0);
    let n = 0;
    for (let bit = 0; bit < 16; bit++) {
      const x = Math.floor(((bit + 0.5) * canvas.width) / 16);
      if (g.getImageData(x, Math.floor(canvas.height / 4), 1, 1).data[0] > 128) n |= 1 << bit;
    }
    return n;
  };
  const seen = [];
  const timer = setTimeout(() => reject(new Error('frame ' + frame + ' never shown; pictures shown: ' + seen.join(' '))), 15000);
  let start = 0;
  const check = () => {
    const shown = pictureNumber();
    if (shown !== frame) { seen.push(shown); video.requestVideoFrameCallback(check); return; }
    clearTimeout(timer);
    resolve(performance.now() - start);
  };
  video.requestVideoFrameCallback(check);
  start = performance.now();
  act();
});`;

async function measure(page, frames, rate, act) {
  const times = [];
  for (const frame of frames) times.push(await page.evaluate(act, { frame, rate }));
  return times;
}

// The bare peer's server: the file with ranges, and a page with nothing but a video element.
function bareServer(file) {
  const size = statSync(file).size;
  const server = http.createServer((req, res) => {
    if (req.url === '/') {
      res.writeHead(200, { 'Content-Type': 'text/html' });
      res.end('<!doctype html><video id="v" src="/proxy.mp4" muted preload="auto"></video>');
      return;
    }
    const range = /bytes=(\d*)-(\d*)/.exec(req.headers.range || '');
    let first = 0;
    let last = size - 1;
    if (range) {
      first = range[1] ? Number(range[1]) : size - Number(range[2]);
      last = range[1] && range[2] ? Math.min(Number(range[2]), size - 1) : size - 1;
    }
    res.writeHead(range ? 206 : 200, {
      'Content-Type': 'video/mp4', 'Accept-Ranges': 'bytes', 'Content-Length': last - first + 1,
      ...(range ? { 'Content-Range': `bytes ${first}-${last}/${size}` } : {}),
    });
    createReadStream(file, { start: first, end: last }).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => {
    t.after(() => new Promise((done) => server.close(done)));
    resolve(`http://127.0.0.1:${server.address().port}/`);
  }));
}

async function main() {
  const media = path.join(buildDir, 'test-media');
  execFileSync(path.join(root, 'tests/workstation/media/make-test-media.sh'), [media], { stdio: 'inherit' });
  const { dir, library } = scratch(t);
  const cache = path.join(dir, 'cache');
  const imported = execFileSync(tgeditPath(), ['import', ...FILES.map((f) => path.join(media, f.name)),
    '--create', '--library', library], { encoding: 'utf8' });
  const guids = imported.trim().split('\n').map((line) => line.split(/\s+/)[0]);
  const desk = await startTgedit(t, library, { args: ['--media-cache', cache] });
  await eventually('every proxy made', async () => {
    const jobs = (await desk.api('/api/media/jobs')).body.jobs;
    return { ok: jobs.length === 3 * FILES.length && jobs.every((j) => j.state === 'done'), value: jobs };
  }, 300000);
  const browser = await launchBrowser(t);
  const page = await openDesk(browser, desk, { editWindow: false });
  await page.addScriptTag({ content: MEASURE });
  const bare = await browser.newPage();

  const results = [];
  for (const [i, file] of FILES.entries()) {
    const clip = (await desk.clips()).find((c) => c.guid === guids[i]);
    const frames = randomFrames(seeks, clip.length, 1000 + i);

    await page.locator(`#clips tbody tr[data-clip="${clip.guid}"]`).dblclick();
    await page.locator('#viewer[data-ready="1"]').waitFor({ timeout: 15000 });
    await page.waitForFunction(() => document.getElementById('viewerVideo').readyState >= 2);
    const viewer = await measure(page, frames, file.rate, ({ frame, rate }) => window.benchSeek(
      document.getElementById('viewerVideo'), frame,
      () => window.tgDesk.dispatch({ type: 'adjust', action: 'seek', frame })));

    await bare.goto(await bareServer(path.join(cache, clip.guid, 'proxy.mp4')));
    await bare.addScriptTag({ content: MEASURE });
    await bare.waitForFunction(() => document.getElementById('v').readyState >= 2);
    const peer = await measure(bare, frames, file.rate, ({ frame, rate }) => window.benchSeek(
      document.getElementById('v'), frame,
      () => { document.getElementById('v').currentTime = (frame + 0.25) * rate[1] / rate[0]; }));
    results.push({ file: file.label, viewer: stats(viewer), peer: stats(peer) });
  }

  console.log(`seek latency over ${seeks} random seeks per file (ms):`);
  console.log('file    tgedit median  p95     bare median  p95     ratio (median)');
  for (const r of results) {
    const f = (x) => x.toFixed(1).padStart(7);
    console.log(`${r.file.padEnd(7)} ${f(r.viewer.median)}      ${f(r.viewer.p95)}  ${f(r.peer.median)}    ${f(r.peer.p95)}  ` +
      `${(r.viewer.median / r.peer.median).toFixed(2)}x`);
  }
}

try {
  await main();
} finally {
  for (const fn of cleanups.reverse()) await fn();
}
