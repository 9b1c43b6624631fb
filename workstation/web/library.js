// The library's side of a message box: the library's own reason beside the module's text, and,
// when a save was refused because the clip was saved elsewhere since this desk loaded it, a
// button that loads the clip again.
(() => {
  'use strict';
  const texts = {
    zh: { reload: '重新载入素材', stale: '此素材在本页载入后已被其他工作站保存；重新载入后再修改。' },
    en: { reload: 'Reload the clip', stale: 'The clip was saved elsewhere since this page loaded it; reload it, then edit again.' },
  };
  const language = () => (document.documentElement.lang || 'zh').startsWith('en') ? 'en' : 'zh';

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
