// The edit window's export menu and import picker: a download in the chosen format, and a
// marker file's entries listed with what was changed on the way, the kept ones added to the
// clip's log and shown on the log page.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import {
  scratch, startTgedit, launchBrowser, openDesk, screenshot, expectText, expectCount, listRows,
  rowTexts, dropClip, chooseTab, longClip,
} from './desk-harness.mjs';

test('the clip exports as a download and an imported marker list adds the kept entries', async (t) => {
  const { library } = scratch(t);
  const browser = await launchBrowser(t);
  const desk = await startTgedit(t, library);
  const page = await openDesk(browser, desk);
  const clip = await longClip(desk);
  assert.equal(clip.standard, 1, 'the test writes PAL labels');

  await dropClip(page, clip);
  await chooseTab(page, '场记和同期声');
  const before = await listRows(page).count();

  await page.locator('#exchangeFormat option[value="srt"]').waitFor({ state: 'attached' });
  await page.locator('#exchangeFormat').selectOption('srt');
  const [download] = await Promise.all([page.waitForEvent('download'), page.locator('#exchangeExport').click()]);
  assert.equal(download.suggestedFilename(), `${clip.name}.srt`);
  const srt = fs.readFileSync(await download.path(), 'utf8');
  assert.match(srt, /^1\n\d\d:\d\d:\d\d,\d\d\d --> \d\d:\d\d:\d\d,\d\d\d\n/);
  await expectText(page.locator('#exchangeNote'), new RegExp(`已导出 ${clip.name}\\.srt`), 'export noted');

  // The two EDL flavours download under names of their own.
  for (const [format, name] of [['edl', `${clip.name}.loc.edl`], ['edl-markers', `${clip.name}.markers.edl`]]) {
    await page.locator('#exchangeFormat').selectOption(format);
    const [edl] = await Promise.all([page.waitForEvent('download'), page.locator('#exchangeExport').click()]);
    assert.equal(edl.suggestedFilename(), name);
  }

  // What ninjs cannot carry of the story is listed on the page, in the page's language.
  await page.locator('#exchangeFormat').selectOption('ninjs');
  await Promise.all([page.waitForEvent('download'), page.locator('#exchangeExport').click()]);
  const losses = page.locator('#exchangeLosses li');
  await expectText(losses.last(), '通稿的原因：这种格式没有同样含义的位置，未写出', 'ninjs loss listed');
  assert.equal(await page.locator('#exchangeLosses').isVisible(), true);
  await expectText(page.locator('#exchangeNote'), new RegExp(`已导出 ${clip.name}\\.json · 这种格式没有带上的内容： 3`), 'losses counted');
  await page.locator('#language').selectOption('en');
  await expectText(losses.last(), "The story's why: the format has no property of that meaning; not written", 'worded in English');
  await page.locator('#language').selectOption('zh');
  await expectText(losses.last(), '通稿的原因：这种格式没有同样含义的位置，未写出', 'worded in Chinese again');

  const markers = 'Name\tDescription\tIn\tOut\tDuration\n'
    + '导入的同期声\t导入的场记\t00:00:02:00\t00:00:04:00\t\n'
    + '不要这条\t\t00:00:05:00\t00:00:06:00\t\n'
    + '帧号超出\t\t00:00:07:30\t00:00:08:00\t\n';
  await page.locator('#exchangeFile').setInputFiles({ name: 'markers.tsv', mimeType: 'text/tab-separated-values', buffer: Buffer.from(markers) });
  const rows = page.locator('#exchangeEntries tbody tr');
  await expectCount(rows, 3, 'entries offered');
  const change = page.locator('#exchangeChanges li').first();
  await expectText(change, '第 3 条：帧号超出每秒帧数，读作该秒最后一帧', 'change reported');
  assert.match(await change.getAttribute('title'), /00:00:07:30 has frame 30 of a second of 25 frames/);
  await screenshot(page, 'exchange-import');
  await rows.nth(1).locator('input.keep').uncheck();
  await page.locator('#exchangeSave').click();

  await expectCount(listRows(page), before + 2, 'kept entries on the log page');
  assert.deepEqual((await rowTexts(page, before)).slice(0, 2), ['00:00:02:00', '00:00:04:00']);
  assert.deepEqual((await rowTexts(page, before + 1)).slice(0, 2), ['00:00:07:24', '00:00:08:00']);
  await expectText(page.locator('#exchangeNote'), '已添加条目：2', 'addition noted');
  assert.equal(await page.locator('#exchangePanel').isHidden(), true);
  assert.deepEqual(page.errors, []);
});
