// When another workstation saved the clip while this edit window held edits of its own, nothing
// is discarded unasked: the merge view sets the two versions side by side, field by field (the
// story's boxes, each log entry's soundbite and note), theirs as the library holds it now and
// mine as the edit window holds it. The user picks one of each; the clip is then loaded again
// (so that the module's save is no longer refused as made on an older copy) and the picks of
// mine are typed back into it, left unsaved for the user to look over and save.
'use strict';

window.DeskMerge = (() => {
  const TEXTS = {
    zh: {
      title: '合并两个版本',
      intro: '这条素材已在其他工作站保存。下面逐项列出两边不同的内容：选定要保留的一边，“按所选合并”会重新载入素材并填回本页选中的内容；合并后检查一下再保存。',
      field: '项目', theirs: '对方的版本（媒体库）', mine: '本页的版本（未保存）',
      apply: '按所选合并', cancel: '取消', same: '两边没有不同：重新载入即可，不会丢失内容。',
      entry: (n, what) => `第 ${n} 条 ${what}`, soundBite: '同期声', logNote: '场记',
      onlyMine: '（只在本页）', onlyTheirs: '（只在对方）', none: '（无）',
      merged: '已合并：编辑窗口里是合并后的内容，还没有保存。',
      failed: '合并没有完成：编辑窗口里的内容可能只合并了一部分，请检查。',
      working: '正在合并…', gotIt: '知道了',
    },
    en: {
      title: 'Merge the two versions',
      intro: 'This clip was saved on another workstation. Below is each thing the two versions differ in: choose the side to keep; "Merge as chosen" loads the clip again and fills in what you chose of this page\'s; look it over, then save.',
      field: 'Field', theirs: 'Theirs (in the library)', mine: 'Mine (not saved)',
      apply: 'Merge as chosen', cancel: 'Cancel', same: 'The versions do not differ: loading the clip again loses nothing.',
      entry: (n, what) => `Entry ${n} ${what}`, soundBite: 'soundbite', logNote: 'log note',
      onlyMine: '(only here)', onlyTheirs: '(only theirs)', none: '(none)',
      merged: 'Merged: the edit window holds the merged version, not saved yet.',
      failed: 'The merge did not finish: the edit window may hold part of it; please check.',
      working: 'Merging…', gotIt: 'Got it',
    },
  };
  // Each story box: its control, its field in the stored document, its name in each language.
  const STORY_BOXES = [[6001, 'strTongGaoTitle', '任务名称', 'Task name'], [6003, 'strTongGaoID', '任务ID', 'Task ID'],
    [6004, 'strEditor', '栏目制片人', 'Producer'], [6006, 'strWhere', '地点', 'Where'], [6007, 'strWho', '人物', 'Who'],
    [6008, 'strWhat', '事件', 'What'], [6009, 'strWhy', '起因', 'Why']];
  const SOUNDBITE = 6011, LOGNOTE = 6012, LIST = 6017, ADD = 6013, MODIFY = 6014;
  const STORY_TAB = 0, LOG_TAB = 1;

  let lang = () => 'zh';
  const t = () => TEXTS[lang()] || TEXTS.zh;
  const desk = () => window.tgDesk;
  const lines = (text) => String(text ?? '').replace(/\r\n/g, '\n');

  function find(pred, list) {
    for (const w of list || []) {
      if (pred(w)) return w;
      const found = find(pred, w.children);
      if (found) return found;
    }
    return null;
  }
  const editWindow = () => find((w) => w.class === 'CTGEditWindow', desk().state().windows);
  const byId = (id, kind) => find((w) => w.id === id && (!kind || w.kind === kind), [editWindow()]);
  // A box as the page shows it: typing may not have gone out yet.
  function boxText(id) {
    const w = byId(id, 'edit');
    if (!w) return null;
    const el = document.querySelector(`#screen .win[data-hwnd="${w.hwnd}"] > .ctl`);
    return lines(el && 'value' in el ? el.value : w.text);
  }
  const serverText = (id) => lines(byId(id, 'edit')?.text);
  function listData() {
    const list = byId(LIST, 'list');
    const state = desk().state();
    return list ? { hwnd: list.hwnd, ...((state.lists && state.lists[String(list.hwnd)]) || list.list || { rows: [], sel: -1 }) } : null;
  }
  const tabs = () => find((w) => w.kind === 'tab', [editWindow()]);
  const showTab = (index) => desk().dispatch({ type: 'tab', hwnd: tabs().hwnd, index });

  // Mine: the story's boxes, then each entry's texts, read by choosing its row in turn (the
  // module shows only the chosen entry's texts); the tab and row chosen before are chosen again.
  async function readMine() {
    const story = {};
    for (const [id, field] of STORY_BOXES) story[field] = boxText(id) ?? '';
    const tabStrip = tabs();
    const tabBefore = tabStrip && tabStrip.tab ? tabStrip.tab.sel : STORY_TAB;
    await showTab(LOG_TAB);
    let data = listData();
    const chosen = data ? data.sel : -1;
    // The chosen entry's boxes may hold typing not taken by "修改": that is mine as well.
    const typed = chosen >= 0 ? { soundBite: boxText(SOUNDBITE), logNote: boxText(LOGNOTE) } : null;
    const marks = desk().state().log || [];
    const log = [];
    for (let i = 0; data && i < data.rows.length; i++) {
      await desk().dispatch({ type: 'row', hwnd: data.hwnd, row: i });
      const mark = marks[i] || {};
      log.push({ in: mark.in, out: mark.out, inText: data.rows[i].texts[0], outText: data.rows[i].texts[1],
        soundBite: i === chosen ? typed.soundBite : serverText(SOUNDBITE),
        logNote: i === chosen ? typed.logNote : serverText(LOGNOTE) });
      data = listData();
    }
    if (data && chosen >= 0) await desk().dispatch({ type: 'row', hwnd: data.hwnd, row: chosen });
    const tab = tabBefore === LOG_TAB ? LOG_TAB : STORY_TAB;
    await showTab(tab);
    return { story, log, tab };
  }

  // The fields the versions differ in, each {label, theirs, mine, apply}.
  function differences(theirs, mine) {
    const rows = [];
    const story = theirs.tongGao || {};
    for (const [id, field, zh, en] of STORY_BOXES) {
      const label = lang() === 'en' ? en : zh;
      const a = lines(story[field] ?? ''), b = mine.story[field];
      if (a !== b) rows.push({ label, theirs: a, mine: b, story: { id, text: b } });
    }
    const key = (e) => `${e.inText}|${e.outText}`;
    const theirLog = theirs.log || [];
    const used = new Set();
    mine.log.forEach((entry, i) => {
      const at = theirLog.findIndex((e, k) => !used.has(k) && key(e) === key(entry));
      if (at < 0) {
        rows.push({ label: t().entry(i + 1, `${entry.inText}–${entry.outText}`) + t().onlyMine, theirs: t().none,
          mine: `${entry.soundBite}\n${entry.logNote}`.trim(), log: { add: entry } });
        return;
      }
      used.add(at);
      const their = theirLog[at];
      for (const [what, field] of [[t().soundBite, 'soundBite'], [t().logNote, 'logNote']]) {
        if (lines(their[field]) !== entry[field])
          rows.push({ label: t().entry(at + 1, what), theirs: lines(their[field]), mine: entry[field],
            log: { row: at, entry, field } });
      }
    });
    theirLog.forEach((entry, k) => {
      if (!used.has(k))
        rows.push({ label: t().entry(k + 1, `${entry.inText}–${entry.outText}`) + t().onlyTheirs,
          theirs: `${lines(entry.soundBite)}\n${lines(entry.logNote)}`.trim(), mine: t().none, keepTheirs: true });
    });
    return rows;
  }

  // Puts the clip adjust window's points on an entry's, as "添加" and "修改" take them.
  async function markEntry(entry) {
    await desk().dispatch({ type: 'adjust', action: 'seek', frame: entry.in });
    await desk().dispatch({ type: 'adjust', action: 'markIn' });
    await desk().dispatch({ type: 'adjust', action: 'seek', frame: entry.out });
    await desk().dispatch({ type: 'adjust', action: 'markOut' });
  }
  async function type(id, text) {
    const w = byId(id, 'edit');
    if (w) await desk().dispatch({ type: 'text', hwnd: w.hwnd, text, was: w.text });
  }
  const click = (id) => desk().dispatch({ type: 'click', hwnd: byId(id).hwnd });

  // The merge ends on the tab the user was on.
  async function apply(clip, chosen, tab) {
    await applyChosen(clip, chosen);
    await showTab(tab);
  }

  async function applyChosen(clip, chosen) {
    await desk().dispatch({ type: 'view', clip });
    await desk().dispatch({ type: 'drop', clip });
    await showTab(STORY_TAB);
    for (const row of chosen.filter((r) => r.story)) await type(row.story.id, row.story.text);
    const log = chosen.filter((r) => r.log);
    if (!log.length) return;
    await showTab(LOG_TAB);
    // Each entry changed once, with whichever of its texts mine were chosen for.
    const changed = new Map();
    for (const row of log.filter((r) => r.log.row !== undefined)) {
      const change = changed.get(row.log.row) || { entry: row.log.entry, fields: {} };
      change.fields[row.log.field] = row.log.entry[row.log.field];
      changed.set(row.log.row, change);
    }
    for (const [index, change] of changed) {
      await desk().dispatch({ type: 'row', hwnd: listData().hwnd, row: index });
      await markEntry(change.entry);
      for (const [field, text] of Object.entries(change.fields)) await type(field === 'soundBite' ? SOUNDBITE : LOGNOTE, text);
      await click(MODIFY);
    }
    for (const row of log.filter((r) => r.log.add)) {
      await markEntry(row.log.add);
      await type(SOUNDBITE, row.log.add.soundBite);
      await type(LOGNOTE, row.log.add.logNote);
      await click(ADD);
    }
  }

  function cell(text) {
    const td = document.createElement('td');
    td.textContent = text;
    return td;
  }
  function choice(name, value, checked, disabled) {
    const input = document.createElement('input');
    input.type = 'radio';
    input.name = name;
    input.value = value;
    input.checked = checked;
    input.disabled = disabled;
    return input;
  }

  function close() {
    const layer = document.getElementById('guard');
    layer.hidden = true;
    layer.replaceChildren();
    for (const id of ['desk', 'bar']) document.getElementById(id).inert = false;
  }

  // The outcome, on a line above the edit window until it is dismissed or another merge starts.
  function tell(text) {
    let line = document.getElementById('mergeNote');
    if (!line) {
      line = document.createElement('div');
      line.id = 'mergeNote';
      line.setAttribute('role', 'status');
      const ok = document.createElement('button');
      ok.className = 'gotIt';
      ok.addEventListener('click', () => line.remove());
      line.append(document.createElement('span'), ' ', ok);
      document.getElementById('screen').before(line);
    }
    line.firstChild.textContent = text;
    line.querySelector('button').textContent = t().gotIt;
  }

  // Resolves with the rows mine were chosen for, or null when cancelled; once chosen, the view
  // stays (saying the merge is being made) until close().
  function show(rows) {
    return new Promise((resolve) => {
      const layer = document.getElementById('guard');
      const box = document.createElement('div');
      box.className = 'messagebox mergebox';
      box.id = 'mergeView';
      box.setAttribute('role', 'dialog');
      box.setAttribute('aria-labelledby', 'mergeTitle');
      const title = document.createElement('h3');
      title.id = 'mergeTitle';
      title.textContent = t().title;
      const intro = document.createElement('p');
      intro.textContent = rows.length ? t().intro : t().same;
      const table = document.createElement('table');
      table.className = 'mergeTable';
      const head = table.createTHead().insertRow();
      for (const text of [t().field, t().theirs, t().mine]) {
        const th = document.createElement('th');
        th.textContent = text;
        head.append(th);
      }
      const body = table.createTBody();
      rows.forEach((row, i) => {
        const tr = body.insertRow();
        tr.className = 'mergeRow';
        tr.dataset.field = row.label;
        tr.append(cell(row.label));
        for (const side of ['theirs', 'mine']) {
          const td = document.createElement('td');
          const label = document.createElement('label');
          const keepsTheirs = row.keepTheirs;
          const radio = choice(`merge${i}`, side, side === (keepsTheirs ? 'theirs' : 'mine'), keepsTheirs && side === 'mine');
          const text = document.createElement('span');
          text.className = 'mergeText';
          text.textContent = row[side];
          label.append(radio, ' ', text);
          td.className = side;
          td.append(label);
          tr.append(td);
        }
      });
      const buttons = document.createElement('div');
      buttons.className = 'guardButtons';
      const go = document.createElement('button');
      go.className = 'answer go mergeApply';
      go.textContent = t().apply;
      const stay = document.createElement('button');
      stay.className = 'answer stay';
      stay.textContent = t().cancel;
      buttons.append(go, stay);
      box.append(title, intro, table, buttons);
      // The desk stays out of reach while the merge is made: a save meanwhile would save half.
      const done = (answer) => {
        const picked = rows.filter((row, i) => box.querySelector(`input[name="merge${i}"]:checked`)?.value === 'mine');
        if (answer) {
          const working = document.createElement('p');
          working.className = 'mergeWorking';
          working.textContent = t().working;
          box.replaceChildren(title, working);
        } else {
          close();
        }
        resolve(answer ? picked : null);
      };
      go.addEventListener('click', () => done(true));
      stay.addEventListener('click', () => done(false));
      box.addEventListener('keydown', (e) => {
        e.stopPropagation();
        if (e.key === 'Escape') { e.preventDefault(); done(false); }
      });
      for (const id of ['desk', 'bar']) document.getElementById(id).inert = true;
      layer.replaceChildren(box);
      layer.hidden = false;
      go.focus();
    });
  }

  const token = new URLSearchParams(location.search).get('token') || '';
  async function getJson(path) {
    await window.DeskProof.page.ensure();
    const res = await fetch(path, { headers: { 'X-TG-Token': token }, cache: 'no-store' });
    const data = await res.json().catch(() => null);
    if (!res.ok) throw new Error((data && data.error) || res.statusText);
    return data;
  }

  let busy = false;
  // Opens the merge view on the edit window's clip.
  async function open(clip) {
    if (busy || !desk()) return;
    busy = true;
    document.getElementById('mergeNote')?.remove();
    try {
      const mine = await readMine();
      const theirs = await getJson(`/api/documents?clip=${encodeURIComponent(clip)}`);
      const picked = await show(differences(theirs, mine));
      if (!picked) return;
      try {
        await apply(clip, picked, mine.tab);
        tell(t().merged);
      } catch {
        tell(t().failed);
      } finally {
        close();
      }
    } catch {
      tell(t().failed);
    } finally {
      busy = false;
    }
  }

  function install(hooks) { lang = hooks.lang; }

  return { install, open, differences };
})();
