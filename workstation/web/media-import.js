// Media files into the library from the page: the import button, or files dropped onto the
// media library. Each file goes to tgedit as it is (it writes it into its media cache and reads
// it as `tgedit import` does), one after another; a line per file tells how far it is, or why
// it gave no clip. A file that did appears in the library, and its media jobs start.
'use strict';

(() => {
  const token = new URLSearchParams(location.search).get('token') || '';
  const $ = (id) => document.getElementById(id);

  const TEXTS = {
    zh: { button: '导入媒体文件…', drop: '或把媒体文件拖到这里', sending: '正在上传', reading: '正在读取',
      done: '已导入', failed: '无法导入', channels: '声道', lost: '与 tgedit 的连接中断' },
    en: { button: 'Import media files…', drop: 'or drop media files here', sending: 'Uploading', reading: 'Reading',
      done: 'Imported', failed: 'Cannot import', channels: 'channels', lost: 'the connection to tgedit broke off' },
  };
  const tr = (key) => (TEXTS[document.documentElement.lang] || TEXTS.zh)[key];

  const button = document.createElement('button');
  button.id = 'importMedia';
  button.type = 'button';
  const picker = document.createElement('input');
  picker.id = 'importFiles';
  picker.type = 'file';
  picker.multiple = true;
  picker.hidden = true;
  const notes = document.createElement('ul');
  notes.id = 'importNotes';
  notes.setAttribute('aria-live', 'polite');

  function label() {
    button.textContent = tr('button');
    button.title = tr('drop');
  }

  // One upload; resolves with tgedit's answer ({status, body}), progress as it goes.
  function send(file, progress) {
    return new Promise((resolve) => {
      const xhr = new XMLHttpRequest();
      xhr.open('POST', `/api/media/upload?name=${encodeURIComponent(file.name)}`);
      xhr.setRequestHeader('X-TG-Token', token);
      xhr.setRequestHeader('Content-Type', 'application/octet-stream');
      xhr.upload.onprogress = (e) => { if (e.lengthComputable) progress(e.loaded / e.total); };
      xhr.upload.onload = () => progress(1);
      xhr.onload = () => {
        let body = null;
        try { body = JSON.parse(xhr.responseText); } catch { body = null; }
        resolve({ status: xhr.status, body });
      };
      xhr.onerror = () => resolve({ status: 0, body: null });
      xhr.send(file);
    });
  }

  function note(file) {
    const line = document.createElement('li');
    line.dataset.file = file.name;
    notes.prepend(line);
    return line;
  }

  async function importOne(file) {
    const line = note(file);
    const show = (state, text) => { line.dataset.state = state; line.textContent = text; };
    show('sending', `${tr('sending')} ${file.name}`);
    // The token goes only to a server that has shown it holds it.
    try {
      await window.DeskProof.page.ensure();
    } catch {
      show('failed', `${tr('failed')} ${file.name}: ${tr('lost')}`);
      return;
    }
    const answer = await send(file, (part) => {
      show(part < 1 ? 'sending' : 'reading',
        part < 1 ? `${tr('sending')} ${file.name} ${Math.floor(part * 100)}%` : `${tr('reading')} ${file.name}…`);
    });
    if (answer.status === 200 && answer.body && answer.body.clip) {
      const c = answer.body.clip;
      show('done', `${tr('done')} ${c.name} · ${c.lengthText} · ${c.standardName} · ${c.channels} ${tr('channels')}`);
      line.dataset.clip = c.guid;
      if (window.tgDesk && window.tgDesk.loadClips) await window.tgDesk.loadClips();
    } else {
      const why = answer.body && answer.body.error ? answer.body.error : `${file.name}: ${tr('lost')}`;
      show('failed', `${tr('failed')} ${why}`);
    }
  }

  let queue = Promise.resolve();
  function importAll(files) {
    for (const file of files) queue = queue.then(() => importOne(file));
    return queue;
  }

  const carriesFiles = (e) => [...e.dataTransfer.types].includes('Files');

  function setUp() {
    const library = $('library');
    if (!library) return;
    const anchor = $('loadClip');
    library.insertBefore(button, anchor);
    library.insertBefore(picker, anchor);
    library.insertBefore(notes, anchor);
    label();
    new MutationObserver(label).observe(document.documentElement, { attributes: true, attributeFilter: ['lang'] });
    button.addEventListener('click', () => picker.click());
    picker.addEventListener('change', () => {
      const files = [...picker.files];
      picker.value = '';
      importAll(files);
    });
    library.addEventListener('dragover', (e) => {
      if (!carriesFiles(e)) return;
      e.preventDefault();
      e.dataTransfer.dropEffect = 'copy';
      library.classList.add('dropfiles');
    });
    library.addEventListener('dragleave', (e) => {
      if (!library.contains(e.relatedTarget)) library.classList.remove('dropfiles');
    });
    library.addEventListener('drop', (e) => {
      if (!carriesFiles(e)) return;
      e.preventDefault();
      library.classList.remove('dropfiles');
      importAll([...e.dataTransfer.files]);
    });
    // A file dropped beside the library would make the browser open it in place of the desk.
    for (const type of ['dragover', 'drop']) {
      window.addEventListener(type, (e) => { if (carriesFiles(e)) e.preventDefault(); });
    }
  }

  setUp();
})();
