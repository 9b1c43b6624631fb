// No surprise losses: the edit window carries a mark while it holds edits that are not saved,
// and an action that would discard them (a drop of another clip, "刷新", closing the window)
// asks first. "Don't ask again" holds for this page until it is loaded again.
'use strict';

window.DeskGuard = (() => {
  const TEXTS = {
    zh: {
      mark: '● 有未保存的修改', markTitle: '编辑窗口里的修改还没有保存（“保存”会写入媒体库）',
      drop: '编辑窗口里有未保存的修改。载入另一条素材会丢弃这些修改。',
      refresh: '编辑窗口里有未保存的修改。“刷新”会按媒体库重新载入素材，丢弃这些修改。',
      close: '编辑窗口里有未保存的修改。关闭编辑窗口会丢弃这些修改。',
      question: '要继续吗？', go: '丢弃修改并继续', stay: '取消', again: '本页不再询问',
    },
    en: {
      mark: '● Unsaved changes', markTitle: 'The edit window holds changes that are not saved yet ("保存" writes them to the library)',
      drop: 'The edit window holds unsaved changes. Loading another clip discards them.',
      refresh: 'The edit window holds unsaved changes. "刷新" loads the clip again from the library and discards them.',
      close: 'The edit window holds unsaved changes. Closing the edit window discards them.',
      question: 'Go on?', go: 'Discard and go on', stay: 'Cancel', again: 'Don\'t ask again on this page',
    },
  };
  let hooks = null;
  let askAgain = true;
  let unsaved = false;
  const t = () => TEXTS[hooks.lang()] || TEXTS.zh;
  const unsavedEdits = () => (window.tgUnsavedEdits ? window.tgUnsavedEdits() : Promise.resolve(false));

  // The mark follows the state drawn, looked at once the desk has been quiet for a moment.
  let checkTimer = 0;
  let checking = Promise.resolve();
  function stateDrawn() {
    clearTimeout(checkTimer);
    checkTimer = setTimeout(() => {
      checking = unsavedEdits().then((now) => { unsaved = !!now; drawMark(); report(); }).catch(() => {});
    }, 250);
  }
  // tgedit tells the library's other workstations of the unsaved edits as they first appear and
  // once they are gone (saved, reloaded, discarded); a clip given up or another dropped ends
  // them there by itself.
  let reported = '';  // "desk|clip" whose unsaved edits tgedit was told of
  function report() {
    const state = window.tgDesk && window.tgDesk.state();
    const clip = state && state.clip ? String(state.clip).replace(/[{}]/g, '') : '';
    const key = clip ? `${state.desk}|${clip}` : '';
    if (unsaved && key && reported !== key) {
      reported = key;
      window.tgDesk.dispatch({ type: 'editing', clip, edits: 'unsaved', quiet: true });
    } else if (!unsaved && reported) {
      const was = reported;
      reported = '';
      if (was === key) window.tgDesk.dispatch({ type: 'editing', clip, edits: 'none', quiet: true });
    }
  }

  function drawMark() {
    const mark = document.getElementById('unsavedMark');
    mark.hidden = !unsaved;
    mark.textContent = t().mark;
    mark.title = t().markTitle;
    const win = document.querySelector('#screen .win.top[data-class="CTGEditWindow"]');
    if (win) win.classList.toggle('unsaved', unsaved);
  }

  // The page's own question, with the "don't ask again" box; resolves true to go on.
  const ask = (text) => question(`${text}\n${t().question}`, { go: t().go, stay: t().stay, again: true });

  // A question in the page's own box: texts.go and texts.stay name the two answers; with
  // texts.again it offers "don't ask again". Resolves true to go on.
  function question(text, texts) {
    return new Promise((resolve) => {
      const layer = document.getElementById('guard');
      const box = document.createElement('div');
      box.className = 'messagebox guardbox';
      box.setAttribute('role', 'alertdialog');
      const p = document.createElement('p');
      p.className = 'messageText';
      p.textContent = text;
      const label = document.createElement('label');
      label.className = 'guardAgain';
      const again = document.createElement('input');
      again.type = 'checkbox';
      label.append(again, ` ${t().again}`);
      label.hidden = !texts.again;
      const buttons = document.createElement('div');
      buttons.className = 'guardButtons';
      const go = document.createElement('button');
      go.className = 'answer go';
      go.textContent = texts.go;
      const stay = document.createElement('button');
      stay.className = 'answer stay';
      stay.textContent = texts.stay;
      buttons.append(go, stay);
      box.append(p, label, buttons);
      const done = (answer) => {
        if (answer && again.checked) askAgain = false;
        layer.hidden = true;
        layer.replaceChildren();
        for (const id of ['desk', 'bar']) document.getElementById(id).inert = false;
        resolve(answer);
      };
      go.addEventListener('click', () => done(true));
      stay.addEventListener('click', () => done(false));
      // The desk's own keys wait while the question is open.
      box.addEventListener('keydown', (e) => {
        e.stopPropagation();
        if (e.key === 'Escape') { e.preventDefault(); done(false); }
      });
      for (const id of ['desk', 'bar']) document.getElementById(id).inert = true;
      layer.replaceChildren(box);
      layer.hidden = false;
      stay.focus();
    });
  }

  // kind: 'drop' | 'refresh' | 'close'. Resolves true when the action may go ahead.
  async function mayDiscard(kind) {
    if (!askAgain) return true;
    await checking;
    if (!(await unsavedEdits())) return true;
    return ask(t()[kind]);
  }

  function install(h) { hooks = h; }

  // The mark in the page's language, also when it changes while the mark shows.
  function translate() { if (hooks) drawMark(); }

  return { install, stateDrawn, mayDiscard, question, translate };
})();
