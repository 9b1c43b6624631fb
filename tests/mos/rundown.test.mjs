// Running orders from a real NCS (the connector, isNCS): kept in the library per clip, changed
// by element actions, and a story sent filling a clip's empty story fields.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { scratch, startNcs, startDevice, connect, clips, tgedit, text, MOS_ID } from './mos-harness.mjs';

async function setUp(t) {
  const { dir, library } = scratch(t);
  const ncs = await startNcs(t);
  const device = await startDevice(t, library, ncs.ports);
  const link = await connect(t, ncs, device.ports);
  return { dir, library, ncs, device, link };
}

function bulletin(clip) {
  return {
    ID: 'RO-1800',
    Slug: '18点新闻',
    Stories: [
      { ID: 'S-1', Slug: '城市防汛', Number: '1', Items: [
        { ID: 'I-1', Slug: '防汛演练', ObjectID: clip.guid, MOSID: MOS_ID, EditorialStart: 250, EditorialDuration: 500 },
      ] },
      { ID: 'S-2', Slug: '天气', Number: '2', Items: [] },
    ],
  };
}

test('roCreate keeps the running order, its stories and the item on the clip; actions change it', async (t) => {
  const { library, link } = await setUp(t);
  const clip = clips(library).find((c) => c.name === 'Harbour interview');
  const ack = await link.device.sendCreateRunningOrder(bulletin(clip));
  assert.equal(text(ack.Status), 'OK');
  const again = await link.device.sendCreateRunningOrder(bulletin(clip));
  assert.match(text(again.Status), /^NACK: .*exists already/);

  let ro = await link.device.sendRequestRunningOrder('RO-1800');
  assert.equal(text(ro.Slug), '18点新闻');
  assert.deepEqual(ro.Stories.map((s) => text(s.ID)), ['S-1', 'S-2']);
  const item = ro.Stories[0].Items[0];
  assert.equal(text(item.ObjectID), clip.guid);
  assert.equal(Number(item.EditorialStart), 250);
  assert.equal(Number(item.EditorialDuration), 500);

  // Stories swap; a move naming a story the order lacks changes nothing.
  assert.equal(text((await link.device.sendROSwapStories({ RunningOrderID: 'RO-1800' }, 'S-1', 'S-2')).Status), 'OK');
  const bad = await link.device.sendROMoveStories({ RunningOrderID: 'RO-1800', StoryID: '' }, ['S-9']);
  assert.match(text(bad.Status), /^NACK/);
  ro = await link.device.sendRequestRunningOrder('RO-1800');
  assert.deepEqual(ro.Stories.map((s) => text(s.ID)), ['S-2', 'S-1']);

  assert.equal(text((await link.device.sendMetadataReplace({ ID: 'RO-1800', Slug: '18点新闻（修改）' })).Status), 'OK');
  assert.equal(text((await link.device.sendReadyToAir({ ID: 'RO-1800', Status: 'READY' })).Status), 'OK');
  ro = await link.device.sendRequestRunningOrder('RO-1800');
  assert.equal(text(ro.Slug), '18点新闻（修改）');

  assert.equal(text((await link.device.sendDeleteRunningOrder('RO-1800')).Status), 'OK');
  await assert.rejects(link.device.sendRequestRunningOrder('RO-1800'));
});

test('roStorySend fills the empty story fields as a save and keeps the filled ones', async (t) => {
  const { library, ncs, link } = await setUp(t);
  const clip = clips(library).find((c) => c.name === 'Harbour interview');
  assert.equal(text((await link.device.sendCreateRunningOrder(bulletin(clip))).Status), 'OK');
  const story = {
    RunningOrderId: 'RO-1800', ID: 'S-1', Slug: '城市防汛', Number: '1',
    Body: [
      { Type: 'p', Content: '今天上午，市防汛指挥部在滨江公园组织演练。' },
      { Type: 'storyItem', Content: { ID: 'I-1', ObjectID: clip.guid, MOSID: MOS_ID } },
      { Type: 'p', Content: '多部门联合处置险情。' },
    ],
  };
  const ack = await link.device.sendRunningOrderStory(story);
  assert.equal(text(ack.Status), 'OK');
  let shown = JSON.parse(tgedit(['show', clip.guid, '--json', '--library', library]).out);
  assert.equal(shown.revision, 1);
  assert.equal(shown.tongGao.strTongGaoTitle, '城市防汛');
  assert.equal(shown.tongGao.strWhat, '今天上午，市防汛指挥部在滨江公园组织演练。\n多部门联合处置险情。');
  assert.equal(shown.tongGao.strBelongColumn, '18点新闻');

  // The news clip's journalist has a title and a text of her own: those stay, the difference is said.
  const news = clips(library).find((c) => c.name === '城市防汛演练');
  const before = JSON.parse(tgedit(['show', news.guid, '--json', '--library', library]).out);
  const sentAt = Date.now();
  const kept = await link.device.sendRunningOrderStory({ ...story, Body: [
    { Type: 'p', Content: '另一段文字' }, { Type: 'storyItem', Content: { ID: 'I-2', ObjectID: news.guid, MOSID: MOS_ID } }] });
  assert.equal(text(kept.Status), 'OK');
  const reply = await ncs.waitForRaw((m) => m.includes('<roAck>') && m.includes(news.guid), 5000, sentAt);
  assert.match(reply, /kept title &quot;城市防汛演练在滨江公园举行&quot; \(the story has &quot;城市防汛&quot;\)/);
  assert.match(reply, /kept[^<]*what &quot;市防汛指挥部组织多部门联合演练/);
  shown = JSON.parse(tgedit(['show', news.guid, '--json', '--library', library]).out);
  assert.equal(shown.tongGao.strTongGaoTitle, before.tongGao.strTongGaoTitle);
  assert.equal(shown.tongGao.strWhat, before.tongGao.strWhat);
});
