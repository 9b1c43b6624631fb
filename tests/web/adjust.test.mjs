// The clip adjust window and the storyboard panel, which tgedit serves with or without the
// edit module: a clip shown from the library, moved through with the keys and the scrubber,
// in and out marked; the storyboard window opened, closed, its board created and removed.
import test from 'node:test';
import assert from 'node:assert/strict';
import {
  scratch, startTgedit, launchBrowser, openDesk, screenshot, expectText, expectValue, adjustKeys,
  framesPerSecond, longClip, eventually, answered, drawn,
} from './desk-harness.mjs';

test('the clip adjust window follows the keys and the scrubber and marks in and out', async (t) => {
  const { library } = scratch(t);
  const browser = await launchBrowser(t);
  const desk = await startTgedit(t, library);
  const page = await openDesk(browser, desk, { editWindow: false });
  const clips = await desk.clips();
  // A drop-frame clip when the library has one: Shift+arrow is a second of 30 frames there.
  const clip = clips.find((c) => framesPerSecond(c.standard) === 30) ?? (await longClip(desk));
  const fps = framesPerSecond(clip.standard);

  const shown = await answered(page, 'view', () => page.locator(`#clips tbody tr[data-clip="${clip.guid}"]`).dblclick(),
    'clip shown');
  await expectText(page.locator('#adjustName'), clip.name, 'the clip is shown');
  assert.equal(shown.clipAdjust.length, clip.length);

  await adjustKeys(page, 'Home', 'Shift+ArrowRight', 'Shift+ArrowRight', 'i');
  let a = (await adjustKeys(page, 'Shift+ArrowRight', 'Shift+ArrowRight', 'Shift+ArrowRight', 'ArrowRight',
    'ArrowRight', 'ArrowLeft', 'O')).clipAdjust;
  assert.deepEqual([a.in, a.out, a.position], [2 * fps, 5 * fps + 1, 5 * fps + 1]);
  await expectText(page.locator('#inText'), a.inText, 'in point as timecode');
  await expectText(page.locator('#outText'), a.outText, 'out point as timecode');
  await expectText(page.locator('#posText'), a.positionText, 'position as timecode');
  assert.notEqual(a.inText, '');
  await page.locator('#inMark').waitFor({ state: 'visible' });
  await page.locator('#outMark').waitFor({ state: 'visible' });

  // The buttons do what the keys do.
  await page.locator('#stepBack').click();
  await page.locator('#markIn').click();
  await eventually('mark in by button', async () => {
    const s = (await desk.state()).clipAdjust;
    return { ok: s.in === 5 * fps, value: s.in };
  });

  // A click halfway along the scrubber seeks to the middle of the clip.
  const bar = await page.locator('#scrubber').boundingBox();
  await page.mouse.click(bar.x + bar.width / 2, bar.y + bar.height / 2);
  const middle = Math.round(clip.length / 2);
  await eventually('seek to the middle', async () => {
    const s = (await desk.state()).clipAdjust;
    return { ok: Math.abs(s.position - middle) <= Math.ceil(clip.length / bar.width), value: s.position };
  });
  a = (await desk.state()).clipAdjust;
  await expectText(page.locator('#posText'), a.positionText, 'position after the seek');
  await eventually('playhead in the middle', async () => {
    const head = await page.locator('#playhead').evaluate((el) => parseFloat(el.style.left));
    return { ok: Math.abs(head - 50) < 1, value: head, why: `playhead at ${head}%` };
  });
  await screenshot(page, 'adjust');

  // End goes to the end of the clip; the arrow does not step past it.
  assert.equal((await adjustKeys(page, 'End', 'ArrowRight')).clipAdjust.position, clip.length);

  a = (await answered(page, 'adjust', () => page.locator('#clearMarks').click(), 'marks cleared')).clipAdjust;
  assert.deepEqual([a.in, a.out], [-1, -1]);
  await expectText(page.locator('#inText'), '--', 'in cleared');
  await expectText(page.locator('#outText'), '--', 'out cleared');
  assert.deepEqual(page.errors, [], 'no script errors');
});

test('the storyboard panel opens and closes the storyboard window and its board', async (t) => {
  const { library } = scratch(t);
  const browser = await launchBrowser(t);
  const desk = await startTgedit(t, library);
  const page = await openDesk(browser, desk, { editWindow: false });
  const storyboard = async () => (await desk.state()).storyboard;
  // The page shows a storyboard window and board as given, after the click on the button.
  const settle = async (frame, board, button) => {
    const state = button
      ? await answered(page, 'storyboard', () => page.locator(`#${button}`).click(), button)
      : await desk.state();
    await drawn(page, state.serial);
    assert.deepEqual([state.storyboard.frame, state.storyboard.board], [frame, board], 'storyboard state');
    assert.equal(await page.locator('#sbOpenFrame').isEnabled(), !frame);
    assert.equal(await page.locator('#sbCloseFrame').isEnabled(), frame);
    assert.equal(await page.locator('#sbCreateBoard').isEnabled(), !board);
    assert.equal(await page.locator('#sbRemoveBoard').isEnabled(), board);
  };
  const start = await storyboard();
  await settle(start.frame, start.board);

  if (start.board) await settle(start.frame, false, 'sbRemoveBoard');
  if (!start.frame) await settle(true, false, 'sbOpenFrame');
  await expectText(page.locator('#sbState'), /故事板：未创建/, 'no board');
  await settle(true, true, 'sbCreateBoard');
  await expectText(page.locator('#sbState'), /故事板：已创建/, 'board created');
  const closed = await answered(page, 'storyboard', () => page.locator('#sbCloseFrame').click(), 'sbCloseFrame');
  assert.equal(closed.storyboard.frame, false);
  await settle(false, closed.storyboard.board);
  const opened = await answered(page, 'storyboard', () => page.locator('#sbOpenFrame').click(), 'sbOpenFrame');
  assert.equal(opened.storyboard.frame, true, 'frame open again');
  await expectText(page.locator('#sbState'), /故事板窗口：已打开/, 'frame open');
  await screenshot(page, 'storyboard-panel');
});

test('the video standard selector sets the current standard', async (t) => {
  const { library } = scratch(t);
  const browser = await launchBrowser(t);
  const desk = await startTgedit(t, library);
  const page = await openDesk(browser, desk, { editWindow: false });
  await expectValue(page.locator('#standard'), String((await desk.state()).videoStandard), 'the current standard');
  for (const value of [2048, 4, 1]) {
    const state = await answered(page, 'standard', () => page.locator('#standard').selectOption(String(value)),
      `standard ${value}`);
    assert.equal(state.videoStandard, value);
    await expectValue(page.locator('#standard'), String(value), `the selector shows ${value}`);
  }
  await screenshot(page, 'video-standard');
});
