// The NCS restarted under a running device: the device tries again after waits that grow, and
// once the NCS is back on its ports it hears of what was saved while it was away.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { scratch, startNcs, startDevice, connect, clips, tgedit, waitUntil, portsToComeBackTo } from './mos-harness.mjs';

function objTag(message, name) {
  const m = new RegExp(`<${name}>([^<]*)</${name}>`).exec(message);
  return m ? m[1] : undefined;
}

// The device's "trying again in N ms" lines of its lower port after offset, with when each came.
function retries(device, lines, offset) {
  const re = /the NCS's lower port: [^\n]*; trying again (?:in|every) (\d+) ms/g;
  re.lastIndex = offset;
  for (let m; (m = re.exec(device.output())) !== null;) {
    if (!lines.some((l) => l.index === m.index)) lines.push({ index: m.index, wait: Number(m[1]), at: Date.now() });
  }
  return lines;
}

test('the NCS restarted: the device reconnects after growing waits and sends what changed meanwhile', async (t) => {
  const { dir, library } = scratch(t);
  const first = await startNcs(t, await portsToComeBackTo());
  const ports = first.ports;
  const device = await startDevice(t, library, ports);
  await connect(t, first, device.ports);
  await device.waitFor(/connected to the NCS's lower port/);

  const news = clips(library).find((c) => c.name === '城市防汛演练');
  const revision = JSON.parse(tgedit(['show', news.guid, '--json', '--library', library]).out).revision;

  // The NCS goes away; its ports refuse connections until it is back.
  const offset = device.output().length;
  await first.ncs.dispose();
  const lines = [];
  await waitUntil(() => retries(device, lines, offset).length >= 1, 10000, 'the device notices the NCS is gone');

  const subtitles = path.join(dir, 'cues.srt');
  writeFileSync(subtitles, '1\n00:00:01,000 --> 00:00:02,000\n停电期间的采访\n');
  const saved = tgedit(['import', news.guid, subtitles, '--library', library]);
  assert.equal(saved.code, 0, saved.out);

  // 250, 500, 1000, 2000 ms: each wait twice the one before, and really waited.
  await waitUntil(() => retries(device, lines, offset).length >= 5, 15000, 'the device tries again five times');
  const waits = lines.slice(0, 5).map((l) => l.wait);
  for (let i = 1; i < waits.length; ++i) assert.equal(waits[i], waits[i - 1] * 2, `waits ${waits}`);
  for (let i = 1; i < 5; ++i) {
    const waited = lines[i].at - lines[i - 1].at;
    assert.ok(waited >= lines[i - 1].wait * 0.8, `waited ${waited} ms after announcing ${lines[i - 1].wait} ms`);
  }

  // The NCS is back on the same ports: the device connects by itself, and the save comes through.
  const since = Date.now();
  const second = await startNcs(t, ports);
  const link = await connect(t, second, device.ports);
  const sent = await second.waitForRaw((m) => m.includes('<mosObj>') && m.includes(news.guid), 30000, since);
  assert.equal(objTag(sent, 'objRev'), String(revision + 1));
  assert.equal(objTag(sent, 'status'), 'UPDATED');
  assert.match(sent, /<soundBite>停电期间的采访<\/soundBite>/);
  await waitUntil(() => link.objects.some((o) => String(o.ID?._mosString128 ?? o.ID) === news.guid), 5000,
    'the NCS takes the object');
  // Sent once: nothing of the clip is repeated.
  await new Promise((r) => setTimeout(r, 500));
  const copies = second.raw.filter((r) => r.message.includes('<mosObj>') && r.message.includes(news.guid));
  assert.equal(copies.length, 1);
});
