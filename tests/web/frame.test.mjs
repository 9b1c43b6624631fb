// The edit window's frame as its style asks: its border dragged lays the children out as the
// module does on the size message, maximise and restore come back to the same place and
// size, minimise leaves the caption and restores the window; the date and time dialog is drawn
// in the face its template names, or the nearest the machine has.
import test from 'node:test';
import assert from 'node:assert/strict';
import {
  scratch, startTgedit, launchBrowser, openDesk, screenshot, control, eventually, chooseTab,
  EDIT_WINDOW, findWindow,
} from './desk-harness.mjs';

const WS_MAXIMIZE = 0x01000000;
const WS_MINIMIZE = 0x20000000;

const editWindowOf = (state) => (state.windows || []).find((w) => w.class === 'CTGEditWindow');
const size = (r) => [r[2] - r[0], r[3] - r[1]];
const styleHas = (w, bit) => ((w.style >>> 0) & bit) !== 0;

// The page's copy of tgedit's state once it shows the edit window as `want` accepts.
async function editWindowWhen(page, what, want) {
  return eventually(what, async () => {
    const state = await page.evaluate(() => window.tgDesk.state());
    const w = editWindowOf(state);
    return { ok: !!w && want(w), value: w && { rect: w.rect, client: w.client, style: w.style } };
  });
}

// What the module does on every size message: the tabs down to the 40-pixel strip, the save
// button 5 pixels inside the bottom-right corner, the basic information page in the tabs' page
// area; the log page moves none of its own controls.
function expectModuleLayout(w, soundbiteBefore, what) {
  const [cw, ch] = size(w.client);
  const tab = findWindow(w.children, (c) => c.kind === 'tab');
  assert.deepEqual(tab.rect, [0, 0, cw, ch - 40], `${what}: the tabs`);
  const save = findWindow(w.children, (c) => c.id === 6018 && c.kind === 'button');
  assert.deepEqual(save.rect, [cw - 45, ch - 30, cw - 5, ch - 5], `${what}: the save button's 5-pixel margins`);
  // Both pages lie in the tabs' page area, one above the other.
  const pages = w.children.filter((c) => c.kind === 'dialog');
  assert.equal(pages.length, 2, `${what}: the pages`);
  const [x0, y0, x1, y1] = pages[0].rect;
  assert.ok(x0 >= 0 && y0 > 0 && x1 <= cw && y1 <= ch - 40 && x1 - x0 > cw - 20, `${what}: the page area ${pages[0].rect}`);
  assert.deepEqual(pages[1].rect, pages[0].rect, `${what}: the two pages`);
  const soundbite = findWindow(w.children, (c) => c.id === 6011 && c.kind === 'edit');
  assert.deepEqual(soundbite.rect, soundbiteBefore, `${what}: the soundbite box stays where its page put it`);
}

async function expectDrawnSize(page, id, w, what) {
  // The drawn save button sits where tgedit has it, 5 pixels inside the drawn client area.
  await eventually(what, async () => {
    const client = await page.locator(`${EDIT_WINDOW} > .client`).boundingBox();
    const save = await page.locator(`${EDIT_WINDOW} .win[data-ctl="${id}"]`).boundingBox();
    const [cw, ch] = size(w.client);
    const ok = client && save && Math.round(client.width) === cw && Math.round(client.height) === ch &&
      Math.round(client.x + client.width - (save.x + save.width)) === 5 &&
      Math.round(client.y + client.height - (save.y + save.height)) === 5;
    return { ok, value: { client, save } };
  });
}

test('the edit window sizes by its border, maximises, restores and minimises', async (t) => {
  const { library } = scratch(t);
  const browser = await launchBrowser(t);
  const desk = await startTgedit(t, library);
  const page = await openDesk(browser, desk);
  await chooseTab(page, '场记和同期声');
  const first = editWindowOf(await page.evaluate(() => window.tgDesk.state()));
  const soundbite = findWindow(first.children, (c) => c.id === 6011 && c.kind === 'edit').rect;
  const [w0, h0] = size(first.client);

  // Dragging the bottom-right corner by 200 x 150 pixels.
  const grip = page.locator(`${EDIT_WINDOW} > .grip.se`);
  const at = await grip.boundingBox();
  const x = at.x + at.width / 2;
  const y = at.y + at.height / 2;
  await page.mouse.move(x, y);
  await page.mouse.down();
  for (let i = 1; i <= 10; i++) await page.mouse.move(x + 20 * i, y + 15 * i);
  await page.mouse.up();
  const sized = await editWindowWhen(page, 'the window has the dragged size',
    (w) => size(w.client)[0] === w0 + 200 && size(w.client)[1] === h0 + 150);
  const grown = editWindowOf(await page.evaluate(() => window.tgDesk.state()));
  expectModuleLayout(grown, soundbite, 'after the drag');
  await expectDrawnSize(page, 6018, grown, 'the page draws the new size');
  await screenshot(page, 'frame-sized');

  // Maximised over the edit area, and restored to the dragged size and place.
  await page.locator(`${EDIT_WINDOW} > .caption .maxBox`).click();
  await editWindowWhen(page, 'maximised', (w) => styleHas(w, WS_MAXIMIZE) && size(w.rect)[0] > size(sized.rect)[0]);
  const maximized = editWindowOf(await page.evaluate(() => window.tgDesk.state()));
  expectModuleLayout(maximized, soundbite, 'maximised');
  const areaWidth = () => page.locator('#editarea').evaluate((el) => {
    const style = getComputedStyle(el);
    return el.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
  });
  const screenWidth = await areaWidth();
  assert.equal(size(maximized.rect)[0], screenWidth - 16, 'the window is as wide as the edit area');
  await expectDrawnSize(page, 6018, maximized, 'the page draws it maximised');
  await screenshot(page, 'frame-maximized');
  // A narrower browser window narrows the edit area, and the maximised window follows it.
  await page.setViewportSize({ width: 1360, height: 860 });
  const narrower = await areaWidth();
  assert.ok(narrower < screenWidth, 'the edit area is narrower');
  await eventually('the maximised window follows the edit area', async () => {
    const w = editWindowOf(await page.evaluate(() => window.tgDesk.state()));
    const want = (await areaWidth()) - 16;
    return { ok: styleHas(w, WS_MAXIMIZE) && size(w.rect)[0] === want, value: { rect: w.rect, want } };
  });
  await page.locator(`${EDIT_WINDOW} > .caption .maxBox`).click();
  const restored = await editWindowWhen(page, 'restored', (w) => !styleHas(w, WS_MAXIMIZE));
  assert.deepEqual(restored.rect, sized.rect, 'back at the size and place before');
  assert.deepEqual(restored.client, sized.client);

  // Minimised to its caption, and restored.
  await page.locator(`${EDIT_WINDOW} > .caption .minBox`).click();
  await editWindowWhen(page, 'minimised', (w) => styleHas(w, WS_MINIMIZE) && size(w.client)[0] === 0);
  await page.locator(`${EDIT_WINDOW} > .client`).waitFor({ state: 'hidden' });
  await page.locator(`${EDIT_WINDOW} > .caption`).waitFor();
  await screenshot(page, 'frame-minimized');
  await page.locator(`${EDIT_WINDOW} > .caption .minBox`).click();
  const back = await editWindowWhen(page, 'restored from minimised', (w) => !styleHas(w, WS_MINIMIZE));
  assert.deepEqual(back.client, sized.client);
  expectModuleLayout(editWindowOf(await page.evaluate(() => window.tgDesk.state())), soundbite, 'restored');
  await control(page, 6011).waitFor();
  assert.deepEqual(page.errors, [], 'no script errors');
});

test('the date and time dialog is drawn in the face its template names, or the nearest', async (t) => {
  const { library } = scratch(t);
  const browser = await launchBrowser(t);
  const desk = await startTgedit(t, library);
  const page = await openDesk(browser, desk);
  await control(page, 6010).click();
  const dialog = page.locator('#modal .win.top');
  await dialog.waitFor();
  const state = await page.evaluate(() => window.tgDesk.state());
  const shown = (state.windows || []).find((w) => w.hwnd === state.modal.hwnd);
  assert.deepEqual(shown.font, { face: 'Times New Roman', height: 12 }, 'the template font reaches the page');
  const family = await dialog.evaluate((el) => getComputedStyle(el).fontFamily);
  assert.match(family, /^"Times New Roman", "Liberation Serif"/, 'the named face first, then its nearest');

  // The face Chromium draws the OK button's text in: the named one where the machine has it,
  // else its metric twin.
  const cdp = await page.context().newCDPSession(page);
  const { root } = await cdp.send('DOM.getDocument', { depth: -1 });
  const { nodeId } = await cdp.send('DOM.querySelector', { nodeId: root.nodeId, selector: '#modal .win[data-ctl="1"] > .ctl' });
  await cdp.send('CSS.enable');
  const { fonts } = await cdp.send('CSS.getPlatformFontsForNode', { nodeId });
  assert.ok(fonts.length > 0, 'the OK text is drawn');
  assert.match(fonts[0].familyName, /^(Times New Roman|Liberation Serif)$/, `drawn in ${JSON.stringify(fonts)}`);
  await screenshot(page, 'dialog-template-font');
  await page.keyboard.press('Escape');
  await page.locator('#modal').waitFor({ state: 'hidden' });
});
