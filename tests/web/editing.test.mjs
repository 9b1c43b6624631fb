// Who else is editing, before anyone saves: two workstations, each a tgedit with its own page, on
// one library (a PostgreSQL database, or one SQLite file). Unsaved edits on one show on the
// other's library row and edit window, the other's first keystroke into that clip warns, and the
// one whose clip was saved elsewhere first keeps its edits through a merge view of the two
// versions, field by field, then saves the merge.
import test from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { hostname, tmpdir } from 'node:os';
import path from 'node:path';
import {
  startTgedit, throwawayPostgres, launchBrowser, openDesk, screenshot, control, expectValue, expectText,
  expectCount, messageBox, answerMessageBox, dropClip, longClip, chooseTab, listRows,
} from './desk-harness.mjs';

async function twoDesks(t, store) {
  const folder = mkdtempSync(path.join(tmpdir(), 'tgediting-'));
  t.after(() => rmSync(folder, { recursive: true, force: true }));
  const conninfo = store === 'postgresql' ? await throwawayPostgres(t) : null;
  if (store === 'postgresql' && !conninfo) return null;
  const library = conninfo || path.join(folder, 'library.db');
  const deskA = await startTgedit(t, library, { runtime: path.join(folder, 'a') });
  const deskB = await startTgedit(t, library, { runtime: path.join(folder, 'b') });
  t.after(async () => { await deskA.stop(); await deskB.stop(); });
  const browser = await launchBrowser(t);
  const clip = await longClip(deskA);
  const pageA = await openDesk(browser, deskA);
  const pageB = await openDesk(browser, deskB);
  await dropClip(pageA, clip);
  await dropClip(pageB, clip);
  return { deskA, deskB, pageA, pageB, clip };
}

// The log's first entry chosen on the page, its soundbite as the box shows it.
async function firstSoundBite(page) {
  await chooseTab(page, '场记和同期声');
  await listRows(page).first().click();
  await page.locator('#screen .win.list[data-ctl="6017"] tbody tr.selected[data-row="0"]').waitFor();
  return control(page, 6011);
}

async function saveOn(page) {
  await control(page, 6018).click();
  assert.equal(await messageBox(page), '保存成功');
  await answerMessageBox(page);
}

const escaped = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
const editorText = new RegExp(`^正在由 ${escaped(hostname())}/\\S+ 编辑（未保存）$`);
const editorTag = (page, clip) => page.locator(`#clips tbody tr[data-clip="${clip.guid}"] .clipTag.editor`);
const editedEditors = (page) => page.locator('#editedEditors:not([hidden])');
const mergeRow = (page, field) => page.locator(`#mergeView tr.mergeRow[data-field="${field}"]`);

async function expectEditorShown(page, clip, what) {
  await expectText(editorTag(page, clip), editorText, `${what}: the library row names the editor`);
  await expectText(editedEditors(page), editorText, `${what}: the edit window names the editor`);
}

async function expectNoEditor(page, clip, what) {
  await expectCount(editorTag(page, clip), 0, `${what}: no editor on the library row`);
  await expectCount(editedEditors(page), 0, `${what}: no editor at the edit window`);
}

for (const store of ['postgresql', 'sqlite']) {
  test(`unsaved edits show on the other workstation, warn it, and survive its save by a merge (${store})`, async (t) => {
    const desks = await twoDesks(t, store);
    if (!desks) return;
    const { deskA, pageA, pageB, clip } = desks;
    const storedTitle = await control(pageA, 6001).inputValue();

    // Desk A types, in the story and in a soundbite it has not taken into its entry yet: desk B's
    // row and edit window say so; desk A names no one.
    const storedSoundBite = await (await firstSoundBite(pageA)).inputValue();
    await control(pageA, 6011).fill('甲台改的同期声');
    await chooseTab(pageA, '通稿基本信息');
    await control(pageA, 6007).fill('甲台未保存的人物');
    const typed = Date.now();
    await expectEditorShown(pageB, clip, 'desk B');
    t.diagnostic(`desk B named desk A's unsaved edits after ${Date.now() - typed} ms`);
    await expectNoEditor(pageA, clip, 'desk A');
    await screenshot(pageB, `editing-shown-${store}`, { trim: true });

    // Desk B's first keystroke into the clip warns, and the keystroke is kept.
    await expectCount(pageB.locator('#editorWarning'), 0, 'no warning before typing');
    await control(pageB, 6001).press('End');
    await pageB.keyboard.type('乙');
    await expectText(pageB.locator('#editorWarning'), new RegExp(`^注意：${escaped(hostname())}/\\S+ 也在编辑这条素材`),
      'the first keystroke warns');
    await expectValue(control(pageB, 6001), `${storedTitle}乙`, 'the keystroke went into the box');
    await pageB.locator('#editorWarning .gotIt').click();
    await expectCount(pageB.locator('#editorWarning'), 0, 'the warning is dismissed');
    await control(pageB, 6001).fill('乙台先保存的标题');
    await expectEditorShown(pageA, clip, 'desk A');

    // Desk B saves first: its announcement goes; desk A keeps its edit and is offered the merge.
    await saveOn(pageB);
    await expectNoEditor(pageA, clip, 'desk A after desk B saved');
    await pageA.locator('#staleClip').waitFor({ timeout: 10000 });
    await expectValue(control(pageA, 6007), '甲台未保存的人物', 'desk A keeps its edit');
    await pageA.locator('#staleClip .mergeClip').click();
    await pageA.locator('#mergeView').waitFor();
    await expectText(mergeRow(pageA, '任务名称').locator('td.theirs .mergeText'), '乙台先保存的标题', 'theirs: the title saved');
    await expectText(mergeRow(pageA, '任务名称').locator('td.mine .mergeText'), storedTitle, 'mine: the title loaded');
    await expectText(mergeRow(pageA, '人物').locator('td.mine .mergeText'), '甲台未保存的人物', 'mine: the edit');
    const soundBiteRow = mergeRow(pageA, '第 1 条 同期声');
    await expectText(soundBiteRow.locator('td.theirs .mergeText'), storedSoundBite, 'theirs: the soundbite stored');
    await expectText(soundBiteRow.locator('td.mine .mergeText'), '甲台改的同期声', 'mine: the soundbite typed');
    await expectCount(pageA.locator('#mergeView tr.mergeRow'), 3, 'only the fields that differ');
    assert.equal(await mergeRow(pageA, '人物').locator('td.mine input').isChecked(), true, 'mine is kept unless told');
    await screenshot(pageA, `editing-merge-${store}`, { trim: true });
    await mergeRow(pageA, '任务名称').locator('td.theirs input').check();
    await pageA.locator('#mergeView .mergeApply').click();
    await expectText(pageA.locator('#mergeNote span'), /^已合并/, 'the merge is made');
    await expectCount(pageA.locator('#mergeView'), 0, 'the merge view closes');
    await expectValue(control(pageA, 6001), '乙台先保存的标题', 'the merge takes their title');
    await expectValue(control(pageA, 6007), '甲台未保存的人物', 'and keeps my edit');
    await expectCount(pageA.locator('#staleClip'), 0, 'the clip is the library\'s newest again');
    await expectEditorShown(pageB, clip, 'desk B after the merge');

    // The merge saves like any edit, and desk B, which holds nothing unsaved, shows it.
    await saveOn(pageA);
    await expectNoEditor(pageB, clip, 'desk B after desk A saved');
    await expectValue(control(pageB, 6007), '甲台未保存的人物', 'desk B loads the merge');
    await expectValue(control(pageB, 6001), '乙台先保存的标题', 'with its own title');
    await expectValue(await firstSoundBite(pageB), '甲台改的同期声', 'and the soundbite kept by the merge');
    await chooseTab(pageB, '通稿基本信息');

    // A workstation that stops takes its announcement with it.
    await control(pageA, 6008).fill('甲台又改的事件');
    await expectEditorShown(pageB, clip, 'desk B, desk A editing again');
    await deskA.stop();
    await expectNoEditor(pageB, clip, 'desk B after desk A stopped');
    assert.deepEqual(pageA.errors, []);
    assert.deepEqual(pageB.errors, []);
  });
}
