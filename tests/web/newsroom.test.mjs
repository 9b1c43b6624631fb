// The newsroom system beside the desk: a real NCS (npm's @mos-connection/connector, isNCS) and a
// real `tgedit mos` on the desk's library file. A save on the desk reaches the NCS as the next
// revision and a refused one sends nothing; a running order that uses the clip in the edit
// window shows in its library row, beside the edit window's title and as the item's passage in
// the clip adjust window; a story sent fills a clip's empty fields and the desk says which
// filled fields it kept.
import test from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import {
  startTgedit, launchBrowser, openDesk, screenshot, control, expectValue, expectText, dropClip, holdLock, messageBox,
  answerMessageBox, throwawayPostgres,
} from './desk-harness.mjs';
import { scratch, startNcs, startDevice, connect, tgedit, text, MOS_ID } from '../mos/mos-harness.mjs';

// The device (which makes the library) and the desk on one library, a file or a database of a
// throwaway PostgreSQL server, the NCS connected; null when PostgreSQL is not installed.
async function newsroom(t, store = 'sqlite') {
  const { dir, library: file } = scratch(t);
  const library = store === 'postgresql' ? await throwawayPostgres(t) : file;
  if (!library) return null;
  const ncs = await startNcs(t);
  const device = await startDevice(t, library, ncs.ports);
  const link = await connect(t, ncs, device.ports);
  const desk = await startTgedit(t, library, { runtime: path.join(dir, 'run') });
  const clips = await desk.clips();
  const named = (name) => clips.find((c) => c.name === name);
  const browser = await launchBrowser(t);
  const page = await openDesk(browser, desk);
  return { library, ncs, link, page, news: named('城市防汛演练'), street: named('Street ambience (sound only)') };
}

const tagOf = (message, name) => (new RegExp(`<${name}>([^<]*)</${name}>`).exec(message) || [])[1];
const objectOf = (clip) => (m) => m.includes('<mosObj>') && m.includes(`<objID>${clip.guid}</objID>`);

test('a save on the desk reaches the NCS as the next revision; a refused save sends nothing', async (t) => {
  const { library, ncs, page, news } = await newsroom(t);
  const { revision } = JSON.parse(tgedit(['show', news.guid, '--json', '--library', library]).out);
  await dropClip(page, news);
  const since = Date.now();
  await control(page, 6001).fill('城市防汛演练（更新）');
  await control(page, 6018).click();
  assert.equal(await messageBox(page), '保存成功');
  await answerMessageBox(page);
  const sent = await ncs.waitForRaw((m) => objectOf(news)(m) && tagOf(m, 'objRev') === String(revision + 1), 10000, since);
  assert.equal(tagOf(sent, 'objSlug'), '城市防汛演练（更新）');
  assert.equal(tagOf(sent, 'status'), 'UPDATED');

  // Another editor holds the clip: the save is refused. Once the right is back the same text is
  // saved as the revision after; nothing of the clip came between with that text.
  const holder = await holdLock(t, library, news.guid);
  const refusedAt = Date.now();
  await control(page, 6001).fill('被拒绝的标题');
  await control(page, 6018).click();
  assert.notEqual(await messageBox(page), '保存成功');
  await answerMessageBox(page);
  await holder.stop();
  await control(page, 6018).click();
  assert.equal(await messageBox(page), '保存成功');
  await answerMessageBox(page);
  await ncs.waitForRaw((m) => objectOf(news)(m) && tagOf(m, 'objRev') === String(revision + 2), 10000, refusedAt);
  const between = ncs.raw.filter((r) => r.at >= refusedAt && objectOf(news)(r.message) && r.message.includes('被拒绝的标题'));
  assert.deepEqual(between.map((r) => tagOf(r.message, 'objRev')), [String(revision + 2)]);
});

const row = (page, clip) => page.locator(`#clips tbody tr[data-clip="${clip.guid}"]`);

for (const store of ['sqlite', 'postgresql']) {
  test(`a running order on the clip shows in its row, beside the title and as its passage (${store})`, async (t) => {
    const room = await newsroom(t, store);
    if (!room) return;
    const { link, page, news } = room;
    await dropClip(page, news);
    const ack = await link.device.sendCreateRunningOrder({
      ID: 'RO-1800', Slug: '18点新闻',
      Stories: [
        { ID: 'S-1', Slug: '城市防汛', Number: '1', Items: [
          { ID: 'I-1', Slug: '防汛演练', ObjectID: news.guid, MOSID: MOS_ID, EditorialStart: 250, EditorialDuration: 500 },
        ] },
        { ID: 'S-2', Slug: '天气', Number: '2', Items: [] },
      ],
    });
    assert.equal(text(ack.Status), 'OK');

    await expectText(row(page, news).locator('.clipTag.uses'), '用于：18点新闻 / 城市防汛', 'the library row names the use');
    await expectText(page.locator('#editedUses'), '用于：18点新闻 / 城市防汛', 'the edit window\'s title names the use');
    const band = page.locator('#useRanges .useRange');
    await expectText(band, '00:00:10:00-00:00:30:00', 'the clip adjust window marks the passage');
    assert.equal(await band.getAttribute('data-start'), '250');
    assert.equal(await band.getAttribute('data-duration'), '500');
    // On the scale of the clip's 4,512 frames.
    const [strip, mark] = [await page.locator('#useRanges').boundingBox(), await band.boundingBox()];
    assert.ok(Math.abs((mark.x - strip.x) / strip.width - 250 / 4512) < 0.01, 'the passage starts at frame 250');
    assert.ok(Math.abs(mark.width / strip.width - 500 / 4512) < 0.01, 'the passage lasts 500 frames');
    // The module's own caption is as the module gives it.
    await expectText(page.locator('#screen .win.top[data-class="CTGEditWindow"] > .caption .captionText'), /^[^用]*$/,
      'the edit window\'s caption carries no use');
    await screenshot(page, `newsroom-uses-${store}`, { trim: true });

    // A second story on the clip joins the first under its running order; a deleted running order goes.
    assert.equal(text((await link.device.sendROInsertStories({ RunningOrderID: 'RO-1800', StoryID: '' }, [
      { ID: 'S-3', Slug: '晚间回顾', Number: '3', Items: [{ ID: 'I-3', Slug: '', ObjectID: news.guid, MOSID: MOS_ID }] },
    ])).Status), 'OK');
    await expectText(page.locator('#editedUses'), '用于：18点新闻 / 城市防汛、晚间回顾', 'the title names both stories');
    assert.equal(text((await link.device.sendDeleteRunningOrder('RO-1800')).Status), 'OK');
    await expectText(page.locator('#editedUses'), '', 'the title names no use once the running order is gone');
    await expectText(page.locator('#useRanges'), '', 'and the passage is gone');
  });
}

test('a story sent fills the empty fields, and the desk says which filled ones it kept', async (t) => {
  const { link, page, news, street } = await newsroom(t);
  await dropClip(page, street);
  assert.equal(text((await link.device.sendCreateRunningOrder({
    ID: 'RO-1800', Slug: '18点新闻',
    Stories: [{ ID: 'S-1', Slug: '城市防汛', Number: '1', Items: [
      { ID: 'I-1', Slug: '防汛演练', ObjectID: news.guid, MOSID: MOS_ID, EditorialStart: 250, EditorialDuration: 500 },
    ] }],
  })).Status), 'OK');
  await expectText(row(page, news).locator('.clipTag.uses'), '用于：18点新闻 / 城市防汛', 'the row names the use');
  const ack = await link.device.sendRunningOrderStory({
    RunningOrderId: 'RO-1800', ID: 'S-1', Slug: '城市防汛', Number: '1',
    Body: [
      { Type: 'p', Content: '今天上午，市防汛指挥部在滨江公园组织演练。' },
      { Type: 'storyItem', Content: { ID: 'I-2', ObjectID: street.guid, MOSID: MOS_ID } },
    ],
  });
  assert.equal(text(ack.Status), 'OK');

  // The clip in the edit window had empty fields: the desk loads the story's title by itself,
  // and nothing was kept, so there is no line.
  await expectValue(control(page, 6001), '城市防汛', 'the empty title took the story\'s slug');
  assert.equal(await page.locator('#storyKept').isHidden(), true, 'nothing kept in the filled clip');

  // The journalist's own title, text and column stay; the row is tagged and, once loaded, the
  // page says what was kept with both texts.
  await expectText(row(page, news).locator('.clipTag.kept'), '稿件不同', 'the row says the story differs');
  await dropClip(page, news);
  await expectValue(control(page, 6001), '城市防汛演练在滨江公园举行', 'the journalist\'s title is kept');
  const kept = page.locator('#storyKept');
  await expectText(kept, new RegExp('^串联单「18点新闻 / 城市防汛」发来的稿件与这条素材已填的不同，保留了素材的：' +
    '标题「城市防汛演练在滨江公园举行」（稿件为「城市防汛」）；事件「[^」]+」（稿件为「今天上午，市防汛指挥部在滨江公园组织演练。」）；' +
    '栏目「城市新闻」（稿件为「18点新闻」）$'), 'the page says which fields were kept');
  assert.equal(await kept.isVisible(), true);
  await screenshot(page, 'newsroom-kept', { trim: true });
});
