// Media files into the library from the page: through the import button and by a drop onto
// the media library, in Chromium against a real tgedit. A file of media becomes a row of the
// library with its length, standard and channels, and its media jobs run; a file that is not
// media says why and adds nothing.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { scratch, startTgedit, launchBrowser, openDesk, eventually } from './desk-harness.mjs';

// A few seconds of FFmpeg's test picture and a tone on two channels.
function makeMedia(file, rate, seconds) {
  execFileSync('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-nostdin', '-y',
    '-f', 'lavfi', '-i', `testsrc=s=160x90:r=${rate}:d=${seconds}`,
    '-f', 'lavfi', '-i', `sine=f=440:d=${seconds}`, '-ac', '2',
    '-c:v', 'libx264', '-preset', 'ultrafast', '-c:a', 'aac', '-shortest', file]);
  return file;
}

const row = (page, name) => page.locator('#clips tbody tr', { hasText: name });
const note = (page, name) => page.locator(`#importNotes li[data-file="${name}"]`);

async function jobsDone(desk, guid) {
  await eventually(`the media jobs of ${guid} done`, async () => {
    const jobs = (await desk.api('/api/media/jobs')).body.jobs.filter((j) => j.clip === guid);
    const failed = jobs.find((j) => j.state === 'failed');
    if (failed) assert.fail(`a media job failed: ${failed.message}`);
    return { ok: jobs.length === 3 && jobs.every((j) => j.state === 'done'), value: jobs };
  }, 60000);
}

test('files picked with the import button and dropped on the library become clips', async (t) => {
  const { dir, library } = scratch(t);
  const picked = makeMedia(path.join(dir, 'Rathaus 25.mp4'), 25, 3);
  const dropped = makeMedia(path.join(dir, 'Hafen 30.mp4'), 30, 2);
  const notMedia = path.join(dir, 'notes.txt');
  writeFileSync(notMedia, 'just some text, no media\n');
  const desk = await startTgedit(t, library, { args: ['--media-cache', path.join(dir, 'cache')] });
  const before = (await desk.clips()).length;
  const browser = await launchBrowser(t);
  const page = await openDesk(browser, desk, { editWindow: false });

  // The button opens the picker; two files at once, one of them not media.
  const chooser = page.waitForEvent('filechooser');
  await page.locator('#importMedia').click();
  await (await chooser).setFiles([picked, notMedia]);
  await note(page, 'Rathaus 25.mp4').and(page.locator('[data-state="done"]')).waitFor({ timeout: 30000 });
  await note(page, 'notes.txt').and(page.locator('[data-state="failed"]')).waitFor({ timeout: 30000 });
  assert.match(await note(page, 'notes.txt').textContent(), /notes\.txt: .*not a media file/);
  await row(page, 'Rathaus 25').waitFor({ timeout: 15000 });
  const cells = await row(page, 'Rathaus 25').locator('td').allTextContents();
  assert.deepEqual([cells[0], cells[1], cells[3]], ['Rathaus 25', '00:00:03:00', '2']);
  const clips = await desk.clips();
  assert.equal(clips.length, before + 1, 'the file that is not media added nothing');
  const rathaus = clips.find((c) => c.name === 'Rathaus 25');
  assert.equal(rathaus.lengthText, '00:00:03:00');
  await jobsDone(desk, rathaus.guid);

  // Dropped onto the media library: the page gets a real File, as from the desktop.
  const bytes = readFileSync(dropped).toString('base64');
  await page.evaluate(([name, data]) => {
    const file = new File([Uint8Array.from(atob(data), (c) => c.charCodeAt(0))], name, { type: 'video/mp4' });
    const transfer = new DataTransfer();
    transfer.items.add(file);
    const library = document.getElementById('clips');
    for (const type of ['dragenter', 'dragover', 'drop'])
      library.dispatchEvent(new DragEvent(type, { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, [path.basename(dropped), bytes]);
  await note(page, 'Hafen 30.mp4').and(page.locator('[data-state="done"]')).waitFor({ timeout: 30000 });
  await row(page, 'Hafen 30').waitFor({ timeout: 15000 });
  const hafen = (await desk.clips()).find((c) => c.name === 'Hafen 30');
  assert.equal(hafen.lengthText, '00:00:02:00');
  assert.notEqual(hafen.standard, rathaus.standard);
  await jobsDone(desk, hafen.guid);

  // The uploaded clip plays in the viewer like any imported one.
  await row(page, 'Hafen 30').dblclick();
  await page.locator('#viewer[data-ready="1"]').waitFor({ timeout: 15000 });
  assert.deepEqual(page.errors, []);
});

// A phone's picture: portrait, 30 frames per second nominal in a 600 time base, a frame in
// twenty dropped and some late, so its frames come at irregular times (28.5 a second).
function makePhoneMedia(file, seconds) {
  execFileSync('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-nostdin', '-y',
    '-f', 'lavfi', '-i', `testsrc2=s=90x160:r=30:d=${seconds}`,
    '-f', 'lavfi', '-i', `sine=f=440:d=${seconds}`, '-ac', '2',
    '-vf', "settb=1/600,setpts='N*20+6*eq(mod(N,5),2)',select='not(eq(mod(n,20),13))'", '-fps_mode', 'vfr',
    '-c:v', 'libx264', '-preset', 'veryfast', '-enc_time_base', '1/600', '-video_track_timescale', '600',
    '-c:a', 'aac', file]);
  return file;
}

async function pick(page, file) {
  const chooser = page.waitForEvent('filechooser');
  await page.locator('#importMedia').click();
  await (await chooser).setFiles([file]);
}

test('a phone file imports conformed, to the standard chosen on the page', async (t) => {
  const { dir, library } = scratch(t);
  const phone = makePhoneMedia(path.join(dir, 'Phone auto.mp4'), 3);
  const phone25 = path.join(dir, 'Phone 25.mov');
  writeFileSync(phone25, readFileSync(phone));
  const desk = await startTgedit(t, library, { args: ['--media-cache', path.join(dir, 'cache')] });
  const browser = await launchBrowser(t);
  const page = await openDesk(browser, desk, { editWindow: false });

  // Automatic: the average rate decides, and the note says how the clip was made, in the page's
  // language; the clip is counted in frames of 29.97.
  assert.equal(await page.locator('#importStandard').inputValue(), 'auto');
  await pick(page, phone);
  const auto = note(page, 'Phone auto.mp4');
  await auto.and(page.locator('[data-state="done"]')).waitFor({ timeout: 30000 });
  assert.equal(await auto.getAttribute('data-conformed'), 'variable frame rate, conformed to 29.97: 90 frames');
  assert.match(await auto.textContent(), /可变帧率，已规整为 29\.97：90 帧/);
  await row(page, 'Phone auto').waitFor({ timeout: 15000 });
  const conformed = (await desk.clips()).find((c) => c.name === 'Phone auto');
  assert.equal(conformed.lengthText, '00:00:03;00');
  assert.equal(conformed.standard, 0x2);
  await jobsDone(desk, conformed.guid);

  // In English, with 25 chosen: the chooser's labels follow the language, and the standard holds.
  await page.locator('#language').selectOption('en');
  await page.locator('#importStandardLabel', { hasText: 'Import as' }).waitFor({ timeout: 10000 });
  await page.locator('#importStandard').selectOption('25');
  assert.equal(await page.locator('#importStandard option:checked').textContent(), '25 (25p, 50i)');
  await pick(page, phone25);
  const chosen = note(page, 'Phone 25.mov');
  await chosen.and(page.locator('[data-state="done"]')).waitFor({ timeout: 30000 });
  assert.match(await chosen.textContent(), /variable frame rate, conformed to 25: 75 frames$/);
  await row(page, 'Phone 25').waitFor({ timeout: 15000 });
  const clip25 = (await desk.clips()).find((c) => c.name === 'Phone 25');
  assert.equal(clip25.standard, 0x1);
  assert.equal(clip25.lengthText, '00:00:03:00');
  await jobsDone(desk, clip25.guid);

  // The conformed clip plays in the viewer like any other.
  await row(page, 'Phone 25').dblclick();
  await page.locator('#viewer[data-ready="1"]').waitFor({ timeout: 15000 });
  assert.deepEqual(page.errors, []);
});
