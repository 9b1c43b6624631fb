// The marker strip under the scrubber agrees with the edit window's log list: the same labels
// after a deletion, an entry whose in is not before its out drawn as invalid at its in point,
// tooltips in timecode with the soundbite, and marks that stay put when the standard changes.
import test from 'node:test';
import assert from 'node:assert/strict';
import {
  scratch, startTgedit, launchBrowser, openDesk, screenshot, control, expectCount, eventually,
  listRows, dropClip, chooseTab, longClip, markWithKeys, answered,
} from './desk-harness.mjs';
import { readFileSync } from 'node:fs';

const markers = (page) => page.locator('#markers .marker');
const listLabels = (page) => listRows(page).locator('th.label').allTextContents();
const markerLabels = (page) => markers(page).evaluateAll((els) => els.map((el) => el.dataset.label));
const markerLefts = (page) => markers(page).evaluateAll((els) => els.map((el) => el.style.left));

async function addEntry(page, rows, passage) {
  const marks = await markWithKeys(page, passage);
  await control(page, 6011).fill(passage.soundbite);
  await answered(page, 'click', () => control(page, 6013).click(), 'add');
  await expectCount(listRows(page), rows + 1, 'log rows after adding');
  return marks;
}

test('the marker strip shows the list labels, invalid entries and timecode tooltips', async (t) => {
  const { library } = scratch(t);
  const browser = await launchBrowser(t);
  const desk = await startTgedit(t, library);
  const clip = await longClip(desk);
  const page = await openDesk(browser, desk);
  const before = (await dropClip(page, clip)).log.length;
  await chooseTab(page, '场记和同期声');
  const passages = [
    { inSeconds: 2, outSeconds: 4, soundbite: '市长说：我们将开通三条夜班线路，方便晚归的市民出行' },
    { inSeconds: 6, outSeconds: 8, soundbite: '现场掌声' },
    { inSeconds: 10, outSeconds: 12, soundbite: '记者提问' },
  ];
  const marked = [];
  for (const [i, p] of passages.entries()) marked.push(await addEntry(page, before + i, p));

  // Deleting the middle entry: the list keeps its labels and so does the strip.
  await answered(page, 'row', () => listRows(page).nth(before + 1).click(), 'choose the middle row');
  await answered(page, 'click', () => control(page, 6016).click(), 'delete');
  await expectCount(listRows(page), before + 2, 'rows after the deletion');
  await expectCount(markers(page), before + 2, 'marks after the deletion');
  const labels = await listLabels(page);
  assert.deepEqual(await markerLabels(page), labels, 'each mark carries its row label');
  assert.deepEqual(await markers(page).allTextContents(), labels, 'and shows it');

  // A mark chooses the row of its own label.
  const last = before + 1;
  await answered(page, 'row', () => markers(page).nth(last).click(), 'click on the last mark');
  await eventually('the chosen row is the mark\'s row', async () => {
    const chosen = await page.locator('#screen .win.list[data-ctl="6017"] tbody tr.selected th.label').allTextContents();
    return { ok: chosen.length === 1 && chosen[0] === labels[last], value: chosen };
  });

  // The tooltip: the row's timecodes and the soundbite's first words.
  const tip = await markers(page).nth(before).getAttribute('title');
  assert.match(tip, new RegExp(`^${labels[before]}: ${marked[0].inText} – ${marked[0].outText}\\n“市长说：我们将开通三条夜班线路`),
    `tooltip ${JSON.stringify(tip)}`);
  assert.ok(tip.includes('…') && !tip.includes('出行'), 'long soundbites are cut');
  assert.doesNotMatch(tip, new RegExp(`\\b${marked[0].in}\\b`), 'no raw frame counts');

  await screenshot(page, 'marker-strip');

  // Another display standard of another family leaves every mark where it was (the page asks
  // first, the clip being of another standard).
  const lefts = await markerLefts(page);
  const other = clip.standard === 1024 ? 1 : 1024;
  await answered(page, 'standard', async () => {
    await page.locator('#standard').selectOption(String(other));
    await page.locator('#guard .answer.go').click();
  }, 'standard');
  await eventually('the list shows the new standard', async () => {
    const state = await desk.state();
    return { ok: state.videoStandard === other, value: state.videoStandard };
  });
  assert.deepEqual(await markerLefts(page), lefts, 'the marks keep their frames');
  assert.deepEqual(page.errors, [], 'no script errors');
});

// The module only logs entries whose in is before their out, but a stored log may hold others:
// the strip code itself, in Chromium, over a table of entries.
test('an entry whose in is not before its out is a hatched mark at its in point', async (t) => {
  const browser = await launchBrowser(t);
  const page = await browser.newPage();
  await page.setContent('<link rel="stylesheet" href="x"><div id="markers" style="position:relative;width:1000px"></div>');
  await page.addStyleTag({ content: readFileSync(new URL('../../workstation/web/desk.css', import.meta.url), 'utf8') });
  await page.addScriptTag({ content: readFileSync(new URL('../../workstation/web/desk-markers.js', import.meta.url), 'utf8') });
  const cases = [
    // in, out, label, drawn invalid, left %, width
    { in: 50, out: 100, label: '1', invalid: false, left: 5 },
    { in: 300, out: 300, label: '3', invalid: true, left: 30 },
    { in: 700, out: 200, label: '4', invalid: true, left: 70 },
    { in: 900, out: 1500, label: '7', invalid: false, left: 90 },
  ];
  const drawn = await page.evaluate((cases) => {
    const tc = (f) => `00:00:${String(Math.floor(f / 25) % 60).padStart(2, '0')}:${String(f % 25).padStart(2, '0')}`;
    window.DeskMarkers.render(document.getElementById('markers'), {
      log: cases.map((c) => ({ in: c.in, out: c.out, selected: false })),
      rows: cases.map((c) => ({ label: c.label, texts: [tc(c.in), tc(c.out)] })),
      sel: -1, soundbiteText: '', last: 1000, invalidText: 'in not before out', choose: () => {},
    });
    return [...document.querySelectorAll('#markers .marker')].map((el) => ({
      label: el.textContent, invalid: el.classList.contains('invalid'), left: parseFloat(el.style.left),
      width: el.getBoundingClientRect().width, title: el.title,
      hatched: getComputedStyle(el).backgroundImage.includes('repeating-linear-gradient'),
    }));
  }, cases);
  for (const [i, c] of cases.entries()) {
    const d = drawn[i];
    assert.equal(d.label, c.label, `case ${i}: the row's label`);
    assert.equal(d.invalid, c.invalid, `case ${i}: invalid`);
    assert.equal(d.hatched, c.invalid, `case ${i}: hatched`);
    assert.ok(Math.abs(d.left - c.left) < 0.01, `case ${i}: at ${d.left}%, want ${c.left}%`);
    if (c.invalid) {
      assert.ok(d.width < 20, `case ${i}: a mark, not a range (${d.width}px)`);
      assert.match(d.title, /in not before out/, `case ${i}: the tooltip says so`);
    }
  }
  assert.ok(drawn[3].width <= 101, 'a range past the clip ends at the clip\'s end');
});
