// The desk from the keyboard: the library's list is one Tab stop (the chosen row, else the
// first), the arrows, Home, End and the page keys move within it, and Enter (or the load button)
// loads the row into the edit window as a drop does; Esc leaves a text box of the desk; Tab stays
// inside an open modal layer. The viewer's keys act only when the focus is outside a text box
// (desk.js and the clip adjust window share that rule).
'use strict';

window.DeskKeys = (() => {
  const TEXTS = {
    zh: { load: '载入编辑窗口', loadTitle: '把选中的素材载入编辑窗口（Enter）' },
    en: { load: 'Load into edit window', loadTitle: 'Load the chosen clip into the edit window (Enter)' },
  };
  let desk = null;
  let chosen = null; // the guid of the library row last focused
  let rowFocused = false; // whether a library row has the focus (rows are drawn anew at times)

  const rows = () => document.querySelectorAll('#clips tbody tr[data-clip]');
  const TEXT_BOX = 'input:not([type=button]):not([type=range]):not([type=checkbox]), textarea, [contenteditable]';

  function rowsDrawn() {
    if (!desk) return;
    // A row drawn anew under the user's focus keeps it.
    const lost = rowFocused && (!document.activeElement || document.activeElement === document.body);
    const all = [...rows()];
    const stop = all.find((row) => row.dataset.clip === chosen) || all[0];
    for (const row of all) {
      // -1 keeps a row focusable by the arrows and the pointer, out of the Tab order; a row
      // drawn anew takes it before it can take the focus back.
      const index = row === stop ? '0' : '-1';
      if (row.getAttribute('tabindex') !== index) row.setAttribute('tabindex', index);
      if (lost && row.dataset.clip === chosen) row.focus({ preventScroll: true });
      row.classList.toggle('chosen', row.dataset.clip === chosen);
      row.setAttribute('aria-selected', String(row.dataset.clip === chosen));
    }
    const button = document.getElementById('loadClip');
    const t = TEXTS[desk.lang()] || TEXTS.zh;
    button.textContent = t.load;
    button.title = t.loadTitle;
    button.disabled = !chosen;
  }

  function choose(row) {
    chosen = row.dataset.clip;
    rowsDrawn();
  }

  // Where each key moves within the list: from row i of n, a page being that many rows.
  const MOVES = {
    ArrowDown: (i) => i + 1, ArrowUp: (i) => i - 1, Home: () => 0, End: (i, n) => n - 1,
    PageDown: (i, n, page) => i + page, PageUp: (i, n, page) => i - page,
  };

  function rowKey(e) {
    const row = e.target.closest && e.target.closest('#clips tbody tr[data-clip]');
    if (!row) return;
    const list = [...rows()];
    const i = list.indexOf(row);
    if (e.key === 'Enter') {
      e.preventDefault();
      desk.loadClip(row.dataset.clip);
    } else if (MOVES[e.key]) {
      // The keys move in the list, not the clip adjust window's position.
      e.preventDefault();
      e.stopPropagation();
      const page = Math.max(1, Math.floor(row.parentNode.parentNode.parentNode.clientHeight / Math.max(1, row.offsetHeight)) - 1);
      const to = MOVES[e.key](i, list.length, page);
      const next = list[Math.max(0, Math.min(list.length - 1, to))];
      if (next) { next.focus(); next.scrollIntoView({ block: 'nearest' }); }
    }
  }

  function focusables(layer) {
    return [...layer.querySelectorAll('button, input, select, textarea, [tabindex]')]
      .filter((el) => el.tabIndex >= 0 && !el.disabled && el.checkVisibility());
  }

  // Tab and Shift+Tab go round the modal layer's controls.
  function trapTab(e) {
    const guard = document.getElementById('guard');
    const layer = guard.hidden ? document.getElementById('modal') : guard;
    if (e.key !== 'Tab' || layer.hidden) return;
    const all = focusables(layer);
    if (all.length === 0) { e.preventDefault(); return; }
    const i = all.indexOf(document.activeElement);
    const next = i < 0 ? all[0] : all[(i + (e.shiftKey ? -1 : 1) + all.length) % all.length];
    e.preventDefault();
    next.focus();
  }

  // Esc in a text box of the desk gives the focus back to the clip adjust window, where the
  // viewer's keys act again. In a modal layer Esc stays the layer's own (its cancel).
  function leaveTextBox(e) {
    if (e.key !== 'Escape' || !e.target.matches || !e.target.matches(TEXT_BOX)) return;
    if (e.target.closest('#modal')) return;
    e.preventDefault();
    e.stopPropagation();
    e.target.blur();
    document.getElementById('adjust').focus({ preventScroll: true });
  }

  function install(hooks) {
    desk = hooks;
    const body = document.querySelector('#clips tbody');
    body.addEventListener('keydown', rowKey);
    body.addEventListener('focusin', (e) => {
      const row = e.target.closest('tr[data-clip]');
      if (row) { rowFocused = true; choose(row); }
    });
    const away = (e) => { if (!body.contains(e.target)) rowFocused = false; };
    document.addEventListener('focusin', away);
    document.addEventListener('pointerdown', away);
    body.addEventListener('click', (e) => { const row = e.target.closest('tr[data-clip]'); if (row) choose(row); });
    document.getElementById('loadClip').addEventListener('click', () => { if (chosen) desk.loadClip(chosen); });
    document.addEventListener('keydown', (e) => { trapTab(e); leaveTextBox(e); }, true);
  }

  return { install, rowsDrawn };
})();
