// The desk checked by axe-core in each state of a journalist's journey: empty, a clip loaded, the
// date dialog open (also naming a refused date), the search open, a message box. No violation of impact "serious" or
// "critical" is allowed. Rules turned off, with why:
//   (none)
import test from 'node:test';
import assert from 'node:assert/strict';
import AxeBuilder from '@axe-core/playwright';
import {
  scratch, startTgedit, launchBrowser, control, dropClip, longClip, messageBox, EDIT_WINDOW,
} from './desk-harness.mjs';

const DISABLED_RULES = [];

async function check(page, state) {
  const results = await new AxeBuilder({ page }).disableRules(DISABLED_RULES).analyze();
  const grave = results.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical');
  const told = grave.map((v) => `${v.id} (${v.impact}): ${v.help}\n    ${v.nodes.slice(0, 4).map((n) => n.target.join(' ')).join('\n    ')}`);
  assert.deepEqual(told, [], `${state}: serious or critical violations`);
  return results;
}

test('no serious or critical accessibility violation in any state of the journey', async (t) => {
  const { library } = scratch(t);
  const browser = await launchBrowser(t);
  const desk = await startTgedit(t, library);
  // axe works in a context of its own page (it injects its script).
  const context = await browser.newContext({ viewport: { width: 1440, height: 900 } });
  t.after(() => context.close());
  const page = await context.newPage();
  await page.goto(desk.url);
  await page.locator(EDIT_WINDOW).waitFor({ timeout: 15000 });
  await page.locator('#clips tbody tr').first().waitFor();
  await check(page, 'empty desk');

  await dropClip(page, await longClip(desk));
  await check(page, 'clip loaded');

  await control(page, 6010).click();
  await page.locator('#modal .win.top').waitFor();
  await check(page, 'date dialog open');
  const date = page.locator('#modal .win[data-ctl="6022"] > .ctl');
  await date.fill('2026-02-30');
  await page.locator('#modal .dateProblem', { hasText: '2026年2月没有30日' }).waitFor();
  await check(page, 'date dialog with a refused date');
  await page.keyboard.press('Escape');
  await page.locator('#modal').waitFor({ state: 'hidden' });

  await page.locator('#librarySearch').fill('市长');
  await page.locator('#searchResults').waitFor();
  await check(page, 'search open');
  await page.locator('#librarySearch').fill('');

  await control(page, 6018).click();
  await messageBox(page);
  await check(page, 'message box');
});
