// A desk whose library's primary server dies: the page says so at once, a save then names the
// lost connection beside the module's text, what is typed meanwhile stays on the page, and once
// the standby is promoted the banner goes and the same edits are saved there.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import {
  startTgedit, throwawayPostgresPair, launchBrowser, openDesk, screenshot, control, expectValue, expectText,
  expectCount, messageBox, answerMessageBox, dropClip, longClip, tgeditPath,
} from './desk-harness.mjs';

const OUTAGE = '资料库连接中断，正在重新连接…';
const LOST_REASON = '资料库连接中断：没有写入任何内容。连接恢复后再保存一次，本页的修改仍在。';

test('the outage banner comes and goes, a save during it says why, and what was typed is saved after', async (t) => {
  const pair = await throwawayPostgresPair(t);
  if (!pair) return;
  const desk = await startTgedit(t, pair.conninfo);
  t.after(() => desk.stop());
  const browser = await launchBrowser(t);
  const clip = await longClip(desk);
  const page = await openDesk(browser, desk);
  await dropClip(page, clip);
  await expectCount(page.locator('#libraryOutage'), 0, 'no banner while the library is there');

  pair.signalPrimary('SIGKILL');
  await expectText(page.locator('#libraryOutage'), OUTAGE, 'the page says the library is gone');
  await screenshot(page, 'library-outage');
  await control(page, 6001).fill('断线期间输入的标题');
  await control(page, 6018).click();
  assert.notEqual(await messageBox(page), '保存成功', 'a save during the outage is not reported saved');
  await expectText(page.locator('#modal .libraryDetail'), LOST_REASON, 'the box names the lost connection');
  await answerMessageBox(page);
  await expectValue(control(page, 6001), '断线期间输入的标题', 'what was typed stays on the page');

  pair.promote();
  await expectCount(page.locator('#libraryOutage'), 0, 'the banner goes once the standby is promoted');
  await expectValue(control(page, 6001), '断线期间输入的标题', 'the edits are kept through the reconnect');
  await control(page, 6018).click();
  assert.equal(await messageBox(page), '保存成功');
  await expectCount(page.locator('#modal .libraryDetail'), 0, 'no stale reason beside the success');
  await answerMessageBox(page);
  const shown = JSON.parse(execFileSync(tgeditPath(), ['show', clip.guid, '--json', '--library', pair.standby],
    { encoding: 'utf8' }));
  assert.equal(shown.tongGao.strTongGaoTitle, '断线期间输入的标题', 'the promoted standby holds the title');
});
