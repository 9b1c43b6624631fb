// Screenshots of the desk with a clip loaded, in Chinese and in English, at 1024 x 600,
// 1280 x 720 and 1920 x 1080. As a test they go to the build folder; scripts/desk-screenshots
// writes them into docs/screenshots/, where the README links them.
import test from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, statSync } from 'node:fs';
import path from 'node:path';
import {
  deskWithMedia, launchBrowser, openDesk, control, dropClip, boxText, eventually, buildDir,
} from './desk-harness.mjs';

const folder = process.env.TG_SCREENSHOT_DIR || path.join(buildDir, 'browser', 'screenshots');
const SIZES = [[1024, 600], [1280, 720], [1920, 1080]];

test('screenshots of the desk with a clip loaded, in Chinese and English', async (t) => {
  mkdirSync(folder, { recursive: true });
  const { desk, guids } = await deskWithMedia(t, ['p25_long.mov']);
  const browser = await launchBrowser(t);
  const page = await openDesk(browser, desk);
  const clip = (await desk.clips()).find((c) => c.guid === guids[0]);
  await dropClip(page, clip);
  await page.locator('#viewer[data-ready="1"]').waitFor({ timeout: 20000 });
  for (const [id, text] of [[6001, '城市防汛演练'], [6006, '江边码头'], [6007, '市防汛指挥部'], [6008, '全市防汛应急演练']]) {
    await control(page, id).fill(text);
    await control(page, id).blur();
    await eventually(`tgedit has ${text}`, async () => ({ ok: boxText(await desk.state(), id) === text }));
  }
  await page.locator('#adjust').focus();
  for (const key of ['Shift+ArrowRight', 'Shift+ArrowRight', 'i']) await page.keyboard.press(key);
  for (const lang of ['zh', 'en']) {
    await page.locator('#language').selectOption(lang);
    await page.waitForFunction((l) => document.documentElement.lang === l, lang);
    for (const [width, height] of SIZES) {
      await page.setViewportSize({ width, height });
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      await page.waitForFunction(() => !document.getElementById('viewerVideo').seeking);
      const file = path.join(folder, `desk-${lang}-${width}x${height}.png`);
      await page.screenshot({ path: file });
      assert.ok(statSync(file).size > 10000, `${file} holds a picture`);
    }
  }
  assert.deepEqual(page.errors, []);
});
