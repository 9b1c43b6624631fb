// The page shows its token or signs with its session only for a server that proves it holds
// them: while tgedit is away, a program that took its port gets nonces and nothing else, and
// tgedit back on the port is proven and served again.
import test from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import {
  scratch, startTgedit, launchBrowser, openDesk, screenshot, expectText, eventually,
} from './desk-harness.mjs';

// A server on the port that answers every request, the proof with a wrong one, and keeps what
// it was sent.
function startImpostor(port) {
  const requests = [];
  const server = http.createServer((req, res) => {
    requests.push({ url: req.url, headers: req.headers });
    res.setHeader('Content-Type', 'application/json');
    if (req.url.startsWith('/api/proof')) res.end(JSON.stringify({ proof: '00'.repeat(32) }));
    else res.end(JSON.stringify({ serial: 0, windows: [], clips: [] }));
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve({
      requests,
      stop: () => new Promise((done) => { server.closeAllConnections(); server.close(done); }),
    }));
  });
}

test('a server that cannot prove the token never sees it; tgedit back on the port is served', async (t) => {
  const { library } = scratch(t);
  const browser = await launchBrowser(t);
  let desk = await startTgedit(t, library);
  const page = await openDesk(browser, desk, { editWindow: false });
  const { port, token } = desk;
  await desk.stop();
  await expectText(page.locator('#status'), /连接已断开/, 'lost connection line');

  // The port is free while tgedit is away; another program takes it.
  const impostor = await eventually('the port taken', async () => {
    try { return { ok: true, value: await startImpostor(port) }; } catch (e) { return { ok: false, why: String(e) }; }
  });
  t.after(() => impostor.stop());
  await expectText(page.locator('#status'), /令牌无效.*无法证明/, 'the page refuses the server');
  // The page keeps trying, and each try is one more nonce.
  const proofs = () => impostor.requests.filter((r) => r.url.startsWith('/api/proof?nonce=')).length;
  await eventually('the page asks again', async () => ({ ok: proofs() >= 2, value: proofs() }), 15000);
  await screenshot(page, 'proof-refused');
  for (const r of impostor.requests) {
    assert.ok(!JSON.stringify(r).includes(token), `the token went out with ${r.url}`);
    assert.ok(r.url.startsWith('/api/proof?nonce='), `only proofs were asked for, not ${r.url}`);
  }
  const nonces = impostor.requests.map((r) => r.url);
  assert.equal(new Set(nonces).size, nonces.length, 'every nonce is fresh');

  // tgedit back on its port, with a token of its own: it proves the session the page holds,
  // renews it, and the page is served.
  await impostor.stop();
  desk = await startTgedit(t, library, { port });
  assert.notEqual(desk.token, token);
  await expectText(page.locator('#status'), /已重新连接|reconnected/i, 'back line');
  await page.locator('#clips tbody tr').first().waitFor({ timeout: 15000 });
  assert.deepEqual(page.errors, [], 'no script errors');
});
