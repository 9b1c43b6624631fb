// No surprise losses: the edit window is marked while it holds unsaved edits, and a drop of
// another clip, "刷新" or closing the window asks first; "don't ask again" holds for the page.
import test from 'node:test';
import assert from 'node:assert/strict';
import {
  scratch, startTgedit, launchBrowser, openDesk, screenshot, control, expectValue, expectText,
  dropClip, longClip, answered, messageBox, answerMessageBox, EDIT_WINDOW,
} from './desk-harness.mjs';

test('an action that would discard unsaved edits asks first', async (t) => {
  const { library } = scratch(t);
  const browser = await launchBrowser(t);
  const desk = await startTgedit(t, library);
  const clip = await longClip(desk);
  const other = (await desk.clips()).find((c) => c.guid !== clip.guid);
  const page = await openDesk(browser, desk);
  const mark = page.locator('#unsavedMark');
  const question = page.locator('#guard .guardbox');
  const drops = [];
  page.on('request', (r) => {
    if (r.method() === 'POST' && r.postDataJSON?.()?.type === 'drop') drops.push(r.postDataJSON().clip);
  });
  const row = (c) => page.locator(`#clips tbody tr[data-clip="${c.guid}"]`);

  await dropClip(page, clip);
  await mark.waitFor({ state: 'hidden' });
  const title = control(page, 6001);
  await answered(page, 'text', async () => { await title.fill('未保存的标题'); await title.blur(); }, 'type the title');
  await mark.waitFor({ timeout: 10000 });
  assert.match(await page.locator(EDIT_WINDOW).getAttribute('class'), /\bunsaved\b/, 'the edit window is marked');

  // The table of actions that would discard the edits: each asks, and "取消" keeps everything.
  const actions = [
    ['drop of another clip', () => row(other).dragTo(page.locator(EDIT_WINDOW)), /载入另一条素材/],
    ['Enter on another row', async () => { await row(other).focus(); await page.keyboard.press('Enter'); }, /载入另一条素材/],
    ['刷新', async () => { await page.locator('#screen .win.tab .tabItem', { hasText: '场记和同期声' }).click(); await control(page, 6020).click(); }, /刷新/],
    ['close box', () => page.locator(`${EDIT_WINDOW} > .caption .closeBox`).click(), /关闭编辑窗口/],
  ];
  for (const [what, act, says] of actions) {
    await act();
    await question.waitFor({ timeout: 10000 }).catch((e) => { throw new Error(`${what}: ${e.message}`); });
    assert.match(await question.locator('.messageText').textContent(), says, what);
    if (what === '刷新') await screenshot(page, 'unsaved-question');
    await question.locator('.answer.stay').click();
    await question.waitFor({ state: 'detached' });
  }
  await page.locator('#screen .win.tab .tabItem', { hasText: '通稿基本信息' }).click();
  await expectValue(title, '未保存的标题', 'the edits are kept');
  assert.deepEqual(drops, [clip.guid], 'no drop went out after a cancel');
  assert.ok(await page.locator(EDIT_WINDOW).isVisible(), 'the window stays open');

  // Going on with "don't ask again": the drop happens, and the next one does not ask.
  await row(other).dragTo(page.locator(EDIT_WINDOW));
  await question.waitFor();
  await question.locator('.guardAgain input').check();
  await answered(page, (e) => e.type === 'drop' && e.clip === other.guid, () => question.locator('.answer.go').click(), 'go on');
  await expectText(page.locator('#editedClip'), new RegExp(`^${other.name} · `));
  await answered(page, 'text', async () => { await title.fill('又一个标题'); await title.blur(); }, 'type again');
  await answered(page, (e) => e.type === 'drop' && e.clip === clip.guid, () => row(clip).dragTo(page.locator(EDIT_WINDOW)), 'drop without asking');
  assert.equal(await question.count(), 0, 'not asked again');

  // Saved edits carry no mark.
  await answered(page, 'text', async () => { await title.fill('保存的标题'); await title.blur(); }, 'type to save');
  await mark.waitFor();
  await control(page, 6018).click();
  assert.equal(await messageBox(page), '保存成功');
  await answerMessageBox(page);
  await mark.waitFor({ state: 'hidden', timeout: 10000 });
  assert.deepEqual(page.errors, [], 'no script errors');
});
