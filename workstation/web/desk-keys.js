// The desk from the keyboard: library rows take the focus and Enter (or the load button) loads
// the row into the edit window as a drop does; Esc leaves a text box of the desk; Tab stays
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
    for (const row of rows()) {
      if (lost && row.dataset.clip === chosen) row.focus({ preventScroll: true });
      if (row.tabIndex !== 0) row.tabIndex = 0;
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

  function rowKey(e) {
    const row = e.target.closest && e.target.closest('#clips tbody tr[data-clip]');
    if (!row) return;
    const list = [...rows()];
    const i = list.indexOf(row);
    if (e.key === 'Enter') {
      e.preventDefault();
      desk.loadClip(row.dataset.clip);
    } else if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
      e.preventDefault();
      const next = list[Math.max(0, Math.min(list.length - 1, i + (e.key === 'ArrowDown' ? 1 : -1)))];
      if (next) next.focus();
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
