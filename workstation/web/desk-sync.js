// How the page keeps its copy of tgedit's desk state. Every answer names its desk, its
// revision and the revision it was made against ("since"): a whole answer (since 0, or from
// another desk) replaces the copy, a partial one replaces only the parts it carries and keeps
// the others; the windows it names in "window" take the place of the copy's own, each keeping
// its children. The layout of an answer is described in workstation/desk/DeskSession.h.
'use strict';

(() => {
  // Whether the answer can be applied to the copy: 'whole' (replaces it), 'partial' (merges
  // into it), 'stale' (older than the copy: dropped) or 'gap' (made against a revision newer
  // than the copy: the page asks for the whole state).
  function classify(current, next) {
    if (!current || next.since === 0 || next.desk !== current.desk) return 'whole';
    if (next.revision < current.revision) return 'stale';
    if (next.since > current.revision) return 'gap';
    return 'partial';
  }

  // The window tree with the changed windows put in place; the tree itself is left as it was.
  function patchWindows(windows, changed) {
    const patch = (w) => {
      const kids = (w.children || []).map(patch);
      const own = changed[String(w.hwnd)];
      return own ? { ...own, children: kids } : { ...w, children: kids };
    };
    return (windows || []).map(patch);
  }

  // The copy after the answer; the copy itself is left as it was.
  function merge(current, next) {
    if (classify(current, next) === 'whole') {
      const whole = { ...next, lists: { ...(next.lists || {}) } };
      delete whole.window;
      return whole;
    }
    const merged = { ...current };
    for (const [key, value] of Object.entries(next)) if (key !== 'lists' && key !== 'window') merged[key] = value;
    if (next.window) merged.windows = patchWindows(merged.windows, next.window);
    // A list that the revisions no longer name belonged to a window that is gone.
    const revisions = next.revisions || {};
    const lists = {};
    for (const [hwnd, list] of Object.entries({ ...(current.lists || {}), ...(next.lists || {}) }))
      if (`lists:${hwnd}` in revisions) lists[hwnd] = list;
    merged.lists = lists;
    return merged;
  }

  // This page's name for tgedit, which counts the pages connected to the desk.
  const pageName = Array.from(crypto.getRandomValues(new Uint8Array(8)), (b) => b.toString(16).padStart(2, '0')).join('');

  window.TgDeskSync = { classify, merge, pageName };
})();
