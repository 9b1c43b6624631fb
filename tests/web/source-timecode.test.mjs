// The viewer's source timecode: the camera's start timecode plus the frame shown, beside the
// clip's own, in both frame rate families (10:00:00:00 at 25, 01:00:00;00 drop-frame at 29.97).
// The position box takes either form, and the toggle is remembered by this browser.
import test from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, openDesk, answered, deskWithMedia, expectFrame, eventually } from './desk-harness.mjs';

async function showClip(page, guid) {
  await answered(page, 'view', () => page.locator(`#clips tbody tr[data-clip="${guid}"]`).dblclick(), 'clip shown');
  await page.locator('#viewer[data-ready="1"]').waitFor({ timeout: 15000 });
  await page.waitForFunction(() => document.getElementById('viewerVideo').readyState >= 2, null, { timeout: 15000 });
}

async function goTo(page, desk, text, frame) {
  const box = page.locator('#viewerGoto');
  await box.fill(text);
  await box.press('Enter');
  await eventually(`position ${text}`, async () => {
    const a = (await desk.state()).clipAdjust;
    return { ok: a.position === frame, value: a.position };
  });
  await expectFrame(page, frame, `${text} (frame ${frame})`);
}

const labelsShown = (page, clip, source) => page.waitForFunction(([c, s]) =>
  document.getElementById('viewerTc').textContent === c &&
  document.getElementById('viewerSourceTc').textContent === s &&
  !document.getElementById('viewerSourceTc').hidden, [clip, source], { timeout: 15000 });

test('the viewer labels frame n with the start timecode plus n', async (t) => {
  const { desk, guids } = await deskWithMedia(t, ['tc25_2ch.mov', 'tcdf2997_2ch.mov']);
  const browser = await launchBrowser(t);
  const page = await openDesk(browser, desk, { editWindow: false });
  // [typed, frame, clip's own label, source label]: source and clip forms, and drop-frame labels
  // either side of the first minute's skipped ones are not needed in four seconds, so the
  // second boundary: 01:00:01;00 is frame 30.
  const table = [
    [guids[0], [['10:00:00:00', 0, '00:00:00:00', '10:00:00:00'], ['10:00:01:13', 38, '00:00:01:13', '10:00:01:13'],
      ['00:00:03:24', 99, '00:00:03:24', '10:00:03:24'], ['10:00:00:09', 9, '00:00:00:09', '10:00:00:09']]],
    [guids[1], [['01:00:00;00', 0, '00:00:00;00', '01:00:00;00'], ['01:00:01;00', 30, '00:00:01;00', '01:00:01;00'],
      ['00:00:02;17', 77, '00:00:02;17', '01:00:02;17'], ['01:00:03;29', 119, '00:00:03;29', '01:00:03;29']]],
  ];
  for (const [guid, positions] of table) {
    await showClip(page, guid);
    for (const [typed, frame, clip, source] of positions) {
      await goTo(page, desk, typed, frame);
      await labelsShown(page, clip, source);
    }
  }
  // Off: the source label goes and stays gone after a reload; typed source labels still work.
  await page.locator('#viewerSourceShown').uncheck();
  await page.waitForFunction(() => document.getElementById('viewerSourceTc').hidden);
  await page.reload();
  await showClip(page, guids[0]);
  assert.equal(await page.locator('#viewerSourceShown').isChecked(), false);
  await goTo(page, desk, '10:00:02:00', 50);
  assert.equal(await page.locator('#viewerSourceTc').isHidden(), true);
  await page.locator('#viewerSourceShown').check();
  await labelsShown(page, '00:00:02:00', '10:00:02:00');
  assert.deepEqual(page.errors, []);
});
