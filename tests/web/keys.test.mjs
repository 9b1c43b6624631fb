// The desk on a 1024 x 600 screen and from the keyboard: no panel cut off; a clip loaded from a
// focused library row with Enter, logged and saved with keys; Esc leaves a text box so the
// viewer keys act again; Tab stays inside a modal layer.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import {
  scratch, startTgedit, launchBrowser, openDesk, screenshot, control, expectValue, expectCount,
  expectText, listRows, longClip, answered, messageBox, eventually, dropClip, tgeditPath,
} from './desk-harness.mjs';

const PANELS = ['#bar', '#library', '#adjust', '#editarea', '#storyboard', '#messagesPanel'];

const focusInside = (page, selector) => page.evaluate((s) => !!document.activeElement?.closest(s), selector);

test('the desk at 1024 x 600 and a clip loaded, logged and saved from the keyboard', async (t) => {
  const { library } = scratch(t);
  const browser = await launchBrowser(t);
  const desk = await startTgedit(t, library);
  const clip = await longClip(desk);
  const page = await openDesk(browser, desk);
  await page.setViewportSize({ width: 1024, height: 600 });

  // The panels settle into the narrower layout after the resize: wait until they fit.
  await eventually('the desk fits 1024 x 600', async () => {
    const width = (box) => box && box.x >= 0 && box.x + box.width <= 1024;
    const misfits = [];
    for (const panel of PANELS) {
      const box = await page.locator(panel).boundingBox();
      if (!width(box)) misfits.push(`${panel} ${JSON.stringify(box)}`);
    }
    const edit = await page.locator('#screen .win.top').first().boundingBox();
    if (!width(edit)) misfits.push(`the edit window ${JSON.stringify(edit)}`);
    if (!(await page.evaluate(() => document.documentElement.scrollWidth <= 1024))) misfits.push('sideways scrolling');
    const libraryBox = await page.locator('#library').boundingBox();
    const table = await page.locator('#clips').boundingBox();
    if (!(table && libraryBox && table.x + table.width <= libraryBox.x + libraryBox.width))
      misfits.push(`the clip table ${JSON.stringify(table)} in its panel ${JSON.stringify(libraryBox)}`);
    return { ok: misfits.length === 0, why: misfits.join('; ') };
  });
  await screenshot(page, 'desk-1024x600');

  // Library rows take the focus; arrows move it and Enter loads the row as a drop does.
  await page.locator('#clips tbody tr').first().focus();
  const guids = await page.locator('#clips tbody tr').evaluateAll((rs) => rs.map((r) => r.dataset.clip));
  for (let i = 0; i < guids.indexOf(clip.guid); i++) await page.keyboard.press('ArrowDown');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.clip), clip.guid, 'the row has the focus');
  const dropped = await answered(page, (e) => e.type === 'drop' && e.clip === clip.guid, () => page.keyboard.press('Enter'), 'Enter');
  await expectText(page.locator('#adjustName'), clip.name);
  await expectText(page.locator('#editedClip'), new RegExp(`^${clip.name} · `));

  // The log page, chosen with the keyboard on its tab strip's button.
  await page.locator('#screen .win.tab .tabItem', { hasText: '场记和同期声' }).focus();
  await answered(page, 'tab', () => page.keyboard.press('Enter'), 'log tab');
  const before = dropped.log.length;

  // Typing "i" into the soundbite box types an i; Esc leaves the box and "i" marks the in point.
  const soundbite = control(page, 6011);
  await soundbite.focus();
  await page.keyboard.type('市长 in 现场');
  await expectValue(soundbite, '市长 in 现场', 'the letters went into the box');
  await page.keyboard.press('Escape');
  assert.equal(await focusInside(page, '#adjust'), true, 'Esc gives the focus to the clip adjust window');
  await answered(page, 'adjust', () => page.keyboard.press('Home'), 'Home');
  for (let s = 0; s < 3; s++) await answered(page, 'adjust', () => page.keyboard.press('Shift+ArrowRight'), 'second');
  const marked = await answered(page, 'adjust', () => page.keyboard.press('i'), 'i');
  for (let s = 0; s < 2; s++) await answered(page, 'adjust', () => page.keyboard.press('Shift+ArrowRight'), 'second');
  await answered(page, 'adjust', () => page.keyboard.press('o'), 'o');
  assert.ok(marked.clipAdjust.in > 0, 'in point marked from the keys');
  await expectValue(soundbite, '市长 in 现场', 'the box kept its text');

  await control(page, 6013).focus();
  await answered(page, 'click', () => page.keyboard.press('Enter'), 'add');
  await expectCount(listRows(page), before + 1, 'the entry is logged');

  // Save: the message box keeps the focus on Tab, and Enter answers it.
  await control(page, 6018).focus();
  await answered(page, 'click', () => page.keyboard.press('Enter'), 'save');
  assert.equal(await messageBox(page), '保存成功');
  for (let i = 0; i < 3; i++) {
    await page.keyboard.press('Tab');
    assert.equal(await focusInside(page, '#modal'), true, `Tab ${i + 1} stays in the message box`);
  }
  await answered(page, 'answer', () => page.keyboard.press('Enter'), 'answer');
  await page.locator('#modal').waitFor({ state: 'hidden' });

  // The date and time dialog keeps the focus inside while Tab goes round its controls.
  await page.locator('#screen .win.tab .tabItem', { hasText: '通稿基本信息' }).focus();
  await answered(page, 'tab', () => page.keyboard.press('Enter'), 'basic tab');
  await control(page, 6010).focus();
  await answered(page, 'click', () => page.keyboard.press('Enter'), 'open the date dialog');
  await page.locator('#modal .win.top').waitFor();
  for (let i = 0; i < 8; i++) {
    await page.keyboard.press(i % 3 === 2 ? 'Shift+Tab' : 'Tab');
    assert.equal(await focusInside(page, '#modal'), true, `Tab ${i + 1} stays in the dialog`);
  }
  await screenshot(page, 'date-dialog-keyboard');
  await page.keyboard.press('Escape');
  await page.locator('#modal').waitFor({ state: 'hidden' });
  assert.deepEqual(page.errors, [], 'no script errors');
});

test('a focused library row keeps the focus and its marks when another workstation adds a clip', async (t) => {
  const { library } = scratch(t);
  const browser = await launchBrowser(t);
  const desk = await startTgedit(t, library);
  const clip = await longClip(desk);
  const page = await openDesk(browser, desk);
  await dropClip(page, clip);
  const row = page.locator(`#clips tbody tr[data-clip="${clip.guid}"]`);
  // The drop's own redraw of the rows may still come: a row focused just before it was replaced
  // was never the user's focus, so the focus is given until the drawn row holds it.
  await eventually('the row takes the focus', async () => {
    await row.focus();
    const focused = await row.evaluate((r) => document.activeElement === r);
    return { ok: focused, value: focused };
  });
  const before = await page.locator('#clips tbody tr').count();
  execFileSync(tgeditPath(), ['add-clip', '--name', '另一台工作站的素材', '--length', '00:00:20:00', '--library', library]);
  await expectCount(page.locator('#clips tbody tr'), before + 1, 'the new clip is listed');
  await eventually('the rows drawn anew keep the focus, their keys and marks', async () => {
    const value = await page.evaluate((guid) => {
      const rows = [...document.querySelectorAll('#clips tbody tr[data-clip]')];
      const row = rows.find((r) => r.dataset.clip === guid);
      return {
        focused: document.activeElement === row,
        // The list is one Tab stop: the focused row's.
        focusable: rows.filter((r) => r.tabIndex === 0).length === 1 && row.tabIndex === 0,
        edited: row.textContent.includes('编辑中'),
      };
    }, clip.guid);
    return { ok: value.focused && value.focusable && value.edited, value };
  });
});
