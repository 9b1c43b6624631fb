// The whole journey of one editor on the desk: drop a clip, write the copy, pick the time of
// the event, log two passages with the keyboard, save, and find it all again after a restart.
import test from 'node:test';
import assert from 'node:assert/strict';
import {
  scratch, startTgedit, launchBrowser, openDesk, screenshot, control, modalControl, expectValue,
  expectText, expectCount, expectRow, messageBox, answerMessageBox, listRows, dropClip, chooseTab,
  markWithKeys, framesPerSecond, longClip, eventually, boxText,
} from './desk-harness.mjs';

const COPY = {
  6001: '市政厅记者会',
  6003: 'TG-2026-0042',
  6004: '王编辑',
  6006: '市政厅三楼',
  6007: '李市长',
  6008: '发布新的公交线路 & <夜班车>',
  6009: '年度交通规划',
};

test('an editor drops a clip, edits it, saves, and finds it again after a restart', async (t) => {
  const { library } = scratch(t);
  const browser = await launchBrowser(t);
  let desk = await startTgedit(t, library);
  const page = await openDesk(browser, desk);
  const clip = await longClip(desk);
  const fps = framesPerSecond(clip.standard);

  const dropped = await dropClip(page, clip);

  // The copy, box after box; the last one typed key by key and still going out when "..." is
  // clicked.
  const ids = Object.keys(COPY);
  for (const id of ids.slice(0, -1)) await control(page, id).fill(COPY[id]);
  const last = ids[ids.length - 1];
  await control(page, last).click();
  await control(page, last).press('Control+A');
  await control(page, last).press('Delete');
  await control(page, last).pressSequentially(COPY[last], { delay: 15 });

  // The time of the event comes from the modal date and time dialog.
  await control(page, 6010).click();
  await page.locator('#modal .win.top').waitFor();
  await page.waitForFunction(() => document.getElementById('desk').inert, null, { timeout: 10000 });
  await modalControl(page, 6022).fill('2026-03-15');
  await expectValue(modalControl(page, 6022), '2026-03-15', 'date edit');
  const time = modalControl(page, 6024);
  await time.fill('10:20:30');
  await time.press('Enter');
  await eventually('slider follows the time edit', async () => {
    const pos = Number(await modalControl(page, 6025).inputValue());
    return { ok: pos === 620, value: pos };
  });
  await screenshot(page, 'journey-date-dialog');
  await modalControl(page, 1).click();
  await page.locator('#modal').waitFor({ state: 'hidden' });
  await expectValue(control(page, 6005), '2026/03/15-10:20:30', 'time box');
  for (const [id, text] of Object.entries(COPY)) await expectValue(control(page, id), text, `box ${id}`);

  // Two passages of the clip, marked with I and O, each with its soundbite and note.
  await chooseTab(page, '场记和同期声');
  const before = dropped.log.length;
  await expectCount(listRows(page), before, 'log rows of the clip');
  const passages = [
    { inSeconds: 2, inFrames: 5, outSeconds: 6, soundbite: '“我们将开通三条夜班线路。”', note: '市长发言 近景' },
    { inSeconds: 9, outSeconds: 14, outFrames: 3, soundbite: '现场掌声', note: '全景 摇镜头\n第二行：字幕“夜班车”' },
  ];
  for (const p of passages) {
    const marks = await markWithKeys(page, p);
    assert.equal(marks.in, p.inSeconds * fps + (p.inFrames ?? 0), 'in point from the keys');
    assert.equal(marks.out, p.outSeconds * fps + (p.outFrames ?? 0), 'out point from the keys');
    await expectText(page.locator('#inText'), marks.inText, 'in point shown');
    await expectText(page.locator('#outText'), marks.outText, 'out point shown');
    p.inText = marks.inText;
    p.outText = marks.outText;
    await control(page, 6011).fill(p.soundbite);
    await control(page, 6012).fill(p.note);
    await control(page, 6013).click();
    await expectCount(listRows(page), before + passages.indexOf(p) + 1, 'log rows');
    await expectRow(page, before + passages.indexOf(p), [p.inText, p.outText]);
  }
  await expectCount(page.locator('#markers .marker'), before + 2, 'one marker per log entry');

  // Choosing the first new row brings its points to the scrubber and highlights its marker.
  await listRows(page).nth(before).click();
  await expectText(page.locator('#inText'), passages[0].inText, 'scrubber in point follows the row');
  await expectText(page.locator('#outText'), passages[0].outText, 'scrubber out point follows the row');
  await expectValue(control(page, 6011), passages[0].soundbite, 'soundbite of the row');
  await expectValue(control(page, 6012), passages[0].note, 'log note of the row');
  await expectCount(page.locator('#markers .marker.selected'), 1, 'one highlighted marker');
  await page.locator(`#markers .marker.selected[data-entry="${before}"]`).waitFor();
  const expectedLeft = ((passages[0].inSeconds * fps + 5) / clip.length) * 100;
  await eventually('in mark over the in point', async () => {
    const inLeft = await page.locator('#inMark').evaluate((el) => parseFloat(el.style.left));
    return { ok: Math.abs(inLeft - expectedLeft) < 0.01, value: inLeft, why: `at ${inLeft}%, want ${expectedLeft}%` };
  });
  // And the second row moves them on.
  await listRows(page).nth(before + 1).click();
  await expectText(page.locator('#inText'), passages[1].inText, 'second row in point');
  await page.locator(`#markers .marker.selected[data-entry="${before + 1}"]`).waitFor();

  await control(page, 6018).click();
  assert.equal(await messageBox(page), '保存成功');
  await screenshot(page, 'journey-saved');
  await answerMessageBox(page);
  await page.locator('#modal .messagebox').waitFor({ state: 'detached' });
  await screenshot(page, 'desk', { trim: true });

  // tgedit goes away: the page says so and keeps trying; tgedit comes back on the port it
  // remembered for this library, with a token of its own, and the page finds it again by
  // itself: the new tgedit renews the session the page holds.
  await desk.stop();
  await expectText(page.locator('#status'), /连接已断开/, 'page notices the lost connection');
  const { port, token } = desk;
  desk = await startTgedit(t, library);
  assert.equal(desk.port, port, 'tgedit serves on the port of its last run');
  assert.notEqual(desk.token, token, 'and with a new token');
  await expectText(page.locator('#status'), /令牌|重新连接|Reconnected/, 'page reaches tgedit again');
  await expectText(page.locator('#status'), /^已重新连接$/, 'page says it is connected again, in the page\'s language');

  // The same page, its address unchanged, shows the new tgedit's desk and finds everything as
  // saved.
  const again = page;
  assert.equal(new URL(again.url()).searchParams.get('token'), null, 'no new address opened, no token in it');
  const serial = (await desk.state()).serial;
  await expectText(again.locator('#serial'), `#${serial}`, 'page shows the restarted desk');
  await expectText(again.locator('#adjustName'), /未载入素材|no clip loaded/, 'no clip in the restarted clip adjust window');
  await dropClip(again, clip);
  for (const [id, text] of Object.entries(COPY)) await expectValue(control(again, id), text, `saved box ${id}`);
  await expectValue(control(again, 6005), '2026/03/15-10:20:30', 'saved time');
  await chooseTab(again, '场记和同期声');
  await expectCount(listRows(again), before + 2, 'saved log rows');
  for (const [i, p] of passages.entries()) {
    await expectRow(again, before + i, [p.inText, p.outText]);
    await listRows(again).nth(before + i).click();
    await expectValue(control(again, 6011), p.soundbite, `saved soundbite ${i}`);
    await expectValue(control(again, 6012), p.note, `saved note ${i}`);
  }
  await screenshot(again, 'journey-reloaded');
  assert.deepEqual([...page.errors, ...again.errors], [], 'no script errors on the page');
});

test('typing while tgedit is away goes out when the page finds the restarted tgedit', async (t) => {
  const { library } = scratch(t);
  const browser = await launchBrowser(t);
  let desk = await startTgedit(t, library);
  const page = await openDesk(browser, desk);

  await desk.stop();
  await expectText(page.locator('#status'), /连接已断开/, 'page notices the lost connection');
  const title = '断线时写下的标题';
  await control(page, 6001).fill(title);
  await control(page, 6003).click();
  await new Promise((r) => setTimeout(r, 1500));
  await expectValue(control(page, 6001), title, 'the typing stays in its box');

  desk = await startTgedit(t, library);
  await expectText(page.locator('#status'), /^已重新连接$/, 'page says it is connected again, in the page\'s language');
  await eventually('the typing reaches the restarted tgedit', async () => {
    const value = boxText(await desk.state(), 6001);
    return { ok: value === title, value };
  });
  await expectValue(control(page, 6001), title, 'and the box still shows it');
  assert.deepEqual(page.errors, [], 'no script errors on the page');
  await screenshot(page, 'typing-while-away');
});
