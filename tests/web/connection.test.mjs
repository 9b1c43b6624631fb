// The page and tgedit: the library as tgedit lists it, a refused request with its reason, and
// the page's lines when tgedit goes away, comes back, or the token is not the one it printed.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { rmSync } from 'node:fs';
import {
  tgeditPath, scratch, runtimeDir, startTgedit, launchBrowser, openDesk, screenshot, expectText, expectCount,
} from './desk-harness.mjs';

test('the media library lists every clip with its length, standard and channels', async (t) => {
  const { library } = scratch(t);
  const browser = await launchBrowser(t);
  const desk = await startTgedit(t, library);
  const page = await openDesk(browser, desk, { editWindow: false });
  const clips = await desk.clips();
  assert.ok(clips.length > 0, 'a new library has demo clips');
  const rows = page.locator('#clips tbody tr');
  await expectCount(rows, clips.length, 'one row per clip');
  for (const [i, clip] of clips.entries()) {
    const row = rows.nth(i);
    assert.equal(await row.getAttribute('data-clip'), clip.guid);
    assert.equal(await row.getAttribute('draggable'), 'true');
    const [name, length, standard, channels] = await row.locator('td').allTextContents();
    assert.deepEqual([name, length, channels], [clip.name, clip.lengthText, String(clip.channels)]);
    assert.match(standard, /帧\/秒/, 'the standard is named by its frame rate family');
  }

  // A clip added by another program shows up without reloading the page.
  const guid = execFileSync(tgeditPath(), ['add-clip', '--name', '新增的素材', '--length', '00:00:20:00',
    '--channels', '4', '--library', library], { encoding: 'utf8' }).match(/[0-9A-F-]{36}/i)[0];
  const added = page.locator(`#clips tbody tr[data-clip="${guid.toUpperCase()}"]`);
  await added.waitFor({ timeout: 20000 });
  assert.deepEqual(await added.locator('td').allTextContents(), ['新增的素材', '00:00:20:00', '25 帧/秒', '4']);
  assert.deepEqual(page.errors, [], 'no script errors');
  await screenshot(page, 'media-library');
});

test('a refused request says what to do in the page\'s words and changes nothing', async (t) => {
  const { library } = scratch(t);
  const browser = await launchBrowser(t);
  const desk = await startTgedit(t, library);
  const page = await openDesk(browser, desk, { editWindow: false });
  const serial = (await desk.state()).serial;
  await page.evaluate(() => window.tgDesk.dispatch({ type: 'click', hwnd: 987654321 }));
  await expectText(page.locator('#status'), /页面已更新，请再/, 'refusal line');
  const line = await page.locator('#status').textContent();
  const answer = await desk.api('/api/event', { type: 'click', hwnd: 987654321 });
  assert.ok(!line.includes(answer.body.error), `the line ${JSON.stringify(line)} keeps tgedit's own text out`);
  assert.doesNotMatch(line, /HTTP|\d{3,}/, 'no status code or window number');
  assert.equal((await desk.state()).serial, serial, 'nothing changed');
  await screenshot(page, 'refused-request');
});

test('the page says when tgedit is gone, and asks for the new address after a restart', async (t) => {
  const { library } = scratch(t);
  const browser = await launchBrowser(t);
  let desk = await startTgedit(t, library);
  const page = await openDesk(browser, desk, { editWindow: false });
  await assert.rejects(page.locator('#status').waitFor({ state: 'visible', timeout: 500 }),
    'no status line while all is well');

  await desk.stop();
  await expectText(page.locator('#status'), /^连接已断开，正在重新连接…$/, 'lost connection line, in the page\'s language');
  await screenshot(page, 'connection-lost');

  // Back on the same port, but without what it remembered of the last run: the session the
  // page holds is nobody's, and the old address no longer opens it.
  rmSync(runtimeDir(library), { recursive: true, force: true });
  desk = await startTgedit(t, library, { port: desk.port });
  await expectText(page.locator('#status'), /令牌无效/, 'the page asks for the new address');

  const fresh = await openDesk(browser, desk, { editWindow: false });
  await assert.rejects(fresh.locator('#status').waitFor({ state: 'visible', timeout: 1000 }),
    'the new address works');

  const bare = await browser.newPage();
  await bare.goto(desk.url.replace(/\?token=.*/, ''));
  await expectText(bare.locator('#status'), /令牌无效/, 'a page without the token says so');
  assert.equal(await bare.locator('#clips tbody tr').count(), 0, 'and shows no clips');
  assert.deepEqual([...page.errors, ...fresh.errors], [], 'no script errors');
});
