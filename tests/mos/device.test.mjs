// tgedit mos against a real NCS (the connector, isNCS): machine info, every clip listed once, a
// save reaching the NCS as the next revision, a refused save sending nothing, a drop-frame
// clip's exact length.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { scratch, startNcs, startDevice, connect, clips, tgedit, start, text, waitUntil, MOS_ID } from './mos-harness.mjs';

async function setUp(t) {
  const { dir, library } = scratch(t);
  const ncs = await startNcs(t);
  const device = await startDevice(t, library, ncs.ports);
  const link = await connect(t, ncs, device.ports);
  return { dir, library, ncs, device, link };
}

function objTag(message, name) {
  const m = new RegExp(`<${name}>([^<]*)</${name}>`).exec(message);
  return m ? m[1] : undefined;
}

test('the NCS reads the machine info: the profiles the device does', async (t) => {
  const { link } = await setUp(t);
  const info = await link.device.requestMachineInfo();
  assert.equal(text(info.ID), MOS_ID);
  assert.equal(text(info.mosRev), '2.8.5');
  assert.equal(info.supportedProfiles.deviceType, 'MOS');
  for (const p of [0, 1, 2, 4]) assert.equal(info.supportedProfiles[`profile${p}`], true, `profile ${p}`);
  for (const p of [3, 5, 6, 7]) assert.equal(info.supportedProfiles[`profile${p}`], false, `profile ${p}`);
});

test('mosReqAll lists every clip once, a drop-frame clip with its exact frame count', async (t) => {
  const { library, ncs, link } = await setUp(t);
  const since = Date.now();
  const ack = await link.device.sendRequestAllMOSObjects();
  assert.equal(ack.Status, 'ACK');
  const listing = await ncs.waitForRaw((m) => m.includes('<mosListAll>'), 10000, since);
  const expected = clips(library);
  assert.ok(expected.length >= 5);
  for (const clip of expected) {
    const count = listing.split(`<objID>${clip.guid}</objID>`).length - 1;
    assert.equal(count, 1, `${clip.name} listed ${count} times`);
  }
  const listed = [...listing.matchAll(/<objID>/g)].length;
  assert.equal(listed, expected.length);
  // The connector parsed the same objects.
  const harbour = expected.find((c) => c.name === 'Harbour interview');
  await waitUntil(() => link.objects.some((o) => text(o.ID) === harbour.guid), 5000, 'the NCS takes the listing');
  const object = link.objects.find((o) => text(o.ID) === harbour.guid);
  const xml = listing.slice(listing.indexOf(`<objID>${harbour.guid}</objID>`));
  assert.equal(objTag(xml, 'objTB'), '29.97');
  assert.equal(objTag(xml, 'objDur'), String(30 * 60 * 90));  // 162000 frames, none dropped
  assert.equal(Number(object.Duration), 162000);
  assert.equal(Number(object.TimeBase), 29.97);
});

test('a save reaches the NCS as mosObj with the next revision; a refused save sends nothing', async (t) => {
  const { dir, library, ncs } = await setUp(t);
  const news = clips(library).find((c) => c.name === '城市防汛演练');
  const subtitles = path.join(dir, 'cues.srt');
  writeFileSync(subtitles, '1\n00:00:01,000 --> 00:00:02,000\n记者现场\n');

  const before = Date.now();
  const saved = tgedit(['import', news.guid, subtitles, '--library', library]);
  assert.equal(saved.code, 0, saved.out);
  const committed = Date.now();
  const sent = await ncs.waitForRaw((m) => m.includes('<mosObj>') && m.includes(news.guid), 10000, before);
  t.diagnostic(`mosObj received ${Date.now() - committed} ms after the save's command ended`);
  assert.equal(objTag(sent, 'objRev'), '1');
  assert.equal(objTag(sent, 'status'), 'UPDATED');
  assert.match(sent, /<mosSchema>urn:tonggao:mos:shot-log:1<\/mosSchema>/);
  assert.match(sent, /<soundBite>记者现场<\/soundBite>/);

  // Another editor holds the clip: the save is refused and the NCS hears nothing of it.
  const holder = start(t, ['lock', news.guid, '--library', library], 'tgedit lock');
  await holder.waitFor(/holding the right to update/);
  const refusedAt = Date.now();
  const refused = tgedit(['import', news.guid, subtitles, '--library', library]);
  assert.notEqual(refused.code, 0, refused.out);
  await new Promise((r) => setTimeout(r, 1500));
  const after = ncs.raw.filter((r) => r.at >= refusedAt && r.message.includes('<mosObj>') && r.message.includes(news.guid));
  assert.deepEqual(after.map((r) => objTag(r.message, 'objRev')), []);
  await holder.stop();
});
