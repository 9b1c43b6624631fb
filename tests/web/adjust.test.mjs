// The clip adjust window and the storyboard panel, which tgedit serves with or without the
// edit module: a clip shown from the library, moved through with the keys and the scrubber,
// in and out marked; the storyboard window opened, closed, its board created and removed.
import test from 'node:test';
import assert from 'node:assert/strict';
import {
  scratch, startTgedit, launchBrowser, openDesk, screenshot, expectText, adjustKeys,
  framesPerSecond, longClip, eventually,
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

  await page.locator(`#clips tbody tr[data-clip="${clip.guid}"]`).dblclick();
  await expectText(page.locator('#adjustName'), clip.name, 'the clip is shown');
  assert.equal((await desk.state()).clipAdjust.length, clip.length);

  await adjustKeys(page, desk, 'Home', 'Shift+ArrowRight', 'Shift+ArrowRight', 'i');
  await adjustKeys(page, desk, 'Shift+ArrowRight', 'Shift+ArrowRight', 'Shift+ArrowRight', 'ArrowRight',
    'ArrowRight', 'ArrowLeft', 'O');
  let a = (await desk.state()).clipAdjust;
  assert.deepEqual([a.in, a.out, a.position], [2 * fps, 5 * fps + 1, 5 * fps + 1]);
  await expectText(page.locator('#inText'), a.inText, 'in point as timecode');
  await expectText(page.locator('#outText'), a.outText, 'out point as timecode');
  await expectText(page.locator('#posText'), a.positionText, 'position as timecode');
  assert.notEqual(a.inText, '');
  assert.equal(await page.locator('#inMark').isVisible(), true);
  assert.equal(await page.locator('#outMark').isVisible(), true);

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
  const head = await page.locator('#playhead').evaluate((el) => parseFloat(el.style.left));
  assert.ok(Math.abs(head - 50) < 1, `playhead at ${head}%`);
  await screenshot(page, 'adjust');

  // End goes to the end of the clip; the arrow does not step past it.
  await adjustKeys(page, desk, 'End', 'ArrowRight');
  assert.equal((await desk.state()).clipAdjust.position, clip.length);

  await page.locator('#clearMarks').click();
  await expectText(page.locator('#inText'), '--', 'in cleared');
  await expectText(page.locator('#outText'), '--', 'out cleared');
  a = (await desk.state()).clipAdjust;
  assert.deepEqual([a.in, a.out], [-1, -1]);
  assert.deepEqual(page.errors, [], 'no script errors');
});

test('the storyboard panel opens and closes the storyboard window and its board', async (t) => {
  const { library } = scratch(t);
  const browser = await launchBrowser(t);
  const desk = await startTgedit(t, library);
  const page = await openDesk(browser, desk, { editWindow: false });
  const storyboard = async () => (await desk.state()).storyboard;
  const settle = async (frame, board) => {
    await eventually(`storyboard ${frame}/${board}`, async () => {
      const sb = await storyboard();
      return { ok: sb.frame === frame && sb.board === board, value: sb };
    });
    await expectText(page.locator('#serial'), `#${(await desk.state()).serial}`, 'page drawn');
    assert.equal(await page.locator('#sbOpenFrame').isEnabled(), !frame);
    assert.equal(await page.locator('#sbCloseFrame').isEnabled(), frame);
    assert.equal(await page.locator('#sbCreateBoard').isEnabled(), !board);
    assert.equal(await page.locator('#sbRemoveBoard').isEnabled(), board);
  };
  const start = await storyboard();
  await settle(start.frame, start.board);

  if (start.board) {
    await page.locator('#sbRemoveBoard').click();
    await settle(start.frame, false);
  }
  if (!start.frame) {
    await page.locator('#sbOpenFrame').click();
    await settle(true, false);
  }
  await expectText(page.locator('#sbState'), /故事板：未创建/, 'no board');
  await page.locator('#sbCreateBoard').click();
  await settle(true, true);
  await expectText(page.locator('#sbState'), /故事板：已创建/, 'board created');
  await page.locator('#sbCloseFrame').click();
  const closed = await storyboard();
  assert.equal(closed.frame, false);
  await settle(false, closed.board);
  await page.locator('#sbOpenFrame').click();
  await eventually('frame open again', async () => {
    const sb = await storyboard();
    return { ok: sb.frame === true, value: sb };
  });
  await expectText(page.locator('#sbState'), /故事板窗口：已打开/, 'frame open');
  await screenshot(page, 'storyboard-panel');
});

test('the video standard selector sets the current standard', async (t) => {
  const { library } = scratch(t);
  const browser = await launchBrowser(t);
  const desk = await startTgedit(t, library);
  const page = await openDesk(browser, desk, { editWindow: false });
  assert.equal(await page.locator('#standard').inputValue(), String((await desk.state()).videoStandard));
  for (const value of [2048, 4, 1]) {
    await page.locator('#standard').selectOption(String(value));
    await eventually(`standard ${value}`, async () => {
      const s = await desk.state();
      return { ok: s.videoStandard === value, value: s.videoStandard };
    });
  }
  assert.equal(await page.locator('#standard').inputValue(), '1');
  await screenshot(page, 'video-standard');
});
