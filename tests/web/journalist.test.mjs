// The texts a journalist reads on the desk: the restart notice names the boxes by their labels,
// the standard selector names each frame rate once and explains the host's variants behind a
// last choice, an imported file is confirmed with its standard's name, a refusal on the import
// line is whole and readable, media jobs are named by their clip, and a message box the module
// gives no caption carries the program's name.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import {
  scratch, startTgedit, launchBrowser, openDesk, screenshot, control, expectText, dropClip, longClip,
  boxText, eventually, answered, messageBox, answerMessageBox,
} from './desk-harness.mjs';

test('the restart notice names each unsaved box by the label beside it', async (t) => {
  const { library } = scratch(t);
  const browser = await launchBrowser(t);
  let desk = await startTgedit(t, library);
  const page = await openDesk(browser, desk);
  const clip = await longClip(desk);
  await dropClip(page, clip);
  for (const [id, text] of [[6009, '因为暴雨'], [6006, '江边码头'], [6001, '防汛演练']]) {
    await control(page, id).fill(text);
    await control(page, id).blur();
    await eventually(`tgedit has ${text}`, async () => {
      const value = boxText(await desk.state(), id);
      return { ok: value === text, value };
    });
  }
  await desk.stop();
  await expectText(page.locator('#status'), /连接已断开/, 'the page notices the lost connection');
  desk = await startTgedit(t, library);
  const notice = page.locator('#notices .notice[data-kind="restart"]');
  await notice.waitFor({ timeout: 15000 });
  const listed = (await notice.locator('li').allTextContents()).sort();
  assert.deepEqual(listed, ['任务名称：防汛演练', '地点：江边码头', '起因：因为暴雨']);
  await screenshot(page, 'restart-names-fields');
});

test('the standard selector names each frame rate once and opens the host variants with what they are', async (t) => {
  const { library } = scratch(t);
  const browser = await launchBrowser(t);
  const desk = await startTgedit(t, library);
  const page = await openDesk(browser, desk, { editWindow: false });
  const sel = page.locator('#standard');
  const families = ['25 帧/秒', '29.97 帧/秒（丢帧）', '30 帧/秒', '24 帧/秒', '50 帧/秒', '59.94 帧/秒（丢帧）'];
  assert.deepEqual(await sel.locator('option').allTextContents(), [...families, '更多：主机的变体…']);
  assert.equal(await page.locator('#standardNote').isHidden(), true, 'no explanation until asked');

  await sel.selectOption('more');
  const note = page.locator('#standardNote');
  await expectText(note, /主机为同一帧率区分了几种制式/, 'the variants are explained');
  const groups = await sel.locator('optgroup').evaluateAll((gs) => gs.map((g) => ({
    label: g.label, options: [...g.querySelectorAll('option')].map((o) => o.textContent),
  })));
  assert.deepEqual(groups.map((g) => g.label), families);
  assert.equal(groups.flatMap((g) => g.options).length, 26, 'every standard of the host');
  assert.deepEqual(groups[0].options.slice(0, 3), ['25 帧/秒', '25 帧/秒 · 主机变体 2', '25 帧/秒 · 主机变体 3']);
  assert.equal(await sel.inputValue(), '1', 'still on the standard in force');
  await screenshot(page, 'standard-variants');

  const chosen = await answered(page, 'standard', () => sel.selectOption('8'), 'a variant');
  assert.equal(chosen.videoStandard, 8);
  await sel.selectOption('fewer');
  await note.waitFor({ state: 'hidden' });
  assert.deepEqual(await sel.locator('option').allTextContents(),
    [...families, '25 帧/秒 · 主机变体 2', '更多：主机的变体…'], 'the variant in force stays listed');
  assert.equal(await sel.inputValue(), '8');

  await page.locator('#language').selectOption('en');
  await expectText(sel.locator('option').last(), "More: the host's variants…", 'the choice in English');
  assert.deepEqual(page.errors, []);
});

test('a message box without a caption carries the program\'s name', async (t) => {
  const { library } = scratch(t);
  const browser = await launchBrowser(t);
  const desk = await startTgedit(t, library);
  const page = await openDesk(browser, desk);
  await dropClip(page, await longClip(desk));
  await control(page, 6018).click();
  assert.equal(await messageBox(page), '保存成功');
  const modal = await page.evaluate(() => window.tgDesk.state().modal);
  assert.equal(modal?.kind, 'messagebox');
  assert.equal(modal.caption || '', '', 'the module gave no caption');
  assert.equal(await page.locator('#modal .messagebox .caption').textContent(), '通稿编辑台');
  await answerMessageBox(page);
});

// A few seconds of FFmpeg's test picture and a tone on two channels.
function makeMedia(file, rate, seconds, size = '160x90') {
  execFileSync('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-nostdin', '-y',
    '-f', 'lavfi', '-i', `testsrc=s=${size}:r=${rate}:d=${seconds}`,
    '-f', 'lavfi', '-i', `sine=f=440:d=${seconds}`, '-ac', '2',
    '-c:v', 'libx264', '-preset', 'ultrafast', '-c:a', 'aac', '-shortest', file]);
  return file;
}

// The contrast of an element's text on the colour behind it, by WCAG's relative luminance.
const contrastOf = (locator) => locator.evaluate((el) => {
  const rgb = (css) => css.match(/[\d.]+/g).slice(0, 4).map(Number);
  const lum = ([r, g, b]) => {
    const c = [r, g, b].map((v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; });
    return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
  };
  let back = el;
  while (back && (rgb(getComputedStyle(back).backgroundColor)[3] === 0 || getComputedStyle(back).backgroundColor === 'transparent'))
    back = back.parentElement;
  const [a, b] = [lum(rgb(getComputedStyle(el).color)), lum(rgb(getComputedStyle(back || document.body).backgroundColor))];
  return (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
});

test('an imported file is confirmed by its standard\'s name, a refusal is whole and readable, jobs carry the clip\'s name', async (t) => {
  const { dir, library } = scratch(t);
  const picked = makeMedia(path.join(dir, 'Rathaus 25.mp4'), 25, 3);
  const long = makeMedia(path.join(dir, 'Hafen lang.mp4'), 25, 90, '640x360');
  const notMedia = path.join(dir, `${'Sitzung des Stadtrats am Abend mit Anträgen '.repeat(3)}.txt`);
  writeFileSync(notMedia, 'just some text, no media\n');
  const desk = await startTgedit(t, library, { args: ['--media-cache', path.join(dir, 'cache')] });
  const browser = await launchBrowser(t);
  const page = await openDesk(browser, desk, { editWindow: false });
  const line = (file) => page.locator(`#importNotes li[data-file="${path.basename(file)}"]`);

  const chooser = page.waitForEvent('filechooser');
  await page.locator('#importMedia').click();
  await (await chooser).setFiles([picked, notMedia]);
  const done = line(picked).and(page.locator('[data-state="done"]'));
  await done.waitFor({ timeout: 30000 });
  const confirmed = await done.textContent();
  assert.match(confirmed, /^已导入 Rathaus 25 · 00:00:03:00 · 25 帧\/秒 · 2 声道$/);
  assert.doesNotMatch(confirmed, /PAL|0x/, 'no flag value');

  const refused = line(notMedia).and(page.locator('[data-state="failed"]'));
  await refused.waitFor({ timeout: 30000 });
  assert.ok(await contrastOf(refused) >= 4.5, `the refusal reads with AA contrast (${await contrastOf(refused)})`);
  assert.ok(await contrastOf(done) >= 4.5, `the confirmation too (${await contrastOf(done)})`);
  const whole = await refused.evaluate((li) => {
    const list = li.parentElement;
    const a = li.getBoundingClientRect();
    const b = list.getBoundingClientRect();
    return { fits: list.scrollHeight <= list.clientHeight + 1 && a.bottom <= b.bottom + 1 && li.scrollWidth <= li.clientWidth + 1,
      text: li.textContent };
  });
  assert.ok(whole.fits, `the refusal is shown whole: ${JSON.stringify(whole)}`);
  assert.match(whole.text, /Sitzung des Stadtrats.*not a media file/);
  await screenshot(page, 'import-lines');

  await page.locator('#language').selectOption('en');
  await expectText(done, /^Imported Rathaus 25 · 00:00:03:00 · 25 fps · 2 channels$/, 'the confirmation said again in English');
  await page.locator('#language').selectOption('zh');

  // A job waiting in the queue is named by its clip. Those cancelled stay listed.
  const chooser2 = page.waitForEvent('filechooser');
  await page.locator('#importMedia').click();
  await (await chooser2).setFiles([long]);
  await line(long).and(page.locator('[data-state="done"]')).waitFor({ timeout: 30000 });
  const clip = (await desk.clips()).find((c) => c.name === 'Hafen lang');
  assert.ok(clip, 'the long file is a clip');
  const jobs = (await desk.api('/api/media/jobs')).body.jobs.filter((j) => j.clip === clip.guid && j.state !== 'done');
  for (const job of jobs) await desk.api(`/api/media/jobs/${job.id}/cancel`, {});
  const named = page.locator('#mediaJobs .mediaJob span:first-child');
  await eventually('the jobs panel names the clip', async () => {
    const texts = await named.allTextContents();
    return { ok: texts.length > 0 && texts.every((s) => s.startsWith('Hafen lang · ')), value: texts };
  }, 20000);
  assert.ok(!(await named.allTextContents()).some((s) => /^[0-9A-F]{8}\b/i.test(s)), 'no GUID prefix');
  await screenshot(page, 'jobs-by-clip-name');
  assert.deepEqual(page.errors, []);
});
