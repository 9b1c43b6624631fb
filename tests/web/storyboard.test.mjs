// The log page's hand-off to the storyboard and the messages an editor meets on the way.
import test from 'node:test';
import assert from 'node:assert/strict';
import {
  scratch, startTgedit, launchBrowser, openDesk, screenshot, control, expectText, expectCount,
  expectRow, messageBox, answerMessageBox, listRows, dropClip, chooseTab, markWithKeys, adjustKeys,
  longClip, eventually, answered, drawn,
} from './desk-harness.mjs';

// Clicks the storyboard panel's button when the storyboard it shows allows it, and waits until
// the page shows the storyboard that follows.
async function storyAction(page, desk, id) {
  await drawn(page, (await desk.state()).serial, 'the panel shows the storyboard');
  const button = page.locator(`#${id}`);
  if (await button.isEnabled()) await answered(page, 'storyboard', () => button.click(), id);
}

function expectStoryboard(state, frame, board) {
  assert.deepEqual([state.storyboard.frame, state.storyboard.board], [frame, board], 'storyboard state');
}

test('a selected log entry goes to the storyboard; without a board or a selection the editor is told', async (t) => {
  const { library } = scratch(t);
  const browser = await launchBrowser(t);
  const desk = await startTgedit(t, library);
  const page = await openDesk(browser, desk);
  const clip = await longClip(desk);

  // A storyboard window without a board.
  await storyAction(page, desk, 'sbOpenFrame');
  await storyAction(page, desk, 'sbRemoveBoard');
  expectStoryboard(await desk.state(), true, false);
  const received = (await desk.state()).storyboard.records.length;

  const dropped = await dropClip(page, clip);
  await chooseTab(page, '场记和同期声');
  const before = dropped.log.length;
  await expectCount(listRows(page), before, 'log rows of the clip');
  const { inText, outText } = await markWithKeys(page, { inSeconds: 1, outSeconds: 3 });
  await control(page, 6011).fill('故事板用的同期声');
  await control(page, 6013).click();
  await expectCount(listRows(page), before + 1, 'entry added');
  await expectRow(page, before, [inText, outText]);

  await control(page, 6019).click();
  assert.equal(await messageBox(page), '需要先创建故事板');
  await screenshot(page, 'storyboard-needs-board');
  await answerMessageBox(page);

  const created = await answered(page, 'storyboard', () => page.locator('#sbCreateBoard').click(), 'board created');
  expectStoryboard(created, true, true);
  if (created.log.every((e) => !e.selected)) {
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
  await eventually('the record shows the clip and its points', async () => {
    const cells = (await records.nth(received).locator('td').allTextContents()).slice(1, 4);
    return { ok: JSON.stringify(cells) === JSON.stringify([clip.name, inText, outText]), value: cells };
  });
  const record = (await desk.state()).storyboard.records[received];
  assert.equal(record.clip, clip.guid);
  assert.equal(record.tracks.length, 9);
  const audio = record.tracks.slice(1).filter((slot) => slot >= 0).length;
  assert.equal(audio, Math.min(8, clip.channels), 'one track slot per audio channel');
  await screenshot(page, 'storyboard-received');

  // With the storyboard window closed the button does nothing at all.
  const closed = await answered(page, 'storyboard', () => page.locator('#sbCloseFrame').click(), 'window closed');
  assert.equal(closed.storyboard.frame, false, 'storyboard window closed');
  const messages = closed.messages.length;
  const after = await answered(page, 'click', () => control(page, 6019).click(), 'add to storyboard clicked');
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
  const before = (await dropClip(page, clip)).log.length;
  await chooseTab(page, '场记和同期声');
  await expectCount(listRows(page), before, 'log rows of the clip');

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
  await adjustKeys(page, 'Home', 'Shift+ArrowRight', 'i', 'o');
  await control(page, 6013).click();
  assert.equal(await messageBox(page), text);
  await answerMessageBox(page);

  // Out before in.
  await markWithKeys(page, { inSeconds: 4, outSeconds: 2 });
  await control(page, 6013).click();
  assert.equal(await messageBox(page), text);
  await answerMessageBox(page);
  await expectCount(listRows(page), before, 'no entry was added');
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
