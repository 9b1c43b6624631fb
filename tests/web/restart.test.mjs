// tgedit restarts while the editor types: the page knows the desk is new, says that the unsaved
// changes are still on the page, offers to load the same clip again and replay them, and after
// the replay a save holds the typing. A save with no clip loaded does nothing, and the page says
// why.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import {
  scratch, startTgedit, launchBrowser, openDesk, screenshot, control, expectValue, expectText,
  messageBox, answerMessageBox, dropClip, longClip, boxText, eventually, tgeditPath,
} from './desk-harness.mjs';

const TITLE = '重启前写下的标题';
const PLACE = '重启时还在写的地点';

test('after a restart during typing the page replays the edits into the same clip, and the save holds them', async (t) => {
  const { library } = scratch(t);
  const browser = await launchBrowser(t);
  let desk = await startTgedit(t, library);
  const page = await openDesk(browser, desk);

  await control(page, 6018).click();
  await expectText(page.locator('#notices .notice[data-kind="nosave"]'), /没有载入素材/, 'the page says why 保存 did nothing');

  const clip = await longClip(desk);
  await dropClip(page, clip);
  await control(page, 6001).fill(TITLE);
  await control(page, 6001).blur();
  await eventually('tgedit has the title', async () => {
    const value = boxText(await desk.state(), 6001);
    return { ok: value === TITLE, value };
  });

  await desk.stop();
  await expectText(page.locator('#status'), /连接已断开/, 'page notices the lost connection');
  await control(page, 6006).fill(PLACE);
  desk = await startTgedit(t, library);

  const notice = page.locator('#notices .notice[data-kind="restart"]');
  await expectText(notice.locator('p').first(), /tgedit 已重新启动：未保存的修改仍在本页/, 'the page says tgedit restarted');
  const listed = await notice.locator('li').allTextContents();
  assert.ok(listed.some((l) => l.endsWith(TITLE)) && listed.some((l) => l.endsWith(PLACE)), `both edits offered: ${listed}`);
  assert.equal((await desk.state()).clip, null, 'the restarted tgedit has no clip');
  await screenshot(page, 'restart-offer');

  await notice.locator('button.replay').click();
  await expectText(page.locator('#notices .notice[data-kind="replayed"]'), /已把 2 处修改重放/, 'the page says what it replayed');
  const replayed = await desk.state();
  assert.equal(replayed.clip, clip.guid, 'the same clip is loaded again');
  assert.equal(boxText(replayed, 6001), TITLE);
  assert.equal(boxText(replayed, 6006), PLACE);

  await control(page, 6018).click();
  assert.equal(await messageBox(page), '保存成功');
  await answerMessageBox(page);
  const shown = JSON.parse(execFileSync(tgeditPath(), ['show', clip.guid, '--json', '--library', library], { encoding: 'utf8' }));
  assert.equal(shown.tongGao.strTongGaoTitle, TITLE, 'the save holds the title typed before the restart');
  assert.equal(shown.tongGao.strWhere, PLACE, 'and the place typed while tgedit was away');
  assert.deepEqual(page.errors, [], 'no script errors on the page');
});
