// What the page says to the journalist: every text over a journey is for people (no status
// codes, no window numbers, no debug counter), standards named by their family, message boxes
// with the module's caption, a refusal that floats over the desk and fades, dates sent only
// once typed to the end, and rare characters and emoji drawn with real glyphs.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import {
  tgeditPath, scratch, startTgedit, launchBrowser, openDesk, screenshot, control, modalControl,
  expectValue, dropClip, longClip, answered, answerMessageBox,
} from './desk-harness.mjs';

// Every text the page puts on screen from its first line on: added nodes, changed texts and
// the attributes a user reads (tooltips, labels).
function collectShownTexts() {
  window.__shownTexts = [];
  const keep = (text, node) => {
    const el = node && (node.nodeType === Node.ELEMENT_NODE ? node : node.parentElement);
    if (el && !el.checkVisibility()) return; // not on screen
    if (text && text.trim()) window.__shownTexts.push(text.trim());
  };
  const READ = ['title', 'label', 'aria-label', 'placeholder'];
  const start = () => {
    keep(document.body.innerText);
    new MutationObserver((changes) => {
      for (const c of changes) {
        if (c.type === 'characterData') keep(c.target.data, c.target);
        else if (c.type === 'attributes') keep(c.target.getAttribute(c.attributeName), c.target);
        else for (const n of c.addedNodes) keep(n.nodeType === Node.ELEMENT_NODE ? n.innerText ?? n.textContent : n.textContent, n);
      }
    }).observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true, attributeFilter: READ });
  };
  if (document.body) start(); else document.addEventListener('DOMContentLoaded', start);
}

const DEVELOPER_TEXT = /HTTP|\bwindow \d+|窗口\s*\d{3,}|#\d+|\d{6,}/;

test('every text the page shows over a journey is for people', async (t) => {
  const { library } = scratch(t);
  const browser = await launchBrowser(t);
  let desk = await startTgedit(t, library);
  const clip = await longClip(desk);
  await desk.stop();
  const title = '𠮷野家 🎉 夜班线路';
  execFileSync(tgeditPath(), ['add-clip', '--name', title, '--length', '00:00:30:00', '--library', library]);
  desk = await startTgedit(t, library);
  const context = await browser.newContext({ viewport: { width: 1440, height: 900 } });
  await context.addInitScript(collectShownTexts);
  t.after(() => context.close());
  const page = await openDesk({ newPage: () => context.newPage() }, desk);

  // No debug counter in the top bar.
  assert.equal(await page.locator('#serial').isVisible(), false, 'the serial stays out of sight');

  // The standard selector: each family once by its name, in the table's order, then the choice
  // that opens the host's variants (texts.test's neighbour journalist.test goes into it).
  const options = await page.locator('#standard option').allTextContents();
  assert.deepEqual(options,
    ['25 帧/秒', '29.97 帧/秒（丢帧）', '30 帧/秒', '24 帧/秒', '50 帧/秒', '59.94 帧/秒（丢帧）', '更多：主机的变体…']);

  // The rare character and the emoji of the title are drawn with glyphs of fonts that have them.
  const cell = page.locator(`#clips tbody tr td:first-child`, { hasText: '夜班线路' });
  await cell.waitFor({ timeout: 20000 });
  // The ink of each glyph in the cell's own font, beside the missing-glyph box's ink (that of an
  // unassigned code point): a character without a glyph would be drawn as that box.
  const widths = await cell.evaluate((td) => {
    const ctx = document.createElement('canvas').getContext('2d');
    ctx.font = getComputedStyle(td).font;
    const ink = (s) => {
      const m = ctx.measureText(s);
      return Math.round((m.actualBoundingBoxLeft + m.actualBoundingBoxRight) * 100) / 100;
    };
    return { ext: ink('𠮷'), emoji: ink('🎉'), box: ink('\u{3FFFD}') };
  });
  assert.notEqual(widths.ext, widths.box, `Extension B glyph drawn (${JSON.stringify(widths)})`);
  assert.notEqual(widths.emoji, widths.box, `emoji glyph drawn (${JSON.stringify(widths)})`);
  const cdp = await context.newCDPSession(page);
  await cdp.send('DOM.enable');
  await cdp.send('CSS.enable');
  const { root } = await cdp.send('DOM.getDocument', { depth: -1 });
  const row = await page.locator('#clips tbody tr', { hasText: '夜班线路' }).getAttribute('data-clip');
  const { nodeId } = await cdp.send('DOM.querySelector', { nodeId: root.nodeId, selector: `#clips tr[data-clip="${row}"] td` });
  const { fonts } = await cdp.send('CSS.getPlatformFontsForNode', { nodeId });
  const families = fonts.map((f) => f.familyName);
  assert.ok(families.some((f) => /Noto (Sans|Serif) CJK/.test(f)), `a Noto CJK face draws 𠮷: ${families}`);
  assert.ok(families.includes('Noto Color Emoji'), `the colour emoji face draws 🎉: ${families}`);
  await screenshot(page, 'rare-characters');

  // A double click on save saves once; the second click is refused in the page's words, on a
  // line over the desk that leaves the desk where it is and fades by itself.
  await dropClip(page, clip);
  const deskTop = (await page.locator('#desk').boundingBox()).y;
  const refused = page.waitForResponse((r) => r.request().method() === 'POST' && r.status() === 409);
  const saved = await answered(page, (e) => e.type === 'click', () => control(page, 6018).dblclick(), 'save');
  await refused;
  const status = page.locator('#status.refused');
  await status.waitFor();
  assert.equal((await status.textContent()).trim(), '请先回答打开的消息框，再继续操作。');
  assert.equal(await status.evaluate((el) => getComputedStyle(el).position), 'fixed', 'the line floats');
  assert.equal((await page.locator('#desk').boundingBox()).y, deskTop, 'the desk does not move');
  await screenshot(page, 'refusal-line');

  // The message box carries the caption the module passed, or the program's name for none.
  assert.equal(saved.modal?.kind, 'messagebox');
  assert.equal((await page.locator('#modal .messagebox .caption').textContent()), saved.modal.caption || '通稿编辑台');
  await answerMessageBox(page);
  await page.locator('#status').waitFor({ state: 'hidden', timeout: 10000 });

  // A date typed field by field goes out once, when the user leaves the box.
  await control(page, 6010).click();
  await page.locator('#modal .win.top').waitFor();
  const dates = [];
  page.on('request', (r) => {
    if (r.method() === 'POST' && r.postDataJSON?.()?.type === 'date') dates.push(r.postDataJSON());
  });
  const date = modalControl(page, 6022);
  await date.click();
  await page.keyboard.press('Control+A');
  await page.keyboard.type('03/15/2026', { delay: 30 });
  await expectValue(date, '03/15/2026', 'the typed date');
  assert.deepEqual(dates, [], 'nothing sent while typing');
  const sent = await answered(page, 'date', () => modalControl(page, 6024).click(), 'leave the date box');
  await expectValue(date, '2026-03-15', 'the date as the date edit shows it');
  assert.equal(dates.length, 1, 'one date sent');
  assert.deepEqual([dates[0].year, dates[0].month, dates[0].day], [2026, 3, 15]);
  assert.equal(sent.modal?.kind, 'dialog');
  await page.keyboard.press('Escape');
  await page.locator('#modal').waitFor({ state: 'hidden' });

  const shown = await page.evaluate(() => window.__shownTexts);
  assert.ok(shown.length > 20, `texts were collected (${shown.length})`);
  const developer = shown.filter((text) => DEVELOPER_TEXT.test(text));
  assert.deepEqual(developer, [], 'no status code, window number or counter reached the page');
  assert.deepEqual(page.errors, [], 'no script errors');
});
