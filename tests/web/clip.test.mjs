// Which clip is edited: the edit window names its clip, the library marks the edited and the
// shown clip, the clip adjust window warns when it shows another clip than the edit window
// holds, and the marker strip stays on the scale of the clip whose log it draws.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import {
  tgeditPath, scratch, startTgedit, launchBrowser, openDesk, screenshot, control, expectCount,
  expectText, eventually, listRows, dropClip, chooseTab, longClip, markWithKeys, answered,
} from './desk-harness.mjs';

test('the desk says which clip is edited and which is shown, and where marks go', async (t) => {
  const { library } = scratch(t);
  const browser = await launchBrowser(t);
  let desk = await startTgedit(t, library);
  const edited = await longClip(desk);
  await desk.stop();
  execFileSync(tgeditPath(), ['add-clip', '--name', '另一条素材', '--length', '00:01:40:00', '--library', library]);
  desk = await startTgedit(t, library);
  const other = (await desk.clips()).find((c) => c.name === '另一条素材');
  const page = await openDesk(browser, desk);
  const row = (clip) => page.locator(`#clips tbody tr[data-clip="${clip.guid}"]`);

  await expectText(page.locator('#editedClip'), '（未载入素材）', 'nothing edited yet');
  const before = (await dropClip(page, edited)).log.length;
  await expectText(page.locator('#editedClip'), new RegExp(`^${edited.name} · ${edited.lengthText} · \\d`),
    'the edit window names its clip, length and standard');
  await chooseTab(page, '场记和同期声');
  const marks = await markWithKeys(page, { inSeconds: 2, outSeconds: 4 });
  await answered(page, 'click', () => control(page, 6013).click(), 'add');
  await expectCount(listRows(page), before + 1, 'the entry is logged');
  assert.equal(await page.locator('#markWarning').isVisible(), false, 'no warning while both show one clip');

  // A double click shows another clip in the clip adjust window only.
  await answered(page, 'view', () => row(other).dblclick(), 'view the other clip');
  await expectText(page.locator('#adjustName'), other.name, 'the clip adjust window shows the other clip');
  await expectText(page.locator('#editedClip'), new RegExp(`^${edited.name} · `), 'the edit window still names its clip');
  assert.match(await row(edited).getAttribute('class'), /\bedited\b/);
  assert.doesNotMatch(await row(edited).getAttribute('class'), /\bshown\b/);
  assert.match(await row(other).getAttribute('class'), /\bshown\b/);
  await expectText(row(edited).locator('.clipTag.edited'), '编辑中');
  await expectText(row(other).locator('.clipTag.shown'), '调整中');
  const warning = page.locator('#markWarning');
  await warning.waitFor();
  const said = await warning.textContent();
  assert.ok(said.includes(other.name) && said.includes(edited.name), `the warning names both clips: ${said}`);

  // The strip draws the edited clip's log on the edited clip's length, not the shown one's.
  const mark = page.locator('#markers .marker').nth(before);
  await eventually('the mark on the edited clip\'s scale', async () => {
    const left = parseFloat(await mark.evaluate((el) => el.style.left));
    const want = (marks.in / edited.length) * 100;
    return { ok: Math.abs(left - want) < 0.01, value: left, why: `at ${left}%, want ${want}%` };
  });
  await screenshot(page, 'clip-mismatch');

  // Dropping the shown clip makes both the same again.
  await dropClip(page, other, { discard: true });
  await expectText(page.locator('#editedClip'), new RegExp(`^${other.name} · `));
  await warning.waitFor({ state: 'hidden' });
  assert.deepEqual(page.errors, [], 'no script errors');
});
