// The frame of a module's top-level window as its style asks for it: minimise and maximise
// boxes on the caption (a double click on the caption maximises and restores), a sizing border
// to drag, and a dialog's text in the face its template names, or the nearest face the machine
// has. What the user does goes to tgedit as the window's frame event; the window lays itself
// out on the size message that follows, and the page draws what tgedit then reports.
'use strict';

(() => {
  const WS = {
    MINIMIZE: 0x20000000, MAXIMIZE: 0x01000000, THICKFRAME: 0x00040000,
    MINIMIZEBOX: 0x00020000, MAXIMIZEBOX: 0x00010000,
  };
  const has = (w, bit) => ((w.style >>> 0) & bit) !== 0;
  // The smallest outer size tgedit takes for a window.
  const MIN_WIDTH = 120;
  const MIN_HEIGHT = 60;

  const TEXTS = {
    zh: { minimize: '最小化', maximize: '最大化', restore: '还原', size: '拖动边框改变窗口大小' },
    en: { minimize: 'Minimise', maximize: 'Maximise', restore: 'Restore', size: 'Drag the border to size the window' },
  };

  // Faces of the templates and the faces that stand in for them, nearest first; the page's own
  // stack comes last, for the characters none of them has.
  const NEAREST = {
    'times new roman': ['Times New Roman', 'Liberation Serif', 'Tinos', 'Nimbus Roman', 'DejaVu Serif', 'Noto Serif CJK SC'],
    arial: ['Arial', 'Liberation Sans', 'Arimo', 'Nimbus Sans', 'DejaVu Sans', 'Noto Sans CJK SC'],
    'courier new': ['Courier New', 'Liberation Mono', 'Cousine', 'Nimbus Mono PS', 'DejaVu Sans Mono'],
    'ms shell dlg': ['Microsoft Sans Serif', 'Tahoma', 'Liberation Sans', 'DejaVu Sans', 'Noto Sans CJK SC'],
    'ms sans serif': ['Microsoft Sans Serif', 'Tahoma', 'Liberation Sans', 'DejaVu Sans', 'Noto Sans CJK SC'],
    simsun: ['SimSun', 'Noto Serif CJK SC', 'AR PL UMing CN'],
    '宋体': ['SimSun', 'Noto Serif CJK SC', 'AR PL UMing CN'],
    'microsoft yahei': ['Microsoft YaHei', 'Noto Sans CJK SC', 'WenQuanYi Micro Hei'],
  };
  function fontStack(face) {
    const names = NEAREST[String(face).trim().toLowerCase()] || [face];
    return [...names.map((n) => `"${n.replace(/["\\]/g, '')}"`), 'var(--font-stack)'].join(', ');
  }

  let ctx = { dispatch: () => Promise.resolve(), lang: () => 'zh', area: () => ({ width: 800, height: 600 }) };
  const tr = (key) => (TEXTS[ctx.lang()] || TEXTS.zh)[key];

  function frameEvent(hwnd, action, extra = {}) {
    return ctx.dispatch({ type: 'frame', action, hwnd, ...extra });
  }

  function maximize(hwnd) {
    const { width, height } = ctx.area();
    return frameEvent(hwnd, 'maximize', {
      width: Math.max(MIN_WIDTH, Math.floor(width)), height: Math.max(MIN_HEIGHT, Math.floor(height)),
    });
  }

  function box(className, onClick) {
    const b = document.createElement('button');
    b.type = 'button';
    b.className = `frameBox ${className}`;
    b.tabIndex = -1;
    b.addEventListener('click', (e) => { e.stopPropagation(); onClick(); });
    return b;
  }

  // Dragging a border: the page draws the new size at once and sends the newest size once the
  // one before it has been answered, and the last one when the border is let go.
  function setUpSizing(n) {
    let drag = null;
    let sending = false;
    const sendWanted = async () => {
      if (sending || !drag || !drag.wanted) return;
      sending = true;
      const { width, height } = drag.wanted;
      drag.wanted = null;
      await frameEvent(n.w.hwnd, 'size', { width, height });
      sending = false;
      if (drag && drag.wanted) sendWanted();
      else if (drag && drag.done) finish();
    };
    const finish = () => {
      drag = null;
      n.frame.sizing = false;
    };
    for (const edge of ['e', 's', 'se']) {
      const grip = document.createElement('div');
      grip.className = `grip ${edge}`;
      grip.addEventListener('pointerdown', (e) => {
        const w = n.w;
        if (!w || e.button !== 0) return;
        e.preventDefault();
        grip.setPointerCapture(e.pointerId);
        const c = w.client;
        const outerW = w.rect[2] - w.rect[0];
        const outerH = w.rect[3] - w.rect[1];
        drag = {
          x: e.clientX, y: e.clientY, edge, width: c[2] - c[0], height: c[3] - c[1],
          frameW: outerW - (c[2] - c[0]), frameH: outerH - (c[3] - c[1]), wanted: null, done: false,
        };
        n.frame.sizing = true;
      });
      grip.addEventListener('pointermove', (e) => {
        if (!drag || !grip.hasPointerCapture(e.pointerId)) return;
        const dx = drag.edge === 's' ? 0 : e.clientX - drag.x;
        const dy = drag.edge === 'e' ? 0 : e.clientY - drag.y;
        const clientW = Math.max(MIN_WIDTH - drag.frameW, drag.width + dx);
        const clientH = Math.max(MIN_HEIGHT - drag.frameH, drag.height + dy);
        n.kids.style.width = `${clientW}px`;
        n.kids.style.height = `${clientH}px`;
        drag.wanted = { width: clientW + drag.frameW, height: clientH + drag.frameH };
        sendWanted();
      });
      const end = (e) => {
        if (!drag || !grip.hasPointerCapture(e.pointerId)) return;
        grip.releasePointerCapture(e.pointerId);
        drag.done = true;
        if (!sending && !drag.wanted) finish();
      };
      grip.addEventListener('pointerup', end);
      grip.addEventListener('pointercancel', end);
      n.el.append(grip);
    }
  }

  // Adds the caption's boxes and the border to a top-level window drawn by the page.
  function attach(n, caption, closeBox) {
    n.frame = { sizing: false };
    const minBox = box('minBox', () => {
      const w = n.w;
      if (w) frameEvent(w.hwnd, has(w, WS.MINIMIZE) ? 'restore' : 'minimize');
    });
    const maxBox = box('maxBox', () => {
      const w = n.w;
      if (!w) return;
      if (has(w, WS.MAXIMIZE) && !has(w, WS.MINIMIZE)) frameEvent(w.hwnd, 'restore');
      else maximize(w.hwnd);
    });
    caption.insertBefore(minBox, closeBox);
    caption.insertBefore(maxBox, closeBox);
    caption.addEventListener('dblclick', (e) => {
      if (e.target.closest('button')) return;
      const w = n.w;
      if (w && has(w, WS.MAXIMIZEBOX)) maxBox.click();
    });
    n.frame.minBox = minBox;
    n.frame.maxBox = maxBox;
    setUpSizing(n);
    framed.add(n);
  }

  function update(n, w) {
    if (!n.frame) return;
    const minimized = has(w, WS.MINIMIZE);
    const maximized = has(w, WS.MAXIMIZE) && !minimized;
    n.el.classList.toggle('minimized', minimized);
    n.el.classList.toggle('maximized', maximized);
    n.el.classList.toggle('sizable', has(w, WS.THICKFRAME) && !minimized && !maximized);
    const { minBox, maxBox } = n.frame;
    minBox.hidden = !has(w, WS.MINIMIZEBOX);
    maxBox.hidden = !has(w, WS.MAXIMIZEBOX);
    minBox.textContent = minimized ? '❐' : '–';
    minBox.title = tr(minimized ? 'restore' : 'minimize');
    maxBox.textContent = maximized ? '❐' : '□';
    maxBox.title = tr(maximized ? 'restore' : 'maximize');
    for (const grip of n.el.querySelectorAll(':scope > .grip')) grip.title = tr('size');
    if (w.font && w.font.face) {
      n.el.style.fontFamily = fontStack(w.font.face);
      n.kids.style.fontSize = `${w.font.height}px`;
    }
  }

  // Whether the page draws a border the user is dragging (its size is the page's until then).
  const sizing = (n) => !!(n.frame && n.frame.sizing);

  // A maximised window follows the edit area when the browser's window changes size.
  const framed = new Set();
  let resizeTimer = 0;
  function followArea() {
    for (const n of [...framed]) {
      if (!n.el.isConnected) { framed.delete(n); continue; }
      const w = n.w;
      if (!w || !has(w, WS.MAXIMIZE) || has(w, WS.MINIMIZE)) continue;
      const { width, height } = ctx.area();
      if (Math.floor(width) !== w.rect[2] - w.rect[0] || Math.floor(height) !== w.rect[3] - w.rect[1]) maximize(w.hwnd);
    }
  }

  function install(context) {
    ctx = { ...ctx, ...context };
    window.addEventListener('resize', () => {
      clearTimeout(resizeTimer);
      resizeTimer = setTimeout(followArea, 250);
    });
  }

  window.DeskFrame = { install, attach, update, sizing, fontStack };
})();
