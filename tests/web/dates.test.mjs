// Dates as the user typed them: the date and time dialog takes a day the month does not have,
// the dialog stores the time as no date, and the page shows it as the module shows such a time,
// also after a save and a fresh load of the clip.
import test from 'node:test';
import assert from 'node:assert/strict';
import {
  scratch, startTgedit, launchBrowser, openDesk, screenshot, control, modalControl, expectValue,
  dropClip, longClip, answered, messageBox, answerMessageBox, findWindow,
} from './desk-harness.mjs';

const dateEditOf = (state) => findWindow(state.windows, (w) => w.kind === 'dateedit');

async function typeDate(page, text) {
  const box = modalControl(page, 6022);
  await box.click();
  await page.keyboard.press('Control+A');
  await page.keyboard.type(text, { delay: 20 });
}

test('the date box reads the forms people type and refuses what no date edit holds', async (t) => {
  const { library } = scratch(t);
  const browser = await launchBrowser(t);
  const desk = await startTgedit(t, library);
  const page = await openDesk(browser, desk);
  const cases = [
    ['2026-03-15', [2026, 3, 15]],
    [' 2026/3/5 ', [2026, 3, 5]],
    ['20260230', [2026, 2, 30]],
    ['02/30/2026', [2026, 2, 30]],
    ['2026.04.31', [2026, 4, 31]],
    ['2026-13-01', null],
    ['2026-02-32', null],
    ['0099-01-01', null],
    ['2026-02', null],
    ['', null],
  ];
  for (const [text, want] of cases) {
    const got = await page.evaluate((v) => window.DeskDate.parse(v), text);
    assert.deepEqual(got ? [got.year, got.month, got.day] : null, want, JSON.stringify(text));
  }
});

test('02/30/2026 typed in the dialog is stored as no date and shown as the module shows it', async (t) => {
  const { library } = scratch(t);
  const browser = await launchBrowser(t);
  const desk = await startTgedit(t, library);
  const page = await openDesk(browser, desk);
  const clip = await longClip(desk);
  await dropClip(page, clip);

  await control(page, 6010).click();
  await page.locator('#modal .win.top').waitFor();
  await modalControl(page, 6024).fill('10:20:30');
  await answered(page, 'time', () => modalControl(page, 6024).press('Enter'), 'time typed');
  await typeDate(page, '02/30/2026');
  const typed = await answered(page, 'date', () => modalControl(page, 6024).click(), 'leave the date box');
  const edit = dateEditOf(typed);
  assert.deepEqual([edit.date.year, edit.date.month, edit.date.day], [2026, 2, 30], 'the date edit holds the day typed');
  await expectValue(modalControl(page, 6022), '2026-02-30', 'the box keeps the day typed');
  await expectValue(modalControl(page, 6024), '10:20:30', 'the time edit keeps its seconds');
  await screenshot(page, 'date-impossible-typed');

  // A date that no date edit holds is refused on the page, with words to act on.
  await typeDate(page, '2026-13-01');
  await modalControl(page, 6024).click();
  await page.locator('#status.refused', { hasText: '年-月-日' }).waitFor();
  await expectValue(modalControl(page, 6022), '2026-02-30', 'the box shows the date edit\'s date again');

  const ok = await answered(page, 'click', () => modalControl(page, 1).click(), 'OK');
  assert.equal(ok.modal, null, 'OK ends the dialog');
  await expectValue(control(page, 6005), 'Invalid DateTime', 'the time box shows the invalid time');

  // Saved and loaded again, the time is still no date.
  await control(page, 6018).click();
  assert.equal(await messageBox(page), '保存成功');
  await answerMessageBox(page);
  await control(page, 6010).waitFor();
  await dropClip(page, clip);
  await expectValue(control(page, 6005), 'Invalid DateTime', 'the stored time reads as invalid');
  await screenshot(page, 'date-impossible-stored');
  assert.deepEqual(page.errors, [], 'no script errors');
});
