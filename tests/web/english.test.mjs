// The desk in English: `tgedit --help` says what --language changes, every text of the page's own
// is in English over a whole journey (export and import reports, the restart's notices, the
// position box), also when the language changes after the texts were shown; the module's windows
// keep the texts the module gives them.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import {
  scratch, startTgedit, launchBrowser, openDesk, screenshot, control, expectText, expectCount, dropClip,
  longClip, boxText, eventually, tgeditPath, listRows, chooseTab,
} from './desk-harness.mjs';

const CJK = /[\u3000-\u303f\u3400-\u9fff\uff00-\uffef]/;

// Every text the page itself shows (text, placeholders, titles, accessible names), outside the
// module's windows.
const pageTexts = (page) => page.evaluate(() => {
  const out = [];
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let n = walker.nextNode(); n; n = walker.nextNode()) {
    const el = n.parentElement;
    if (!el || el.closest('.win, #language, script, style') || !el.checkVisibility()) continue;
    const text = n.textContent.trim();
    if (text) out.push(text);
  }
  for (const el of document.querySelectorAll('[placeholder], [title], [aria-label]')) {
    if (el.closest('.win, #language') || !el.checkVisibility()) continue;
    for (const name of ['placeholder', 'title', 'aria-label']) if (el.getAttribute(name)) out.push(el.getAttribute(name));
  }
  return out;
});

// What the module and the library give (window texts, its messages, clip names), which the
// page shows as they are.
function givenTexts(state, clips) {
  const texts = new Set(clips.map((c) => c.name));
  const walk = (list) => {
    for (const w of list || []) {
      if (w.text) texts.add(w.text);
      for (const item of (w.tab && w.tab.items) || []) texts.add(item.text);
      walk(w.children);
    }
  };
  walk(state.windows);
  for (const m of state.messages || []) texts.add(m.text);
  return [...texts].filter(Boolean).sort((a, b) => b.length - a.length);
}

async function expectEnglish(page, desk, what) {
  const given = givenTexts(await page.evaluate(() => window.tgDesk.state()), await desk.clips());
  const left = (await pageTexts(page)).map((text) => given.reduce((t, g) => t.split(g).join(''), text))
    .filter((text) => CJK.test(text));
  assert.deepEqual(left, [], `${what}: the page's own texts are in English`);
}

test('tgedit --help says what --language changes', () => {
  const help = execFileSync(tgeditPath(), ['--help'], { encoding: 'utf8' }).replace(/\s+/g, ' ');
  assert.match(help, /--language zh\|en the language of the page \(its own texts\) and of the texts the edit module asks the host to translate/);
  assert.match(help, /the module's windows keep the texts of their templates/);
  assert.doesNotMatch(help, /the language of the window texts/);
});

test('with --language en every text of the page is English over a journey', async (t) => {
  const { library } = scratch(t);
  const browser = await launchBrowser(t);
  let desk = await startTgedit(t, library, { args: ['--language', 'en'] });
  const page = await openDesk(browser, desk);
  await expectEnglish(page, desk, 'empty desk');
  const clip = await longClip(desk);
  await dropClip(page, clip);
  await expectEnglish(page, desk, 'clip loaded');

  // Export and import reports.
  await page.locator('#exchangeFormat option[value="ninjs"]').waitFor({ state: 'attached' });
  await page.locator('#exchangeFormat').selectOption('ninjs');
  await Promise.all([page.waitForEvent('download'), page.locator('#exchangeExport').click()]);
  await expectText(page.locator('#exchangeNote'), /^Exported .*\.json · Not carried by this format: \d+$/, 'export noted');
  await chooseTab(page, '场记和同期声');
  const before = await listRows(page).count();
  const markers = 'Name\tDescription\tIn\tOut\tDuration\n' + 'imported\tnote\t00:00:02:00\t00:00:04:00\t\n'
    + 'beyond\t\t00:00:07:30\t00:00:08:00\t\n';
  await page.locator('#exchangeFile').setInputFiles({ name: 'markers.tsv', mimeType: 'text/tab-separated-values', buffer: Buffer.from(markers) });
  await expectCount(page.locator('#exchangeEntries tbody tr'), 2, 'entries offered');
  await expectEnglish(page, desk, 'import offered');
  await page.locator('#exchangeSave').click();
  await expectCount(listRows(page), before + 2, 'kept entries on the log page');
  await expectText(page.locator('#exchangeNote'), 'Entries added: 2', 'addition noted');
  await expectEnglish(page, desk, 'entries added');

  // A change of language says the reports again.
  await page.locator('#language').selectOption('zh');
  await expectText(page.locator('#exchangeNote'), '已添加条目：2', 'said again in Chinese');
  await page.locator('#language').selectOption('en');
  await expectText(page.locator('#exchangeNote'), 'Entries added: 2', 'and in English');

  // The restart's notices and the position box.
  await chooseTab(page, '通稿基本信息');
  await control(page, 6009).fill('rain');
  await control(page, 6009).blur();
  await eventually('tgedit has the text', async () => ({ ok: boxText(await desk.state(), 6009) === 'rain' }));
  await expectText(page.locator('#unsavedMark'), '● Unsaved changes', 'the unsaved mark');
  await page.locator('#language').selectOption('zh');
  await expectText(page.locator('#unsavedMark'), '● 有未保存的修改', 'the mark said again in Chinese');
  await page.locator('#language').selectOption('en');
  await expectText(page.locator('#unsavedMark'), '● Unsaved changes', 'and in English');
  await desk.stop();
  await expectText(page.locator('#status'), /^Connection to tgedit lost, reconnecting…$/, 'the lost line in English');
  desk = await startTgedit(t, library, { args: ['--language', 'en'] });
  const notice = page.locator('#notices .notice[data-kind="restart"]');
  await notice.waitFor({ timeout: 15000 });
  await expectText(notice.locator('p').first(), /^tgedit was restarted: the unsaved changes are still on this page/, 'restart notice');
  await expectEnglish(page, desk, 'restart offer');
  await page.locator('#language').selectOption('zh');
  await expectText(notice.locator('p').first(), /^tgedit 已重新启动/, 'the notice said again in Chinese');
  await page.locator('#language').selectOption('en');
  await expectText(notice.locator('p').first(), /^tgedit was restarted/, 'and in English');
  await notice.locator('button.replay').click();
  await expectText(page.locator('#notices .notice[data-kind="replayed"]'), /^1 change\(s\) replayed into clip/, 'replay banner');
  await expectEnglish(page, desk, 'replayed');
  await screenshot(page, 'english-desk');
  assert.deepEqual(page.errors, []);
});

test('the position box and the media panels speak the page\'s language', async (t) => {
  const { library } = scratch(t);
  const browser = await launchBrowser(t);
  const desk = await startTgedit(t, library);
  const page = await openDesk(browser, desk);
  await page.locator('#language').selectOption('en');
  await expectText(page.locator('#bar [data-t="language"]'), 'Language', 'the page is in English');
  assert.equal(await page.locator('#viewerGoto').getAttribute('placeholder'), 'Go to timecode');
  await expectEnglish(page, desk, 'switched to English');
});
