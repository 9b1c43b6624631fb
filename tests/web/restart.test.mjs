// tgedit restarts while the editor types: the page knows the desk is new, says that the unsaved
// changes are still on the page, offers to load the same clip again and replay them, and after
// the replay a save holds the typing, the date and time set in the dialog, the page of the edit
// window and the chosen row of the log. A save with no clip loaded does nothing, and the page
// says why; log entries added without a save cannot be replayed, and the page says so.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import {
  scratch, startTgedit, launchBrowser, openDesk, screenshot, control, expectValue, expectText,
  messageBox, answerMessageBox, dropClip, longClip, boxText, eventually, tgeditPath, modalControl,
  chooseTab, listRows, expectCount,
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

test('the replay sets the date and time through the dialog again, chooses the page and the row, and says an added log entry is not replayed', async (t) => {
  const { library } = scratch(t);
  const browser = await launchBrowser(t);
  let desk = await startTgedit(t, library);
  const page = await openDesk(browser, desk);
  const clip = await longClip(desk);
  await dropClip(page, clip);

  await control(page, 6010).click();
  await page.locator('#modal .win.top').waitFor();
  await modalControl(page, 6022).fill('2026-03-15');
  const time = modalControl(page, 6024);
  await time.fill('10:20:30');
  await time.press('Enter');
  await modalControl(page, 1).click();
  await page.locator('#modal').waitFor({ state: 'hidden' });
  await expectValue(control(page, 6005), '2026/03/15-10:20:30', 'time box');

  await chooseTab(page, '场记和同期声');
  const rows = (await desk.state()).log.length;
  await control(page, 6011).fill('新加的同期声');
  await control(page, 6013).click();
  await expectCount(listRows(page), rows + 1, 'the added entry');
  await listRows(page).nth(1).click();
  await eventually('tgedit has the row chosen', async () => {
    const log = (await desk.state()).log;
    return { ok: log[1] && log[1].selected, value: log.map((e) => e.selected).indexOf(true) };
  });
  // The offer after the restart holds what the page knew: the answer must have reached it.
  await eventually('the page has the row chosen', async () => {
    const log = await page.evaluate(() => window.tgDesk.state().log);
    return { ok: log[1] && log[1].selected, value: log.map((e) => e.selected).indexOf(true) };
  });

  await desk.stop();
  await expectText(page.locator('#status'), /连接已断开/, 'page notices the lost connection');
  desk = await startTgedit(t, library);
  const notice = page.locator('#notices .notice[data-kind="restart"]');
  await expectText(notice.locator('p.logChanged'), /场记条目的增删改没有保存，无法重放/, 'the page says the added entry is not replayed');
  const listed = await notice.locator('li').allTextContents();
  assert.ok(listed.some((l) => l.endsWith('2026/03/15-10:20:30')), `the time is offered: ${listed}`);

  await notice.locator('button.replay').click();
  await expectText(page.locator('#notices .notice[data-kind="replayed"]'), /已把 \d+ 处修改重放/, 'the page says what it replayed');
  const replayed = await desk.state();
  assert.equal(replayed.clip, clip.guid, 'the same clip is loaded again');
  assert.equal(boxText(replayed, 6005), '2026/03/15-10:20:30', 'the date and time set again');
  assert.equal(replayed.log.length, rows, 'the entry added without a save is not there');
  assert.equal(replayed.log.map((e) => e.selected).indexOf(true), 1, 'the same row is chosen');
  await page.locator('#screen .win.tab .tabItem.selected', { hasText: '场记和同期声' }).waitFor();
  assert.deepEqual(page.errors, [], 'no script errors on the page');
});
