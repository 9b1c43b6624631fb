// The library's side of a message box: the library's own reason beside the module's text, and,
// when a save was refused because the clip was saved elsewhere since this desk loaded it, a
// button that loads the clip again.
(() => {
  'use strict';
  const texts = {
    zh: {
      reload: '重新载入素材',
      stale: '此素材在本页载入后已被其他工作站保存；重新载入后再修改。',
      unreadable: '此素材存储的通稿文档无法读取，框中为空；保存会替换它（原文仍可用 tgedit history / restore 找回）。',
    },
    en: {
      reload: 'Reload the clip',
      stale: 'The clip was saved elsewhere since this page loaded it; reload it, then edit again.',
      unreadable: 'The stored TongGao document of this clip cannot be read, so the boxes are empty; a save replaces it (tgedit history / restore can still bring the old text back).',
    },
  };
  const language = () => (document.documentElement.lang || 'zh').startsWith('en') ? 'en' : 'zh';

  // A warning above the desk while the loaded clip's stored document cannot be read.
  window.tgLibraryNotice = (state) => {
    const notice = state.libraryNotice;
    let banner = document.getElementById('libraryNotice');
    if (!notice || !notice.unreadableDocument) {
      if (banner) banner.remove();
      return;
    }
    if (!banner) {
      banner = document.createElement('div');
      banner.id = 'libraryNotice';
      banner.setAttribute('role', 'status');
      const desk = document.getElementById('desk');
      desk.parentNode.insertBefore(banner, desk);
    }
    banner.textContent = texts[language()].unreadable;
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
    if (modal.detail) {
      const detail = document.createElement('p');
      detail.className = 'libraryDetail';
      detail.textContent = modal.detail;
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
