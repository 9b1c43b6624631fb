// The edit window's export menu and import picker. Export writes the clip's log (or its story
// copy) in the chosen format and offers it as a download; import reads an editor's marker file,
// lists the entries it would add with what was changed on the way, and adds the ones the user
// keeps after the clip's stored log. The edit window then loads the clip again, so that its log
// page shows them and a later save keeps them.
'use strict';

(() => {
  const desk = () => window.tgDesk;

  const TEXTS = {
    zh: {
      export: '导出', import: '导入…', noClip: '先把素材拖到编辑窗口上', exported: '已导出',
      notCarried: '这种格式没有带上的内容：', title: '导入场记', unreadable: '无法读取这个文件：', keep: '保留', inPoint: '入点',
      outPoint: '出点', soundBite: '同期声', logNote: '场记', changes: '读取时的改动：',
      save: '添加所选条目', cancel: '取消', none: '文件里没有可以添加的条目', added: '已添加条目：',
      unsaved: '编辑窗口中有未保存的修改。添加后会重新载入素材，这些修改会丢失，要继续吗？',
      failed: '失败：', format: '导出格式',
    },
    en: {
      export: 'Export', import: 'Import…', noClip: 'Drop a clip on the edit window first', exported: 'Exported',
      notCarried: 'Not carried by this format:', title: 'Import log entries', unreadable: 'The file cannot be read: ', keep: 'Keep', inPoint: 'In',
      outPoint: 'Out', soundBite: 'Soundbite', logNote: 'Log note', changes: 'Changed while reading:',
      save: 'Add the kept entries', cancel: 'Cancel', none: 'The file holds no entries to add', added: 'Entries added: ',
      unsaved: 'The edit window has edits that are not saved. Adding reloads the clip and discards them. Go on?',
      failed: 'Failed: ', format: 'Export format',
    },
  };
  const lang = () => (TEXTS[document.documentElement.lang] ? document.documentElement.lang : 'zh');
  const tr = (key) => TEXTS[lang()][key];
  // A reported loss in the page's language, tgedit's own wording (with its details) on hover.
  const lossItem = (loss) => element('li', { textContent: window.DeskTexts.lossText(loss, lang()), title: loss.message });

  async function request(path, options = {}) {
    const res = await window.DeskProof.page.fetch(path, options);
    const data = await res.json().catch(() => null);
    if (!res.ok) {
      throw new Error(window.DeskTexts.failure(data, document.documentElement.lang) || (data && data.error) || res.statusText);
    }
    return data;
  }

  const currentClip = () => {
    const state = desk() && desk().state();
    return (state && state.clipAdjust && state.clipAdjust.clip) || '';
  };

  function element(tag, props = {}, children = []) {
    const node = document.createElement(tag);
    Object.assign(node, props);
    node.append(...children);
    return node;
  }

  // ---- the bar under the edit window's title -----------------------------------------------

  const formats = element('select', { id: 'exchangeFormat' });
  const exportButton = element('button', { id: 'exchangeExport' });
  const importButton = element('button', { id: 'exchangeImport' });
  const picker = element('input', { id: 'exchangeFile', type: 'file', hidden: true });
  const note = element('span', { id: 'exchangeNote', className: 'muted' });
  const bar = element('div', { id: 'exchangeBar' }, [formats, exportButton, importButton, picker, note]);
  // What the last export could not carry, listed under the bar.
  const lossList = element('ul', { id: 'exchangeLosses', hidden: true });
  let lastExport = null;

  // What the bar last said, as words to say again when the page's language changes.
  let said = null;
  function say(words) {
    said = words;
    note.textContent = words();
    lossList.hidden = true;
    lastExport = null;
  }

  function showExport(file) {
    say(() => `${tr('exported')} ${file.fileName}` + (file.losses.length ? ` · ${tr('notCarried')} ${file.losses.length}` : ''));
    lastExport = file;
    lossList.replaceChildren(...file.losses.map(lossItem));
    lossList.hidden = file.losses.length === 0;
  }

  function translate() {
    exportButton.textContent = tr('export');
    importButton.textContent = tr('import');
    formats.setAttribute('aria-label', tr('format'));
    if (lastExport) showExport(lastExport);
    else if (said) note.textContent = said();
    if (!panel.hidden && shown) showEntries(shown.clip, shown.read);
  }

  async function loadFormats() {
    try {
      const list = await request('/api/exchange/formats');
      formats.replaceChildren(...list.map((f) => element('option', { value: f.id, textContent: f.title })));
    } catch (e) {
      say(() => tr('failed') + e.message);
    }
  }

  async function exportClip() {
    const clip = currentClip();
    if (!clip) return say(() => tr('noClip'));
    try {
      const file = await request(`/api/exchange/export?clip=${encodeURIComponent(clip)}&format=${encodeURIComponent(formats.value)}`);
      const link = element('a', { href: URL.createObjectURL(new Blob([file.text], { type: file.mediaType })), download: file.fileName });
      document.body.append(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(link.href), 60000);
      showExport(file);
    } catch (e) {
      say(() => tr('failed') + e.message);
    }
  }

  // ---- the list of entries to keep or drop -------------------------------------------------

  const panel = element('div', { id: 'exchangePanel', hidden: true });
  let shown = null;  // the read on the panel, to word it again in another language

  function closePanel() {
    panel.hidden = true;
    panel.replaceChildren();
    shown = null;
  }

  function showEntries(clip, read) {
    const kept = [...panel.querySelectorAll('input.keep')].map((box) => box.checked);
    const again = shown && shown.read === read;
    shown = { clip, read };
    const rows = read.entries.map((entry, i) => {
      const keep = element('input', { type: 'checkbox', checked: again ? kept[i] ?? true : true, className: 'keep' });
      keep.setAttribute('aria-label', `${tr('keep')} ${entry.inText}`);
      keep.dataset.index = String(i);
      const cell = (text) => element('td', { textContent: text });
      return element('tr', {}, [element('td', {}, [keep]), cell(entry.inText), cell(entry.outText), cell(entry.soundBite), cell(entry.logNote)]);
    });
    const head = element('tr', {}, ['keep', 'inPoint', 'outPoint', 'soundBite', 'logNote'].map((k) => element('th', { textContent: tr(k) })));
    const table = element('table', { id: 'exchangeEntries' }, [element('thead', {}, [head]), element('tbody', {}, rows)]);
    const changes = read.losses.length
      ? [element('p', { textContent: tr('changes') }), element('ul', { id: 'exchangeChanges' }, read.losses.map(lossItem))]
      : [];
    const save = element('button', { id: 'exchangeSave', textContent: tr('save'), disabled: read.entries.length === 0 });
    const cancel = element('button', { id: 'exchangeCancel', textContent: tr('cancel') });
    cancel.addEventListener('click', closePanel);
    save.addEventListener('click', () => addKept(clip, read.entries));
    panel.replaceChildren(
      element('h3', { textContent: tr('title') }),
      read.entries.length ? table : element('p', { textContent: tr('none') }),
      ...changes,
      element('div', { className: 'buttons' }, [save, cancel]));
    panel.hidden = false;
  }

  async function readFile() {
    const clip = currentClip();
    const file = picker.files[0];
    picker.value = '';
    if (!clip) return say(() => tr('noClip'));
    if (!file) return;
    try {
      const read = await request(`/api/exchange/read?clip=${encodeURIComponent(clip)}&name=${encodeURIComponent(file.name)}`,
        { method: 'POST', body: await file.arrayBuffer(), headers: { 'Content-Type': 'application/octet-stream' } });
      showEntries(clip, read);
    } catch (e) {
      say(() => `${file.name}: ${tr('unreadable')}${e.message}`);
    }
  }

  async function addKept(clip, entries) {
    const kept = [...panel.querySelectorAll('input.keep')].filter((box) => box.checked)
      .map((box) => entries[Number(box.dataset.index)])
      .map(({ in: inPoint, out, soundBite, logNote }) => ({ in: inPoint, out, soundBite, logNote }));
    if (kept.length === 0) return closePanel();
    if (window.tgUnsavedEdits && await window.tgUnsavedEdits() && !window.confirm(tr('unsaved'))) return;
    try {
      const added = await request('/api/exchange/add', {
        method: 'POST', body: JSON.stringify({ clip, entries: kept }), headers: { 'Content-Type': 'application/json' } });
      closePanel();
      say(() => tr('added') + added.added);
      await desk().dispatch({ type: 'drop', clip });
    } catch (e) {
      say(() => tr('failed') + e.message);
    }
  }

  // ---- start -------------------------------------------------------------------------------

  const title = document.querySelector('#editarea h2');
  title.after(bar, lossList, panel);
  new MutationObserver(translate).observe(document.documentElement, { attributes: true, attributeFilter: ['lang'] });
  translate();
  exportButton.addEventListener('click', exportClip);
  importButton.addEventListener('click', () => (currentClip() ? picker.click() : say(() => tr('noClip'))));
  picker.addEventListener('change', readFile);
  loadFormats();
})();
