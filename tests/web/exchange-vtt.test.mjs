// The WebVTT files tgedit writes, read by a WebVTT parser that is not ours: no errors, and the
// cues with their times and texts, and no voice the log does not name. The files come from exchange_samples
// (TG_EXCHANGE_SAMPLES names their folder); without it there is nothing to check.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import pkg from 'webvtt-parser';

const { WebVTTParser } = pkg;
const folder = process.env.TG_EXCHANGE_SAMPLES;

function textOf(nodes) {
  return nodes.map((node) => (node.type === 'text' ? node.value : textOf(node.children))).join('');
}

function voiceOf(nodes) {
  for (const node of nodes) {
    if (node.type === 'object' && node.name === 'v') return node.value;
    if (node.children) {
      const voice = voiceOf(node.children);
      if (voice !== undefined) return voice;
    }
  }
  return undefined;
}

test('the WebVTT parser reads every cue of every sample without an error', { skip: !folder }, () => {
  const samples = fs.readdirSync(folder).filter((name) => name.endsWith('.vtt'));
  assert.ok(samples.length > 0);
  for (const name of samples) {
    const expected = JSON.parse(fs.readFileSync(path.join(folder, name.replace('.vtt', '.json')), 'utf8'));
    const parsed = new WebVTTParser().parse(fs.readFileSync(path.join(folder, name), 'utf8'), 'metadata');
    assert.deepEqual(parsed.errors, [], `${expected.name}: ${JSON.stringify(parsed.errors.slice(0, 3))}`);
    assert.equal(parsed.cues.length, expected.cues.length, expected.name);
    parsed.cues.forEach((cue, i) => {
      const want = expected.cues[i];
      assert.equal(cue.startTime, want.start, `${expected.name} cue ${i + 1} start`);
      assert.equal(cue.endTime, want.end, `${expected.name} cue ${i + 1} end`);
      const tree = cue.tree.children;
      assert.equal(textOf(tree), want.text, `${expected.name} cue ${i + 1} text`);
      assert.equal(voiceOf(tree), want.voice, `${expected.name} cue ${i + 1} voice`);
    });
  }
});
