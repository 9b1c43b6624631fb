// Two workstations on one library, each a tgedit with its own page: what one does shows on the
// other's page soon after (on PostgreSQL and on one SQLite file), and a desk whose listening
// connection to PostgreSQL was cut reads the library again when it is back.
import test from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { hostname, tmpdir } from 'node:os';
import path from 'node:path';
import {
  startTgedit, throwawayPostgres, holdLock, launchBrowser, openDesk, screenshot, control, expectValue, expectText,
  expectCount, eventually, messageBox, answerMessageBox, dropClip, longClip,
} from './desk-harness.mjs';

// Two desks on one library (a PostgreSQL database, or one SQLite file on this machine), each
// remembering its address in a folder of its own.
async function twoDesks(t, store = 'postgresql') {
  const folder = mkdtempSync(path.join(tmpdir(), 'tgdesks-'));
  t.after(() => rmSync(folder, { recursive: true, force: true }));
  const conninfo = store === 'postgresql' ? await throwawayPostgres(t) : null;
  if (store === 'postgresql' && !conninfo) return null;
  // A statement run on the library's server with psql; what it printed.
  const pg = conninfo && {
    sql: (text) => execFileSync('psql', ['-XAtq', '-v', 'ON_ERROR_STOP=1', '-d', conninfo, '-c', text], { encoding: 'utf8' }).trim(),
  };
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
  return { pg, library, deskA, deskB, pageA, pageB, clip };
}

async function saveOn(page) {
  await control(page, 6018).click();
  assert.equal(await messageBox(page), '保存成功');
  await answerMessageBox(page);
}

const holderTag = (page, clip) => page.locator(`#clips tbody tr[data-clip="${clip.guid}"] .clipTag.holder`);
const holderText = new RegExp(`^正在由 ${hostname().replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}/\\S+ 编辑$`);

for (const store of ['postgresql', 'sqlite']) {
  test(`a save on one workstation shows on the other, and so does who holds the clip (${store})`, async (t) => {
    const desks = await twoDesks(t, store);
    if (!desks) return;
    const { library, pageA, pageB, clip } = desks;

    await control(pageB, 6001).fill('乙台保存的标题');
    await saveOn(pageB);
    const saved = Date.now();
    await expectValue(control(pageA, 6001), '乙台保存的标题', 'desk A shows the title saved on desk B');
    t.diagnostic(`desk A showed desk B's save after ${Date.now() - saved} ms`);
    await expectCount(pageA.locator('#staleClip'), 0, 'desk A loaded the clip again by itself');

    // Another workstation takes the right to update: both pages name it, in the list and at the
    // edit window, and stop when it gives the right back.
    const holder = await holdLock(t, library, clip.guid);
    const taken = Date.now();
    for (const page of [pageA, pageB]) {
      await expectText(holderTag(page, clip), holderText, 'the clip list names the holder');
      await expectText(page.locator('#editedHolder'), holderText, 'the edit window names the holder');
    }
    t.diagnostic(`the pages named the holder after ${Date.now() - taken} ms`);
    await screenshot(pageA, `workstations-holder-${store}`, { trim: true });
    await holder.stop();
    for (const page of [pageA, pageB]) {
      await expectCount(holderTag(page, clip), 0, 'the holder is gone from the list');
      await expectCount(page.locator('#editedHolder:not([hidden])'), 0, 'the holder is gone from the edit window');
    }
  });
}

test('edits made here are kept when another workstation saves; the page offers the reload', async (t) => {
  const desks = await twoDesks(t);
  if (!desks) return;
  const { pageA, pageB } = desks;
  const title = await control(pageA, 6001).inputValue();

  await control(pageA, 6007).fill('甲台未保存的人物');
  await control(pageA, 6001).click();
  await control(pageB, 6001).fill('乙台的新标题');
  await saveOn(pageB);
  await pageA.locator('#staleClip').waitFor({ timeout: 10000 });
  await expectValue(control(pageA, 6007), '甲台未保存的人物', 'the edit made on desk A stays');
  await expectValue(control(pageA, 6001), title, 'desk A was not loaded again over its edit');
  await screenshot(pageA, 'workstations-stale', { trim: true });

  await pageA.locator('#staleClip .reloadClip').click();
  await expectValue(control(pageA, 6001), '乙台的新标题', 'the reload brings the title saved on desk B');
  await expectCount(pageA.locator('#staleClip'), 0, 'the notice is gone after the reload');
});

test('a desk whose listening connection was cut reads the library again when it is back', async (t) => {
  const desks = await twoDesks(t);
  if (!desks) return;
  const { pg, deskA, pageA, clip } = desks;
  const before = (await deskA.state()).library.changes;

  // A change that no notification tells (triggers off for this session), as one made while
  // the listeners were away, then the listeners' connections cut.
  pg.sql(`SET session_replication_role = replica; UPDATE clip SET name = '改名于断线时' WHERE guid = '${clip.guid}'`);
  const cut = Number(pg.sql("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE query = 'LISTEN tgedit_library'"));
  assert.ok(cut >= 2, `both desks listen (cut ${cut})`);

  await eventually('desk A heard that it must read everything again', async () => {
    const changes = (await deskA.state()).library.changes;
    return { ok: changes > before, value: changes };
  });
  await expectText(pageA.locator(`#clips tbody tr[data-clip="${clip.guid}"] td`).first(), /^改名于断线时/,
    'desk A shows the name changed while it was cut off');
  const listening = Number(pg.sql("SELECT count(*) FROM pg_stat_activity WHERE query = 'LISTEN tgedit_library'"));
  assert.ok(listening >= 2, `both desks listen again (${listening})`);
});
