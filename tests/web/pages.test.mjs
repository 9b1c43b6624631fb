// Two pages on one desk, each in a browser context of its own as two editors' browsers are: each
// learns of the other's changes and counts both; typing made against a box the other page has
// changed since, or against the clip the other page has replaced, is refused, lands nowhere, and
// stays visible on the page that typed it.
import test from 'node:test';
import assert from 'node:assert/strict';
import {
  scratch, startTgedit, launchBrowser, openDesk, screenshot, control, expectValue, expectText,
  dropClip, boxText, eventually,
} from './desk-harness.mjs';

// Holds the page's events until release() is called: the page has made them against what it
// showed then, and they reach tgedit only after the other page's change.
async function holdEvents(page) {
  let release;
  const released = new Promise((resolve) => { release = resolve; });
  const continued = [];
  await page.route('**/api/event', (route) => {
    continued.push(released.then(() => route.continue()));
  });
  return {
    held: () => continued.length,
    async release() {
      release();
      await Promise.all(continued);
      await page.unroute('**/api/event');
    },
  };
}

const refusedText = (page) => page.locator('#notices .notice.refused textarea.refusedText');

test('two pages type into one box and into two clips: nothing lands where it was not meant', async (t) => {
  const { library } = scratch(t);
  const browser = await launchBrowser(t);
  const desk = await startTgedit(t, library);
  const a = await openDesk(browser, desk);
  const b = await openDesk(browser, desk);
  await expectText(a.locator('#pages'), /2/, 'page A counts both pages');
  await expectText(b.locator('#pages'), /2/, 'page B counts both pages');

  const [first, second] = await desk.clips();
  assert.ok(first && second && first.guid !== second.guid, 'two clips in the library');
  await dropClip(a, first);
  await expectText(b.locator('#adjustName'), first.name, 'page B shows the clip page A dropped');

  // The same box: B's typing was made against the stored place, A's reached tgedit first.
  await expectValue(control(b, 6006), boxText(await desk.state(), 6006), 'B shows the stored place');
  const hold = await holdEvents(b);
  await control(b, 6006).fill('乙页写的地点');
  await control(b, 6006).blur();
  await eventually('B has sent its typing', async () => ({ ok: hold.held() > 0, value: hold.held() }));
  await control(a, 6006).fill('甲页写的地点');
  await control(a, 6006).blur();
  await eventually('tgedit has A\'s place', async () => {
    const value = boxText(await desk.state(), 6006);
    return { ok: value === '甲页写的地点', value };
  });
  await hold.release();
  await expectValue(refusedText(b), '乙页写的地点', 'B keeps its refused typing visible');
  await expectText(b.locator('#status'), /这个输入框在别处被改过.*可以再次提交/, 'B is told of the refusal and what to do');
  await expectValue(control(b, 6006), '甲页写的地点', 'B redraws the box from tgedit');
  assert.equal(boxText(await desk.state(), 6006), '甲页写的地点', 'A\'s place stays');
  await screenshot(b, 'pages-same-box');

  // Two clips: A types the title of the first clip while B drops the second.
  const holdA = await holdEvents(a);
  await control(a, 6001).fill('只属于第一条素材的标题');
  await control(a, 6001).blur();
  await eventually('A has sent its typing', async () => ({ ok: holdA.held() > 0, value: holdA.held() }));
  // B's page still holds A's unsaved place of the first clip: B is asked, and goes on.
  await dropClip(b, second, { discard: true });
  const afterDrop = await desk.state();
  assert.equal(afterDrop.clip, second.guid, 'the edit window holds the second clip');
  await holdA.release();
  await expectValue(refusedText(a), '只属于第一条素材的标题', 'A keeps its refused typing visible');
  await expectText(a.locator('#adjustName'), second.name, 'A redraws with the second clip');
  const now = await desk.state();
  assert.equal(now.clip, second.guid);
  assert.equal(boxText(now, 6001), boxText(afterDrop, 6001), 'nothing of A\'s typing in the second clip');
  assert.notEqual(boxText(now, 6001), '只属于第一条素材的标题');
  await screenshot(a, 'pages-two-clips');
  assert.deepEqual([...a.errors, ...b.errors], [], 'no script errors on the pages');
});
