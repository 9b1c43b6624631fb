// The library's clip list as a window over a library of any size: only the rows in view (and a
// few on either side) are drawn, read from tgedit a page at a time as the user scrolls; spacer
// rows above and below stand for the rest, so the scroll bar is the whole library's. After a
// change only the rows in view are read again, and when the change names its clips, only the
// rows of those clips.
'use strict';

window.DeskClipList = (() => {
  const PAGE = 100;           // clips per read
  const KEPT_PAGES = 30;      // pages kept beside the ones in view
  const AROUND = 30;          // rows drawn beyond each edge of the view
  const WHOLE = 300;          // a library this small is drawn whole
  const MAX_HEIGHT = 8e6;     // px; beyond it the spacers stand for the library scaled down
  const MOST_NAMED = 200;     // clips named in one read (tgedit's bound)

  let hooks = null;           // {api, makeRow(clip), drawn()}
  let total = 0;
  const pages = new Map();    // page number -> clips
  const reading = new Map();  // page number -> promise
  const pinned = new Map();   // guid -> clip: rows the desk needs outside the window
  let generation = 0;         // grows when every page read before is out of date
  let rowHeight = 0;
  let drawnKey = '';
  let changesSeen = null;

  const same = (a, b) => String(a || '').toUpperCase() === String(b || '').toUpperCase();
  const body = () => document.querySelector('#clips tbody');

  async function readPage(n) {
    if (reading.has(n)) return reading.get(n);
    const asked = generation;
    const read = hooks.api('GET', `/api/clips?offset=${n * PAGE}&limit=${PAGE}`).then((data) => {
      if (asked !== generation) return;
      total = data.total;
      pages.set(n, data.clips || []);
    }).finally(() => reading.delete(n));
    reading.set(n, read);
    return read;
  }

  function clip(index) {
    const page = pages.get(Math.floor(index / PAGE));
    return page ? page[index % PAGE] : undefined;
  }

  // The part of the list in view, as row numbers, from where the table stands in the window.
  function view() {
    if (total <= WHOLE) return { first: 0, last: total - 1, top: 0, height: 0 };
    const height = Math.min(total * rowHeight, MAX_HEIGHT);
    const rect = body().getBoundingClientRect();
    const into = Math.max(0, Math.min(height, -rect.top));
    const at = (into * total) / height;  // fractional row at the window's top edge
    const shown = Math.ceil(window.innerHeight / rowHeight);
    const first = Math.max(0, Math.floor(at) - AROUND);
    const last = Math.min(total - 1, Math.floor(at) + shown + AROUND);
    return { first, last, top: Math.max(0, into - (at - first) * rowHeight), height };
  }

  function spacer(px) {
    const row = document.createElement('tr');
    row.className = 'clipSpacer';
    row.setAttribute('aria-hidden', 'true');
    row.style.height = `${px}px`;
    return row;
  }

  // Rows whose clip did not change are kept as they are: the focus, a drag and the tags other
  // parts of the page added stay on them.
  function draw() {
    const v = view();
    const tbody = body();
    const old = new Map();
    for (const row of tbody.querySelectorAll('tr[data-clip]')) old.set(row.dataset.clip, row);
    const rows = [];
    for (let i = v.first; i <= v.last; ++i) {
      const c = clip(i);
      if (!c) continue;
      const text = JSON.stringify(c);
      const kept = old.get(c.guid);
      if (kept && kept.dataset.drawn === text) { rows.push(kept); continue; }
      const row = hooks.makeRow(c);
      row.dataset.drawn = text;
      row.dataset.index = String(i);
      rows.push(row);
    }
    const key = `${v.first}:${v.last}:${Math.round(v.top)}:` + rows.map((r) => r.dataset.drawn).join('\n').length;
    if (key !== drawnKey || rows.some((r, k) => tbody.rows[k + (v.top >= 1 ? 1 : 0)] !== r)) {
      drawnKey = key;
      const parts = [];
      // A spacer of no height would stand first in the table, as its first (hidden) row.
      if (v.height && v.top >= 1) parts.push(spacer(v.top));
      parts.push(...rows);
      const below = v.height - v.top - rows.length * rowHeight;
      if (v.height && below >= 1) parts.push(spacer(below));
      tbody.replaceChildren(...parts);
    }
    if (!rowHeight && rows.length) rowHeight = rows[0].getBoundingClientRect().height || 22;
    hooks.drawn();
  }

  // Reads the pages the view needs that are not at hand, then draws; older pages are let go.
  async function fill() {
    if (!rowHeight) rowHeight = 22;
    const v = view();
    const wanted = [];
    for (let n = Math.floor(v.first / PAGE); n <= Math.floor(Math.max(v.first, v.last) / PAGE); ++n)
      if (!pages.has(n)) wanted.push(n);
    draw();
    if (wanted.length) {
      await Promise.all(wanted.map(readPage));
      for (const n of [...pages.keys()])
        if (pages.size > KEPT_PAGES && !wanted.includes(n)) pages.delete(n);
      draw();
      // The count may have moved the view.
      const again = view();
      if (Math.floor(again.first / PAGE) !== Math.floor(v.first / PAGE) && pages.size) return fill();
    }
  }

  // Every row in view read again; the rest when scrolled to.
  async function reload() {
    const v = view();
    const inView = new Set();
    for (let n = Math.floor(v.first / PAGE); n <= Math.floor(Math.max(v.first, v.last) / PAGE); ++n) inView.add(n);
    if (!pages.size) inView.add(0);
    ++generation;
    reading.clear();
    const fresh = await Promise.all([...inView].map(async (n) => {
      const data = await hooks.api('GET', `/api/clips?offset=${n * PAGE}&limit=${PAGE}`);
      return [n, data];
    }));
    pages.clear();
    for (const [n, data] of fresh) { total = data.total; pages.set(n, data.clips || []); }
    await repin();
    return fill();
  }

  // Only the named clips' rows that are at hand are read again; a count that moved (a clip
  // added or removed) reads the view again.
  async function reread(guids) {
    const known = guids.filter((g) => [...pages.values()].some((p) => p.some((c) => same(c.guid, g))) ||
      [...pinned.keys()].some((p) => same(p, g)));
    if (!known.length) {
      const data = await hooks.api('GET', `/api/clips?offset=0&limit=0`);
      if (data.total !== total) return reload();
      return;
    }
    const data = await hooks.api('GET', `/api/clips?clips=${known.map(encodeURIComponent).join(',')}`);
    if (data.total !== total) return reload();
    for (const fresh of data.clips || []) {
      for (const page of pages.values()) {
        const at = page.findIndex((c) => same(c.guid, fresh.guid));
        if (at >= 0) page[at] = fresh;
      }
      for (const guid of pinned.keys()) if (same(guid, fresh.guid)) pinned.set(guid, fresh);
    }
    draw();
  }

  // The clips the desk shows outside the list (the edited one, the one in the clip adjust
  // window) are read on their own when the window does not hold them.
  async function pin(guids) {
    const wanted = guids.filter(Boolean);
    for (const guid of [...pinned.keys()]) if (!wanted.some((g) => same(g, guid))) pinned.delete(guid);
    const missing = wanted.filter((g) => !pinned.has(g) && !known().some((c) => same(c.guid, g)));
    if (!missing.length) return false;
    for (const guid of missing) pinned.set(guid, null);
    await repin();
    return true;
  }

  async function repin() {
    const guids = [...pinned.keys()].slice(0, MOST_NAMED);
    if (!guids.length) return;
    const data = await hooks.api('GET', `/api/clips?clips=${guids.map(encodeURIComponent).join(',')}`);
    for (const fresh of data.clips || []) for (const g of guids) if (same(g, fresh.guid)) pinned.set(g, fresh);
  }

  // The clips at hand: those of the pages read and the pinned ones.
  function known() {
    const all = [];
    const seen = new Set();
    for (const page of pages.values()) for (const c of page) { all.push(c); seen.add(String(c.guid).toUpperCase()); }
    for (const c of pinned.values()) if (c && !seen.has(String(c.guid).toUpperCase())) all.push(c);
    return all;
  }

  // After a change the desk heard of: only the named clips when this page saw the change
  // before it, else the view.
  function changed(library) {
    const changes = library ? library.changes : null;
    const step = changesSeen !== null && changes === changesSeen + 1;
    changesSeen = changes;
    if (step && Array.isArray(library.changed)) return library.changed.length ? reread(library.changed) : Promise.resolve();
    return reload();
  }

  // Every row drawn anew (the page's language changed).
  function redraw() {
    for (const row of body().querySelectorAll('tr[data-clip]')) delete row.dataset.drawn;
    drawnKey = '';
    if (hooks) draw();
  }

  function install(given) {
    hooks = given;
    let queued = false;
    document.addEventListener('scroll', () => {
      if (queued) return;
      queued = true;
      requestAnimationFrame(() => { queued = false; fill().catch(() => {}); });
    }, { capture: true, passive: true });
    window.addEventListener('resize', () => fill().catch(() => {}));
  }

  return { install, redraw, reload, changed, known, pin, total: () => total };
})();
