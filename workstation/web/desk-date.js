// The date edit of the date and time dialog: a text box that reads the forms people type and a
// calendar button beside it that picks a date. The host's date edit holds real dates only, so a
// day the month lacks (a 30 February) is refused here, where it is typed: a line under the box
// names it ("2026年2月没有30日") and the typed text stays in the box to be corrected; nothing
// goes to tgedit until the box holds a real date.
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

  const daysIn = (year, month) =>
    [31, (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0 ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31][month - 1];
  const isReal = (d) => d.day <= daysIn(d.year, d.month);

  // What the text says: {date} for a real date, {noDay: date} for a day its month lacks, {form:
  // true} for text that is no date of the forms above, {empty: true} for none.
  function check(value) {
    if (String(value || '').trim() === '') return { empty: true };
    const d = parse(value);
    if (!d) return { form: true };
    return isReal(d) ? { date: d } : { noDay: d };
  }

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
    // The line that says what is wrong with the typed date. The dialog's client clips what leaves
    // it, so the line is placed on the page, under the box.
    const problem = document.createElement('div');
    problem.className = 'dateProblem';
    problem.id = `dateProblem${++problems}`;
    problem.setAttribute('role', 'alert');
    problem.hidden = true;
    box.setAttribute('aria-describedby', problem.id);
    return { box, extras: [calendar, button, problem] };
  }
  let problems = 0;

  // Shows the line under the box (text) or takes it away (null).
  function say(box, message) {
    const problem = box.parentNode && box.parentNode.querySelector('.dateProblem');
    if (!problem) return;
    box.setAttribute('aria-invalid', message ? 'true' : 'false');
    box.dataset.refused = message ? 'true' : '';
    problem.hidden = !message;
    problem.textContent = message || '';
    if (!message) return;
    const r = box.getBoundingClientRect();
    problem.style.left = `${Math.round(r.left)}px`;
    problem.style.top = `${Math.round(r.bottom + 3)}px`;
  }

  // The date box in `scope` that holds a refused date, or null.
  const refusedIn = (scope) => scope.querySelector('.win.dateedit > .ctl[data-refused="true"]');

  window.DeskDate = { parse, check, text, create, say, refusedIn, isReal };
})();
