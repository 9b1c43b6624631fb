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

  // A standard is named by its family; the families with several standards number them.
  function standardName(value, lang) {
    for (const fam of FAMILIES) {
      const i = fam.values.indexOf(value);
      if (i < 0) continue;
      const name = pick(lang, fam);
      if (fam.values.length === 1) return name;
      return lang === 'en' ? `${name}, variant ${i + 1}` : `${name} · 第 ${i + 1} 种`;
    }
    return pick(lang, { zh: '未列出的制式', en: 'Unlisted standard' });
  }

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

  return { standardName, families, framesPerSecond, refusal };
})();
