// The media library's search box: finds logged text (soundbites, log notes, story fields) as
// the user types, shows the hits grouped by clip with the matches marked, and opens a chosen hit
// the way a drop does: the clip goes into the clip adjust window and the edit window, then the
// entry's row is chosen and the clip adjust window stands on its in point. When the edit window
// holds edits that are not saved, the user is asked first, since a drop discards them.
'use strict';

(() => {
  const $ = (id) => document.getElementById(id);
  const desk = () => window.tgDesk;

  const TEXTS = {
    zh: {
      placeholder: '搜索同期声、场记和通稿…', none: '没有找到', more: '只显示前面的结果，请输入更多文字',
      story: '通稿', failed: '搜索失败',
      unsaved: '编辑窗口中有未保存的修改。载入这个素材会丢弃这些修改，要继续吗？',
    },
    en: {
      placeholder: 'Search soundbites, log notes and stories…', none: 'Nothing found',
      more: 'Only the first hits are shown; type more to narrow them', story: 'Story', failed: 'Search failed',
      unsaved: 'The edit window has edits that are not saved. Loading this clip discards them. Go on?',
    },
  };
  const tr = (key) => (TEXTS[document.documentElement.lang] || TEXTS.zh)[key];

  async function getJson(path) {
    const res = await window.DeskProof.page.fetch(path);
    const data = await res.json().catch(() => null);
    if (!res.ok) {
      throw new Error(window.DeskTexts.failure(data, document.documentElement.lang) || (data && data.error) || res.statusText);
    }
    return data;
  }

  // ---- typing and results ----------------------------------------------------------------

  const PAUSE_MS = 250;
  let timer = 0;
  let asked = 0; // the newest query sent; older answers are dropped
  let shownQuery = null;

  function typed() {
    clearTimeout(timer);
    timer = setTimeout(run, PAUSE_MS);
  }

  async function run() {
    const query = $('librarySearch').value;
    if (query === shownQuery) return;
    const ticket = ++asked;
    if (!query.trim()) {
      shownQuery = query;
      $('searchResults').replaceChildren();
      $('searchResults').hidden = true;
      return;
    }
    let results;
    try {
      results = await getJson(`/api/search?q=${encodeURIComponent(query)}`);
    } catch (e) {
      results = { error: String(e.message || e) };
    }
    if (ticket !== asked) return;
    shownQuery = query;
    render(results);
  }

  function note(text) {
    const p = document.createElement('p');
    p.className = 'searchnote';
    p.textContent = text;
    return p;
  }

  function markedText(parts) {
    const span = document.createElement('span');
    span.className = 'hittext';
    for (const part of parts) {
      const piece = document.createElement(part.match ? 'mark' : 'span');
      piece.textContent = part.text;
      span.append(piece);
    }
    return span;
  }

  function hitButton(hit) {
    const b = document.createElement('button');
    b.type = 'button';
    b.className = 'hit';
    b.dataset.clip = hit.clip;
    b.dataset.entry = String(hit.entry);
    const where = document.createElement('span');
    where.className = 'hitwhere';
    where.textContent = hit.entry > 0 ? `#${hit.entry}  ${hit.inText} – ${hit.outText}` : tr('story');
    b.append(where);
    for (const text of hit.texts) {
      const line = document.createElement('span');
      line.className = 'hitline';
      const label = document.createElement('span');
      label.className = 'hitlabel';
      label.textContent = text.label;
      line.append(label, markedText(text.parts));
      b.append(line);
    }
    b.addEventListener('click', () => openHit(hit));
    return b;
  }

  function render(results) {
    const box = $('searchResults');
    box.hidden = false;
    if (results.error) {
      box.replaceChildren(note(`${tr('failed')}: ${results.error}`));
      return;
    }
    const groups = new Map();
    for (const hit of results.hits) {
      if (!groups.has(hit.clip)) groups.set(hit.clip, { name: hit.clipName, hits: [] });
      groups.get(hit.clip).hits.push(hit);
    }
    const items = [];
    for (const [clip, group] of groups) {
      const section = document.createElement('section');
      section.className = 'hitclip';
      section.dataset.clip = clip;
      const head = document.createElement('h3');
      head.textContent = group.name;
      head.title = clip;
      section.append(head, ...group.hits.map(hitButton));
      items.push(section);
    }
    if (!items.length) items.push(note(tr('none')));
    if (results.truncated) items.push(note(tr('more')));
    box.replaceChildren(...items);
  }

  // ---- unsaved edits ---------------------------------------------------------------------

  function findWindow(pred, list) {
    for (const w of list || []) {
      if (pred(w)) return w;
      const found = findWindow(pred, w.children);
      if (found) return found;
    }
    return null;
  }

  const editWindow = (state) => findWindow((w) => w.class === 'CTGEditWindow', state.windows);
  const lines = (text) => String(text ?? '').replace(/\r\n/g, '\n');

  // What a box shows now: the page's own box first, as typing may not have gone out yet.
  function boxText(win, id) {
    const w = findWindow((c) => c.id === id && c.kind === 'edit', [win]);
    if (!w) return null;
    const el = document.querySelector(`#screen .win[data-hwnd="${w.hwnd}"] > .ctl`);
    return lines(el && 'value' in el ? el.value : w.text);
  }

  // The basic information boxes and the fields they edit.
  const STORY_BOXES = { 6001: 'strTongGaoTitle', 6003: 'strTongGaoID', 6004: 'strEditor', 6006: 'strWhere',
    6007: 'strWho', 6008: 'strWhat', 6009: 'strWhy' };

  // Whether the edit window shows something other than what is stored on its clip.
  async function hasUnsavedEdits() {
    const state = desk().state();
    const win = state && editWindow(state);
    if (!win || !win.visible) return false;
    const clip = state.clipAdjust && state.clipAdjust.clip;
    let stored = { tongGao: null, log: [] };
    if (clip) {
      try { stored = await getJson(`/api/documents?clip=${encodeURIComponent(clip)}`); } catch { /* compare with empty */ }
    }
    const story = stored.tongGao || {};
    for (const [id, field] of Object.entries(STORY_BOXES)) {
      const text = boxText(win, Number(id));
      if (text !== null && text !== lines(story[field] ?? '')) return true;
    }
    const digits = (text) => String(text ?? '').replace(/\D/g, '');
    // The box is empty until a time is picked on a clip that had no copy stored; its save then
    // stores the module's default time, which no one chose here and the box never shows.
    const when = boxText(win, 6005);
    if (stored.tongGao && when !== null && when !== '' && digits(when) !== digits(story.odtWhen)) return true;
    const list = findWindow((w) => w.kind === 'list' && w.id === 6017, [win]);
    const listData = list && ((state.lists && state.lists[String(list.hwnd)]) || list.list);
    if (listData) {
      const rows = listData.rows;
      if (rows.length !== stored.log.length) return true;
      for (let i = 0; i < rows.length; i++)
        if (rows[i].texts[0] !== stored.log[i].inText || rows[i].texts[1] !== stored.log[i].outText) return true;
      const chosen = stored.log[listData.sel];
      if (chosen) {
        const soundBite = boxText(win, 6011);
        const logNote = boxText(win, 6012);
        if (soundBite !== null && soundBite !== lines(chosen.soundBite)) return true;
        if (logNote !== null && logNote !== lines(chosen.logNote)) return true;
      }
    }
    return false;
  }

  // The import of log entries asks the same before it reloads the clip.
  window.tgUnsavedEdits = hasUnsavedEdits;

  // ---- opening a hit ---------------------------------------------------------------------

  let opening = false;
  async function openHit(hit) {
    if (opening || !desk()) return;
    opening = true;
    try {
      if (await hasUnsavedEdits() && !window.confirm(tr('unsaved'))) return;
      const { dispatch, state } = desk();
      if (!state() || !state().clipAdjust || state().clipAdjust.clip !== hit.clip)
        await dispatch({ type: 'view', clip: hit.clip });
      await dispatch({ type: 'drop', clip: hit.clip });
      const win = editWindow(state());
      const tabs = win && findWindow((w) => w.kind === 'tab', [win]);
      if (tabs) await dispatch({ type: 'tab', hwnd: tabs.hwnd, index: hit.entry > 0 ? 1 : 0 });
      if (hit.entry <= 0) return;
      const list = findWindow((w) => w.kind === 'list' && w.id === 6017, [editWindow(state())]);
      if (list) await dispatch({ type: 'row', hwnd: list.hwnd, row: hit.entry - 1 });
      await dispatch({ type: 'adjust', action: 'seek', frame: hit.in });
    } finally {
      opening = false;
    }
  }

  // ---- start -----------------------------------------------------------------------------

  const input = $('librarySearch');
  const placeholder = () => { input.placeholder = tr('placeholder'); };
  new MutationObserver(placeholder).observe(document.documentElement, { attributes: true, attributeFilter: ['lang'] });
  placeholder();
  input.addEventListener('input', typed);
  input.addEventListener('keydown', (e) => {
    // Enter asks again even for the same text: a save may have changed the hits.
    if (e.key === 'Enter') { clearTimeout(timer); shownQuery = null; run(); }
    if (e.key === 'Escape') { input.value = ''; typed(); }
  });
})();
