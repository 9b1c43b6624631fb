// Dates as the user types them: the forms people type are read, a day the month lacks is refused
// in the date box itself with a line that names it and the typed text kept, so nothing that is no
// date reaches the module; the focus starts in the date box and goes back to "..." afterwards,
// and a dialog opened again starts from the stored value.
import test from 'node:test';
import assert from 'node:assert/strict';
import {
  scratch, startTgedit, launchBrowser, openDesk, screenshot, control, modalControl, expectValue,
  dropClip, longClip, answered, findWindow, eventually,
} from './desk-harness.mjs';

const dateText = (d) => `${String(d.year).padStart(4, '0')}-${String(d.month).padStart(2, '0')}-${String(d.day).padStart(2, '0')}`;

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

const problemLine = (page) => page.locator('#modal .win.dateedit .dateProblem');
const focusedCtl = (page) => page.evaluate(() => document.activeElement?.closest('.win')?.dataset.ctl ?? null);

test('a day the month lacks is refused in the date box, kept as typed, and never reaches the module', async (t) => {
  const { library } = scratch(t);
  const browser = await launchBrowser(t);
  const desk = await startTgedit(t, library);
  const page = await openDesk(browser, desk);
  const clip = await longClip(desk);
  await dropClip(page, clip);
  const events = [];
  page.on('request', (r) => {
    if (r.method() === 'POST' && r.url().endsWith('/api/event')) events.push(r.postDataJSON());
  });

  await control(page, 6010).focus();
  await page.keyboard.press('Enter');
  await page.locator('#modal .win.top').waitFor();
  await eventually('the focus starts in the date box', async () => {
    const ctl = await focusedCtl(page);
    return { ok: ctl === '6022', value: ctl };
  });
  const stored = await modalControl(page, 6022).inputValue();

  for (const [typed, line] of [['02/30/2026', '2026年2月没有30日'], ['2025-02-29', '2025年2月没有29日'],
    ['2026-04-31', '2026年4月没有31日']]) {
    await typeDate(page, typed);
    await problemLine(page).filter({ hasText: line }).waitFor();
    await page.keyboard.press('Enter');
    await expectValue(modalControl(page, 6022), typed, `${typed} stays as typed`);
    assert.equal(await page.locator('#modal .win.top').count(), 1, 'Enter does not end the dialog');
    // OK does not take the old date in place of the one meant: the box gets the focus back.
    await modalControl(page, 1).click();
    await expectValue(modalControl(page, 6022), typed, `${typed} stays after OK`);
    assert.equal(await focusedCtl(page), '6022', 'the box has the focus again');
    assert.equal(await modalControl(page, 6022).getAttribute('aria-invalid'), 'true');
  }
  await screenshot(page, 'date-day-refused');
  assert.deepEqual(events.filter((e) => e.type === 'date'), [], 'no refused date went out');
  const held = dateEditOf(await desk.state());
  assert.equal(dateText(held.date), stored, 'the module still holds the stored date');

  // Corrected where it stands, the date goes out and the line goes.
  await typeDate(page, '2026-02-28');
  await problemLine(page).waitFor({ state: 'hidden' });
  const typed = await answered(page, 'date', () => page.keyboard.press('Tab'), 'leave the date box');
  assert.equal(dateText(dateEditOf(typed).date), '2026-02-28');
  await answered(page, 'click', () => modalControl(page, 1).click(), 'OK');
  await page.locator('#modal .win.top').waitFor({ state: 'detached' });
  await expectValue(control(page, 6005), /^2026\/02\/28-/, 'the time box shows the date picked');
  await eventually('the focus is back on "..."', async () => {
    const ctl = await focusedCtl(page);
    return { ok: ctl === '6010', value: ctl };
  });

  // Opened again, the dialog starts from the stored value, also after typing thrown away by Esc.
  await page.keyboard.press('Enter');
  await page.locator('#modal .win.top').waitFor();
  await expectValue(modalControl(page, 6022), '2026-02-28', 'reopened at the stored date');
  await typeDate(page, '2026-02-31');
  await problemLine(page).filter({ hasText: '2026年2月没有31日' }).waitFor();
  await page.keyboard.press('Escape');
  await page.locator('#modal .win.top').waitFor({ state: 'detached' });
  await page.keyboard.press('Enter');
  await page.locator('#modal .win.top').waitFor();
  await expectValue(modalControl(page, 6022), '2026-02-28', 'the typing thrown away is gone');
  assert.equal(await problemLine(page).isHidden(), true, 'and so is its line');
  assert.deepEqual(page.errors, [], 'no script errors');
});

test('the date box names a day the month lacks in English as well', async (t) => {
  const { library } = scratch(t);
  const browser = await launchBrowser(t);
  const desk = await startTgedit(t, library, { args: ['--language', 'en'] });
  const page = await openDesk(browser, desk);
  await control(page, 6010).click();
  await page.locator('#modal .win.top').waitFor();
  await typeDate(page, '2026-02-30');
  await problemLine(page).filter({ hasText: 'February 2026 has no day 30' }).waitFor();
  await typeDate(page, '2026-13-01');
  await page.keyboard.press('Enter');
  await problemLine(page).filter({ hasText: 'year-month-day' }).waitFor();
  await expectValue(modalControl(page, 6022), '2026-13-01', 'kept as typed');
});

test('the schema refuses a date event for a day its month lacks', async (t) => {
  const { library } = scratch(t);
  const desk = await startTgedit(t, library);
  const state = await desk.state();
  const { status, body } = await desk.api('/api/event', { type: 'date', hwnd: 1, year: 2026, month: 2, day: 30, desk: state.desk });
  assert.equal(status, 422);
  assert.match(body.error, /no day 30 in month 2 of 2026/);
});
