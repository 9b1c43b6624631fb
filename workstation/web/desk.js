// The desk page: draws what tgedit reports (its window tree, the clip adjust window, the
// storyboard) and turns what the user does into events for tgedit's UI thread. The page keeps
// a copy of tgedit's state (desk-sync.js), kept current by the answers to its events and by a
// long poll that returns as soon as anything changed, also from another page; it keeps no state
// of its own beyond what is on screen, the typing on its way and the edits a restart lost
// (desk-restart.js).
//
// Every event names what it was made against: the desk ("desk"), the revision the page had
// drawn ("since"), the clip in the edit window ("loaded") and, for typing, the box's text the
// typing started from ("was"). tgedit refuses one that no longer fits (409, "stale") and sends
// the state to redraw from; the refused typing stays on the page to be submitted again.
// The page protocol (events, state, answers): docs/desk-protocol.md.
'use strict';

(() => {
  const $ = (id) => document.getElementById(id);

  // ---- video standards -------------------------------------------------------------------

  const framesPerSecond = (standard) => window.DeskTexts.framesPerSecond(standard);
  const standardLabel = (standard) => window.DeskTexts.standardName(standard, lang);

  // ---- page texts ------------------------------------------------------------------------

  const TEXTS = {
    zh: {
      title: '通稿编辑台', standard: '视频制式', language: '语言', library: '媒体库',
      dragHint: '把素材拖到编辑窗口上', clipName: '名称', clipLength: '长度', clipStandard: '制式',
      clipChannels: '声道', adjust: '素材调整', position: '位置', inPoint: '入点', outPoint: '出点',
      markIn: '标记入点', markOut: '标记出点', clear: '清除', editWindow: '编辑窗口',
      connecting: '正在连接 tgedit…', storyboard: '故事板', openFrame: '打开故事板窗口',
      closeFrame: '关闭故事板窗口', createBoard: '创建故事板', removeBoard: '移除故事板',
      tracks: '轨道', messages: '消息记录', noClip: '（未载入素材）', frameOpen: '故事板窗口：已打开',
      frameClosed: '故事板窗口：未打开', boardYes: '故事板：已创建', boardNo: '故事板：未创建',
      closed: '编辑窗口已关闭。', reopen: '重新打开', ok: '确定', view: '查看',
      noRecords: '故事板还没有收到条目', noWindows: 'tgedit 没有打开编辑窗口（未载入编辑模块）',
      pages: '页面', pagesTitle: '连接到这个编辑台的页面数',
      invalidEntry: '入点不在出点之前：请重新标记这一条', dateIncomplete: '请按 年-月-日 输入日期，例如 2026-03-15；年份在 100 到 9999 之间',
      timeFormat: '时间格式应为 时:分:秒，例如 10:20:30', noSuchDay: '{year}年{month}月没有{day}日',
      programName: '通稿编辑台', closeWindow: '关闭窗口', timeBox: '时间', dateBox: '日期',
      timeSlider: '时间滑块', logList: '场记条目', textBox: '输入框', scrubber: '素材时间轴', logMarkers: '场记标记',
      standardAsk: '编辑窗口里的素材“{clip}”是 {clipStandard}。改为 {standard} 后，场记的入点和出点会按 {standard} 读写，标出的帧与素材不符。\n要改吗？',
      standardGo: '仍然改制式', standardStay: '保持素材的制式',
    },
    en: {
      title: 'TongGao desk', standard: 'Video standard', language: 'Language', library: 'Media library',
      dragHint: 'Drag a clip onto the edit window', clipName: 'Name', clipLength: 'Length',
      clipStandard: 'Standard', clipChannels: 'Channels', adjust: 'Clip adjust', position: 'Position',
      inPoint: 'In', outPoint: 'Out', markIn: 'Mark in', markOut: 'Mark out', clear: 'Clear',
      editWindow: 'Edit window', connecting: 'Connecting to tgedit…', storyboard: 'Storyboard',
      openFrame: 'Open window', closeFrame: 'Close window',
      createBoard: 'Create storyboard', removeBoard: 'Remove storyboard', tracks: 'Tracks',
      messages: 'Messages', noClip: '(no clip loaded)', frameOpen: 'Storyboard window: open',
      frameClosed: 'Storyboard window: closed', boardYes: 'Storyboard: created',
      boardNo: 'Storyboard: none', closed: 'The edit window is closed.', reopen: 'Open again',
      ok: 'OK', view: 'View', noRecords: 'The storyboard has received nothing yet',
      noWindows: 'tgedit shows no edit window (no edit module loaded)',
      pages: 'Pages', pagesTitle: 'Pages connected to this desk',
      invalidEntry: 'The in point is not before the out point: mark this entry again',
      dateIncomplete: 'Enter a date as year-month-day, for example 2026-03-15, with a year from 100 to 9999',
      timeFormat: 'A time reads hours:minutes:seconds, for example 10:20:30',
      noSuchDay: '{monthName} {year} has no day {day}', programName: 'TongGao desk',
      closeWindow: 'Close window', timeBox: 'Time', dateBox: 'Date', timeSlider: 'Time slider',
      logList: 'Log entries', textBox: 'Text box', scrubber: 'Clip timeline', logMarkers: 'Log markers',
      standardAsk: 'The clip in the edit window, "{clip}", is {clipStandard}. Under {standard} the log\'s in and out points are read and written as {standard}, so the frames marked no longer match the clip.\nChange it?',
      standardGo: 'Change the standard', standardStay: 'Keep the clip\'s standard',
    },
  };
  let lang = 'zh';
  const tr = (key) => TEXTS[lang][key] ?? TEXTS.zh[key] ?? key;

  function translatePage() {
    document.documentElement.lang = lang;
    for (const el of document.querySelectorAll('[data-t]')) el.textContent = tr(el.dataset.t);
    for (const [id, key] of [['adjust', 'adjust'], ['scrubber', 'scrubber'], ['markers', 'logMarkers']])
      $(id).setAttribute('aria-label', tr(key));
    fillStandards();
    window.DeskPanels.translate();
    window.DeskGuard.translate();
    if (restart) restart.translate();
    clipList.redraw();
  }

  // ---- status line -----------------------------------------------------------------------

  // The connection's lines, in the page's language once tgedit has said which; both before.
  const CONNECTION = {
    lost: { zh: '连接已断开，正在重新连接…', en: 'Connection to tgedit lost, reconnecting…' },
    back: { zh: '已重新连接', en: 'Reconnected' },
    badToken: { zh: '令牌无效：请打开 tgedit 启动时打印的地址', en: 'The token is not accepted: open the address tgedit printed' },
    notProven: {
      zh: '令牌无效：此端口上的服务器无法证明它持有此令牌，令牌未发给它；请打开 tgedit 启动时打印的地址',
      en: 'The token is not accepted: the server on this port cannot prove it holds it, so it was not sent; open the address tgedit printed',
    },
  };
  let languageKnown = false;
  const said = (key) => (languageKnown ? CONNECTION[key][lang] : `${CONNECTION[key].zh} · ${CONNECTION[key].en}`);
  const LOST = 'lost';
  const BACK = 'back';
  const BAD_TOKEN = 'badToken';
  const NOT_PROVEN = 'notProven';
  let connection = 'unknown'; // 'up' | 'lost' | 'token'
  let statusTimer = 0;

  function showStatus(kind, text) {
    const el = $('status');
    clearTimeout(statusTimer);
    el.className = kind;
    el.textContent = text;
    el.hidden = false;
  }
  // A refusal floats over the desk and fades by itself; the next one starts it again.
  const REFUSAL_SHOWN_MS = 6000;
  function showPassing(text) {
    showStatus('refused', text);
    const el = $('status');
    el.style.animation = 'none';
    void el.offsetWidth;
    el.style.animation = '';
    statusTimer = setTimeout(() => hideStatus('refused'), REFUSAL_SHOWN_MS);
  }
  function hideStatus(kind) {
    const el = $('status');
    if (!kind || el.className === kind) el.hidden = true;
  }
  function connectionLost() {
    if (connection === 'lost') return;
    connection = 'lost';
    showStatus('lost', said(LOST));
    schedulePoll(1000);
  }
  function connectionUp() {
    if (connection === 'up') return;
    const wasDown = connection === 'lost' || connection === 'token';
    connection = 'up';
    if (wasDown) {
      // The next answer names its desk: a restarted tgedit is a new one (desk-restart.js).
      showStatus('back', said(BACK));
      statusTimer = setTimeout(() => hideStatus('back'), 3000);
      loadClips();
    }
  }
  function showRefusal(err) {
    console.info(`tgedit refused an event (${err.status}): ${err.message}`);
    // A refusal of a stale event comes with tgedit's own words for the user.
    const stale = err.data && err.data.stale;
    showPassing(stale ? err.message
      : window.DeskTexts.failure(err.data, lang) || window.DeskTexts.refusal(err.status, err.message, lang));
  }

  // ---- talking to tgedit -----------------------------------------------------------------

  class Refused extends Error {
    constructor(status, message, data) { super(message); this.status = status; this.data = data; }
  }
  class Offline extends Error {}

  const serverProof = window.DeskProof.page;

  async function api(method, path, body) {
    let res;
    try {
      const headers = body === undefined ? {} : { 'Content-Type': 'application/json' };
      res = await serverProof.fetch(path, {
        method, headers,
        body: body === undefined ? undefined : JSON.stringify(body),
      });
    } catch (e) {
      const refused = e instanceof window.DeskProof.NotProven || e instanceof window.DeskProof.NoCredential;
      if (refused) {
        connection = 'token';
        showStatus('token', said(e instanceof window.DeskProof.NotProven ? NOT_PROVEN : BAD_TOKEN));
        schedulePoll(3000);
        // Typing waits, as when tgedit is away.
        throw new Offline(e.message);
      }
      serverProof.forget();
      connectionLost();
      throw new Offline(String(e));
    }
    let data = null;
    try { data = await res.json(); } catch { data = null; }
    if (res.status === 401) {
      connection = 'token';
      showStatus('token', said(BAD_TOKEN));
      schedulePoll(3000);
    } else {
      connectionUp();
    }
    if (!res.ok) throw new Refused(res.status, (data && data.error) || res.statusText || 'error', data);
    return data;
  }

  // Events go out one after the other, in the order the user made them.
  let chain = Promise.resolve();
  let busy = 0;
  function send(event) {
    const run = async () => {
      busy++;
      try {
        // Only what changed after the revision drawn now comes back.
        const since = state && event.desk === state.desk ? state.revision : 0;
        const { quiet, ...posted } = event;
        const answer = await api('POST', '/api/event', { ...posted, since, page: window.TgDeskSync.pageName });
        if ($('status').className === 'refused') hideStatus('refused');
        applyState(answer);
        return answer;
      } catch (e) {
        if (e instanceof Refused && e.status !== 401) {
          // Made against a tgedit that has restarted since: the restart's notice tells it.
          e.otherDesk = !!(e.data && e.data.stale && e.data.state && e.data.state.desk !== event.desk);
          // A quiet event is the page's own news (no user action): its refusal is no one's business.
          if (!e.otherDesk && !event.quiet) showRefusal(e);
          if (e.data && e.data.stale && e.data.state) applyState(e.data.state);
        }
        throw e;
      } finally {
        busy--;
      }
    };
    const p = chain.then(run);
    chain = p.catch(() => {});
    return p;
  }
  // What the user acted on: this desk and the clip the edit window showed.
  function stamp() {
    return state ? { desk: state.desk, loaded: state.clip || '' } : {};
  }
  // Typing that has not gone out yet goes first, so a click sees every letter.
  function dispatch(event) {
    flushText();
    return send({ ...stamp(), ...event }).catch(() => {});
  }

  // Text boxes: a short pause in typing, leaving the box or any other event sends the text.
  const pendingText = new Map(); // hwnd → {value, timer}
  const inflightText = new Map(); // hwnd → value on its way
  // hwnd → what the typing in the box started from: {was, desk, loaded}; after each send the
  // typing goes on from the text sent.
  const textBase = new Map();
  const boxText = (hwnd) => nodes.get(hwnd)?.w.text ?? '';
  function queueText(hwnd, value) {
    const p = pendingText.get(hwnd);
    if (p) clearTimeout(p.timer);
    if (!textBase.has(hwnd)) textBase.set(hwnd, { was: boxText(hwnd), ...stamp() });
    pendingText.set(hwnd, { value, timer: setTimeout(() => sendText(hwnd), 300) });
  }
  function sendText(hwnd) {
    const p = pendingText.get(hwnd);
    if (!p) return;
    clearTimeout(p.timer);
    pendingText.delete(hwnd);
    inflightText.set(hwnd, p.value);
    const base = textBase.get(hwnd) || { was: boxText(hwnd), ...stamp() };
    textBase.set(hwnd, { ...base, was: p.value });
    const box = nodes.get(hwnd)?.w;
    send({ ...base, type: 'text', hwnd, text: p.value }).catch((e) => {
      // Typing is not lost while tgedit cannot be reached: it goes out once it can.
      if (e instanceof Offline && !pendingText.has(hwnd)) {
        textBase.set(hwnd, base);
        pendingText.set(hwnd, { value: p.value, timer: setTimeout(() => sendText(hwnd), 1000) });
      } else if (e instanceof Refused && e.data && e.data.stale && !e.otherDesk) {
        // The box shows tgedit's text again; the typing stays on the page.
        textBase.delete(hwnd);
        const later = pendingText.get(hwnd);
        if (later) { clearTimeout(later.timer); pendingText.delete(hwnd); }
        restart.refusedTyping(box, later ? later.value : p.value, e.message);
      }
    }).finally(() => {
      if (inflightText.get(hwnd) === p.value) inflightText.delete(hwnd);
      if (state) render();
    });
  }
  function flushText() {
    for (const hwnd of [...pendingText.keys()]) sendText(hwnd);
  }

  // ---- polling ---------------------------------------------------------------------------

  // One request at a time waits at tgedit until the desk changed after the revision drawn
  // (a change made by this page's events or another page's), or a while passed.
  let pollTimer = 0;
  let polling = false;
  let clipsLoaded = 0;
  function schedulePoll(ms) {
    clearTimeout(pollTimer);
    pollTimer = setTimeout(poll, ms);
  }
  function stateQuery(wait) {
    const q = new URLSearchParams({ page: window.TgDeskSync.pageName });
    if (state) { q.set('since', String(state.revision)); q.set('desk', state.desk); }
    if (wait) q.set('wait', '1');
    return `/api/state?${q}`;
  }
  async function poll() {
    if (polling) return;
    polling = true;
    let next = 1000;
    try {
      applyState(await api('GET', stateQuery(connection === 'up' && !!state)));
      next = 0;
      // Clips added to the library meanwhile (tgedit add-clip) show up before long; a desk that
      // hears of the library's changes (part "library") reads the list when told.
      if (!(state && state.library) && Date.now() - clipsLoaded > 10000) loadClips();
    } catch {
      /* the status line says what happened */
      next = connection === 'token' ? 3000 : 1000;
    } finally {
      polling = false;
    }
    schedulePoll(next);
  }

  // ---- state -----------------------------------------------------------------------------

  let state = null;

  function applyState(next) {
    if (!next || typeof next !== 'object' || typeof next.revision !== 'number') return;
    const sync = window.TgDeskSync;
    const how = sync.classify(state, next);
    // An answer that crossed a newer one on the way is stale.
    if (how === 'stale') return;
    if (how === 'gap') {
      api('GET', `/api/state?page=${sync.pageName}`).then(applyState, () => {});
      return;
    }
    const before = state;
    state = sync.merge(state, next);
    restart.seen(before, state);
    if (next.language && TEXTS[next.language]) languageKnown = true;
    if (next.language && TEXTS[next.language] && next.language !== lang) {
      lang = next.language;
      translatePage();
    }
    render();
  }

  function render() {
    $('serial').textContent = `#${state.serial ?? ''}`;
    $('pages').textContent = `${tr('pages')} ${state.pages ?? 1}`;
    $('pages').title = tr('pagesTitle');
    renderSelectors();
    renderWindows();
    renderAdjust();
    renderStoryboard();
    renderMessages();
    renderModal();
    renderClips();
    window.DeskGuard.stateDrawn();
    if (window.tgLibraryNotice) window.tgLibraryNotice(state);
    if (window.DeskPresence) window.DeskPresence.render({ state, lang, loadClips });
  }

  // ---- selectors -------------------------------------------------------------------------

  // Each frame rate family once, by its name, and a last choice that opens the host's variants
  // of each family, with a line that says what they are.
  let showVariants = false;
  const MORE = 'more';
  const FEWER = 'fewer';
  function fillStandards() {
    const sel = $('standard');
    const chosen = state ? String(state.videoStandard) : sel.value;
    const option = (value, text) => {
      const o = document.createElement('option');
      o.value = String(value);
      o.textContent = text;
      return o;
    };
    const families = window.DeskTexts.families(lang);
    const items = showVariants
      ? families.map((fam) => {
        const group = document.createElement('optgroup');
        group.label = fam.name;
        group.append(...fam.values.map((v) => option(v, standardLabel(v))));
        return group;
      })
      : families.map((fam) => option(fam.values[0], fam.name));
    items.push(option(showVariants ? FEWER : MORE, window.DeskTexts.variantText(showVariants ? 'fewer' : 'more', lang)));
    sel.replaceChildren(...items);
    const note = $('standardNote');
    note.hidden = !showVariants;
    note.textContent = window.DeskTexts.variantText('explain', lang);
    if (chosen) showStandard(sel, chosen);
  }
  // The selector on the standard, which joins the list when it is a variant not listed.
  function showStandard(sel, v) {
    if (![...sel.options].some((o) => o.value === v)) {
      const o = document.createElement('option');
      o.value = v;
      o.textContent = standardLabel(Number(v));
      sel.insertBefore(o, sel.lastElementChild);
    }
    sel.value = v;
  }

  function buildSelectors() {
    const sel = $('standard');
    fillStandards();
    sel.addEventListener('change', () => {
      if (sel.value === MORE || sel.value === FEWER) {
        showVariants = sel.value === MORE;
        fillStandards();
        return;
      }
      chooseStandard(Number(sel.value));
    });
    $('language').addEventListener('change', (e) => dispatch({ type: 'language', value: e.target.value }));
  }

  // tgedit works in the standard of the clip the edit window holds (a drop sets it): the log's
  // points are read and written under it, so another one would store labels that count other
  // frames than the clip's. The user is asked first; declined, the selector goes back.
  async function chooseStandard(value) {
    const sel = $('standard');
    const clipStandard = state && state.clip ? state.clipStandard : null;
    if (typeof clipStandard === 'number' && value !== clipStandard &&
        !(await window.DeskGuard.question(standardQuestion(clipStandard, value), {
          go: tr('standardGo'), stay: tr('standardStay'),
        }))) {
      if (state) sel.value = String(state.videoStandard);
      return;
    }
    return dispatch({ type: 'standard', value });
  }
  function standardQuestion(clipStandard, value) {
    const edited = clips.find((c) => String(c.guid).toUpperCase() === String(state.clip).toUpperCase());
    return tr('standardAsk')
      .replace('{clip}', edited ? edited.name : '')
      .replace('{clipStandard}', standardLabel(clipStandard))
      .replaceAll('{standard}', standardLabel(value));
  }

  // The selector follows tgedit; while the user has it open, only a change tgedit made (a drop
  // of a clip of another standard) is drawn over the user's choosing.
  let drawnStandard = null;
  function renderSelectors() {
    const sel = $('standard');
    const v = String(state.videoStandard);
    if (document.activeElement !== sel || v !== drawnStandard) showStandard(sel, v);
    drawnStandard = v;
    if (document.activeElement !== $('language')) $('language').value = state.language || 'zh';
  }

  // ---- media library ---------------------------------------------------------------------

  // The clips at hand (desk-cliplist.js reads the list a window at a time).
  let clips = [];
  const clipList = window.DeskClipList;
  async function loadClips() {
    try {
      await clipList.changed(state && state.library);
      clipsLoaded = Date.now();
      renderClips();
    } catch { /* shown in the status line */ }
  }

  function renderClips() {
    clips = clipList.known();
    const current = state && state.clipAdjust ? state.clipAdjust.clip : null;
    for (const row of $('clips').tBodies[0].querySelectorAll('tr[data-clip]'))
      row.classList.toggle('current', row.dataset.clip === current);
    // The rows' marks, focus and keys, also on rows just drawn anew by a late clip list.
    if (state) window.DeskClip.render({ state, clips, lang, standardName: standardLabel });
    if (state) window.DeskUses.render({ state, clips, lang });
    window.DeskKeys.rowsDrawn();
    if (state) {
      clipList.pin([state.clip, current]).then((read) => { if (read) renderClips(); }, () => {});
    }
  }

  function makeClipRow(c) {
    const row = document.createElement('tr');
    row.draggable = true;
    row.dataset.clip = c.guid;
    row.title = `${c.name} · ${c.lengthText}`;
    const cells = [c.name, c.lengthText, standardLabel(c.standard), String(c.channels)];
    for (const text of cells) {
      const td = document.createElement('td');
      td.textContent = text;
      row.append(td);
    }
    row.addEventListener('dragstart', (e) => {
      e.dataTransfer.setData('application/x-tg-clip', c.guid);
      e.dataTransfer.setData('text/plain', c.guid);
      e.dataTransfer.effectAllowed = 'copy';
      row.classList.add('dragging');
    });
    row.addEventListener('dragend', () => row.classList.remove('dragging'));
    row.addEventListener('dblclick', () => dispatch({ type: 'view', clip: c.guid }));
    return row;
  }

  function setUpDropTarget() {
    const area = $('editarea');
    const carriesClip = (e) => [...e.dataTransfer.types].includes('application/x-tg-clip');
    area.addEventListener('dragover', (e) => {
      if (!carriesClip(e)) return;
      e.preventDefault();
      e.dataTransfer.dropEffect = 'copy';
      area.classList.add('droptarget');
    });
    area.addEventListener('dragleave', (e) => {
      if (!area.contains(e.relatedTarget)) area.classList.remove('droptarget');
    });
    area.addEventListener('drop', (e) => {
      area.classList.remove('droptarget');
      const guid = e.dataTransfer.getData('application/x-tg-clip');
      if (!guid) return;
      e.preventDefault();
      loadClip(guid);
    });
  }

  // A drop of the clip on the edit window. As in an editor, the clip also goes into the clip
  // adjust window; it is loaded there first, so that the points the log page sets on the drop
  // land on this clip.
  async function loadClip(guid) {
    if (state && state.clip && String(state.clip).toUpperCase() !== guid.toUpperCase() &&
        !(await window.DeskGuard.mayDiscard('drop'))) return;
    const shown = state && state.clipAdjust && state.clipAdjust.clip === guid;
    if (!shown) dispatch({ type: 'view', clip: guid });
    return dispatch({ type: 'drop', clip: guid });
  }

  // ---- windows ---------------------------------------------------------------------------

  const nodes = new Map(); // hwnd → {el, ctl, kids, kind, top}
  const REFRESH_BUTTON = 6020;
  let generation = 0;

  const width = (r) => r[2] - r[0];
  const height = (r) => r[3] - r[1];

  function findWindow(pred, list = state ? state.windows : []) {
    for (const w of list || []) {
      if (pred(w)) return w;
      const found = findWindow(pred, w.children);
      if (found) return found;
    }
    return null;
  }

  function modalDialogHwnd() {
    return state.modal && state.modal.kind === 'dialog' ? state.modal.hwnd : null;
  }

  function renderWindows() {
    generation++;
    const screen = $('screen');
    const dialogHwnd = modalDialogHwnd();
    const tops = (state.windows || []).filter((w) => w.hwnd !== dialogHwnd);
    const shown = tops.filter((w) => w.visible);
    const minLeft = Math.min(...shown.map((w) => w.rect[0]));
    const minTop = Math.min(...shown.map((w) => w.rect[1]));
    let index = 0;
    let right = 0;
    let bottom = 0;
    for (const w of shown) {
      const n = syncWindow(w, screen, index++, true);
      n.el.style.left = `${w.rect[0] - minLeft + 8}px`;
      n.el.style.top = `${w.rect[1] - minTop + 8}px`;
      right = Math.max(right, w.rect[0] - minLeft + 8 + n.el.offsetWidth);
      bottom = Math.max(bottom, w.rect[1] - minTop + 8 + n.el.offsetHeight);
    }
    const WS_MINIMIZE = 0x20000000;
    const WS_MAXIMIZE = 0x01000000;
    $('center').classList.toggle('editMaximized',
      shown.some((w) => ((w.style >>> 0) & WS_MAXIMIZE) && !((w.style >>> 0) & WS_MINIMIZE)));
    // Windows are placed absolutely; the area grows to hold them.
    screen.style.minWidth = `${right + 8}px`;
    screen.style.height = `${Math.max(420, bottom + 8)}px`;
    // A hidden edit window can be shown again, as the host would.
    const closed = tops.filter((w) => !w.visible && (w.class === 'CTGEditWindow' || (!w.class && w.kind === 'frame')));
    const note = $('screenNote');
    if (shown.length === 0) {
      note.replaceChildren(tr(closed.length ? 'closed' : 'noWindows'));
      for (const w of closed) {
        const b = document.createElement('button');
        b.className = 'reopen';
        b.textContent = `${tr('reopen')} ${w.text || ''}`;
        b.addEventListener('click', () => dispatch({ type: 'show', hwnd: w.hwnd }));
        note.append(' ', b);
      }
      note.hidden = false;
      if (note.parentNode !== screen || screen.children[index] !== note)
        screen.insertBefore(note, screen.children[index] || null);
    } else {
      note.hidden = true;
    }
    if (dialogHwnd !== null) {
      const dlg = (state.windows || []).find((w) => w.hwnd === dialogHwnd);
      if (dlg) syncWindow(dlg, modalDialogBox(), 0, true);
    }
    for (const [hwnd, n] of nodes) {
      if (n.seen !== generation) {
        n.el.remove();
        nodes.delete(hwnd);
      }
    }
  }

  // The part of the edit area a maximised window fills: the area's width, down to the bottom
  // of the browser's window.
  function screenArea() {
    // The area's own width: the screen inside it may be held wider by the windows it shows.
    const area = $('editarea');
    const style = getComputedStyle(area);
    // Beside the viewer the edit area is as wide as its window; a maximised window takes the
    // whole centre (the viewer goes under it).
    const outer = getComputedStyle($('center')).display === 'grid' ? $('center').clientWidth : area.offsetWidth;
    const width = outer - (area.offsetWidth - area.clientWidth) - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    const top = $('screen').getBoundingClientRect().top;
    return { width: width - 16, height: Math.max(300, window.innerHeight - Math.max(0, top) - 16) };
  }

  // The accessible name of a module's control: the label beside it on its window, else what the
  // control is for.
  const UNLABELLED = { timeedit: 'timeBox', dateedit: 'dateBox', slider: 'timeSlider', list: 'logList', edit: 'textBox' };
  function nameControl(n, w, parent) {
    if (!UNLABELLED[w.kind]) return;
    const name = window.DeskLabels.labelOf(w, parent && parent.children) || tr(UNLABELLED[w.kind]);
    if (n.ctl.getAttribute('aria-label') !== name) n.ctl.setAttribute('aria-label', name);
  }

  function syncWindow(w, container, index, top, parent = null) {
    let n = nodes.get(w.hwnd);
    if (!n || n.kind !== w.kind || n.top !== top || n.multiline !== !!w.multiline) {
      if (n) n.el.remove();
      n = top ? createTopWindow(w) : createWindow(w);
      nodes.set(w.hwnd, n);
    }
    n.seen = generation;
    if (container.children[index] !== n.el) container.insertBefore(n.el, container.children[index] || null);
    n.w = w;
    if (top) updateTopWindow(n, w); else { updateWindow(n, w); nameControl(n, w, parent); }
    // A tab strip comes after its window's other children in the page, so that the Tab key
    // reaches the fields of a window before the strip that chooses its page; it is drawn in
    // place all the same.
    let i = 0;
    const shown = (w.children || []).filter((child) => child.visible);
    for (const child of [...shown.filter((c) => c.kind !== 'tab'), ...shown.filter((c) => c.kind === 'tab')])
      syncWindow(child, n.kids, i++, false, w);
    return n;
  }

  function tagWindow(el, w) {
    el.dataset.hwnd = String(w.hwnd);
    el.dataset.ctl = String(w.id);
    el.dataset.kind = w.kind;
    if (w.class) el.dataset.class = w.class;
  }

  function createTopWindow(w) {
    const el = document.createElement('div');
    el.className = `win top ${w.kind}`;
    tagWindow(el, w);
    const caption = document.createElement('div');
    caption.className = 'caption';
    const title = document.createElement('span');
    title.className = 'captionText';
    const close = document.createElement('button');
    close.className = 'closeBox';
    close.textContent = '×';
    close.title = tr('closeWindow');
    close.setAttribute('aria-label', tr('closeWindow'));
    close.addEventListener('click', async () => {
      if (w.class === 'CTGEditWindow' && !(await window.DeskGuard.mayDiscard('close'))) return;
      dispatch({ type: 'close', hwnd: nodes.get(w.hwnd)?.w.hwnd ?? w.hwnd });
    });
    caption.append(title, close);
    const kids = document.createElement('div');
    kids.className = 'client';
    // The caption is drawn on top but comes after the client in the Tab order: the first stop
    // of a window is its first field, not its close box.
    el.append(kids, caption);
    // Dropping on the window itself is the host's drop; the edit area catches it as well.
    const n = { el, ctl: title, kids, kind: w.kind, top: true, multiline: !!w.multiline };
    window.DeskFrame.attach(n, caption, close);
    return n;
  }

  // Text on a window's painted background: light on a dark face, dark on a light one.
  function paint(el, background) {
    el.style.backgroundColor = background || '';
    const m = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(background || '');
    if (!m) { el.style.color = ''; return; }
    const [r, g, b] = m.slice(1).map((h) => parseInt(h, 16) / 255);
    el.style.color = 0.2126 * r + 0.7152 * g + 0.0722 * b < 0.5 ? '#e8e9eb' : '#1b1b1b';
  }

  function updateTopWindow(n, w) {
    const c = w.client || [0, 0, width(w.rect), height(w.rect)];
    if (!window.DeskFrame.sizing(n)) {
      n.kids.style.width = `${width(c)}px`;
      n.kids.style.height = `${height(c)}px`;
    }
    window.DeskFrame.update(n, w);
    paint(n.kids, w.background);
    n.ctl.textContent = w.text || '';
    n.el.classList.toggle('disabled', !w.enabled);
  }

  function createWindow(w) {
    const el = document.createElement('div');
    el.className = `win ${w.kind}`;
    tagWindow(el, w);
    const hwnd = w.hwnd;
    let ctl = null;
    let extras = [];
    switch (w.kind) {
      case 'button':
        ctl = document.createElement('button');
        ctl.type = 'button';
        ctl.addEventListener('click', async () => {
          // "刷新" loads the clip again from the library: unsaved edits are asked about first.
          if (w.id === REFRESH_BUTTON && !(await window.DeskGuard.mayDiscard('refresh'))) return;
          if (refusedDateHeld(el)) return;
          restart.clicked(nodes.get(hwnd)?.w);
          dispatch({ type: 'click', hwnd });
        });
        break;
      case 'edit':
        ctl = document.createElement(w.multiline ? 'textarea' : 'input');
        if (!w.multiline) ctl.type = 'text';
        ctl.spellcheck = false;
        ctl.autocomplete = 'off';
        ctl.addEventListener('input', () => queueText(hwnd, ctl.value));
        ctl.addEventListener('change', () => sendText(hwnd));
        ctl.addEventListener('blur', () => sendText(hwnd));
        break;
      case 'tab':
        ctl = document.createElement('div');
        ctl.setAttribute('role', 'tablist');
        // One Tab stop, the chosen page's; the arrows choose the page beside it.
        ctl.addEventListener('keydown', (e) => tabKey(e, hwnd));
        break;
      case 'list':
        ctl = document.createElement('div');
        ctl.tabIndex = 0;
        ctl.addEventListener('keydown', (e) => listKey(e, hwnd));
        break;
      case 'slider':
        ctl = document.createElement('input');
        ctl.type = 'range';
        ctl.addEventListener('input', () => sliderMoved(hwnd, ctl, false));
        ctl.addEventListener('change', () => sliderMoved(hwnd, ctl, true));
        ctl.addEventListener('keydown', (e) => sliderKey(e, hwnd, ctl));
        ctl.addEventListener('pointerdown', () => draggedSliders.add(hwnd));
        ctl.addEventListener('pointerup', () => draggedSliders.delete(hwnd));
        break;
      case 'timeedit':
        ctl = document.createElement('input');
        ctl.type = 'text';
        ctl.inputMode = 'numeric';
        ctl.placeholder = 'HH:MM:SS';
        ctl.addEventListener('change', () => timeEdited(hwnd, ctl));
        // Enter takes a changed time; on an unchanged one it is the dialog's Enter.
        ctl.addEventListener('keydown', (e) => { if (e.key === 'Enter' && timeEdited(hwnd, ctl)) e.stopPropagation(); });
        break;
      case 'dateedit': {
        const date = window.DeskDate.create(() => dateEdited(hwnd, ctl));
        ctl = date.box;
        extras = date.extras;
        // The date goes out once the user is done with it, on leaving the box or on Enter.
        ctl.addEventListener('blur', () => dateEdited(hwnd, ctl));
        ctl.addEventListener('input', () => dateTyped(ctl));
        ctl.addEventListener('keydown', (e) => { if (e.key === 'Enter' && dateEdited(hwnd, ctl)) e.stopPropagation(); });
        break;
      }
      default:
        ctl = document.createElement('div');
        break;
    }
    ctl.classList.add('ctl');
    const kids = document.createElement('div');
    kids.className = 'kids';
    el.append(ctl, ...extras, kids);
    return { el, ctl, kids, kind: w.kind, top: false, multiline: !!w.multiline };
  }

  function updateWindow(n, w) {
    const s = n.el.style;
    s.left = `${w.rect[0]}px`;
    s.top = `${w.rect[1]}px`;
    s.width = `${width(w.rect)}px`;
    s.height = `${height(w.rect)}px`;
    paint(n.el, w.background);
    n.el.classList.toggle('disabled', !w.enabled);
    const ctl = n.ctl;
    switch (w.kind) {
      case 'button':
        if (ctl.textContent !== w.text) ctl.textContent = w.text;
        ctl.disabled = !w.enabled;
        // BS_DEFPUSHBUTTON: the button that Enter presses.
        n.el.classList.toggle('default', ((w.style >>> 0) & 0xF) === 1);
        break;
      case 'edit':
        updateEdit(n, w);
        break;
      case 'tab':
        updateTab(n, w);
        break;
      case 'list':
        updateList(n, w);
        break;
      case 'slider':
        updateSlider(n, w);
        break;
      case 'timeedit':
        if (document.activeElement !== ctl && w.time) ctl.value = w.time.text;
        ctl.disabled = !w.enabled;
        break;
      case 'dateedit':
        // A refused date stays as typed until the user corrects it.
        if (document.activeElement !== ctl && ctl.dataset.refused !== 'true' && w.date) ctl.value = dateText(w.date);
        ctl.disabled = !w.enabled;
        break;
      case 'frame':
      case 'dialog':
        break;
      default:
        if (ctl.textContent !== (w.text || '')) ctl.textContent = w.text || '';
        break;
    }
  }

  function updateEdit(n, w) {
    const ctl = n.ctl;
    ctl.readOnly = !!w.readOnly;
    ctl.disabled = !w.enabled;
    ctl.tabIndex = w.readOnly ? -1 : 0;
    const text = w.text || '';
    // Text still on its way to tgedit is newer than what this state says.
    const typing = pendingText.has(w.hwnd) || inflightText.has(w.hwnd);
    if (!typing) textBase.delete(w.hwnd);
    if (typing || ctl.value === text) return;
    if (document.activeElement === ctl) {
      const { selectionStart: a, selectionEnd: b } = ctl;
      ctl.value = text;
      ctl.setSelectionRange(Math.min(a, text.length), Math.min(b, text.length));
    } else {
      ctl.value = text;
    }
  }

  function updateTab(n, w) {
    const items = (w.tab && w.tab.items) || [];
    const sel = w.tab ? w.tab.sel : -1;
    const ctl = n.ctl;
    while (ctl.children.length > items.length) ctl.lastChild.remove();
    items.forEach((item, i) => {
      let b = ctl.children[i];
      if (!b) {
        b = document.createElement('button');
        b.type = 'button';
        b.className = 'tabItem';
        b.setAttribute('role', 'tab');
        b.addEventListener('click', () => dispatch({ type: 'tab', hwnd: w.hwnd, index: i }));
        ctl.append(b);
      }
      if (b.textContent !== item.text) b.textContent = item.text;
      b.classList.toggle('selected', i === sel);
      b.setAttribute('aria-selected', String(i === sel));
      b.tabIndex = i === sel || (sel < 0 && i === 0) ? 0 : -1;
    });
    if (n.wantFocus !== undefined && ctl.children[n.wantFocus] && sel === n.wantFocus) {
      ctl.children[n.wantFocus].focus();
      n.wantFocus = undefined;
    }
  }
  function tabKey(e, hwnd) {
    const n = nodes.get(hwnd);
    const w = n && n.w;
    if (!w || !w.tab || (e.key !== 'ArrowLeft' && e.key !== 'ArrowRight')) return;
    e.preventDefault();
    e.stopPropagation();
    const count = w.tab.items.length;
    const index = (w.tab.sel + (e.key === 'ArrowRight' ? 1 : -1) + count) % count;
    n.wantFocus = index;
    dispatch({ type: 'tab', hwnd, index });
  }

  function updateList(n, w) {
    const list = listOf(w.hwnd);
    // A list's rows are a part of their own: an unchanged part is the same object.
    if (n.list === list) return;
    n.list = list;
    const table = document.createElement('table');
    const head = table.createTHead().insertRow();
    const label = document.createElement('th');
    label.className = 'label';
    head.append(label);
    for (const c of list.columns) {
      const th = document.createElement('th');
      th.textContent = c.text;
      th.style.width = `${c.width}px`;
      head.append(th);
    }
    const body = table.createTBody();
    list.rows.forEach((r, i) => {
      const tr = body.insertRow();
      tr.dataset.row = String(i);
      if (i === list.sel) tr.classList.add('selected');
      const th = document.createElement('th');
      th.className = 'label';
      th.textContent = r.label;
      tr.append(th);
      for (const text of r.texts) tr.insertCell().textContent = text;
      tr.addEventListener('click', () => dispatch({ type: 'row', hwnd: w.hwnd, row: i }));
    });
    const scroll = n.ctl.scrollTop;
    n.ctl.replaceChildren(table);
    n.ctl.scrollTop = scroll;
    const selected = body.rows[list.sel];
    if (selected) selected.scrollIntoView({ block: 'nearest' });
  }

  const NO_LIST = { columns: [], rows: [], sel: -1 };
  function listOf(hwnd) {
    return (state && state.lists && state.lists[String(hwnd)]) || NO_LIST;
  }
  function listKey(e, hwnd) {
    const list = listOf(hwnd);
    if (list === NO_LIST) return;
    const count = list.rows.length;
    let row = list.sel;
    if (e.key === 'ArrowDown') row = Math.min(count - 1, row + 1);
    else if (e.key === 'ArrowUp') row = Math.max(0, row - 1);
    else return;
    e.preventDefault();
    e.stopPropagation();
    if (row !== list.sel && row >= 0) dispatch({ type: 'row', hwnd, row });
  }

  // Scroll codes of a horizontal slider, as the dialog's scroll handler receives them.
  const SB = { LINELEFT: 0, LINERIGHT: 1, PAGELEFT: 2, PAGERIGHT: 3, THUMBPOSITION: 4, THUMBTRACK: 5, LEFT: 6, RIGHT: 7 };
  const sliderTimers = new Map();
  const draggedSliders = new Set();
  const trackedSliders = new Set();
  function updateSlider(n, w) {
    const s = w.slider || { min: 0, max: 100, pos: 0, line: 1 };
    const ctl = n.ctl;
    ctl.min = String(s.min);
    ctl.max = String(s.max);
    ctl.step = String(s.line || 1);
    // The thumb under the user's pointer stays where the pointer has it.
    if (!sliderTimers.has(w.hwnd) && !draggedSliders.has(w.hwnd)) ctl.value = String(s.pos);
    ctl.disabled = !w.enabled;
  }
  // Dragging sends the thumb's track; letting go sends its final position.
  function sliderMoved(hwnd, ctl, done) {
    clearTimeout(sliderTimers.get(hwnd));
    sliderTimers.delete(hwnd);
    const pos = Number(ctl.value);
    const w = nodes.get(hwnd)?.w;
    const known = w && w.slider && w.slider.pos === pos;
    if (done) {
      draggedSliders.delete(hwnd);
      if (!known || trackedSliders.has(hwnd)) dispatch({ type: 'slider', hwnd, pos, code: SB.THUMBPOSITION });
      trackedSliders.delete(hwnd);
      return;
    }
    sliderTimers.set(hwnd, setTimeout(() => {
      sliderTimers.delete(hwnd);
      const now = Number(ctl.value);
      const current = nodes.get(hwnd)?.w;
      if (current && current.slider && current.slider.pos === now) return;
      trackedSliders.add(hwnd);
      dispatch({ type: 'slider', hwnd, pos: now, code: SB.THUMBTRACK });
    }, 120));
  }
  function sliderKey(e, hwnd, ctl) {
    const w = nodes.get(hwnd)?.w;
    if (!w || !w.slider) return;
    const s = w.slider;
    let pos = Number(ctl.value);
    let code;
    switch (e.key) {
      case 'ArrowLeft': case 'ArrowUp': pos -= s.line || 1; code = SB.LINELEFT; break;
      case 'ArrowRight': case 'ArrowDown': pos += s.line || 1; code = SB.LINERIGHT; break;
      case 'PageUp': pos -= s.page || 1; code = SB.PAGELEFT; break;
      case 'PageDown': pos += s.page || 1; code = SB.PAGERIGHT; break;
      case 'Home': pos = s.min; code = SB.LEFT; break;
      case 'End': pos = s.max; code = SB.RIGHT; break;
      default: return;
    }
    e.preventDefault();
    e.stopPropagation();
    pos = Math.max(s.min, Math.min(s.max, pos));
    if (pos === Number(ctl.value)) return;
    ctl.value = String(pos);
    dispatch({ type: 'slider', hwnd, pos, code });
  }

  function timeEdited(hwnd, ctl) {
    const m = /^\s*(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?\s*$/.exec(ctl.value);
    const w = nodes.get(hwnd)?.w;
    if (!m || Number(m[1]) > 23 || Number(m[2]) > 59 || Number(m[3] || 0) > 59) {
      showPassing(tr('timeFormat'));
      if (w && w.time) ctl.value = w.time.text;
      return true;
    }
    const seconds = Number(m[1]) * 3600 + Number(m[2]) * 60 + Number(m[3] || 0);
    if (w && w.time && w.time.seconds === seconds) return false;
    dispatch({ type: 'time', hwnd, seconds });
    return true;
  }

  const dateText = (d) => window.DeskDate.text(d);

  // What is wrong with the typed date, in the page's language; null when nothing is.
  function dateProblem(verdict) {
    if (verdict.form) return tr('dateIncomplete');
    if (!verdict.noDay) return null;
    const { year, month, day } = verdict.noDay;
    const monthName = new Intl.DateTimeFormat(lang === 'en' ? 'en' : 'zh-CN', { month: 'long', timeZone: 'UTC' })
      .format(Date.UTC(2000, month - 1, 1));
    return tr('noSuchDay').replace('{year}', year).replace('{month}', month)
      .replace('{monthName}', monthName).replace('{day}', day);
  }

  // Gives whether Enter was taken here (an unchanged date leaves Enter to the dialog). What is no
  // real date stays in the box as typed, with the line that says why, and goes nowhere.
  function dateEdited(hwnd, ctl) {
    const w = nodes.get(hwnd)?.w;
    const verdict = window.DeskDate.check(ctl.value);
    if (verdict.empty) {
      window.DeskDate.say(ctl, null);
      if (w && w.date) ctl.value = dateText(w.date);
      return false;
    }
    const problem = dateProblem(verdict);
    window.DeskDate.say(ctl, problem);
    if (problem) return true;
    const date = verdict.date;
    ctl.value = dateText(date);
    if (w && w.date && w.date.year === date.year && w.date.month === date.month && w.date.day === date.day) return false;
    dispatch({ type: 'date', hwnd, ...date });
    return true;
  }
  // While the user types, a day the month lacks is named as soon as the date is whole; the line
  // goes once the text is a real date again.
  function dateTyped(ctl) {
    const verdict = window.DeskDate.check(ctl.value);
    if (verdict.noDay || verdict.date || verdict.empty) window.DeskDate.say(ctl, dateProblem(verdict));
  }

  // ---- modal layers ----------------------------------------------------------------------

  // A dialog whose date box holds a refused date takes no button and no Enter: the box gets the
  // focus back with its line, so the date the user meant is not silently replaced by the old one.
  function refusedDateHeld(el) {
    const dialog = el.closest('#modal');
    const refused = dialog && window.DeskDate.refusedIn(dialog);
    if (!refused) return false;
    refused.focus();
    return true;
  }

  function modalDialogBox() {
    const layer = $('modal');
    let box = layer.querySelector('.dialogHost');
    if (!box) {
      box = document.createElement('div');
      box.className = 'dialogHost';
      layer.replaceChildren(box);
    }
    return box;
  }

  let messageKey = '';
  // The control that had the focus when a modal layer opened: it has it again when it closes.
  let focusBefore = null;
  function rememberFocus() {
    if (focusBefore) return;
    const win = document.activeElement && document.activeElement.closest && document.activeElement.closest('.win[data-hwnd]');
    focusBefore = win ? { hwnd: Number(win.dataset.hwnd) } : { el: document.activeElement };
  }
  function restoreFocus() {
    const before = focusBefore;
    focusBefore = null;
    if (!before) return;
    const target = before.hwnd !== undefined ? nodes.get(before.hwnd)?.ctl : before.el;
    if (target && target.isConnected && !target.disabled) target.focus();
  }
  function renderModal() {
    const layer = $('modal');
    const modal = state.modal;
    const desk = [$('desk'), $('bar')];
    if (!modal) {
      const wasOpen = !layer.hidden;
      messageKey = '';
      dialogKey = '';
      layer.hidden = true;
      layer.replaceChildren();
      for (const el of desk) el.inert = false;
      if (wasOpen) restoreFocus();
      return;
    }
    if (layer.hidden) rememberFocus();
    for (const el of desk) el.inert = true;
    layer.hidden = false;
    if (modal.kind === 'messagebox') {
      const key = JSON.stringify(modal);
      if (key === messageKey) return;
      messageKey = key;
      const box = document.createElement('div');
      box.className = 'messagebox';
      box.setAttribute('role', 'alertdialog');
      box.setAttribute('aria-modal', 'true');
      const caption = document.createElement('div');
      caption.className = 'caption';
      caption.id = 'messageCaption';
      // A box the module gave no caption carries the program's name, as the host's would.
      caption.textContent = modal.caption || tr('programName');
      const text = document.createElement('p');
      text.className = 'messageText';
      text.id = 'messageText';
      text.textContent = modal.text;
      box.setAttribute('aria-labelledby', caption.id);
      box.setAttribute('aria-describedby', text.id);
      const ok = document.createElement('button');
      ok.className = 'answer';
      ok.textContent = tr('ok');
      ok.addEventListener('click', () => dispatch({ type: 'answer' }));
      box.append(caption, text);
      if (window.tgLibraryDetail) box.append(...window.tgLibraryDetail(modal));
      box.append(ok);
      layer.replaceChildren(box);
      ok.focus();
    } else {
      messageKey = '';
      const key = `dialog ${modal.hwnd}`;
      if (dialogKey !== key) {
        dialogKey = key;
        // The date is what the dialog is opened for: its box has the focus first.
        const first = layer.querySelector('.win.dateedit > .ctl:not([disabled])') ||
          layer.querySelector('.client input:not([readonly]):not([disabled]), .client button');
        if (first) first.focus();
      }
      return;
    }
    dialogKey = '';
  }
  let dialogKey = '';

  function modalKey(e) {
    const modal = state && state.modal;
    if (!modal) return false;
    // Enter on a focused button is that button's click.
    const onButton = e.target && e.target.tagName === 'BUTTON';
    if (modal.kind === 'messagebox') {
      if (e.key === 'Escape' || (e.key === 'Enter' && !onButton)) {
        e.preventDefault();
        dispatch({ type: 'answer' });
      }
      return true;
    }
    if (e.key === 'Enter' && !onButton && refusedDateHeld(e.target)) { e.preventDefault(); return true; }
    if (e.key === 'Escape' || (e.key === 'Enter' && !onButton && e.target.tagName !== 'TEXTAREA')) {
      e.preventDefault();
      dispatch({ type: 'key', hwnd: modal.hwnd, key: e.key });
    }
    return true;
  }

  // ---- clip adjust window ----------------------------------------------------------------

  function renderAdjust() {
    const a = state.clipAdjust || {};
    const loaded = !!a.clip;
    $('adjust').classList.toggle('empty', !loaded);
    $('adjustName').textContent = loaded ? `${a.name || ''}` : tr('noClip');
    $('posText').textContent = a.positionText || '--:--:--:--';
    $('inText').textContent = a.inText || '--';
    $('outText').textContent = a.outText || '--';
    // The position runs from 0 to the length itself (an out point at the very end).
    const last = Math.max(1, a.length || 0);
    const at = (f) => `${(Math.max(0, Math.min(last, f)) / last) * 100}%`;
    $('playhead').style.left = at(a.position || 0);
    $('playhead').hidden = !loaded;
    const hasIn = loaded && a.in >= 0;
    const hasOut = loaded && a.out >= 0;
    $('inMark').hidden = !hasIn;
    $('outMark').hidden = !hasOut;
    if (hasIn) $('inMark').style.left = at(a.in);
    if (hasOut) $('outMark').style.left = at(a.out);
    const range = $('inout');
    range.hidden = !(hasIn || hasOut);
    if (!range.hidden) {
      const from = hasIn ? a.in : 0;
      const to = hasOut ? a.out : last;
      range.style.left = at(Math.min(from, to));
      range.style.width = `${(Math.abs(to - from) / last) * 100}%`;
    }
    for (const id of ['markIn', 'markOut', 'clearMarks', 'stepBack', 'stepFwd']) $(id).disabled = !loaded;
    // The log is the edit window's clip's: its marks go on that clip's scale.
    renderMarkers(window.DeskClip.logLength(state, clips) || (loaded ? last : 0));
    if (window.DeskMedia) window.DeskMedia.render(a, state.log || []);
  }

  function renderMarkers(last) {
    const list = findWindow((w) => w.kind === 'list' && w.id === 6017) || findWindow((w) => w.kind === 'list');
    window.DeskMarkers.render($('markers'), {
      log: state.log || [],
      rows: list ? listOf(list.hwnd).rows : [],
      sel: list ? listOf(list.hwnd).sel : -1,
      soundbiteText: findWindow((w) => w.kind === 'edit' && w.id === 6011)?.text,
      last,
      invalidText: tr('invalidEntry'),
      choose: (row) => { if (list) dispatch({ type: 'row', hwnd: list.hwnd, row }); },
    });
  }

  function setUpAdjust() {
    const adjust = (action, extra = {}) => dispatch({ type: 'adjust', action, ...extra });
    $('markIn').addEventListener('click', () => adjust('markIn'));
    $('markOut').addEventListener('click', () => adjust('markOut'));
    $('clearMarks').addEventListener('click', () => adjust('clear'));
    $('stepBack').addEventListener('click', (e) => adjust('step', { frames: e.shiftKey ? -fps() : -1 }));
    $('stepFwd').addEventListener('click', (e) => adjust('step', { frames: e.shiftKey ? fps() : 1 }));

    // Scrubbing: the newest wanted frame goes out once the previous seek has been answered.
    const bar = $('scrubber');
    let wanted = null;
    let seeking = false;
    const frameAt = (clientX) => {
      const a = state && state.clipAdjust;
      if (!a || !a.clip) return null;
      const r = bar.getBoundingClientRect();
      const last = Math.max(0, a.length || 0);
      const x = Math.max(0, Math.min(1, (clientX - r.left) / Math.max(1, r.width)));
      return Math.round(x * last);
    };
    const seek = async () => {
      if (seeking || wanted === null) return;
      seeking = true;
      const frame = wanted;
      wanted = null;
      await dispatch({ type: 'adjust', action: 'seek', frame });
      seeking = false;
      seek();
    };
    bar.addEventListener('pointerdown', (e) => {
      const f = frameAt(e.clientX);
      if (f === null) return;
      bar.setPointerCapture(e.pointerId);
      $('adjust').focus({ preventScroll: true });
      wanted = f;
      seek();
    });
    bar.addEventListener('pointermove', (e) => {
      if (!bar.hasPointerCapture(e.pointerId)) return;
      const f = frameAt(e.clientX);
      if (f !== null) { wanted = f; seek(); }
    });
  }

  const fps = () => framesPerSecond(state && state.clipAdjust ? state.clipAdjust.standard : 1);

  function isTyping(target) {
    if (!target || !target.closest) return false;
    return !!target.closest('input, textarea, select, [contenteditable]');
  }

  function deskKey(e) {
    if (modalKey(e)) return;
    if (isTyping(e.target) || e.ctrlKey || e.metaKey || e.altKey) return;
    const a = state && state.clipAdjust;
    if (!a || !a.clip) return;
    if (window.DeskMedia && window.DeskMedia.key(e)) return;
    let event = null;
    switch (e.key) {
      case 'i': case 'I': event = { action: 'markIn' }; break;
      case 'o': case 'O': event = { action: 'markOut' }; break;
      case 'ArrowLeft': event = { action: 'step', frames: e.shiftKey ? -fps() : -1 }; break;
      case 'ArrowRight': event = { action: 'step', frames: e.shiftKey ? fps() : 1 }; break;
      case 'Home': event = { action: 'seek', frame: 0 }; break;
      case 'End': event = { action: 'seek', frame: Math.max(0, a.length || 0) }; break;
      default: return;
    }
    e.preventDefault();
    dispatch({ type: 'adjust', ...event });
  }

  // ---- storyboard ------------------------------------------------------------------------

  function trackText(tracks) {
    if (!Array.isArray(tracks)) return '';
    const parts = [];
    if (tracks[0] >= 0) parts.push(`V${tracks[0] + 1}`);
    const audio = tracks.slice(1).filter((t) => t >= 0).map((t) => `A${t + 1}`);
    parts.push(...audio);
    return parts.join(' ') || '—';
  }

  let storyKey = '';
  function renderStoryboard() {
    const sb = state.storyboard || { frame: false, board: false, records: [] };
    const key = JSON.stringify([sb, lang]);
    if (key === storyKey) return;
    storyKey = key;
    $('sbState').textContent = `${tr(sb.frame ? 'frameOpen' : 'frameClosed')} · ${tr(sb.board ? 'boardYes' : 'boardNo')}`;
    $('sbOpenFrame').disabled = !!sb.frame;
    $('sbCloseFrame').disabled = !sb.frame;
    $('sbCreateBoard').disabled = !!sb.board;
    $('sbRemoveBoard').disabled = !sb.board;
    const body = $('records').tBodies[0];
    const records = sb.records || [];
    if (records.length === 0) {
      const row = document.createElement('tr');
      const td = row.insertCell();
      td.colSpan = 5;
      td.className = 'hint';
      td.textContent = tr('noRecords');
      body.replaceChildren(row);
      return;
    }
    body.replaceChildren(...records.map((r, i) => {
      const row = document.createElement('tr');
      row.dataset.record = String(i);
      row.title = `${r.name}: ${r.inText} – ${r.outText}`;
      for (const text of [String(i + 1), r.name, r.inText, r.outText, trackText(r.tracks)])
        row.insertCell().textContent = text;
      return row;
    }));
  }

  function setUpStoryboard() {
    const story = (action) => () => dispatch({ type: 'storyboard', action });
    $('sbOpenFrame').addEventListener('click', story('openFrame'));
    $('sbCloseFrame').addEventListener('click', story('closeFrame'));
    $('sbCreateBoard').addEventListener('click', story('createBoard'));
    $('sbRemoveBoard').addEventListener('click', story('removeBoard'));
  }

  let messagesKey = '';
  function renderMessages() {
    const list = state.messages || [];
    const key = JSON.stringify(list);
    if (key === messagesKey) return;
    messagesKey = key;
    const shown = list.slice(-8);
    $('messages').start = list.length - shown.length + 1;
    $('messages').replaceChildren(...shown.map((m) => {
      const li = document.createElement('li');
      li.textContent = m.text;
      return li;
    }));
  }

  // ---- start -----------------------------------------------------------------------------

  // For trying events by hand from the browser's console: tgDesk.dispatch({type: ...}).
  window.tgDesk = { dispatch: (event) => dispatch(event), state: () => state, loadClips: () => loadClips(), clips: () => clips };
  const restart = window.TgDeskRestart.create({
    state: () => state, dispatch, findWindow, lang: () => lang,
    // Typing made against a desk that is gone is the restart's to keep, not to send.
    forgetTyping() {
      for (const p of pendingText.values()) clearTimeout(p.timer);
      pendingText.clear();
      textBase.clear();
    },
  });

  buildSelectors();
  setUpDropTarget();
  setUpAdjust();
  setUpStoryboard();
  window.DeskGuard.install({ lang: () => lang });
  window.DeskMerge.install({ lang: () => lang });
  window.DeskFrame.install({ dispatch, lang: () => lang, area: screenArea });
  window.DeskPanels.install({ lang: () => lang });
  window.DeskKeys.install({ state: () => state, loadClip, lang: () => lang });
  document.addEventListener('keydown', deskKey);
  translatePage();
  clipList.install({ api, makeRow: makeClipRow, drawn: renderClips });
  loadClips();
  poll();
})();
