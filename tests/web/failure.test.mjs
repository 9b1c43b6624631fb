// What the page says when the library behind tgedit fails, in the page's language: a library
// that cannot be read (an immutable journal beside an SQLite file, a stopped PostgreSQL server),
// a clip whose stored value cannot be read, and a PostgreSQL desk without a media cache that is
// handed a file. The desk goes on answering throughout.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import {
  scratch, startTgedit, launchBrowser, openDesk, expectText, throwawayPostgres, testMedia, runtimeDir,
} from './desk-harness.mjs';

const statusLine = (page) => page.locator('#status');
const row = (page, clip) => page.locator(`#clips tbody tr[data-clip="${clip.guid}"]`);

async function search(page, text) {
  const box = page.locator('#librarySearch');
  await box.fill('');
  await box.pressSequentially(text, { delay: 30 });
}

function setImmutable(file, on) {
  try {
    execFileSync('chattr', [on ? '+i' : '-i', file], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
}

test('a library that cannot be read is named as such, in the page\'s language', async (t) => {
  const { library } = scratch(t);
  const desk = await startTgedit(t, library);
  const [first, second] = await desk.clips();
  const browser = await launchBrowser(t);
  const page = await openDesk(browser, desk);

  // A stored value of an odd number of bytes is no text: the drop says why.
  execFileSync('sqlite3', [library, `UPDATE attribute_value SET value = x'414243' WHERE id =
    (SELECT min(value_id) FROM clip_attribute WHERE clip_guid = '${second.guid}')`]);
  await row(page, second).dragTo(page.locator('#screen .win.top[data-class="CTGEditWindow"]'));
  await expectText(statusLine(page), /^媒体库出错，这次操作没有执行。媒体库的原因：.*odd number of bytes/, 'odd value');

  const shm = `${library}-shm`;
  if (!setImmutable(shm, true)) {
    t.skip('marking a file immutable needs CAP_LINUX_IMMUTABLE on a file system that keeps the mark');
    return;
  }
  // Mended before the test's folder is removed, which an immutable file would stop.
  try {
    await unreadable(page, desk, first);
  } finally {
    setImmutable(shm, false);
  }
  assert.deepEqual(page.errors, []);
});

async function unreadable(page, desk, first) {
  await row(page, first).dblclick();
  await expectText(statusLine(page), /^媒体库出错，这次操作没有执行。媒体库的原因：.*immutable/, 'view, in Chinese');
  assert.doesNotMatch(await statusLine(page).textContent(), /已没有这条素材/, 'the clip is not called missing');
  await search(page, '防汛');
  await expectText(page.locator('#searchResults'), /媒体库出错/, 'search, in Chinese');

  await page.locator('#language').selectOption('en');
  await row(page, first).dblclick();
  await expectText(statusLine(page), /^The media library failed; nothing was done\. The library says: .*immutable/,
    'view, in English');
  await search(page, 'flood');
  await expectText(page.locator('#searchResults'), /The media library failed/, 'search, in English');
  assert.equal((await desk.api('/api/state')).status, 200, 'the desk still answers');
}

test('on PostgreSQL: no media cache and a stopped server are named as such', async (t) => {
  const conninfo = await throwawayPostgres(t);
  if (!conninfo) return;
  const { dir } = scratch(t);
  const desk = await startTgedit(t, conninfo, { runtime: runtimeDir(path.join(dir, 'lib')) });
  const [clip] = await desk.clips();
  const browser = await launchBrowser(t);
  const page = await openDesk(browser, desk);

  const chooser = page.waitForEvent('filechooser');
  await page.locator('#importMedia').click();
  await (await chooser).setFiles([testMedia('p30_0ch.mov')]);
  await expectText(page.locator('#importNotes li[data-file="p30_0ch.mov"]'),
    /这个编辑台不收素材文件.*--media-cache/, 'the upload says what the desk needs');

  const folder = /host=(\S+)/.exec(conninfo)[1];
  execFileSync(path.resolve('..', '..', 'scripts', 'throwaway-postgres'), ['stop', folder]);
  await row(page, clip).dblclick();
  await expectText(statusLine(page), /^媒体库出错，这次操作没有执行。媒体库的原因：/, 'view with the server down');
  assert.doesNotMatch(await statusLine(page).textContent(), /已没有这条素材/, 'the clip is not called missing');
  assert.equal((await desk.api('/api/state')).status, 200, 'the desk still answers');
});
