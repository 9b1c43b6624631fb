// The log page's hand-off to the storyboard and the messages an editor meets on the way.
import test from 'node:test';
import assert from 'node:assert/strict';
import {
  scratch, startTgedit, launchBrowser, openDesk, screenshot, control, expectText, expectCount,
  messageBox, answerMessageBox, listRows, rowTexts, dropClip, chooseTab, markWithKeys, adjustKeys,
  longClip, eventually,
} from './desk-harness.mjs';

async function clickWhenEnabled(page, id) {
  const button = page.locator(`#${id}`);
  if (await button.isEnabled()) await button.click();
}

async function storyboardIs(page, desk, frame, board) {
  for (let i = 0; i < 50; i++) {
    const sb = (await desk.state()).storyboard;
    if (sb.frame === frame && sb.board === board) break;
    await new Promise((r) => setTimeout(r, 100));
  }
  const sb = (await desk.state()).storyboard;
  assert.deepEqual([sb.frame, sb.board], [frame, board], 'storyboard state');
  await expectText(page.locator('#serial'), `#${(await desk.state()).serial}`, 'page shows it');
}

test('a selected log entry goes to the storyboard; without a board or a selection the editor is told', async (t) => {
  const { library } = scratch(t);
  const browser = await launchBrowser(t);
  const desk = await startTgedit(t, library);
  const page = await openDesk(browser, desk);
  const clip = await longClip(desk);

  // A storyboard window without a board.
  await clickWhenEnabled(page, 'sbOpenFrame');
  await clickWhenEnabled(page, 'sbRemoveBoard');
  await storyboardIs(page, desk, true, false);
  const received = (await desk.state()).storyboard.records.length;

  await dropClip(page, clip);
  await chooseTab(page, '场记和同期声');
  const before = await listRows(page).count();
  await markWithKeys(page, desk, { inSeconds: 1, outSeconds: 3 });
  await control(page, 6011).fill('故事板用的同期声');
  await control(page, 6013).click();
  await expectCount(listRows(page), before + 1, 'entry added');
  const [inText, outText] = await rowTexts(page, before);

  await control(page, 6019).click();
  assert.equal(await messageBox(page), '需要先创建故事板');
  await screenshot(page, 'storyboard-needs-board');
  await answerMessageBox(page);

  await page.locator('#sbCreateBoard').click();
  await storyboardIs(page, desk, true, true);
  if ((await desk.state()).log.every((e) => !e.selected)) {
    // Nothing chosen yet (a clip without a log starts so): the editor is asked to choose.
    await control(page, 6019).click();
    assert.equal(await messageBox(page), '请选中需要添加到故事板的条目');
    await answerMessageBox(page);
  }
  await listRows(page).nth(before).click();
  await page.locator(`#markers .marker.selected[data-entry="${before}"]`).waitFor();
  await control(page, 6019).click();
  const records = page.locator('#records tbody tr[data-record]');
  await expectCount(records, received + 1, 'the storyboard received the entry');
  const cells = await records.nth(received).locator('td').allTextContents();
  assert.deepEqual(cells.slice(1, 4), [clip.name, inText, outText]);
  const record = (await desk.state()).storyboard.records[received];
  assert.equal(record.clip, clip.guid);
  assert.equal(record.tracks.length, 9);
  const audio = record.tracks.slice(1).filter((slot) => slot >= 0).length;
  assert.equal(audio, Math.min(8, clip.channels), 'one track slot per audio channel');
  await screenshot(page, 'storyboard-received');

  // With the storyboard window closed the button does nothing at all.
  await page.locator('#sbCloseFrame').click();
  await eventually('storyboard window closed', async () => {
    const sb = (await desk.state()).storyboard;
    return { ok: sb.frame === false, value: sb };
  });
  const messages = (await desk.state()).messages.length;
  await control(page, 6019).click();
  const after = await desk.state();
  assert.equal(after.modal, null, 'no message box');
  assert.equal(after.messages.length, messages, 'no message');
  assert.equal(after.storyboard.records.length, received + 1, 'nothing more received');
});

test('adding an entry without proper in and out points shows the set-in-out message', async (t) => {
  const { library } = scratch(t);
  const browser = await launchBrowser(t);
  const desk = await startTgedit(t, library);
  const page = await openDesk(browser, desk);
  const clip = await longClip(desk);
  await dropClip(page, clip);
  await chooseTab(page, '场记和同期声');
  const before = await listRows(page).count();

  // No points at all.
  await page.locator('#clearMarks').click();
  await expectText(page.locator('#inText'), '--', 'in point cleared');
  await control(page, 6013).click();
  const text = await messageBox(page);
  assert.ok(text.length > 0 && text !== '保存成功', `set-in-out message: ${text}`);
  assert.equal(text, '请先设置入点和出点。', 'the set-in-out message asks for both points');
  await screenshot(page, 'set-in-out');
  await answerMessageBox(page);

  // In and out on the same frame.
  await adjustKeys(page, desk, 'Home', 'Shift+ArrowRight', 'i', 'o');
  await control(page, 6013).click();
  assert.equal(await messageBox(page), text);
  await answerMessageBox(page);

  // Out before in.
  await markWithKeys(page, desk, { inSeconds: 4, outSeconds: 2 });
  await control(page, 6013).click();
  assert.equal(await messageBox(page), text);
  await answerMessageBox(page);
  assert.equal(await listRows(page).count(), before, 'no entry was added');
  const shown = (await desk.state()).messages.filter((m) => m.text === text).length;
  assert.equal(shown, 3, 'the message was shown three times');

  // In English the page and the message speak English.
  await page.locator('#language').selectOption('en');
  await expectText(page.locator('#markIn'), /Mark in/, 'page texts in English');
  await page.locator('#clearMarks').click();
  await control(page, 6013).click();
  const english = await messageBox(page);
  assert.notEqual(english, text, 'the set-in-out message is translated');
  assert.equal((await desk.state()).language, 'en');
  await answerMessageBox(page);
});
