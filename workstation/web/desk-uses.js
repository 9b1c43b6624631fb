// The newsroom's running orders on the desk, as the clip list reports them (its rows' "uses" and
// "kept"): the library row and the edit window's title say which running orders and stories use
// the clip ("用于：18点新闻 / 城市防汛"), the clip adjust window marks each item's passage of the
// clip it shows, and a line under the edit window's title says which story fields a story sent
// found already filled and kept, with the story's text beside the clip's (the row is tagged).
'use strict';

window.DeskUses = (() => {
  const TEXTS = {
    zh: {
      uses: (list) => `用于：${list}`,
      between: '、', apart: '；', more: (n) => `等 ${n} 个串联单`,
      usesTitle: '新闻系统的串联单里播出这条素材的条目',
      field: { title: '标题', what: '事件', column: '栏目' },
      kept: (story) => `串联单「${story}」发来的稿件与这条素材已填的不同，保留了素材的：`,
      keptField: (name, clip, sent) => `${name}「${clip}」（稿件为「${sent}」）`,
      rangesLabel: '串联单使用的段落',
      keptTag: '稿件不同', keptTagTitle: '新闻系统发来的稿件与这条素材已填的字段不同；载入编辑窗口可看到差别',
    },
    en: {
      uses: (list) => `Used in: ${list}`,
      between: ', ', apart: '; ', more: (n) => `and ${n} more running orders`,
      usesTitle: 'The items of the newsroom system\'s running orders that play this clip',
      field: { title: 'title', what: 'what happened', column: 'column' },
      kept: (story) => `The story sent by the running order “${story}” differs from what this clip already has; the clip keeps its `,
      keptField: (name, clip, sent) => `${name} “${clip}” (the story has “${sent}”)`,
      rangesLabel: 'Passages the running orders use',
      keptTag: 'story differs', keptTagTitle: 'A story the newsroom system sent differs from fields this clip already has; load it in the edit window to see how',
    },
  };
  const FIELDS = ['title', 'what', 'column'];
  const MOST_ORDERS = 3;   // running orders named in a row before "and N more"
  const QUOTED = 40;       // characters of a kept text quoted on the line
  const same = (a, b) => !!a && !!b && String(a).replace(/[{}]/g, '').toUpperCase() === String(b).replace(/[{}]/g, '').toUpperCase();
  const find = (clips, guid) => (guid ? clips.find((c) => same(c.guid, guid)) || null : null);
  const quote = (text) => {
    const chars = [...String(text).replace(/\s+/g, ' ').trim()];
    return chars.length > QUOTED ? `${chars.slice(0, QUOTED).join('')}…` : chars.join('');
  };

  // "18点新闻 / 城市防汛、天气；午间新闻 / 城市防汛": stories grouped by running order, each once.
  function usesText(uses, t) {
    const orders = new Map();
    for (const use of uses) {
      if (!orders.has(use.ro)) orders.set(use.ro, []);
      const stories = orders.get(use.ro);
      if (!stories.includes(use.story)) stories.push(use.story);
    }
    const named = [...orders].slice(0, MOST_ORDERS).map(([ro, stories]) => `${ro} / ${stories.join(t.between)}`);
    if (orders.size > MOST_ORDERS) named.push(t.more(orders.size - MOST_ORDERS));
    return t.uses(named.join(t.apart));
  }

  // Every use on a line of its own, with its passage.
  const usesTitle = (uses, t) => [t.usesTitle, ...uses.map((u) => `${u.ro} / ${u.story}${u.range ? `  ${u.range}` : ''}`)].join('\n');

  const tag = (...args) => window.DeskClip.tag(...args);

  function tagRow(row, clip, t) {
    const uses = (clip && clip.uses) || [];
    tag(row, 'uses', uses.length ? usesText(uses, t) : '', uses.length ? usesTitle(uses, t) : '');
    tag(row, 'kept', clip && clip.kept && clip.kept.length ? t.keptTag : '', t.keptTagTitle);
  }

  function drawTitle(edited, t) {
    const label = document.getElementById('editedUses');
    const uses = (edited && edited.uses) || [];
    label.hidden = !uses.length;
    label.textContent = uses.length ? usesText(uses, t) : '';
    label.title = uses.length ? usesTitle(uses, t) : '';
  }

  function drawKept(edited, t) {
    const line = document.getElementById('storyKept');
    const kept = (edited && edited.kept) || [];
    line.hidden = !kept.length;
    if (!kept.length) { line.textContent = ''; return; }
    const stories = new Map();
    for (const k of kept) {
      const key = JSON.stringify([k.ro, k.story]);
      if (!stories.has(key)) stories.set(key, { ro: k.ro, story: k.story, fields: [] });
      stories.get(key).fields.push(k);
    }
    const name = (field) => t.field[field] || field;
    // The fields in the order of the story copy's page.
    const order = (field) => { const i = FIELDS.indexOf(field); return i < 0 ? FIELDS.length : i; };
    for (const s of stories.values()) s.fields.sort((a, b) => order(a.field) - order(b.field));
    line.textContent = [...stories.values()].map((s) =>
      t.kept(s.ro ? `${s.ro} / ${s.story}` : s.story) + s.fields.map((k) => t.keptField(name(k.field), quote(k.clip), quote(k.sent))).join(t.apart),
    ).join('\n');
    line.title = kept.map((k) => t.keptField(name(k.field), k.clip, k.sent)).join('\n');
  }

  // The passages of the clip the clip adjust window shows, on the scale of its length.
  let rangesKey = '';
  function drawRanges(shown, t) {
    const strip = document.getElementById('useRanges');
    const uses = ((shown && shown.uses) || []).filter((u) => u.range);
    const length = shown ? Math.max(1, shown.length || 0) : 1;
    const key = JSON.stringify([uses, length]);
    if (key === rangesKey) return;
    rangesKey = key;
    strip.hidden = !uses.length;
    strip.setAttribute('aria-label', t.rangesLabel);
    const clamp = (f) => Math.max(0, Math.min(length, f));
    strip.replaceChildren(...uses.map((u) => {
      const from = clamp(u.start);
      const to = clamp(u.duration === null ? length : u.start + u.duration);
      const band = document.createElement('div');
      band.className = 'useRange';
      band.dataset.start = String(u.start);
      band.dataset.duration = u.duration === null ? '' : String(u.duration);
      band.style.left = `${(from / length) * 100}%`;
      band.style.width = `max(3px, ${((to - from) / length) * 100}%)`;
      band.textContent = u.range;
      band.title = `${u.ro} / ${u.story}  ${u.range}`;
      return band;
    }));
  }

  // state: tgedit's state; clips: the library's clips as last read.
  function render({ state, clips, lang }) {
    const t = TEXTS[lang] || TEXTS.zh;
    for (const row of document.querySelectorAll('#clips tbody tr[data-clip]')) tagRow(row, find(clips, row.dataset.clip), t);
    const edited = find(clips, state.clip);
    drawTitle(edited, t);
    drawKept(edited, t);
    drawRanges(find(clips, state.clipAdjust ? state.clipAdjust.clip : null), t);
  }

  return { render };
})();
