// Which clip is where: the clip the edit window holds (named beside it, and the one whose log
// the marker strip draws), the clip the clip adjust window shows, both marked in the library,
// and a warning where marks are set when the two are not the same clip.
'use strict';

window.DeskClip = (() => {
  const TEXTS = {
    zh: {
      none: '（未载入素材）', edited: '编辑中', shown: '调整中',
      editedTitle: '编辑窗口里的素材', shownTitle: '素材调整窗口显示的素材',
      mismatch: (shown, edited) => `注意：素材调整窗口显示的是「${shown}」，编辑窗口编辑的是「${edited}」。` +
        `在这里标记并“添加”的入出点会记入「${edited}」的场记；要记录「${shown}」，请先把它拖入编辑窗口。`,
    },
    en: {
      none: '(no clip loaded)', edited: 'editing', shown: 'in clip adjust',
      editedTitle: 'The clip in the edit window', shownTitle: 'The clip shown in the clip adjust window',
      mismatch: (shown, edited) => `Note: the clip adjust window shows “${shown}” while the edit window holds “${edited}”. ` +
        `Points marked here and added go into the log of “${edited}”; to log “${shown}”, drop it on the edit window first.`,
    },
  };
  const same = (a, b) => !!a && !!b && String(a).replace(/[{}]/g, '').toUpperCase() === String(b).replace(/[{}]/g, '').toUpperCase();

  function find(clips, guid) {
    return guid ? clips.find((c) => same(c.guid, guid)) || null : null;
  }

  // A row's tag of one kind, set to text (removed when there is none); the running-order
  // uses tag their rows through it too.
  function tag(row, kind, text, title) {
    let el = row.querySelector(`.clipTag.${kind}`);
    if (!text) { if (el) el.remove(); return; }
    if (!el) {
      el = document.createElement('span');
      el.className = `clipTag ${kind}`;
      row.cells[0].append(el);
    }
    el.textContent = text;
    el.title = title;
  }

  // state: tgedit's state; clips: the library's clips; standardName(value): a standard's name.
  function render({ state, clips, lang, standardName }) {
    const t = TEXTS[lang] || TEXTS.zh;
    const editedGuid = state.clip || null;
    const shownGuid = state.clipAdjust ? state.clipAdjust.clip : null;
    const edited = find(clips, editedGuid);
    const shown = find(clips, shownGuid);

    const label = document.getElementById('editedClip');
    label.textContent = edited
      ? `${edited.name} · ${edited.lengthText} · ${standardName(edited.standard)}`
      : editedGuid ? '' : t.none;
    label.title = t.editedTitle;

    for (const row of document.querySelectorAll('#clips tbody tr[data-clip]')) {
      const isEdited = same(row.dataset.clip, editedGuid);
      const isShown = same(row.dataset.clip, shownGuid);
      row.classList.toggle('edited', isEdited);
      row.classList.toggle('shown', isShown);
      tag(row, 'edited', isEdited ? t.edited : '', t.editedTitle);
      tag(row, 'shown', isShown ? t.shown : '', t.shownTitle);
    }

    const warning = document.getElementById('markWarning');
    const differ = !!editedGuid && !!shownGuid && !same(editedGuid, shownGuid);
    warning.hidden = !differ;
    warning.textContent = differ ? t.mismatch(shown ? shown.name : shownGuid, edited ? edited.name : editedGuid) : '';
  }

  // The frames of the clip whose log the strip draws: the edit window's clip; 0 when unknown.
  function logLength(state, clips) {
    const edited = find(clips, state.clip);
    return edited ? Math.max(1, edited.length || 0) : 0;
  }

  return { render, logLength, tag };
})();
