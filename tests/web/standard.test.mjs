// The desk works in the standard of the clip in the edit window. Clips imported from the test
// media (each frame shows its number as 16 black and white blocks), a 25 one and a 29.97
// drop-frame one loaded one after the other with the standard selector left as it was: the
// frame on screen when I is pressed is the frame of the log row, of what `tgedit show` reads
// from the library and of every export. Changing the standard away from the clip's is asked
// first, in the page's language.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import {
  tgeditPath, launchBrowser, openDesk, eventually, answered, control,
  expectValue, expectText, expectCount, expectRow, listRows, messageBox, answerMessageBox, dropClip,
  chooseTab, adjustKeys, screenshot,
  deskWithMedia, expectFrame,
} from './desk-harness.mjs';

// What each export writes of the first entry: a pattern's first group, or a value of the JSON.
const event = String.raw`\n\d{3}\s+\S+\s+\S+\s+\S+\s+`;
const FIELDS = {
  edl: [/FCM: ([A-Z -]+)/, new RegExp(`${event}(\\S+)`), new RegExp(`${event}\\S+\\s+(\\S+)`),
    new RegExp(`${event}\\S+\\s+\\S+\\s+\\S+\\s+(\\S+)`)],
  'edl-markers': [/FCM: ([A-Z -]+)/, new RegExp(`${event}(\\S+)`), new RegExp(`${event}\\S+\\s+(\\S+)`), /\|D:(\d+)/],
  fcpxml: [/frameDuration="([^"]+)"/, /tcFormat="([^"]+)"/, /<marker start="([^"]+)"/, /<marker start="[^"]+" duration="([^"]+)"/],
  otio: [(j) => j.metadata.tgedit.rate, (j) => j.markers[0].marked_range.start_time.value,
    (j) => j.markers[0].marked_range.duration.value],
  srt: [/(\S+) --> /, / --> (\S+)/],
  vtt: [/(\S+) --> /, / --> (\S+)/],
  tsv: [/\n[^\t\n]*\t[^\t\n]*\t([^\t\n]+)\t([^\t\n]+)\t([^\t\n]+)/],
  csv: [/\n[^,\n]*,[^,\n]*,([^,\n]+),([^,\n]+),([^,\r\n]+)/],
  newsml: [/<timeDelim start="([^"]+)" end="([^"]+)" timeunit="([^"]+)"/],
  ninjs: [(j) => j.associations.part1.altids.in, (j) => j.associations.part1.altids.out],
};

function found(text, fields) {
  const json = fields.some((f) => typeof f === 'function') ? JSON.parse(text) : null;
  return fields.flatMap((f) => {
    if (typeof f === 'function') return [String(f(json))];
    const m = f.exec(text);
    return m ? m.slice(1) : [`(no match of ${f})`];
  });
}

// The clips, the passage marked on each (in; out is three frames on) and what every place
// must show of it.
const CLIPS = [
  {
    file: 'p25_2ch.mov', standard: 1, goTo: '00:00:02:13', in: 63, inText: '00:00:02:13', outText: '00:00:02:16',
    soundBite: '市长说：开通三条夜班线路', note: '近景',
    exports: {
      edl: ['NON-DROP FRAME', '00:00:02:13', '00:00:02:16', '01:00:00:03'],
      'edl-markers': ['NON-DROP FRAME', '00:00:02:13', '00:00:02:16', '3'],
      fcpxml: ['1/25s', 'NDF', '63/25s', '3/25s'],
      otio: ['25', '63', '3'],
      srt: ['00:00:02,520', '00:00:02,640'],
      vtt: ['00:00:02.520', '00:00:02.640'],
      tsv: ['00:00:02:13', '00:00:02:16', '00:00:00:03'],
      csv: ['00:00:02:13', '00:00:02:16', '00:00:00:03'],
      newsml: ['00:00:02:13', '00:00:02:16', 'timeCode'],
      ninjs: ['00:00:02:13', '00:00:02:16'],
    },
  },
  {
    // The reported case: frame 1799, the last of the first minute.
    file: 'df2997_8ch.mov', standard: 2, goTo: '00:00:59;29', in: 1799, inText: '00:00:59;29', outText: '00:01:00;04',
    soundBite: '现场掌声', note: '全景 摇镜头',
    exports: {
      edl: ['DROP FRAME', '00:00:59;29', '00:01:00;04', '01:00:00;03'],
      'edl-markers': ['DROP FRAME', '00:00:59;29', '00:01:00;04', '3'],
      fcpxml: ['1001/30000s', 'DF', '1800799/30000s', '1001/10000s'],
      otio: ['30000/1001', '1799', '3'],
      srt: ['00:01:00,027', '00:01:00,127'],
      vtt: ['00:01:00.027', '00:01:00.127'],
      tsv: ['00:00:59;29', '00:01:00;04', '00:00:00;03'],
      csv: ['00:00:59;29', '00:01:00;04', '00:00:00;03'],
      newsml: ['00:00:59;29', '00:01:00;04', 'timeCodeDropFrame'],
      ninjs: ['00:00:59;29', '00:01:00;04'],
    },
  },
];

async function exportAs(page, format) {
  await page.locator('#exchangeFormat').selectOption(format);
  const [download] = await Promise.all([page.waitForEvent('download'), page.locator('#exchangeExport').click()]);
  return fs.readFileSync(await download.path(), 'utf8');
}

test('each clip is logged, stored and exported in its own standard, and leaving it is asked first', async (t) => {
  const { desk, library, guids } = await deskWithMedia(t, CLIPS.map((c) => c.file));
  const browser = await launchBrowser(t);
  const page = await openDesk(browser, desk);
  // The viewer makes the desk taller than the window: with all of it on screen no drag from the
  // library scrolls the page under the pointer.
  await page.setViewportSize({ width: 1440, height: 1400 });
  const libraryClips = await desk.clips();
  const sentStandards = [];
  page.on('request', (r) => {
    if (r.method() === 'POST' && new URL(r.url()).pathname === '/api/event' && r.postDataJSON()?.type === 'standard')
      sentStandards.push(r.postDataJSON().value);
  });
  await expectValue(page.locator('#standard'), '1', 'the desk starts at 25');

  for (const [i, c] of CLIPS.entries()) {
    const clip = libraryClips.find((x) => x.guid === guids[i]);
    assert.equal(clip.standard, c.standard, `${c.file} is imported as standard ${c.standard}`);
    await dropClip(page, clip);
    await expectValue(page.locator('#standard'), String(c.standard), `${c.file}: the selector shows the clip's standard`);
    await eventually(`${c.file}: tgedit works in the clip's standard`, async () => {
      const s = await desk.state();
      return { ok: s.videoStandard === c.standard && s.clipStandard === c.standard, value: [s.videoStandard, s.clipStandard] };
    });
    await chooseTab(page, '场记和同期声');
    await page.locator('#viewer[data-ready="1"]').waitFor({ timeout: 15000 });
    await page.waitForFunction(() => document.getElementById('viewerVideo').readyState >= 2, null, { timeout: 15000 });

    // The viewer on the frame, I, three frames on, O.
    await page.locator('#viewerGoto').fill(c.goTo);
    await page.locator('#viewerGoto').press('Enter');
    await eventually(`${c.file}: position ${c.goTo}`, async () => {
      const a = (await desk.state()).clipAdjust;
      return { ok: a.position === c.in, value: a.position };
    });
    await expectFrame(page, c.in, `${c.file} at ${c.goTo}`);
    const marked = (await adjustKeys(page, 'i', 'ArrowRight', 'ArrowRight', 'ArrowRight', 'o')).clipAdjust;
    assert.deepEqual([marked.in, marked.out, marked.inText, marked.outText], [c.in, c.in + 3, c.inText, c.outText],
      `${c.file}: the marks`);

    await control(page, 6011).fill(c.soundBite);
    await control(page, 6012).fill(c.note);
    await answered(page, 'click', () => control(page, 6013).click(), `${c.file}: add`);
    await expectCount(listRows(page), 1, `${c.file}: one log row`);
    await expectRow(page, 0, [c.inText, c.outText], `${c.file}: the log row`);
    await eventually(`${c.file}: the row's frames`, async () => {
      const log = (await desk.state()).log;
      return { ok: log.length === 1 && log[0].in === c.in && log[0].out === c.in + 3, value: log };
    });

    await control(page, 6018).click();
    assert.equal(await messageBox(page), '保存成功');
    await answerMessageBox(page);
    const shown = JSON.parse(execFileSync(tgeditPath(), ['show', clip.guid, '--json', '--library', library], { encoding: 'utf8' }));
    assert.deepEqual(shown.log.map((e) => [e.in, e.out, e.inText, e.outText]), [[c.in, c.in + 3, c.inText, c.outText]],
      `${c.file}: tgedit show`);

    await page.locator('#exchangeFormat option').first().waitFor({ state: 'attached' });
    const formats = await page.locator('#exchangeFormat option').evaluateAll((os) => os.map((o) => o.value));
    assert.deepEqual([...formats].sort(), Object.keys(FIELDS).sort(), 'the test knows every export');
    for (const format of formats) {
      const text = await exportAs(page, format);
      assert.deepEqual(found(text, FIELDS[format]), c.exports[format], `${c.file}: ${format}\n${text}`);
    }
  }
  assert.deepEqual(sentStandards, [], 'the selector was left as it was');
  await screenshot(page, 'standard-drop-frame', { trim: true });

  // Back to the 25 clip: its row reads its own labels again.
  const first = libraryClips.find((x) => x.guid === guids[0]);
  await dropClip(page, first);
  await expectValue(page.locator('#standard'), '1', 'the selector follows the clip back to 25');
  await expectRow(page, 0, [CLIPS[0].inText, CLIPS[0].outText], 'the 25 clip\'s row');

  // Away from the clip's standard only after the question; declined, the selector goes back.
  const second = libraryClips.find((x) => x.guid === guids[1]);
  await dropClip(page, second);
  await expectValue(page.locator('#standard'), '2', 'the selector shows the drop-frame clip');
  const question = page.locator('#guard .guardbox .messageText');
  await page.locator('#standard').selectOption('1');
  await expectText(question, /是 29\.97 帧\/秒（丢帧）.*改为 25 帧\/秒/s, 'the question names both standards');
  await expectText(question, new RegExp(`“${second.name.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}”`), 'and the clip');
  await screenshot(page, 'standard-question');
  await page.locator('#guard .answer.stay').click();
  await page.locator('#guard .guardbox').waitFor({ state: 'detached' });
  await expectValue(page.locator('#standard'), '2', 'declined: the selector goes back');
  assert.equal((await desk.state()).videoStandard, 2, 'and tgedit keeps the clip\'s standard');
  assert.deepEqual(sentStandards, [], 'nothing was sent');

  // In English the question is English; going on changes the standard.
  await answered(page, 'language', () => page.locator('#language').selectOption('en'), 'language');
  await page.locator('#standard').selectOption('1');
  await expectText(question, /is 29\.97 fps drop-frame.*Under 25 fps.*Change it\?/s, 'the English question');
  await expectText(page.locator('#guard .answer.go'), 'Change the standard', 'the English answer');
  const changed = await answered(page, 'standard', () => page.locator('#guard .answer.go').click(), 'change');
  assert.equal(changed.videoStandard, 1);
  await expectValue(page.locator('#standard'), '1', 'the selector shows the chosen standard');
  // Back to the clip's own standard: nothing to ask.
  const back = await answered(page, 'standard', () => page.locator('#standard').selectOption('2'), 'back');
  assert.equal(back.videoStandard, 2);
  assert.equal(await page.locator('#guard .guardbox').count(), 0, 'no question on the way back');
  assert.deepEqual(sentStandards, [1, 2]);
  assert.deepEqual(page.errors, [], 'no script errors on the page');
});
