// The marker strip under the scrubber: one mark per row of the edit window's log list, named
// with the row's own label, so a mark and its row always say the same thing.
'use strict';

window.DeskMarkers = (() => {
  const LANE = 13;
  const MAX_LANES = 4;
  const WORDS = 24; // characters of the soundbite a tooltip quotes

  // The log list's timecodes are read as frames under the display standard; a row whose texts
  // did not change keeps the frames it had, so switching the standard moves no mark.
  const rowKey = (row) => JSON.stringify([row.label, row.texts[0], row.texts[1]]);
  const framesOfRow = new Map();
  function rowFrames(entry, row) {
    if (!row) return { in: entry.in, out: entry.out };
    const key = rowKey(row);
    let frames = framesOfRow.get(key);
    if (!frames) {
      frames = { in: entry.in, out: entry.out };
      framesOfRow.set(key, frames);
    }
    return frames;
  }

  const valid = (e) => e.in < e.out;

  // Overlapping passages go on lanes of their own, so none hides another (up to a few lanes).
  function lanes(spans) {
    const order = spans.map((s, i) => i).sort((a, b) => spans[a][0] - spans[b][0]);
    const ends = [];
    const lane = new Array(spans.length).fill(0);
    for (const i of order) {
      const [from, to] = spans[i];
      let l = ends.findIndex((end) => end <= from);
      if (l < 0 && ends.length < MAX_LANES) l = ends.push(-1) - 1;
      if (l < 0) l = ends.indexOf(Math.min(...ends));
      ends[l] = Math.max(ends[l], to);
      lane[i] = l;
    }
    return lane;
  }

  // The list holds only the points; an entry's soundbite shows in the soundbite box when its row
  // is chosen, just added or changed, and is remembered by the row from then on. (Labels alone
  // may repeat: a row added after a deletion takes the count as its label.)
  const soundbiteOfRow = new Map();
  let seen = { keys: new Set(), sel: -1 };
  function learnSoundbites(rows, sel, text) {
    const keys = new Set(rows.map(rowKey));
    if (typeof text === 'string') {
      const fresh = rows.filter((r) => !seen.keys.has(rowKey(r)));
      if (seen.keys.size > 0 && fresh.length === 1) soundbiteOfRow.set(rowKey(fresh[0]), text);
      else if (sel >= 0 && sel !== seen.sel && rows[sel]) soundbiteOfRow.set(rowKey(rows[sel]), text);
    }
    seen = { keys, sel };
  }

  function soundbite(row) {
    const text = ((row && soundbiteOfRow.get(rowKey(row))) || '').replace(/\s+/g, ' ').trim();
    const chars = [...text];
    return chars.length > WORDS ? `${chars.slice(0, WORDS).join('')}…` : text;
  }

  function tooltip(row, label, invalidText) {
    const span = row ? `${row.texts[0] ?? ''} – ${row.texts[1] ?? ''}` : '';
    const words = soundbite(row);
    return [`${label}: ${span}`, words && `“${words}”`, invalidText].filter(Boolean).join('\n');
  }

  let drawnKey = '';
  // log: the entries tgedit reads off the list ({in, out, selected}); rows: that list's rows
  // ({label, texts}); last: the frame count of the strip's width (0 draws nothing placed).
  // sel: the list's chosen row; soundbiteText: what the soundbite box shows with that state.
  function render(strip, { log, rows, sel, soundbiteText, last, invalidText, choose }) {
    learnSoundbites(rows, sel, soundbiteText);
    const key = JSON.stringify([log, rows, last, invalidText, [...soundbiteOfRow]]);
    if (key === drawnKey) return;
    drawnKey = key;
    const entries = log.map((e, i) => ({ ...rowFrames(e, rows[i]), selected: e.selected, row: rows[i] }));
    const clamp = (f) => Math.max(0, Math.min(last, f));
    const spans = entries.map((e) => (valid(e) ? [clamp(e.in), clamp(e.out)] : [clamp(e.in), clamp(e.in)]));
    const lane = lanes(spans);
    strip.style.height = `${Math.max(1, ...lane.map((l) => l + 1)) * LANE + 4}px`;
    strip.replaceChildren(...entries.map((e, i) => {
      const mark = document.createElement('div');
      const label = (e.row && e.row.label) || String(i + 1);
      mark.className = 'marker';
      mark.dataset.entry = String(i);
      mark.dataset.label = label;
      if (e.selected) mark.classList.add('selected');
      if (!valid(e)) mark.classList.add('invalid');
      if (last > 0) {
        const [from, to] = spans[i];
        mark.style.left = `${(from / last) * 100}%`;
        mark.style.width = valid(e) ? `max(3px, ${((to - from) / last) * 100}%)` : '';
      }
      mark.style.top = `${lane[i] * LANE + 2}px`;
      mark.style.height = `${LANE - 2}px`;
      mark.title = tooltip(e.row, label, valid(e) ? '' : invalidText);
      mark.textContent = label;
      mark.addEventListener('click', () => choose(i));
      return mark;
    }));
  }

  return { render };
})();
