// Saving while another editor holds the clip: the desk shows the refusal and nothing is written.
import test from 'node:test';
import assert from 'node:assert/strict';
import {
  scratch, startTgedit, holdLock, launchBrowser, openDesk, screenshot, control, expectValue,
  expectCount, messageBox, answerMessageBox, listRows, dropClip, chooseTab, longClip, boxText,
} from './desk-harness.mjs';

test('a save while another editor holds the clip is refused and writes nothing', async (t) => {
  const { library } = scratch(t);
  const browser = await launchBrowser(t);
  let desk = await startTgedit(t, library);
  const clip = await longClip(desk);
  let page = await openDesk(browser, desk);
  // What is stored on the clip, as tgedit shows it after the drop.
  const stored = await dropClip(page, clip);
  const title = boxText(stored, 6001);
  const who = boxText(stored, 6007);
  const rows = stored.log.length;
  assert.equal(typeof title, 'string', 'the title box is in the state');
  await expectValue(control(page, 6001), title, 'the page shows the stored title');
  await chooseTab(page, '场记和同期声');
  await expectCount(listRows(page), rows, 'the page shows the stored log');
  await chooseTab(page, '通稿基本信息');

  const other = await holdLock(t, library, clip.guid);
  await control(page, 6001).fill('不应写入的标题');
  await control(page, 6007).fill('不应写入的人物');
  await control(page, 6018).click();
  const refusal = await messageBox(page);
  assert.ok(refusal.length > 0, 'the refusal has a text');
  assert.notEqual(refusal, '保存成功');
  assert.equal(refusal, '素材正在被其他用户编辑，或您没有权限，无法更新。', 'the refusal says another editor holds the clip');
  await screenshot(page, 'refusal');
  await answerMessageBox(page);
  // The page keeps what was typed; only the library is untouched.
  await expectValue(control(page, 6001), '不应写入的标题', 'typed title stays on the page');

  await other.stop();
  await desk.stop();
  desk = await startTgedit(t, library);
  page = await openDesk(browser, desk);
  await dropClip(page, clip);
  await expectValue(control(page, 6001), title, 'stored title unchanged');
  await expectValue(control(page, 6007), who, 'stored who unchanged');
  await chooseTab(page, '场记和同期声');
  await expectCount(listRows(page), rows, 'stored log unchanged');

  // Once the other editor has let go, the same save goes through.
  await chooseTab(page, '通稿基本信息');
  await control(page, 6001).fill('现在可以保存');
  await control(page, 6018).click();
  assert.equal(await messageBox(page), '保存成功');
  await answerMessageBox(page);
});
