// Texts the desk shows about tgedit's answers, written for the journalist at the desk: what
// happened and what to do, in the page's language. tgedit's own refusal texts name windows and
// fields for developers; they stay in the browser's console.
'use strict';

window.DeskTexts = (() => {
  // The frame rate families in the order of tgedit's standard table (frames a second of their
  // timecode labels), and each family's values in that table's order.
  const FAMILIES = [
    { zh: '25 帧/秒', en: '25 fps', fps: 25, values: [1, 8, 16, 256, 32768, 2097152, 134217728] },
    { zh: '29.97 帧/秒（丢帧）', en: '29.97 fps drop-frame', fps: 30, values: [2, 32, 4096, 65536, 4194304, 268435456] },
    { zh: '30 帧/秒', en: '30 fps', fps: 30, values: [4, 64, 131072, 8388608, 536870912] },
    { zh: '24 帧/秒', en: '24 fps', fps: 24, values: [512, 8192, 16384, 524288, 1048576, 33554432] },
    { zh: '50 帧/秒', en: '50 fps', fps: 50, values: [1024] },
    { zh: '59.94 帧/秒（丢帧）', en: '59.94 fps drop-frame', fps: 60, values: [2048] },
  ];
  const pick = (lang, texts) => texts[lang] ?? texts.zh;

  // A standard is named by its family; the host's further variants of a family are numbered
  // from the second on (the first is the family's own standard).
  function standardName(value, lang) {
    for (const fam of FAMILIES) {
      const i = fam.values.indexOf(value);
      if (i < 0) continue;
      const name = pick(lang, fam);
      if (i === 0) return name;
      return lang === 'en' ? `${name}, host variant ${i + 1}` : `${name} · 主机变体 ${i + 1}`;
    }
    return pick(lang, { zh: '未列出的制式', en: 'Unlisted standard' });
  }

  // What the host's variants are, for the one who opens them.
  const VARIANTS = {
    more: { zh: '更多：主机的变体…', en: 'More: the host\'s variants…' },
    fewer: { zh: '只列各帧率', en: 'Frame rates only' },
    explain: {
      zh: '主机为同一帧率区分了几种制式（变体 2 起）：每秒帧数和时码的计法与该帧率相同，区别只在主机内部。拖入素材时会选中素材自己的那一种；自己选时，用各帧率本身即可。',
      en: 'The host tells apart several standards of one frame rate (variant 2 on): they count frames and timecode as that frame rate does and differ only inside the host. Dropping a clip chooses its own; when you choose, the frame rate itself serves.',
    },
  };
  const variantText = (key, lang) => pick(lang, VARIANTS[key]);

  // Frames a second of a standard's timecode labels; an unlisted standard counts as 25.
  function framesPerSecond(value) {
    const fam = FAMILIES.find((f) => f.values.includes(value));
    return fam ? fam.fps : 25;
  }

  const families = (lang) => FAMILIES.map((f) => ({ name: pick(lang, f), values: f.values }));

  // What a refused event means for the user, by what tgedit said about it.
  const REFUSALS = [
    [/modal dialog is open/, {
      zh: '请先关闭打开的对话框，再继续操作。', en: 'Close the open dialog first, then go on.' }],
    [/no message box is open/, {
      zh: '消息框已经关闭，无需再回答。', en: 'The message box is already closed.' }],
    [/message box is open/, {
      zh: '请先回答打开的消息框，再继续操作。', en: 'Answer the open message box first, then go on.' }],
    [/"year"|"month"|"day"/, {
      zh: '这个日期不完整，请输入完整的年月日（年份 100 到 9999）。',
      en: 'That date is incomplete: enter a whole date (year 100 to 9999).' }],
    [/open the storyboard window/, {
      zh: '请先打开故事板窗口，再创建故事板。', en: 'Open the storyboard window first, then create the storyboard.' }],
    [/no storyboard/, { zh: '当前没有故事板，请先创建故事板。', en: 'There is no storyboard: create one first.' }],
    [/no edit window to drop on/, {
      zh: '编辑窗口已关闭，请先重新打开它再拖入素材。', en: 'The edit window is closed: open it again, then drop the clip.' }],
    [/no clip adjust window/, { zh: '素材调整窗口不可用。', en: 'The clip adjust window is not available.' }],
    [/no clip|holds no clip/, {
      zh: '媒体库里已没有这条素材，列表已刷新，请重新选择。', en: 'The library no longer holds that clip: the list is refreshed, choose again.' }],
    [/no window|list |tab strip /, {
      zh: '这个窗口刚刚发生了变化，页面已更新，请再操作一次。', en: 'That window has just changed: the page is updated, please try again.' }],
  ];
  const BY_STATUS = {
    409: { zh: 'tgedit 现在不能执行这个操作，页面已更新，请再试一次。', en: 'tgedit cannot do that right now: the page is updated, please try again.' },
    404: { zh: '要操作的对象已不存在，页面已更新，请再试一次。', en: 'What you acted on is gone: the page is updated, please try again.' },
    default: { zh: 'tgedit 没有执行这个操作，请检查输入后再试一次。', en: 'tgedit did not do that: check what you entered and try again.' },
  };

  function refusal(status, message, lang) {
    const found = REFUSALS.find(([re]) => re.test(message || ''));
    return pick(lang, found ? found[1] : BY_STATUS[status] || BY_STATUS.default);
  }

  // Work tgedit could not do for a reason that is not the user's: the library failed (its own
  // reason follows, as the library words it), or the desk keeps no media files.
  const FAILURES = {
    library: { zh: '媒体库出错，这次操作没有执行。媒体库的原因：', en: 'The media library failed; nothing was done. The library says: ' },
    noMediaCache: {
      zh: '这个编辑台不收素材文件：PostgreSQL 媒体库旁边不存放媒体文件。请用 --media-cache 目录（每台工作站都能访问的文件夹）重新启动 tgedit。',
      en: 'This desk takes no media files: a PostgreSQL library keeps none beside it. Start tgedit again with --media-cache DIR, a folder every workstation reaches.',
    },
  };

  // The page's words for such an answer ({error, libraryFailure}); null for any other.
  function failure(data, lang) {
    if (data && typeof data.libraryFailure === 'string') return pick(lang, FAILURES.library) + data.libraryFailure;
    if (data && /--media-cache/.test(data.error || '')) return pick(lang, FAILURES.noMediaCache);
    return null;
  }

  // What an export or an import changed or could not carry, by the kind tgedit reports; the
  // details (lines, labels, frames) stay in tgedit's own message.
  const FIELDS = {
    soundbite: { zh: '同期声', en: 'soundbite' },
    'log note': { zh: '场记', en: 'log note' },
    'clip name': { zh: '素材名', en: 'clip name' },
    'clip GUID': { zh: '素材 GUID', en: 'clip GUID' },
    'story GUID': { zh: '通稿 GUID', en: 'story GUID' },
    title: { zh: '标题', en: 'title' },
    'task ID': { zh: '任务编号', en: 'task ID' },
    producer: { zh: '编辑', en: 'producer' },
    reporter: { zh: '记者', en: 'reporter' },
    column: { zh: '栏目', en: 'column' },
    when: { zh: '时间', en: 'when' },
    where: { zh: '地点', en: 'where' },
    who: { zh: '人物', en: 'who' },
    what: { zh: '事件', en: 'what' },
    why: { zh: '原因', en: 'why' },
  };
  const LOSSES = {
    newlineFlattened: { zh: '换行写成了空格', en: 'line breaks written as spaces' },
    tabFlattened: { zh: '制表符写成了空格', en: 'tabs written as spaces' },
    blankLineDropped: { zh: '空行被略去', en: 'empty lines left out' },
    characterReplaced: { zh: '格式保留的字符被替换', en: 'a character the format reserves was replaced' },
    characterDropped: { zh: '格式容纳不了的控制字符被略去', en: 'characters the format cannot hold were left out' },
    noteDropped: { zh: '这种格式没有场记的位置，场记未写出', en: 'the format has no place for the log note; not written' },
    entryDropped: { zh: '没有同期声，不写成字幕', en: 'no soundbite, so no subtitle is written' },
    durationLost: { zh: '出点在入点之前，写成零时长', en: 'ends before it starts; written with no duration' },
    reordered: { zh: '开始得比前面的条目早，按时间顺序写出', en: 'starts before an earlier entry; written in time order' },
    skippedLabel: { zh: '丢帧时码里没有这个时码，读作下一帧', en: 'a label drop-frame timecode skips; read as the next frame' },
    frameBeyondRate: { zh: '帧号超出每秒帧数，读作该秒最后一帧', en: "a frame beyond the second's frames; read as its last frame" },
    semicolonNonDrop: { zh: '丢帧时码读作本素材的不丢帧时码', en: "a drop-frame label read as this clip's non-drop label" },
    rateDiffers: { zh: '文件的帧率或计帧方式与素材不同，时间取到最近的帧', en: "the file's frame rate or counting differs; times taken to the nearest frame" },
    notOnFrame: { zh: '时间落在两帧之间，取到较近的一帧', en: 'a time between two frames, taken to the nearer one' },
    outsideClip: { zh: '条目在素材之外，已略去', en: 'the entry lies outside the clip; left out' },
    outBeforeIn: { zh: '条目在开始之前就结束了，已略去', en: 'the entry ends before it starts; left out' },
    trimmedToClip: { zh: '条目超出素材的边界，截到素材以内', en: "the entry runs over the clip's edge; cut at it" },
    fieldNotCarried: { zh: '这种格式没有同样含义的位置，未写出', en: 'the format has no property of that meaning; not written' },
    beforeSourceStart: { zh: '文件的时间早于素材的起始时码', en: 'a time of the file lies before the clip\'s start timecode' },
    reelShortened: { zh: '卷名超出格式所能容纳，已缩短', en: 'the reel name is more than the format holds; shortened' },
    reelDiffers: { zh: '文件的事件属于另一卷', en: 'the file\'s events name another reel' },
  };

  function lossText(loss, lang) {
    const what = LOSSES[loss.kind];
    if (!what) return loss.message;
    const field = loss.field ? pick(lang, FIELDS[loss.field] || { zh: loss.field, en: loss.field }) : '';
    let subject;
    if (loss.entry > 0) {
      subject = lang === 'en' ? `Entry ${loss.entry}${field ? ` ${field}` : ''}` : `第 ${loss.entry} 条${field ? `的${field}` : ''}`;
    } else if (field && loss.field.startsWith('clip')) {
      subject = lang === 'en' ? `The ${field}` : field;
    } else if (field) {
      subject = lang === 'en' ? `The story's ${field}` : `通稿的${field}`;
    }
    const text = pick(lang, what);
    if (!subject) return lang === 'en' ? text.charAt(0).toUpperCase() + text.slice(1) : text;
    return lang === 'en' ? `${subject}: ${text}` : `${subject}：${text}`;
  }

  return { standardName, families, framesPerSecond, refusal, failure, lossText, variantText };
})();
