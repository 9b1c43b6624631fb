// A library of a few thousand clips on the desk: the list draws only the rows in view and reads
// the rest as the user scrolls to them, and a clip another workstation renames shows in its row
// without the list (or the page) being read again whole.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { startTgedit, throwawayPostgres, launchBrowser, openDesk, eventually } from './desk-harness.mjs';

const CLIPS = 3000;
const row = (page, name) => page.locator('#clips tbody tr[data-clip]')
  .filter({ has: page.locator('td:first-child').getByText(name, { exact: true }) });

test('a far clip is found by scrolling, and another workstation\'s rename shows in its row alone', async (t) => {
  const conninfo = await throwawayPostgres(t);
  if (!conninfo) return;
  const folder = mkdtempSync(path.join(tmpdir(), 'tgcliplist-'));
  t.after(() => rmSync(folder, { recursive: true, force: true }));
  const sql = (text) => execFileSync('psql', ['-XAtq', '-v', 'ON_ERROR_STOP=1', '-d', conninfo, '-c', text],
    { encoding: 'utf8' }).trim();
  const desk = await startTgedit(t, conninfo, { runtime: path.join(folder, 'run') });
  // Made by SQL: a newsroom's import, fast enough for thousands.
  sql(`INSERT INTO clip (guid, name, length_frames, video_standard, audio_channels, media_classes, created_ms,
         modified_ms) SELECT upper(lpad(to_hex(i), 8, '0') || '-0000-4000-8000-' || lpad(to_hex(i), 12, '0')),
         'clip ' || lpad(i::text, 5, '0'), 250, 1, 2, 3, 0, 0 FROM generate_series(1, ${CLIPS}) AS i`);
  const total = Number(sql('SELECT count(*) FROM clip'));
  const browser = await launchBrowser(t);
  const page = await openDesk(browser, desk);
  const reads = [];
  page.on('request', (r) => { if (r.url().includes('/api/clips')) reads.push(new URL(r.url()).search); });
  await page.evaluate(() => { window.notReloaded = true; });
  await row(page, 'clip 00001').waitFor({ timeout: 15000 }).catch(async (e) => {
    const rows = await page.locator('#clips tbody tr').evaluateAll((r) => r.map((x) => `${x.className}|${x.style.height}|${x.textContent}`));
    assert.fail(`${e.message}\n${rows.length} rows: ${rows.slice(0, 8).join('\n')}\nreads: ${reads.join(' ')}`);
  });

  // The far rows come as the user scrolls to them; the list never holds the whole library.
  const far = 'clip 02900';
  await page.locator('#clips').hover();
  await eventually(`${far} in view`, async () => {
    if (await row(page, far).count() && await row(page, far).isVisible()) return { ok: true };
    const first = Number(await page.locator('#clips tbody tr[data-clip]').first().getAttribute('data-index'));
    await page.mouse.wheel(0, first < 2870 ? 4000 : -300);
    return { ok: false, value: first };
  }, 30000);
  await row(page, far).scrollIntoViewIfNeeded();
  const drawnRows = await page.locator('#clips tbody tr[data-clip]').count();
  assert.ok(drawnRows < 300, `${drawnRows} rows drawn of ${total}`);
  assert.ok(reads.every((q) => /limit=\d+|clips=/.test(q)), `every read a window: ${reads.join(' ')}`);

  // The rows keep what the user does to them: a click chooses the row.
  await row(page, far).click();
  await eventually('the far row chosen', async () => ({ ok: await row(page, far).getAttribute('aria-selected') === 'true' }));

  // Another workstation renames the clip: its row alone is read again.
  reads.length = 0;
  const guid = await row(page, far).getAttribute('data-clip');
  sql(`UPDATE clip SET name = 'renamed elsewhere', revision = revision + 1 WHERE guid = '${guid}'`);
  await row(page, 'renamed elsewhere').waitFor({ timeout: 15000 });
  assert.equal(await row(page, 'renamed elsewhere').getAttribute('data-clip'), guid);
  assert.ok(await page.evaluate(() => window.notReloaded), 'the page was not loaded again');
  assert.ok(reads.length > 0 && reads.every((q) => q.includes('clips=')), `only the named row read: ${reads.join(' ')}`);
  assert.deepEqual(page.errors, []);
});
