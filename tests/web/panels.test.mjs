// The desk's panels take the sizes the user gives them, by the pointer or by the keys on their
// separators, and this browser gives them the same sizes on the next visit.
import test from 'node:test';
import assert from 'node:assert/strict';
import { scratch, startTgedit, launchBrowser, openDesk, screenshot, eventually } from './desk-harness.mjs';

const widthOf = async (page, selector) => Math.round((await page.locator(selector).boundingBox()).width);

async function expectWidth(page, selector, want, what) {
  await eventually(what, async () => {
    const value = await widthOf(page, selector);
    return { ok: value === want, value, why: `got ${value}, want ${want}` };
  });
}

test('panels resize by dragging and by keys, and keep their sizes after a reload', async (t) => {
  const { library } = scratch(t);
  const browser = await launchBrowser(t);
  const desk = await startTgedit(t, library);
  const page = await openDesk(browser, desk);
  // The side panel stands beside the edit window from 1600 pixels wide.
  await page.setViewportSize({ width: 1920, height: 1080 });
  const libraryWidth = await widthOf(page, '#library');
  const sideWidth = await widthOf(page, '#side');

  // The library's separator dragged 80 pixels to the right.
  const sep = page.locator('.separator[data-size="library"]');
  const box = await sep.boundingBox();
  const x = box.x + box.width / 2;
  const y = box.y + 40;
  await page.mouse.move(x, y);
  await page.mouse.down();
  for (let i = 1; i <= 8; i++) await page.mouse.move(x + 10 * i, y);
  await page.mouse.up();
  await expectWidth(page, '#library', libraryWidth + 80, 'the library is wider');

  // The side panel's separator from the keyboard: three steps left widen it, Shift a big step.
  const side = page.locator('.separator[data-size="side"]');
  await side.focus();
  for (const key of ['ArrowLeft', 'ArrowLeft', 'ArrowLeft', 'Shift+ArrowLeft', 'ArrowRight']) await page.keyboard.press(key);
  await expectWidth(page, '#side', sideWidth + 70, 'the side panel is wider');
  assert.equal(await side.getAttribute('role'), 'separator');
  assert.equal(await side.getAttribute('aria-valuenow'), String(sideWidth + 70));
  assert.equal(await side.getAttribute('aria-label'), '故事板宽度');
  // The keys moved the separator only: the clip adjust window did not take them.
  assert.equal((await desk.state()).clipAdjust.position, 0);
  await screenshot(page, 'panels-resized');

  await page.reload();
  await page.locator('.separator[data-size="library"]').waitFor();
  await expectWidth(page, '#library', libraryWidth + 80, 'the library keeps its width');
  await expectWidth(page, '#side', sideWidth + 70, 'the side panel keeps its width');

  // Home and End go to the limits, which keep the edit area wide enough for its windows.
  await page.locator('.separator[data-size="library"]').focus();
  await page.keyboard.press('Home');
  await expectWidth(page, '#library', 180, 'the narrowest library');
  await page.keyboard.press('End');
  await eventually('the edit area keeps its room', async () => {
    const center = await widthOf(page, '#center');
    return { ok: center >= 480, value: center };
  });
  const viewport = page.viewportSize().width;
  const right = await page.locator('#side').evaluate((el) => el.getBoundingClientRect().right);
  assert.ok(right <= viewport, `the side panel ends inside the window (${right} of ${viewport})`);
  assert.deepEqual(page.errors, [], 'no script errors');
});
