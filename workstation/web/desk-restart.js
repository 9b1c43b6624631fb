// What the page does when the tgedit it talks to is not the one it drew: after a restart the
// new tgedit has none of the unsaved edits (they were in the old one's windows), so the page
// says so, keeps them, and offers to load the same clip again and to replay the edits into its
// boxes as the user's own typing, with the page of the edit window and the rows that were
// chosen. Nothing is replayed into another clip: the offer names its clip, and the replay types
// only once the edit window holds that clip. Changes to the log's entries (added, changed,
// deleted) cannot be replayed as typing: the offer says so, so that they are entered again.
//
// It also tells the user why nothing happened when tgedit ignores a click (保存 without a clip)
// and keeps typing that tgedit refused as stale, to be submitted again.
'use strict';

(() => {
  const EDIT_WINDOW_CLASS = 'CTGEditWindow';
  const SAVE_BUTTON = 6018;
  // The clip's date and time: shown in a read-only box, set in the dialog its button opens.
  const TIME_BOX = 6005;
  const TIME_BUTTON = 6010;
  const DIALOG_OK = 1;
  const SAVED = '保存成功';
  // The notices that only tell something; the others ask the user to act.
  const PASSING = new Set(['replayed', 'nosave']);

  const TEXTS = {
    zh: {
      restarted: 'tgedit 已重新启动：未保存的修改仍在本页，重新载入素材后可再次提交。',
      restartedClean: 'tgedit 已重新启动：编辑窗口里的素材需要重新载入（没有未保存的修改）。',
      reload: '重新载入素材',
      restartedClip: '素材',
      replay: '重新载入素材并重放修改',
      discard: '放弃这些修改',
      replayed: (n, name) => `已把 ${n} 处修改重放到素材「${name}」：请检查后点「保存」。`,
      logChanged: '场记条目的增删改没有保存，无法重放：重新载入后请再录入一次。',
      notLoaded: (name) => `素材「${name}」没有载入，修改没有重放，仍留在本页。`,
      noClipSave: '没有载入素材：「保存」没有可保存的内容。先把素材拖到编辑窗口上。',
      refused: '没有写入的输入',
      again: '再次提交',
      close: '关闭',
      field: '输入框',
      colon: '：',
    },
    en: {
      restarted: 'tgedit was restarted: the unsaved changes are still on this page; load the clip again to submit them.',
      restartedClean: 'tgedit was restarted: the clip of the edit window needs loading again (nothing was left unsaved).',
      reload: 'Load the clip again',
      restartedClip: 'Clip',
      replay: 'Load the clip again and replay the changes',
      discard: 'Discard these changes',
      replayed: (n, name) => `${n} change(s) replayed into clip “${name}”: check them, then click 保存.`,
      logChanged: 'Log entries were added, changed or deleted without a save and cannot be replayed: enter them again after the reload.',
      notLoaded: (name) => `Clip “${name}” was not loaded; nothing was replayed, the changes stay on this page.`,
      noClipSave: 'No clip is loaded: 保存 has nothing to save. Drop a clip on the edit window first.',
      refused: 'Typing not written',
      again: 'Submit again',
      close: 'Close',
      field: 'Box',
      colon: ': ',
    },
  };

  // The names of the edit window's boxes, for a box whose window shows no label beside it.
  const FIELD_NAMES = {
    6001: '任务名称', 6003: '任务ID', 6004: '栏目制片人', 6005: '时间', 6006: '地点', 6007: '人物',
    6008: '事件', 6009: '起因', 6011: '同期声', 6012: '场记',
  };

  // Every edit box of the edit window, hidden pages included, keyed by the window's class and
  // the box's control id: the keys hold across a restart, the handles do not. Each carries the
  // label the user reads beside it, which the notice names it by.
  function editBoxes(state) {
    const boxes = new Map();
    const walk = (w, top) => {
      for (const child of w.children || []) {
        if (child.kind === 'edit') {
          const label = window.DeskLabels.labelOf(child, w.children) || FIELD_NAMES[child.id] || '';
          boxes.set(`${top}:${child.id}`, { hwnd: child.hwnd, id: child.id, text: child.text || '', readOnly: !!child.readOnly, label });
        }
        walk(child, top);
      }
    };
    for (const w of (state && state.windows) || [])
      if (w.class === EDIT_WINDOW_CLASS) walk(w, w.class);
    return boxes;
  }

  // The tab strips and lists of the edit window, keyed as the edit boxes are: what was chosen
  // in them ({hwnd, kind, value}, value the tab's or the row's index) and, for a list, its rows.
  function choices(state) {
    const found = new Map();
    const walk = (w, top) => {
      for (const child of w.children || []) {
        if (child.kind === 'tab' && child.tab) found.set(`${top}:tab:${child.id}`, { hwnd: child.hwnd, kind: 'tab', value: child.tab.sel });
        if (child.kind === 'list') {
          const list = state.lists && state.lists[String(child.hwnd)];
          if (list) found.set(`${top}:list:${child.id}`, { hwnd: child.hwnd, kind: 'list', value: list.sel, rows: list.rows });
        }
        walk(child, top);
      }
    };
    for (const w of (state && state.windows) || [])
      if (w.class === EDIT_WINDOW_CLASS) walk(w, w.class);
    return found;
  }

  function create(desk) {
    const t = (key) => (TEXTS[desk.lang()] || TEXTS.zh)[key] ?? TEXTS.zh[key];
    let baseline = null; // key → text as loaded or last saved, for the clip in the edit window
    let baseRows = null; // key → a list's rows as loaded or last saved
    let offer = null; // {clip, name, edits: [{key, label, text}], chosen: Map, logChanged}

    // A notice that only tells (what was replayed, why a click did nothing) goes by itself a few
    // seconds after it was shown, or after the pointer or the focus leaves it once it was read
    // there; one that asks (the restart's offer, a refused typing) stays until answered.
    const PASSING_MS = 8000;
    function passing(el) {
      let timer = 0;
      const go = () => el.remove();
      const later = () => { clearTimeout(timer); timer = setTimeout(go, PASSING_MS); };
      const held = () => el.matches(':hover') || el.contains(document.activeElement);
      el.addEventListener('pointerenter', () => clearTimeout(timer));
      el.addEventListener('focusin', () => clearTimeout(timer));
      el.addEventListener('pointerleave', () => { if (!held()) go(); });
      el.addEventListener('focusout', (e) => { if (!el.contains(e.relatedTarget) && !el.matches(':hover')) go(); });
      later();
    }
    function notice(kind, build) {
      const area = document.getElementById('notices');
      for (const old of area.querySelectorAll(`.notice[data-kind="${kind}"]`)) old.remove();
      const el = document.createElement('div');
      el.className = `notice ${kind}`;
      el.dataset.kind = kind;
      el.setAttribute('role', PASSING.has(kind) ? 'status' : 'alert');
      // Drawn again in the page's language when it changes.
      el.fill = () => {
        const close = document.createElement('button');
        close.className = 'closeNotice';
        close.textContent = '×';
        close.title = t('close');
        close.setAttribute('aria-label', t('close'));
        close.addEventListener('click', () => { el.remove(); if (kind === 'restart') offer = null; });
        el.replaceChildren();
        build(el);
        el.append(close);
      };
      el.fill();
      area.append(el);
      if (PASSING.has(kind)) passing(el);
      return el;
    }
    const dismiss = (kind) => {
      for (const el of document.querySelectorAll(`#notices .notice[data-kind="${kind}"]`)) el.remove();
    };
    const para = (text, className) => {
      const p = document.createElement('p');
      p.textContent = text;
      if (className) p.className = className;
      return p;
    };
    const button = (text, className, onClick) => {
      const b = document.createElement('button');
      b.className = className;
      b.textContent = text;
      b.addEventListener('click', onClick);
      return b;
    };

    // What the user typed that the old tgedit had not saved: each box whose text, as the page
    // shows it (typing not yet sent included), differs from what was loaded or last saved.
    function unsavedEdits(before) {
      const edits = [];
      for (const [key, box] of editBoxes(before)) {
        if (box.readOnly && box.id !== TIME_BOX) continue;
        const ctl = document.querySelector(`#screen .win[data-hwnd="${box.hwnd}"] > .ctl`);
        const shown = ctl && 'value' in ctl ? ctl.value : box.text;
        const from = baseline && baseline.has(key) ? baseline.get(key) : box.text;
        if (shown !== from) edits.push({ key, label: box.label, text: shown });
      }
      return edits;
    }

    function offerReplay() {
      notice('restart', (el) => {
        const clean = offer.edits.length === 0;
        el.append(para(t(clean ? 'restartedClean' : 'restarted')));
        el.append(para(`${t('restartedClip')}${t('colon')}${offer.name || offer.clip}`, 'muted'));
        const list = document.createElement('ul');
        for (const edit of offer.edits) {
          const li = document.createElement('li');
          li.textContent = `${edit.label || t('field')}${t('colon')}${edit.text}`;
          list.append(li);
        }
        el.append(list);
        if (offer.logChanged) el.append(para(t('logChanged'), 'logChanged'));
        el.append(button(t(clean ? 'reload' : 'replay'), 'replay', () => replay()));
        el.append(button(t('discard'), 'discard', () => { offer = null; dismiss('restart'); }));
      });
    }

    async function replay() {
      const wanted = offer;
      if (!wanted) return;
      const s = desk.state();
      if (!s || !s.clipAdjust || s.clipAdjust.clip !== wanted.clip) await desk.dispatch({ type: 'view', clip: wanted.clip });
      await desk.dispatch({ type: 'drop', clip: wanted.clip });
      const now = desk.state();
      if (!now || now.clip !== wanted.clip) {
        notice('replayed', (el) => el.append(para(t('notLoaded')(wanted.name || wanted.clip))));
        return;
      }
      // The rows first: choosing a row fills the boxes below the list, and the typing that was
      // made after the choice goes over them.
      const chosen = choices(now);
      for (const [key, was] of wanted.chosen) {
        const list = chosen.get(key);
        if (was.kind !== 'list' || !list || was.value < 0 || was.value >= (list.rows || []).length || list.value === was.value) continue;
        if (await reveal(list.hwnd)) await desk.dispatch({ type: 'row', hwnd: list.hwnd, row: was.value });
      }
      const boxes = editBoxes(desk.state());
      let count = 0;
      for (const edit of wanted.edits) {
        const box = boxes.get(edit.key);
        if (box && box.id === TIME_BOX) {
          if (await replayTime(edit.text)) count++;
          continue;
        }
        if (!box || box.readOnly || !(await reveal(box.hwnd))) continue;
        // Typed over what the reloaded clip shows, as the user would.
        await desk.dispatch({ type: 'text', hwnd: box.hwnd, text: edit.text, was: desk.findWindow((w) => w.hwnd === box.hwnd)?.text ?? box.text });
        count++;
      }
      // The page of the edit window that was shown.
      for (const [key, was] of wanted.chosen) {
        const tab = choices(desk.state()).get(key);
        if (was.kind === 'tab' && tab && tab.value !== was.value && was.value >= 0)
          await desk.dispatch({ type: 'tab', hwnd: tab.hwnd, index: was.value });
      }
      offer = null;
      dismiss('restart');
      notice('replayed', (el) => el.append(para(t('replayed')(count, wanted.name || wanted.clip))));
    }

    // Whether the window is shown (its page of the edit window chosen if need be): tgedit takes
    // input only into windows a user could reach.
    async function reveal(hwnd) {
      const shown = () => !!desk.findWindow((x) => x.hwnd === hwnd && x.visible);
      if (shown()) return true;
      for (const [, tab] of choices(desk.state())) {
        if (tab.kind !== 'tab') continue;
        const strip = desk.findWindow((x) => x.hwnd === tab.hwnd);
        const count = (strip && strip.tab && strip.tab.items.length) || 0;
        for (let i = 0; i < count && !shown(); i++) if (i !== tab.value) await desk.dispatch({ type: 'tab', hwnd: tab.hwnd, index: i });
      }
      return shown();
    }

    // The date and time as the box shows them ("2026/03/15-10:20:30"), set again through the
    // dialog as the user set them: open it, choose the day and the time, OK.
    async function replayTime(text) {
      const m = /^(\d{4})\/(\d{1,2})\/(\d{1,2})-(\d{1,2}):(\d{2}):(\d{2})$/.exec(text || '');
      const open = desk.findWindow((w) => w.id === TIME_BUTTON && w.kind === 'button');
      if (!m || !open || !(await reveal(open.hwnd))) return false;
      await desk.dispatch({ type: 'click', hwnd: open.hwnd });
      const modal = desk.state().modal;
      if (!modal || modal.kind !== 'dialog') return false;
      const dialog = desk.findWindow((w) => w.hwnd === modal.hwnd);
      const inDialog = (pred) => dialog && desk.findWindow(pred, [dialog]);
      const date = inDialog((w) => w.kind === 'dateedit');
      const time = inDialog((w) => w.kind === 'timeedit');
      const ok = inDialog((w) => w.id === DIALOG_OK && w.kind === 'button');
      const [, year, month, day, hour, minute, second] = m.map(Number);
      if (date) await desk.dispatch({ type: 'date', hwnd: date.hwnd, year, month, day });
      if (time) await desk.dispatch({ type: 'time', hwnd: time.hwnd, seconds: hour * 3600 + minute * 60 + second });
      if (ok) await desk.dispatch({ type: 'click', hwnd: ok.hwnd });
      const shown = desk.findWindow((w) => w.id === TIME_BOX && w.kind === 'edit');
      return !!shown && shown.text === text;
    }

    // What the page held of the log's rows differs from what was loaded or last saved.
    function logChangedSince(before) {
      if (!baseRows) return false;
      for (const [key, list] of choices(before)) {
        if (list.kind !== 'list' || !baseRows.has(key)) continue;
        const base = baseRows.get(key);
        if (base !== list.rows && JSON.stringify(base) !== JSON.stringify(list.rows)) return true;
      }
      return false;
    }
    function takeBaseline(state) {
      baseline = new Map([...editBoxes(state)].map(([key, box]) => [key, box.text]));
      baseRows = new Map([...choices(state)].filter(([, c]) => c.kind === 'list').map(([key, c]) => [key, c.rows]));
    }

    // Typing made while the page knew no clip goes to the restarted tgedit's boxes as it is:
    // there is no clip on either side to mistake for another.
    async function replayWithoutClip(edits) {
      const boxes = editBoxes(desk.state());
      for (const edit of edits) {
        const box = boxes.get(edit.key);
        if (box && !box.readOnly && box.text !== edit.text)
          await desk.dispatch({ type: 'text', hwnd: box.hwnd, text: edit.text, was: box.text });
      }
    }

    function seen(before, after) {
      if (before && after.desk !== before.desk) {
        const edits = unsavedEdits(before);
        const logChanged = !!before.clip && logChangedSince(before);
        desk.forgetTyping();
        baseline = null;
        baseRows = null;
        if (before.clip) {
          const name = before.clipAdjust && before.clipAdjust.clip === before.clip ? before.clipAdjust.name : '';
          offer = { clip: before.clip, name, edits, chosen: choices(before), logChanged };
          offerReplay();
        } else if (edits.length) {
          setTimeout(() => replayWithoutClip(edits), 0);
        }
        return;
      }
      if (after.clip && (!before || after.clip !== before.clip)) {
        takeBaseline(after);
        dismiss('nosave');
        return;
      }
      const saved = after.messages && before && before.messages !== after.messages &&
        after.messages.length > 0 && after.messages[after.messages.length - 1].text === SAVED;
      if (saved && after.clip) takeBaseline(after);
    }

    function clicked(w) {
      const s = desk.state();
      if (!w || w.id !== SAVE_BUTTON || !s || s.clip) return;
      if (!desk.findWindow((x) => x.class === EDIT_WINDOW_CLASS && desk.findWindow((c) => c.hwnd === w.hwnd, [x]))) return;
      notice('nosave', (el) => el.append(para(t('noClipSave'))));
    }

    function refusedTyping(box, text, why) {
      if (!box) return;
      const key = `refused-${box.hwnd}`;
      notice(key, (el) => {
        el.classList.add('refused');
        el.append(para(why));
        const label = document.createElement('label');
        label.textContent = t('refused');
        const area = document.createElement('textarea');
        area.readOnly = true;
        area.className = 'refusedText';
        area.value = text;
        label.append(area);
        el.append(label);
        el.append(button(t('again'), 'again', async () => {
          const now = desk.state();
          const current = desk.findWindow((w) => w.hwnd === box.hwnd);
          if (!now || !current) return;
          el.remove();
          await desk.dispatch({ type: 'text', hwnd: box.hwnd, text, was: current.text || '' });
        }));
      });
    }

    function translate() {
      for (const el of document.querySelectorAll('#notices .notice')) if (el.fill) el.fill();
    }

    return { seen, clicked, refusedTyping, translate };
  }

  window.TgDeskRestart = { create, editBoxes };
})();
