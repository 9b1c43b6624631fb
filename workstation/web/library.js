// The library's side of the desk: why a save or a lock was refused, in the page's words, beside
// the module's own text (the library's own text is in tgedit's log); a banner while the
// library's server is out of reach; the clips whose right to update was lost meanwhile; and,
// when a save was refused because the clip was saved elsewhere since this desk loaded it, a
// button that loads the clip again.
(() => {
  'use strict';
  const texts = {
    zh: {
      reload: '重新载入素材',
      stale: '此素材在本页载入后已被其他工作站保存；重新载入后再修改。',
      unreadable: '此素材存储的通稿文档无法读取，框中为空；保存会替换它（原文仍可用 tgedit history / restore 找回）。',
      outage: '资料库连接中断，正在重新连接…',
      lostLock: (name, who) => who
        ? `「${name}」的修改权已由 ${who} 接手：本页的修改没有写入，也不会覆盖对方的内容；重新载入素材后再修改。`
        : `「${name}」的修改权已被解除：本页的修改没有写入；重新载入素材后再修改。`,
      reasons: {
        connectionLost: '资料库连接中断：没有写入任何内容。连接恢复后再保存一次，本页的修改仍在。',
        outcomeUnknown: '保存的应答在连接中断时丢失：是否已写入，连接恢复后会核对；本页的修改仍在，恢复后再保存一次。',
        diskFull: '资料库的磁盘已满：没有写入任何内容。',
        otherHolder: '另一台工作站正在编辑这条素材：没有写入任何内容。',
        lockLost: '本工作站对这条素材的修改权已失效（已被接手或解除）：没有写入任何内容。',
        busy: '资料库中这条素材正被另一连接占用：没有写入任何内容，稍后再保存。',
        storage: '资料库无法写入：没有写入任何内容；原因已记入 tgedit 的日志。',
      },
    },
    en: {
      reload: 'Reload the clip',
      stale: 'The clip was saved elsewhere since this page loaded it; reload it, then edit again.',
      unreadable: 'The stored TongGao document of this clip cannot be read, so the boxes are empty; a save replaces it (tgedit history / restore can still bring the old text back).',
      outage: 'The connection to the library is lost; reconnecting…',
      lostLock: (name, who) => who
        ? `The right to update "${name}" was taken over by ${who}: the edits here were not written and will not overwrite theirs; reload the clip, then edit again.`
        : `The right to update "${name}" was broken: the edits here were not written; reload the clip, then edit again.`,
      reasons: {
        connectionLost: 'The connection to the library is lost: nothing was written. Save again once it is back; the edits stay on this page.',
        outcomeUnknown: 'The answer to the save was lost with the connection: whether it was written is looked up once the library is back; the edits stay here, save again then.',
        diskFull: 'The library\'s disk is full: nothing was written.',
        otherHolder: 'Another workstation is editing this clip: nothing was written.',
        lockLost: 'This workstation\'s right to update the clip ran out or was taken over: nothing was written.',
        busy: 'Another connection keeps this clip busy in the library: nothing was written; save again shortly.',
        storage: 'The library could not be written: nothing was written; tgedit\'s log has the reason.',
      },
    },
  };
  const language = () => (document.documentElement.lang || 'zh').startsWith('en') ? 'en' : 'zh';

  // A banner above the desk, made on first use; removed when text is empty.
  function banner(id, role, text) {
    let el = document.getElementById(id);
    if (!text) {
      if (el) el.remove();
      return null;
    }
    if (!el) {
      el = document.createElement('div');
      el.id = id;
      el.setAttribute('role', role);
      const desk = document.getElementById('desk');
      desk.parentNode.insertBefore(el, desk);
    }
    if (el.textContent !== text) el.textContent = text;
    return el;
  }

  window.tgLibraryNotice = (state) => {
    const t = texts[language()];
    const notice = state.libraryNotice;
    banner('libraryNotice', 'status', notice && notice.unreadableDocument ? t.unreadable : '');
    const library = state.library || {};
    banner('libraryOutage', 'alert', library.reachable === false ? t.outage : '');
    const lost = (library.lostLocks || []).map((lock) =>
      t.lostLock(lock.name || lock.clip, lock.workstation ? `${lock.workstation}/${lock.user}` : ''));
    banner('lostLocks', 'alert', lost.join('\n'));
  };

  window.tgLibraryDetail = (modal) => {
    const parts = [];
    const t = texts[language()];
    if (modal.reloadClip) {
      const stale = document.createElement('p');
      stale.className = 'libraryDetail stale';
      stale.textContent = t.stale;
      parts.push(stale);
    }
    const reason = modal.reason && t.reasons[modal.reason];
    if (reason || (modal.detail && !modal.reason)) {
      const detail = document.createElement('p');
      detail.className = 'libraryDetail';
      if (modal.reason) detail.dataset.reason = modal.reason;
      detail.textContent = reason || modal.detail;
      if (reason && modal.detail) detail.title = modal.detail;
      parts.push(detail);
    }
    if (modal.reloadClip) {
      const reload = document.createElement('button');
      reload.className = 'reloadClip';
      reload.textContent = t.reload;
      reload.addEventListener('click', async () => {
        await window.tgDesk.dispatch({ type: 'answer' });
        window.tgDesk.dispatch({ type: 'drop', clip: modal.reloadClip });
      });
      parts.push(reload);
    }
    return parts;
  };
})();
