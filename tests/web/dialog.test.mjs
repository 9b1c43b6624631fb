// The date and time dialog as a modal layer: its slider under the keyboard, the time edit
// following it, and leaving it with Esc or the close box, which keeps the page's time. And the
// edit window's own close box.
import test from 'node:test';
import assert from 'node:assert/strict';
import {
  scratch, startTgedit, launchBrowser, openDesk, screenshot, control, modalControl, expectValue,
  expectText, dropClip, longClip, eventually, answered, drawn, boxText, EDIT_WINDOW,
} from './desk-harness.mjs';

const sliderPos = async (page) => Number(await modalControl(page, 6025).inputValue());

async function expectSlider(page, pos, time) {
  await eventually(`slider at ${pos}`, async () => {
    const value = await sliderPos(page);
    return { ok: value === pos, value };
  });
  await expectValue(modalControl(page, 6024), time, `time edit at ${time}`);
}

async function openDialog(page) {
  await control(page, 6010).click();
  await page.locator('#modal .win.top').waitFor();
}

test('the date and time dialog follows its slider and leaves the time alone when cancelled', async (t) => {
  const { library } = scratch(t);
  const browser = await launchBrowser(t);
  const desk = await startTgedit(t, library);
  const page = await openDesk(browser, desk);
  // A refused request leaves its line until the next accepted one.
  await page.evaluate(() => window.tgDesk.dispatch({ type: 'click', hwnd: 987654321 }));
  await page.locator('#status.refused').waitFor();
  const shown = boxText(await dropClip(page, await longClip(desk)), 6005);
  await page.locator('#status').waitFor({ state: 'hidden' });
  await expectValue(control(page, 6005), shown, 'the time box shows the stored time');

  await openDialog(page);
  // The rest of the desk takes no clicks while the dialog is open.
  await assert.rejects(control(page, 6018).click({ timeout: 1000 }));
  const slider = modalControl(page, 6025);
  await slider.focus();
  await slider.press('End');
  await expectSlider(page, 1439, '23:59:00');
  await slider.press('PageUp');
  await expectSlider(page, 1434, '23:54:00');
  await slider.press('ArrowLeft');
  await expectSlider(page, 1433, '23:53:00');
  await slider.press('Home');
  await expectSlider(page, 0, '00:00:00');
  await screenshot(page, 'dialog-slider');
  await page.keyboard.press('Escape');
  await page.locator('#modal').waitFor({ state: 'hidden' });
  await expectValue(control(page, 6005), shown, 'Esc keeps the time');

  await openDialog(page);
  await modalControl(page, 6024).fill('07:08:09');
  await modalControl(page, 6024).press('Enter');
  await expectSlider(page, 428, '07:08:09');
  await page.locator('#modal .win.top .closeBox').click();
  await page.locator('#modal').waitFor({ state: 'hidden' });
  await expectValue(control(page, 6005), shown, 'the close box keeps the time');

  await openDialog(page);
  await modalControl(page, 6022).fill('2024-02-29');
  await modalControl(page, 6024).fill('07:08:09');
  await modalControl(page, 6024).press('Enter');
  await expectSlider(page, 428, '07:08:09');
  await page.keyboard.press('Enter');
  await page.locator('#modal').waitFor({ state: 'hidden' });
  await expectValue(control(page, 6005), '2024/02/29-07:08:09', 'Enter is OK');
});

test('closing the edit window empties it; shown again, its save does nothing', async (t) => {
  const { library } = scratch(t);
  const browser = await launchBrowser(t);
  const desk = await startTgedit(t, library);
  const page = await openDesk(browser, desk);
  await dropClip(page, await longClip(desk));
  await control(page, 6001).fill('关闭前的标题');
  await page.locator(`${EDIT_WINDOW} > .caption .closeBox`).click();
  // The typed title would be lost: the page asks, and the user goes on.
  await page.locator('#guard .answer.go').click();
  await page.locator(EDIT_WINDOW).waitFor({ state: 'detached' });
  await expectText(page.locator('#screenNote'), /编辑窗口已关闭/, 'the page says it is closed');
  await page.locator('#screenNote .reopen').click();
  await page.locator(EDIT_WINDOW).waitFor();
  await expectValue(control(page, 6001), '', 'the title box is empty');
  const before = (await desk.state()).messages.length;
  const after = await answered(page, 'click', () => control(page, 6018).click(), 'save clicked');
  assert.equal(after.modal, null, 'no message box');
  assert.equal(after.messages.length, before, 'nothing shown');
  await screenshot(page, 'edit-window-reopened');
});

test('a box being typed in keeps its text and caret while the page draws new states', async (t) => {
  const { library } = scratch(t);
  const browser = await launchBrowser(t);
  const desk = await startTgedit(t, library);
  const page = await openDesk(browser, desk);
  await dropClip(page, await longClip(desk));
  const box = control(page, 6003);
  await box.fill('abcdef');
  await box.press('Home');
  await box.press('ArrowRight');
  await box.press('ArrowRight');
  const hwnd = Number(await page.locator('#screen .win[data-ctl="6003"]').getAttribute('data-hwnd'));
  const textOf = (windows) => {
    for (const w of windows) {
      if (w.hwnd === hwnd) return w.text;
      const found = textOf(w.children || []);
      if (found !== undefined) return found;
    }
    return undefined;
  };
  await eventually('tgedit has the text', async () => {
    const text = textOf((await desk.state()).windows);
    return { ok: text === 'abcdef', value: text };
  });
  // Other events and the page's own polling redraw the desk meanwhile.
  const stepped = await page.evaluate(() => window.tgDesk.dispatch({ type: 'adjust', action: 'step', frames: 1 }));
  await drawn(page, stepped.serial, 'redrawn after the step');
  await page.waitForTimeout(2500);
  assert.equal(await box.evaluate((el) => document.activeElement === el), true, 'the box keeps the focus');
  await page.keyboard.type('X');
  await expectValue(box, 'abXcdef', 'typed at the caret');
  await page.keyboard.press('Tab');
  await eventually('tgedit has the new text', async () => {
    const text = textOf((await desk.state()).windows);
    return { ok: text === 'abXcdef', value: text };
  });
  await screenshot(page, 'typing-kept');
});
