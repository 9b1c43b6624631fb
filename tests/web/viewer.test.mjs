// The viewer in the clip adjust window on real media: clips imported from the test media (each
// frame shows its number as 16 black and white blocks), their proxies made by tgedit's media
// jobs, played in Chromium. A seek must put exactly the frame of the position on screen; play
// and pause must leave the position and the picture agreeing.
import test from 'node:test';
import assert from 'node:assert/strict';
import {
  launchBrowser, openDesk, screenshot, eventually, answered, deskWithMedia, expectFrame,
} from './desk-harness.mjs';

async function showClip(page, guid) {
  await answered(page, 'view', () => page.locator(`#clips tbody tr[data-clip="${guid}"]`).dblclick(), 'clip shown');
  await page.locator('#viewer[data-ready="1"]').waitFor({ timeout: 15000 });
  await page.waitForFunction(() => document.getElementById('viewerVideo').readyState >= 2, null, { timeout: 15000 });
}

test('a timecode typed into the viewer shows exactly that frame', async (t) => {
  const { desk, guids } = await deskWithMedia(t, ['df2997_8ch.mov', 'df5994_2ch.mov', 'p25_2ch.mov']);
  const browser = await launchBrowser(t);
  const page = await openDesk(browser, desk, { editWindow: false });
  // Frames by timecode: the first and last, and either side of the first minute, where the
  // drop-frame families leave labels out (00:01:00;00 and ;01 do not exist at 29.97).
  const table = [
    [guids[0], [['00:00:00;00', 0], ['00:00:59;29', 1799], ['00:01:00;02', 1800], ['00:01:00;03', 1801],
      ['00:01:00;00', 1800], ['00:01:02;00', 1858]]],
    [guids[1], [['00:00:00;00', 0], ['00:00:59;59', 3599], ['00:01:00;04', 3600], ['00:01:00;05', 3601],
      ['00:01:02;00', 3716]]],
    // The frames before the proxy's key frames (every 10th), where a seek to a frame's middle
    // shows the key frame.
    [guids[2], [['00:00:00:00', 0], ['00:00:03:24', 99], ['00:00:01:13', 38], ['00:00:00:09', 9],
      ['00:00:03:14', 89]]],
  ];
  for (const [guid, positions] of table) {
    await showClip(page, guid);
    for (const [text, frame] of positions) {
      const box = page.locator('#viewerGoto');
      await box.fill(text);
      await box.press('Enter');
      await eventually(`position ${text}`, async () => {
        const a = (await desk.state()).clipAdjust;
        return { ok: a.position === frame, value: a.position };
      });
      await expectFrame(page, frame, `${text} (frame ${frame})`);
    }
  }
  await page.setViewportSize({ width: 1280, height: 720 });
  await screenshot(page, 'viewer-1280x720');
  await page.setViewportSize({ width: 1920, height: 1080 });
  await screenshot(page, 'viewer-1920x1080');
  assert.deepEqual(page.errors, []);
});

test('play, shuttle and pause leave the position on the frame shown', async (t) => {
  const { desk, guids } = await deskWithMedia(t, ['df5994_2ch.mov']);
  const browser = await launchBrowser(t);
  const page = await openDesk(browser, desk, { editWindow: false });
  await showClip(page, guids[0]);
  await page.locator('#adjust').focus();

  const pauseAndCheck = async (what) => {
    const state = await answered(page, (e) => e.type === 'adjust' && e.action === 'seek',
      () => page.keyboard.press('k'), `${what}: pause`);
    const frame = state.clipAdjust.position;
    await expectFrame(page, frame, what);
    return frame;
  };
  const playedPast = (frame) => page.waitForFunction((f) => {
    const v = document.getElementById('viewerVideo');
    return !v.paused && v.currentTime * 60000 / 1001 > f;
  }, frame, { timeout: 15000 });

  await page.keyboard.press('Space');
  await playedPast(20);
  const first = await pauseAndCheck('play then pause');
  assert.ok(first >= 20, `the position moved on with the picture (${first})`);

  // L twice: double speed forwards; then J: backwards by stepping frames.
  await page.keyboard.press('l');
  await page.keyboard.press('l');
  await page.locator('#viewer[data-playing="2"]').waitFor({ timeout: 5000 });
  await playedPast(first + 60);
  const second = await pauseAndCheck('after a shuttle at 2x');
  assert.ok(second >= first + 60, `the shuttle moved on (${second})`);

  await page.keyboard.press('j');
  await page.locator('#viewer[data-playing="-1"]').waitFor({ timeout: 5000 });
  await page.waitForFunction((f) => document.getElementById('viewerVideo').currentTime * 60000 / 1001 < f - 3,
    second, { timeout: 15000 });
  const third = await pauseAndCheck('after stepping backwards');
  assert.ok(third < second, `J went backwards (${third} < ${second})`);
  assert.deepEqual(page.errors, []);
});

test('the viewer takes the height its separator gives it, also after a reload', async (t) => {
  const { desk, guids } = await deskWithMedia(t, ['p25_2ch.mov']);
  const browser = await launchBrowser(t);
  const page = await openDesk(browser, desk, { editWindow: false });
  await showClip(page, guids[0]);
  const height = async () => Math.round((await page.locator('#viewerVideo').boundingBox()).height);
  const expectHeight = (want, what) => eventually(what, async () => {
    const value = await height();
    return { ok: value === want, value };
  });
  const separator = page.locator('#adjust + .separator[data-size="viewer"]');
  await separator.focus();
  const start = Number(await separator.getAttribute('aria-valuenow'));
  await expectHeight(start, 'the picture as high as its separator says');
  for (const key of ['ArrowUp', 'ArrowUp', 'Shift+ArrowUp']) await page.keyboard.press(key);
  await expectHeight(start - 70, 'a lower picture');
  await page.reload();
  await showClip(page, guids[0]);
  await expectHeight(start - 70, 'the picture keeps its height');
  assert.deepEqual(page.errors, []);
});
