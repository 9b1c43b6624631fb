// Another user of the machine takes the desk's port while tgedit is stopped and logs what the
// open page's browser sends: the video element asking for the proxy again, the page asking for
// proofs, a reload. Once it has gone and tgedit is back on the port, nothing it logged is taken,
// and the page that stayed open reconnects by itself. The other user is uid 65534 (nobody), as
// the tests run as root; without root the test is skipped.
import test from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { spawn } from 'node:child_process';
import path from 'node:path';
import {
  launchBrowser, startTgedit, answered, deskWithMedia, eventually, expectText, screenshot,
} from './desk-harness.mjs';

const NOBODY = 65534;

// The squatter: an HTTP server on the port that answers 503 and writes each request it was
// sent as a line of JSON. Run as nobody through setpriv, from code on the command line so that
// it reads no file of ours.
const SQUATTER = `
const http = require('node:http');
const port = Number(process.argv[1]);
const server = http.createServer((req, res) => {
  process.stdout.write(JSON.stringify({ method: req.method, url: req.url, headers: req.headers }) + '\\n');
  res.writeHead(503, { 'Content-Type': 'text/plain' });
  res.end('away');
});
server.on('error', (e) => { process.stderr.write(String(e) + '\\n'); process.exit(3); });
server.listen(port, '127.0.0.1', () => process.stdout.write(JSON.stringify({ listening: process.getuid() }) + '\\n'));
process.on('SIGTERM', () => { server.closeAllConnections(); server.close(() => process.exit(0)); });
`;

function startSquatter(port) {
  const child = spawn('setpriv', [`--reuid=${NOBODY}`, `--regid=${NOBODY}`, '--clear-groups', '--',
    process.execPath, '-e', SQUATTER, String(port)], { stdio: ['ignore', 'pipe', 'pipe'], cwd: '/' });
  const logged = [];
  let uid = null;
  let buffer = '';
  child.stdout.on('data', (chunk) => {
    buffer += chunk;
    for (let nl = buffer.indexOf('\n'); nl >= 0; nl = buffer.indexOf('\n')) {
      const line = JSON.parse(buffer.slice(0, nl));
      buffer = buffer.slice(nl + 1);
      if ('listening' in line) uid = line.listening;
      else logged.push(line);
    }
  });
  const exited = new Promise((resolve) => child.once('exit', (code) => resolve(code)));
  return {
    logged, exited,
    uid: () => uid,
    stop: () => { if (child.exitCode === null) child.kill('SIGTERM'); return exited; },
  };
}

// Sends a logged request again, as it was, to whatever holds the port now.
function replay(port, request) {
  const headers = { ...request.headers };
  for (const name of ['connection', 'keep-alive', 'content-length', 'transfer-encoding']) delete headers[name];
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port, method: request.method, path: request.url, headers }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, body: Buffer.concat(chunks).toString('latin1') }));
    });
    req.on('error', reject);
    req.end();
  });
}

const isCredentialed = (url) => url.startsWith('/api') || url.startsWith('/media');

test('nothing a squatter on the port logged is taken afterwards; the open page reconnects',
  { skip: process.getuid() !== 0 && 'needs root to run the squatter as another user' }, async (t) => {
    const { desk: first, library, guids } = await deskWithMedia(t, ['p25_2ch.mov']);
    const cache = path.join(path.dirname(library), 'cache');
    const browser = await launchBrowser(t);
    // A context of its own, which a reload in a second tab shares, as the tabs of one browser do.
    const context = await browser.newContext({ viewport: { width: 1440, height: 900 } });
    const page = await context.newPage();
    page.errors = [];
    page.on('pageerror', (e) => page.errors.push(e.message));
    await page.goto(first.url);
    await page.locator('#clips tbody tr').first().waitFor({ timeout: 15000 });
    await answered(page, 'view', () => page.locator(`#clips tbody tr[data-clip="${guids[0]}"]`).dblclick(), 'clip shown');
    await page.locator('#viewer[data-ready="1"]').waitFor({ timeout: 15000 });
    await page.waitForFunction(() => document.getElementById('viewerVideo').readyState >= 2, null, { timeout: 15000 });
    const { port, token } = first;
    // The token went once, and is gone from the address bar and the history entry.
    await eventually('the token out of the address', async () => {
      const url = new URL(page.url());
      return { ok: !url.searchParams.has('token'), value: url.href };
    });
    const proxySrc = await page.evaluate(() => document.getElementById('viewerVideo').src);
    assert.doesNotMatch(proxySrc, /token=/, 'the video element is given no token');
    assert.match(proxySrc, /[?&]cap=[0-9a-f]{64}/, 'but a capability for its file');

    await first.stop();
    await expectText(page.locator('#status'), /连接已断开/, 'the page notices tgedit is gone');

    const squatter = await eventually('the port taken by nobody', async () => {
      const s = startSquatter(port);
      const ready = await Promise.race([
        eventually('listening', async () => ({ ok: s.uid() !== null, value: true }), 3000).catch(() => false),
        s.exited.then(() => false),
      ]);
      if (!ready) { await s.stop(); return { ok: false, why: 'the squatter could not bind' }; }
      return { ok: true, value: s };
    }, 15000);
    t.after(() => squatter.stop());
    assert.equal(squatter.uid(), NOBODY, 'the squatter is another user');

    // The video element asks for its file again, as it does on a seek past what it holds; the
    // test media are small enough to be cached whole, so the cache is turned off.
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Network.enable');
    await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
    await page.evaluate(() => { const v = document.getElementById('viewerVideo'); v.load(); });
    const media = () => squatter.logged.filter((r) => r.url.startsWith('/media/'));
    await eventually('the video element asked the squatter', async () => ({ ok: media().length >= 1, value: media().length }));
    const proofs = () => squatter.logged.filter((r) => r.url.startsWith('/api/proof'));
    await eventually('the page asked the squatter for a proof', async () => ({ ok: proofs().length >= 2, value: proofs().length }), 15000);
    // A reload of the page, in a tab of its own so that this one stays open.
    const reloaded = await page.context().newPage();
    await reloaded.goto(page.url()).catch(() => {});
    await eventually('the reload reached the squatter', async () => ({
      ok: squatter.logged.some((r) => r.method === 'GET' && new URL(r.url, 'http://x').pathname === '/'),
      value: squatter.logged.map((r) => r.url),
    }));
    await reloaded.close();
    await squatter.stop();
    const logged = [...squatter.logged];

    for (const r of logged) {
      const text = JSON.stringify(r);
      assert.ok(!text.includes(token), `the token went out with ${r.method} ${r.url}`);
      assert.ok(!('x-tg-auth' in r.headers), `a signed request went out: ${r.method} ${r.url}`);
    }

    // tgedit back on the port; the page that stayed open proves it, renews its session and is
    // served again.
    const desk = await startTgedit(t, library, { port, args: ['--media-cache', cache] });
    await expectText(page.locator('#status'), /^已重新连接$/, 'the open page reconnects, in its language');
    await page.locator('#clips tbody tr').first().waitFor({ timeout: 15000 });
    await eventually('the page counted by the restarted desk', async () => {
      const state = await desk.state();
      return { ok: state.pages >= 1, value: state.pages };
    });
    await screenshot(page, 'squatter-reconnected');

    // Every request it logged, sent again as it was: what names a credential is refused; the
    // page's own files are what anyone on the machine is served, and hold none.
    const answers = [];
    for (const r of logged) answers.push({ r, a: await replay(port, r) });
    for (const { r, a } of answers) {
      if (isCredentialed(r.url)) {
        assert.ok(a.status === 401 || a.status === 403, `${r.method} ${r.url} replayed: ${a.status} ${a.body.slice(0, 80)}`);
      } else {
        assert.ok(!a.body.includes(token) && !a.body.includes(desk.token), `${r.url} replayed shows a token`);
      }
    }
    assert.ok(answers.filter(({ r }) => isCredentialed(r.url)).length >= 3, 'media and proofs were replayed');
    const oldToken = await fetch(`http://127.0.0.1:${port}/api/state`, { headers: { 'X-TG-Token': token } });
    assert.equal(oldToken.status, 401, 'the last run\'s token opens nothing');

    // The open page goes on: the restarted desk shows no clip, so the viewer keeps nothing of
    // the last one; the clip viewed again gets a fresh address from the restarted desk and plays.
    await page.waitForFunction(() => !document.getElementById('viewerVideo').getAttribute('src'), null, { timeout: 15000 });
    await answered(page, 'view', () => page.locator(`#clips tbody tr[data-clip="${guids[0]}"]`).dblclick(), 'clip shown again');
    await page.waitForFunction((old) => {
      const v = document.getElementById('viewerVideo');
      return v.src && v.src !== old && v.readyState >= 2;
    }, proxySrc, { timeout: 15000 });
    assert.deepEqual(page.errors, [], 'no script errors');
  });
