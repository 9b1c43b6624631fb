// The desk's layout and keys with a clip loaded: the edit window and the viewer are both in view
// without scrolling from 1280 x 720 up, the library's standards take two lines at most down to
// 1024 x 600, the library list is one Tab stop with the arrows inside it, the edit window's first
// Tab stop is its first field, the position follows the playing picture, a restart clears the
// viewer, and the notices go by themselves.
import test from 'node:test';
import assert from 'node:assert/strict';
import {
  deskWithMedia, launchBrowser, openDesk, screenshot, control, expectText, dropClip, startTgedit, boxText,
  eventually, EDIT_WINDOW,
} from './desk-harness.mjs';

const inView = (page, selector) => page.locator(selector).evaluate((el) => {
  const r = el.getBoundingClientRect();
  return { ok: r.width > 0 && r.left >= 0 && r.top >= 0 && r.right <= innerWidth && r.bottom <= innerHeight,
    rect: [r.left, r.top, r.right, r.bottom].map(Math.round), scrollY };
});

test('with a clip loaded the edit window and the viewer are in view at 1280 x 720 and above', async (t) => {
  const { desk, guids } = await deskWithMedia(t, ['p25_2ch.mov']);
  const browser = await launchBrowser(t);
  const page = await openDesk(browser, desk);
  const clip = (await desk.clips()).find((c) => c.guid === guids[0]);
  await dropClip(page, clip);
  await page.locator('#viewer[data-ready="1"]').waitFor({ timeout: 20000 });
  for (const [width, height] of [[1280, 720], [1440, 900], [1920, 1080]]) {
    await page.setViewportSize({ width, height });
    for (const selector of [EDIT_WINDOW, '#viewerVideo', '#viewerTimeline', '#adjustRow']) {
      const seen = await eventually(`${width}x${height}: ${selector} in view`, async () => {
        const value = await inView(page, selector);
        return { ok: value.ok, value };
      });
      assert.equal(seen.scrollY, 0);
    }
    await screenshot(page, `layout-${width}x${height}`);
  }

  // Down to 1024 x 600 each standard's name takes two lines at most, broken between its words.
  await page.setViewportSize({ width: 1024, height: 600 });
  await eventually('every standard on two lines at most', async () => {
    const lines = await page.locator('#clips tbody td:nth-child(3)').evaluateAll((tds) => tds.map((td) => {
      const range = document.createRange();
      range.selectNodeContents(td);
      return new Set([...range.getClientRects()].map((r) => Math.round(r.top))).size;
    }));
    return { ok: lines.length > 0 && lines.every((n) => n <= 2), value: lines };
  });
  await screenshot(page, 'layout-1024x600');
});

test('the library is one Tab stop with the arrows inside it, and the edit window starts at its first field', async (t) => {
  const { desk, guids } = await deskWithMedia(t, ['p25_2ch.mov']);
  const browser = await launchBrowser(t);
  const page = await openDesk(browser, desk);
  const rows = page.locator('#clips tbody tr[data-clip]');
  const count = await rows.count();
  assert.ok(count >= 3, `a few rows (${count})`);
  const focused = () => page.evaluate(() => {
    const el = document.activeElement;
    return el.closest('#clips tbody tr') ? `row:${el.dataset.clip}` : (el.id || el.closest('.win')?.dataset.ctl || el.tagName);
  });

  // From the search box, Tab reaches the list once and then leaves it.
  await page.locator('#librarySearch').focus();
  const stops = [];
  for (let i = 0; i < 8; i++) {
    await page.keyboard.press('Tab');
    stops.push(await focused());
  }
  const rowStops = stops.filter((s) => s.startsWith('row:'));
  assert.equal(rowStops.length, 1, `one stop in the list: ${stops}`);
  const first = await rows.first().getAttribute('data-clip');
  assert.equal(rowStops[0], `row:${first}`, 'the first row when none was chosen');

  // The arrows, End and Home move within the list; the stop follows the row chosen.
  await rows.first().focus();
  await page.keyboard.press('ArrowDown');
  assert.equal(await focused(), `row:${await rows.nth(1).getAttribute('data-clip')}`);
  await page.keyboard.press('End');
  assert.equal(await focused(), `row:${await rows.last().getAttribute('data-clip')}`);
  await page.keyboard.press('Home');
  await page.keyboard.press('ArrowDown');
  assert.equal(await rows.evaluateAll((rs) => rs.filter((r) => r.tabIndex === 0).length), 1, 'one row in the Tab order');
  assert.equal(await rows.nth(1).getAttribute('tabindex'), '0', 'the chosen one');
  assert.equal((await desk.state()).clipAdjust?.position ?? 0, 0, 'the keys in the list leave the viewer alone');

  // The edit window's first Tab stop is its first field, its caption's boxes come after.
  const clip = (await desk.clips()).find((c) => c.guid === guids[0]);
  await dropClip(page, clip);
  await page.locator('#exchangeImport').focus();
  await page.keyboard.press('Tab');
  assert.equal(await focused(), '6001', 'the first field, 任务名称');
  const order = await page.locator(`${EDIT_WINDOW} button, ${EDIT_WINDOW} input`).evaluateAll((els) =>
    els.filter((e) => e.tabIndex >= 0 && e.checkVisibility()).map((e) => e.className || e.closest('.win').dataset.ctl));
  assert.ok(order.indexOf('closeBox') > order.indexOf('6009'), `the close box after the fields: ${order}`);
  assert.equal(order.filter((c) => /tabItem/.test(c)).length, 1, `the tab strip is one stop: ${order}`);

  // The arrows choose the page beside the one shown, and the focus goes with it.
  await page.locator(`${EDIT_WINDOW} .tabItem.selected`).focus();
  await page.keyboard.press('ArrowRight');
  await page.locator(`${EDIT_WINDOW} .tabItem.selected`, { hasText: '场记和同期声' }).waitFor();
  await eventually('the focus is on the page chosen', async () => {
    const text = await page.evaluate(() => document.activeElement.textContent);
    return { ok: text === '场记和同期声', value: text };
  });
});

test('the position follows the playing picture; a restart clears the viewer; notices go by themselves', async (t) => {
  const { desk: first, library, guids } = await deskWithMedia(t, ['p25_long.mov']);
  const browser = await launchBrowser(t);
  const page = await openDesk(browser, first);
  const clip = (await first.clips()).find((c) => c.guid === guids[0]);
  await dropClip(page, clip);
  await page.locator('#viewer[data-ready="1"]').waitFor({ timeout: 20000 });
  await page.locator('#adjust').focus();
  await page.keyboard.press('Space');
  await page.waitForFunction(() => {
    const v = document.getElementById('viewerVideo');
    return !v.paused && v.currentTime > 1;
  }, null, { timeout: 15000 });
  await eventually('位置 reads the picture while it plays', async () => {
    const [pos, tc] = await Promise.all([page.locator('#posText').textContent(), page.locator('#viewerTc').textContent()]);
    return { ok: pos === tc && pos !== '00:00:00:00', value: [pos, tc] };
  });
  await page.keyboard.press('k');
  await page.waitForFunction(() => document.getElementById('viewerVideo').paused);

  // Typing left unsaved, then tgedit restarts.
  await control(page, 6001).fill('重启前');
  await control(page, 6001).blur();
  await eventually('tgedit has the title', async () => ({ ok: boxText(await first.state(), 6001) === '重启前' }));
  await first.stop();
  await expectText(page.locator('#status'), /连接已断开/, 'the lost line');
  const desk = await startTgedit(t, library, { args: ['--media-cache', `${library}.cache`] });
  await expectText(page.locator('#adjustName'), '（未载入素材）', 'no clip in the restarted tgedit');
  await eventually('the viewer shows nothing of the last clip', async () => {
    const value = await page.evaluate(() => ({
      hidden: document.getElementById('viewer').hidden,
      src: document.getElementById('viewerVideo').getAttribute('src'),
      tc: document.getElementById('viewerTc').textContent,
    }));
    return { ok: value.hidden && !value.src && value.tc === '--:--:--:--', value };
  });
  // "已重新连接" goes by itself within a few seconds.
  await expectText(page.locator('#status'), /已重新连接/, 'the back line');
  await page.locator('#status').waitFor({ state: 'hidden', timeout: 6000 });

  // The replay's banner goes a few seconds after it came; the offer waits for an answer.
  const offer = page.locator('#notices .notice[data-kind="restart"]');
  await offer.waitFor();
  await offer.locator('button.replay').click();
  const banner = page.locator('#notices .notice[data-kind="replayed"]');
  await banner.waitFor();
  assert.equal(await offer.count(), 0, 'the offer is answered');
  await banner.waitFor({ state: 'detached', timeout: 12000 });
  assert.equal(boxText(await desk.state(), 6001), '重启前', 'the replay stays');
});
