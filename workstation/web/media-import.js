// Media files into the library from the page: the import button, or files dropped onto the
// media library. Each file goes to tgedit as it is (it writes it into its media cache and reads
// it as `tgedit import` does), one after another; a line per file tells how far it is, or why
// it gave no clip. A file that did appears in the library, and its media jobs start.
// The standard chooser beside the button says which video standard the files are counted in:
// automatic (the file's rate decides; a variable rate is conformed to the nearest standard) or
// one family's first standard, as `tgedit import --standard` names them.
'use strict';

(() => {
  const $ = (id) => document.getElementById(id);

  const TEXTS = {
    zh: { button: '导入媒体文件…', drop: '或把媒体文件拖到这里', sending: '正在上传', reading: '正在读取',
      done: '已导入', failed: '无法导入', channels: '声道', lost: '与 tgedit 的连接中断',
      standard: '导入为', auto: '自动（按文件）', s25: '25（25p、50i）', s2997: '29.97 丢帧', s30: '30',
      s24: '24', s50: '50', s5994: '59.94 丢帧', chooseStandard: '选择视频制式后可以导入',
      conformed: (rate, frames) => `可变帧率，已规整为 ${rate}：${frames} 帧`,
      start: (tc) => `起始时码 ${tc}`, reel: (name) => `卷 ${name}` },
    en: { button: 'Import media files…', drop: 'or drop media files here', sending: 'Uploading', reading: 'Reading',
      done: 'Imported', failed: 'Cannot import', channels: 'channels', lost: 'the connection to tgedit broke off',
      standard: 'Import as', auto: 'Automatic (from the file)', s25: '25 (25p, 50i)', s2997: '29.97 drop-frame',
      s30: '30', s24: '24', s50: '50', s5994: '59.94 drop-frame',
      chooseStandard: 'choose its video standard to import it anyway',
      conformed: (rate, frames) => `variable frame rate, conformed to ${rate}: ${frames} frames`,
      start: (tc) => `start timecode ${tc}`, reel: (name) => `reel ${name}` },
  };
  const lang = () => (TEXTS[document.documentElement.lang] ? document.documentElement.lang : 'zh');
  const tr = (key) => TEXTS[lang()][key];
  // The chooser's values are names the upload route takes.
  const STANDARDS = [['auto', 'auto'], ['25', 's25'], ['29.97', 's2997'], ['30', 's30'], ['24', 's24'],
    ['50', 's50'], ['59.94', 's5994']];

  const button = document.createElement('button');
  button.id = 'importMedia';
  button.type = 'button';
  const picker = document.createElement('input');
  picker.id = 'importFiles';
  picker.type = 'file';
  picker.multiple = true;
  picker.hidden = true;
  const chooser = document.createElement('select');
  chooser.id = 'importStandard';
  for (const [value] of STANDARDS) {
    const option = document.createElement('option');
    option.value = value;
    chooser.append(option);
  }
  const chooserLabel = document.createElement('label');
  chooserLabel.id = 'importStandardLabel';
  chooserLabel.htmlFor = chooser.id;
  const notes = document.createElement('ul');
  notes.id = 'importNotes';
  notes.setAttribute('aria-live', 'polite');

  function label() {
    button.textContent = tr('button');
    button.title = tr('drop');
    chooserLabel.textContent = tr('standard');
    STANDARDS.forEach(([, key], i) => { chooser.options[i].textContent = tr(key); });
    for (const line of notes.children) if (line.words) line.textContent = line.words();
  }

  // One upload; resolves with tgedit's answer ({status, body}), progress as it goes.
  async function send(file, standard, progress) {
    const path = `/api/media/upload?name=${encodeURIComponent(file.name)}&standard=${encodeURIComponent(standard)}`;
    const auth = await window.DeskProof.page.headers('POST', path);
    return new Promise((resolve) => {
      const xhr = new XMLHttpRequest();
      xhr.open('POST', path);
      for (const [name, value] of Object.entries(auth)) xhr.setRequestHeader(name, value);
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

  // The standard is the one chosen when the file was given, not when its turn comes.
  async function importOne(file, standard) {
    const line = note(file);
    // Each line is words said again when the page's language changes.
    const show = (state, words) => { line.dataset.state = state; line.words = words; line.textContent = words(); };
    show('sending', () => `${tr('sending')} ${file.name}`);
    // Signed only for a server that has shown it holds the session's key.
    let answer;
    try {
      answer = await send(file, standard, (part) => {
        show(part < 1 ? 'sending' : 'reading',
          () => (part < 1 ? `${tr('sending')} ${file.name} ${Math.floor(part * 100)}%` : `${tr('reading')} ${file.name}…`));
      });
    } catch {
      show('failed', () => `${tr('failed')} ${file.name}: ${tr('lost')}`);
      return;
    }
    if (answer.status === 200 && answer.body && answer.body.clip) {
      const c = answer.body.clip;
      const conformedTo = answer.body.conformed;
      const conformed = () => (conformedTo ? ` · ${tr('conformed')(conformedTo.rate, conformedTo.frames)}` : '');
      // The camera's timecode when the file's start applies; the report line says the rest.
      const start = () => (c.startTimecode && c.timecodeApplied ? ` · ${tr('start')(c.startTimecode)}` : '');
      const reel = () => (c.reel ? ` · ${tr('reel')(c.reel)}` : '');
      // The standard by its name on the desk, not by the host's flag value.
      const standard = () => (typeof c.standard === 'number' ? window.DeskTexts.standardName(c.standard, lang()) : c.standardName);
      show('done', () => `${tr('done')} ${c.name} · ${c.lengthText} · ${standard()} · ${c.channels} ${tr('channels')}${conformed()}${start()}${reel()}`);
      line.dataset.clip = c.guid;
      if (answer.body.conformed) line.dataset.conformed = answer.body.conformed.text;
      if (answer.body.timecode) line.title = answer.body.timecode;
      if (window.tgDesk && window.tgDesk.loadClips) await window.tgDesk.loadClips();
    } else {
      const chooseHint = !!(answer.body && answer.body.chooseStandard);
      // A failure of the library or a desk without media cache in the page's words.
      const why = () => {
        const failed = window.DeskTexts.failure(answer.body, document.documentElement.lang);
        if (failed) return `${file.name}: ${failed}`;
        return answer.body && answer.body.error ? answer.body.error : `${file.name}: ${tr('lost')}`;
      };
      show('failed', () => `${tr('failed')} ${why()}${chooseHint ? `; ${tr('chooseStandard')}` : ''}`);
    }
  }

  let queue = Promise.resolve();
  function importAll(files) {
    const standard = chooser.value;
    for (const file of files) queue = queue.then(() => importOne(file, standard));
    return queue;
  }

  const carriesFiles = (e) => [...e.dataTransfer.types].includes('Files');

  function setUp() {
    const library = $('library');
    if (!library) return;
    const anchor = $('loadClip');
    library.insertBefore(button, anchor);
    library.insertBefore(chooserLabel, anchor);
    library.insertBefore(chooser, anchor);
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
