// The other workstations on the library, as tgedit hears of them (part "library" of the state):
// who holds which clip's right to update ("正在由 … 编辑") and who has edits to it not saved yet
// ("正在由 … 编辑（未保存）"), both in the clip list and at the edit window; a warning as the
// user first types into a clip another workstation has unsaved edits to; a clip list read again
// whenever the library changed; and the edit window's clip loaded again once another
// workstation saved it, unless it holds edits made here: then the page says so and offers the
// merge view of the two versions, or the reload that discards them.
'use strict';

window.DeskPresence = (() => {
  const TEXTS = {
    zh: {
      holder: (who) => `正在由 ${who} 编辑`,
      holderTitle: '另一台工作站持有这条素材的修改权；它交还之前，这里的保存会被拒绝',
      stale: '这条素材已在其他工作站保存；编辑窗口里有本页的修改，所以没有自动重新载入。重新载入会丢弃这些修改。',
      reload: '重新载入素材',
      merge: '对照合并…',
      editor: (who) => `正在由 ${who} 编辑（未保存）`,
      editorTitle: '另一台工作站的编辑窗口里有这条素材还没保存的修改。这不是锁：先保存的一方写入媒体库，另一方保存前要先合并。',
      warn: (who) => `注意：${who} 也在编辑这条素材，修改还没保存。两边的修改互不可见；先保存的一方写入媒体库，另一方保存前要先对照合并。`,
      gotIt: '知道了',
    },
    en: {
      holder: (who) => `Being edited by ${who}`,
      holderTitle: 'Another workstation holds the right to update this clip; saves here are refused until it gives it back',
      stale: 'This clip was saved on another workstation; the edit window holds changes made here, so it was not loaded again. Loading it again discards them.',
      reload: 'Load the clip again',
      merge: 'Compare and merge…',
      editor: (who) => `Being edited by ${who} (not saved)`,
      editorTitle: 'Another workstation\'s edit window holds changes to this clip that are not saved yet. This is no lock: whoever saves first writes the library, the other merges before saving.',
      warn: (who) => `Note: ${who} is editing this clip as well and has not saved yet. Neither sees the other's changes; whoever saves first writes the library, the other compares and merges before saving.`,
      gotIt: 'Got it',
    },
  };
  const canonical = (guid) => String(guid || '').replace(/[{}]/g, '').toUpperCase();
  const who = (holder) => `${holder.workstation}/${holder.user}`;

  let changesSeen = null;
  let loadedKey = null;  // "clip@read" of the edit window's copy
  let loadedView = '';   // what the edit window showed as it was loaded
  let loadedFresh = false;  // the copy was the library's newest when this page first saw it
  let reloadAsked = null;  // "clip@stored" of the reload asked for

  // Every text of the edit window as drawn (a box as typed), and the rows of its lists.
  function editView(state) {
    const win = (state.windows || []).find((w) => w.class === 'CTGEditWindow');
    if (!win) return '';
    const parts = [];
    const walk = (w) => {
      const el = w.kind === 'edit' ? document.querySelector(`#screen .win[data-hwnd="${w.hwnd}"] > .ctl`) : null;
      parts.push(el && 'value' in el ? el.value : w.text);
      const list = state.lists && state.lists[String(w.hwnd)];
      if (list) parts.push(JSON.stringify(list.rows));
      for (const child of w.children || []) walk(child);
    };
    walk(win);
    return JSON.stringify(parts);
  }

  function tagRow(row, text, title, kind = 'holder') {
    let tag = row.querySelector(`.clipTag.${kind}`);
    if (!text) { if (tag) tag.remove(); return; }
    if (!tag) {
      tag = document.createElement('span');
      tag.className = `clipTag ${kind}`;
      row.cells[0].append(tag);
    }
    tag.textContent = text;
    tag.title = title;
  }

  // The other workstations with unsaved edits, by clip: "host/user, host/user".
  function editorsByClip(state) {
    const editors = {};
    for (const [guid, list] of Object.entries((state.library && state.library.editors) || {}))
      editors[canonical(guid)] = list.map(who).join('、');
    return editors;
  }

  function drawEditors(state, t) {
    const editors = editorsByClip(state);
    for (const row of document.querySelectorAll('#clips tbody tr[data-clip]')) {
      const names = editors[canonical(row.dataset.clip)];
      tagRow(row, names ? t.editor(names) : '', t.editorTitle, 'editor');
    }
    let label = document.getElementById('editedEditors');
    if (!label) {
      label = document.createElement('span');
      label.id = 'editedEditors';
      label.setAttribute('role', 'status');
      (document.getElementById('editedHolder') || document.getElementById('editedClip')).after(label);
    }
    const names = state.clip ? editors[canonical(state.clip)] : null;
    label.hidden = !names;
    label.textContent = names ? t.editor(names) : '';
    label.title = t.editorTitle;
  }

  // The first keystroke into a clip another workstation has unsaved edits to warns, once for each
  // clip and set of editors; the typing itself goes on.
  let lastState = null;
  let lastTexts = TEXTS.zh;
  const warned = new Set();
  function typing(event) {
    const state = lastState;
    if (!state || !state.clip || !event.target.closest('#screen .win.top[data-class="CTGEditWindow"]')) return;
    const names = editorsByClip(state)[canonical(state.clip)];
    if (!names) return;
    const key = `${canonical(state.clip)}|${names}`;
    if (warned.has(key)) return;
    warned.add(key);
    let notice = document.getElementById('editorWarning');
    if (!notice) {
      notice = document.createElement('div');
      notice.id = 'editorWarning';
      notice.setAttribute('role', 'alert');
      const text = document.createElement('span');
      const ok = document.createElement('button');
      ok.className = 'gotIt';
      ok.addEventListener('click', () => notice.remove());
      notice.append(text, ' ', ok);
      document.getElementById('screen').before(notice);
    }
    notice.firstChild.textContent = lastTexts.warn(names);
    notice.querySelector('button').textContent = lastTexts.gotIt;
  }
  document.addEventListener('beforeinput', typing, true);

  function drawHolders(state, t) {
    const holders = {};
    for (const [guid, holder] of Object.entries((state.library && state.library.holders) || {})) holders[canonical(guid)] = holder;
    for (const row of document.querySelectorAll('#clips tbody tr[data-clip]')) {
      const holder = holders[canonical(row.dataset.clip)];
      tagRow(row, holder ? t.holder(who(holder)) : '', t.holderTitle);
    }
    let label = document.getElementById('editedHolder');
    if (!label) {
      label = document.createElement('span');
      label.id = 'editedHolder';
      label.setAttribute('role', 'status');
      document.getElementById('editedClip').after(label);
    }
    const holder = state.clip ? holders[canonical(state.clip)] : null;
    label.hidden = !holder;
    label.textContent = holder ? t.holder(who(holder)) : '';
    label.title = t.holderTitle;
  }

  function drawStale(show, t, clip) {
    let notice = document.getElementById('staleClip');
    if (!show) { if (notice) notice.remove(); return; }
    if (!notice) {
      notice = document.createElement('div');
      notice.id = 'staleClip';
      notice.setAttribute('role', 'alert');
      const text = document.createElement('span');
      const merge = document.createElement('button');
      merge.className = 'mergeClip';
      const reload = document.createElement('button');
      reload.className = 'reloadClip';
      notice.append(text, ' ', merge, ' ', reload);
      document.getElementById('screen').before(notice);
    }
    notice.firstChild.textContent = t.stale;
    const merge = notice.querySelector('.mergeClip');
    merge.textContent = t.merge;
    merge.onclick = () => window.DeskMerge.open(clip);
    const reload = notice.querySelector('.reloadClip');
    reload.textContent = t.reload;
    reload.onclick = () => window.tgDesk.dispatch({ type: 'drop', clip });
  }

  // Loads the edit window's clip again once the library holds a newer revision of it than the
  // window read, when nothing was edited here since it was loaded.
  function follow(state, t) {
    const loaded = state.library && state.library.loaded;
    if (!loaded) { loadedKey = null; drawStale(false, t); return; }
    const key = `${loaded.clip}@${loaded.read}`;
    if (key !== loadedKey) {
      loadedKey = key;
      loadedView = editView(state);
      loadedFresh = loaded.stored <= loaded.read;
    }
    if (loaded.stored <= loaded.read) { drawStale(false, t); return; }
    const edited = !loadedFresh || editView(state) !== loadedView;
    drawStale(edited, t, loaded.clip);
    const ask = `${loaded.clip}@${loaded.stored}`;
    if (edited || state.modal || reloadAsked === ask) return;
    reloadAsked = ask;
    window.tgDesk.dispatch({ type: 'drop', clip: loaded.clip });
  }

  // After each state drawn; loadClips reads the clip list again and draws it.
  function render({ state, lang, loadClips }) {
    const t = TEXTS[lang] || TEXTS.zh;
    lastState = state;
    lastTexts = t;
    const library = state.library;
    if (library && library.changes !== changesSeen) {
      changesSeen = library.changes;
      Promise.resolve(loadClips()).then(() => { drawHolders(lastState, t); drawEditors(lastState, t); });
    }
    drawHolders(state, t);
    drawEditors(state, t);
    follow(state, t);
  }

  return { render };
})();
