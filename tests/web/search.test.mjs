// The media library's search box: hits appear as the user types, and choosing one loads the clip
// as a drop does, chooses the entry's row and puts the clip adjust window on its in point.
import test from 'node:test';
import assert from 'node:assert/strict';
import {
  scratch, startTgedit, launchBrowser, openDesk, screenshot, control, expectValue, expectText,
  eventually, listRows, chooseTab, throwawayPostgres, messageBox, answerMessageBox,
} from './desk-harness.mjs';
import path from 'node:path';

const hits = (page) => page.locator('#searchResults .hit');

async function search(page, text) {
  const box = page.locator('#librarySearch');
  await box.fill('');
  await box.pressSequentially(text, { delay: 30 });
}

// The desk has chosen the row and stands on the frame, and the page shows both.
async function expectEntry(page, desk, row, frame) {
  await eventually(`row ${row} chosen at frame ${frame}`, async () => {
    const s = await desk.state();
    const chosen = s.log.findIndex((e) => e.selected);
    return { ok: chosen === row && s.clipAdjust.position === frame, value: { chosen, position: s.clipAdjust.position } };
  });
  await page.locator(`#screen .win.list[data-ctl="6017"] tbody tr.selected[data-row="${row}"]`).waitFor();
}

// The same on either store: the library file, or a database of a throwaway PostgreSQL server.
async function chooseHits(t, library, runtime) {
  const browser = await launchBrowser(t);
  const desk = await startTgedit(t, library, { runtime });
  const page = await openDesk(browser, desk);
  const questions = [];
  page.on('dialog', (dialog) => {
    questions.push(dialog.message());
    (questions.accept ? dialog.accept() : dialog.dismiss()).catch(() => {});
  });

  await search(page, '"OR');
  await expectText(page.locator('#searchResults .searchnote'), '没有找到', 'signs are only text');

  await search(page, '航拍');
  await expectOneHit(page, '航拍');
  await expectText(page.locator('#searchResults .hitclip h3'), '城市防汛演练', 'the hit names its clip');
  await hits(page).first().click();
  await expectEntry(page, desk, 2, 1500);
  assert.deepEqual(questions, [], 'nothing unsaved, nothing asked');
  await screenshot(page, 'search');

  // An edit that is not saved: the user is asked before it is discarded.
  await chooseTab(page, '通稿基本信息');
  await control(page, 6001).fill('还没保存的标题');
  await search(page, '踏实');
  await expectOneHit(page, '踏实');
  await hits(page).first().click();
  await eventually('asked about the unsaved edit', async () => ({ ok: questions.length === 1, value: questions }));
  await expectValue(control(page, 6001), '还没保存的标题', 'a refused question keeps the edit');

  questions.accept = true;
  await hits(page).first().click();
  await eventually('asked again', async () => ({ ok: questions.length === 2, value: questions }));
  await expectEntry(page, desk, 3, 3000);
  await chooseTab(page, '通稿基本信息');
  await expectValue(control(page, 6001), '城市防汛演练在滨江公园举行', 'the stored title is back');
  assert.deepEqual(page.errors, []);
}

test('a hit chosen in the search box opens its clip on the entry at its in point', async (t) => {
  const { library } = scratch(t);
  await chooseHits(t, library);
});

test('the search box finds the hits of a PostgreSQL library too', async (t) => {
  const { dir } = scratch(t);
  const library = await throwawayPostgres(t);
  if (!library) return;
  await chooseHits(t, library, path.join(dir, 'run'));
});

// The answer to this query is drawn: one hit, its match marked.
async function expectOneHit(page, marked) {
  await eventually(`one hit for ${marked}`, async () => {
    const value = await page.locator('#searchResults .hit mark').allTextContents();
    return { ok: value.length === 1 && value[0] === marked, value };
  });
}

// A soundbite typed with an emoji is found by the emoji, on its own or with its skin tone, and
// by nothing else it does not hold.
test('a soundbite saved with an emoji is found by the emoji', async (t) => {
  const { library } = scratch(t);
  const browser = await launchBrowser(t);
  const desk = await startTgedit(t, library);
  const page = await openDesk(browser, desk);
  await search(page, '航拍');
  await expectOneHit(page, '航拍');
  await hits(page).first().click();
  await expectEntry(page, desk, 2, 1500);
  await control(page, 6011).fill('现场点赞👍🏽，大家都说好');
  await control(page, 6014).click();
  await control(page, 6018).click();
  assert.equal(await messageBox(page), '保存成功');
  await answerMessageBox(page);

  // The emoji is marked whole as it is drawn, its skin tone with it.
  await search(page, '👍');
  await expectOneHit(page, '👍🏽');
  await search(page, '👍🏽');
  await expectOneHit(page, '👍🏽');
  await search(page, '👍🏿');
  await expectText(page.locator('#searchResults .searchnote'), '没有找到', 'another skin tone is another emoji');
  assert.deepEqual(page.errors, []);
});
