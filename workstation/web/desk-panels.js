// The desk's panels take the sizes the user gives them: the library's and the side panels'
// widths and the viewer's height, each by a separator that the pointer drags and the arrow keys
// move (Shift: in larger steps, Home and End: to the limits). This browser remembers the sizes
// for the next visit.
'use strict';

(() => {
  const STORE = 'tgdesk.panels';
  const STEP = 10;
  const BIG_STEP = 50;
  const SIZES = {
    library: { css: '--library-width', min: 180, max: 640, start: 290, label: { zh: '媒体库宽度', en: 'Library width' } },
    side: { css: '--side-width', min: 200, max: 640, start: 320, label: { zh: '故事板宽度', en: 'Storyboard width' } },
    viewer: { css: '--viewer-height', min: 120, max: 900, start: 380, label: { zh: '素材调整高度', en: 'Clip adjust height' } },
  };
  // Where each separator goes, and which way its arrows grow the size.
  const SEPARATORS = [
    { size: 'library', after: 'library', vertical: true, grow: 1 },
    { size: 'side', after: 'center', vertical: true, grow: -1 },
    { size: 'viewer', after: 'adjust', vertical: false, grow: 1 },
  ];

  let lang = () => 'zh';
  const sizes = {};

  function remembered() {
    try {
      const saved = JSON.parse(localStorage.getItem(STORE) || '{}');
      return saved && typeof saved === 'object' ? saved : {};
    } catch {
      return {};
    }
  }
  function remember() {
    try { localStorage.setItem(STORE, JSON.stringify(sizes)); } catch { /* private mode: sizes last this visit */ }
  }

  // The edit area keeps room for its windows: the two side widths leave it this much.
  const CENTER_MIN = 480;
  const DESK_FRAME = 60; // the desk's padding, the separators and their gaps
  function clamp(name, value) {
    let max = SIZES[name].max;
    const other = { library: 'side', side: 'library' }[name];
    if (other && window.innerWidth >= 1280)
      max = Math.min(max, window.innerWidth - DESK_FRAME - CENTER_MIN - (sizes[other] ?? SIZES[other].start));
    return Math.round(Math.max(SIZES[name].min, Math.min(max, value)));
  }

  function apply(name, value) {
    sizes[name] = clamp(name, value);
    document.documentElement.style.setProperty(SIZES[name].css, `${sizes[name]}px`);
    for (const sep of document.querySelectorAll(`.separator[data-size="${name}"]`))
      sep.setAttribute('aria-valuenow', String(sizes[name]));
  }

  function make({ size, after, vertical, grow }) {
    const limits = SIZES[size];
    const sep = document.createElement('div');
    sep.className = `separator ${vertical ? 'vertical' : 'horizontal'}`;
    sep.dataset.size = size;
    sep.tabIndex = 0;
    sep.setAttribute('role', 'separator');
    sep.setAttribute('aria-orientation', vertical ? 'vertical' : 'horizontal');
    sep.setAttribute('aria-valuemin', String(limits.min));
    sep.setAttribute('aria-valuemax', String(limits.max));
    sep.setAttribute('aria-controls', after);

    sep.addEventListener('keydown', (e) => {
      const back = vertical ? 'ArrowLeft' : 'ArrowUp';
      const forth = vertical ? 'ArrowRight' : 'ArrowDown';
      const step = e.shiftKey ? BIG_STEP : STEP;
      let next = null;
      if (e.key === back) next = sizes[size] - grow * step;
      else if (e.key === forth) next = sizes[size] + grow * step;
      else if (e.key === 'Home') next = limits.min;
      else if (e.key === 'End') next = limits.max;
      if (next === null) return;
      // The keys move the separator, not the clip adjust window's position.
      e.preventDefault();
      e.stopPropagation();
      apply(size, next);
      remember();
    });

    let drag = null;
    sep.addEventListener('pointerdown', (e) => {
      if (e.button !== 0) return;
      e.preventDefault();
      sep.setPointerCapture(e.pointerId);
      sep.focus({ preventScroll: true });
      drag = { at: vertical ? e.clientX : e.clientY, from: sizes[size] };
    });
    sep.addEventListener('pointermove', (e) => {
      if (!drag || !sep.hasPointerCapture(e.pointerId)) return;
      apply(size, drag.from + grow * ((vertical ? e.clientX : e.clientY) - drag.at));
    });
    const end = (e) => {
      if (!drag) return;
      if (sep.hasPointerCapture(e.pointerId)) sep.releasePointerCapture(e.pointerId);
      drag = null;
      remember();
    };
    sep.addEventListener('pointerup', end);
    sep.addEventListener('pointercancel', end);
    return sep;
  }

  function translate() {
    for (const sep of document.querySelectorAll('.separator[data-size]'))
      sep.setAttribute('aria-label', SIZES[sep.dataset.size].label[lang()] || SIZES[sep.dataset.size].label.zh);
  }

  function install(context) {
    lang = context.lang;
    const saved = remembered();
    for (const name of Object.keys(SIZES)) apply(name, Number(saved[name]) || SIZES[name].start);
    for (const place of SEPARATORS) {
      const panel = document.getElementById(place.after);
      if (panel) panel.after(make(place));
    }
    for (const name of Object.keys(SIZES)) apply(name, sizes[name]);
    translate();
  }

  window.DeskPanels = { install, translate };
})();
