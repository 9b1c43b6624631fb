// The date edit of the date and time dialog: a text box that takes the date as the user types
// it, also a day the month does not have (a 30 February), which the browser's own date box
// would blank. The date edit in tgedit holds such a day as typed and the dialog stores it as no
// date. A calendar button beside the box picks a real date.
'use strict';

(() => {
  const pad = (v, n = 2) => String(v).padStart(n, '0');
  const text = (d) => `${pad(d.year, 4)}-${pad(d.month)}-${pad(d.day)}`;

  // The forms people type: 2026-02-30, 2026/2/30, 2026.02.30, 20260230 and 02/30/2026.
  const FORMS = [
    { re: /^(\d{3,4})[-/.](\d{1,2})[-/.](\d{1,2})$/, order: [1, 2, 3] },
    { re: /^(\d{4})(\d{2})(\d{2})$/, order: [1, 2, 3] },
    { re: /^(\d{1,2})[-/.](\d{1,2})[-/.](\d{4})$/, order: [3, 1, 2] },
  ];

  // The date in the text, or null when the text is none that the date edit's fields can hold
  // (year 100 to 9999, month 1 to 12, day 1 to 31).
  function parse(value) {
    const t = String(value || '').trim();
    for (const { re, order } of FORMS) {
      const m = re.exec(t);
      if (!m) continue;
      const [year, month, day] = order.map((i) => Number(m[i]));
      if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) return null;
      return { year, month, day };
    }
    return null;
  }

  // The box, and beside it the calendar button; `picked` runs when the calendar set the box.
  function create(picked) {
    const box = document.createElement('input');
    box.type = 'text';
    box.inputMode = 'numeric';
    box.placeholder = 'YYYY-MM-DD';
    box.spellcheck = false;
    box.autocomplete = 'off';
    box.classList.add('dateText');
    const calendar = document.createElement('input');
    calendar.type = 'date';
    calendar.className = 'datePicker';
    calendar.tabIndex = -1;
    calendar.setAttribute('aria-hidden', 'true');
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'dateButton';
    button.tabIndex = -1;
    button.textContent = '▾';
    button.addEventListener('click', () => {
      const d = parse(box.value);
      calendar.value = d ? text(d) : '';
      try { calendar.showPicker(); } catch { /* no picker: the box still takes typing */ }
    });
    calendar.addEventListener('change', () => {
      if (!calendar.value) return;
      box.value = calendar.value;
      picked();
    });
    return { box, extras: [calendar, button] };
  }

  window.DeskDate = { parse, text, create };
})();
