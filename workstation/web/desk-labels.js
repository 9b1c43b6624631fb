// The label of a control of the module's windows, as a user reads it off the window: the text
// beside the control on its row, else the text just above it. Templates list their labels after
// the boxes, so the order of the window tree says nothing; the rectangles do. The restart notice
// names the fields by it and the page gives it to the controls as their accessible name.
'use strict';

window.DeskLabels = (() => {
  const middle = (r) => (r[1] + r[3]) / 2;
  const clean = (text) => String(text || '').replace(/[：:]\s*$/, '').trim();

  function labelOf(control, siblings) {
    const r = control.rect;
    if (!r) return '';
    const texts = (siblings || []).filter((s) => s !== control && s.kind === 'static' && clean(s.text) && s.rect);
    let best = null;
    let bestScore = Infinity;
    for (const s of texts) {
      const q = s.rect;
      let score;
      // Beside it, on its left: the label of a form's row.
      if (q[2] <= r[0] + 2 && middle(q) >= r[1] - 2 && middle(q) <= r[3] + 2) score = r[0] - q[2];
      // Above it, over the same columns: the heading of a box.
      else if (q[3] <= r[1] + 2 && q[0] < r[2] && q[2] > r[0]) score = 1000 + (r[1] - q[3]);
      else continue;
      if (score < bestScore) { best = s; bestScore = score; }
    }
    return best ? clean(best.text) : '';
  }

  return { labelOf };
})();
