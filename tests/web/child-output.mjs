// A child process's output as it comes, and a way to wait for a line of it: shared by the
// browser tests and the MOS tests, so it imports nothing.
export function watchOutput(child, name) {
  let text = '';
  const waiters = [];
  const feed = (chunk) => {
    text += chunk;
    for (const w of [...waiters]) {
      const m = w.re.exec(text);
      if (m) { waiters.splice(waiters.indexOf(w), 1); clearTimeout(w.timer); w.resolve(m); }
    }
  };
  child.stdout.setEncoding('utf8').on('data', feed);
  child.stderr.setEncoding('utf8').on('data', feed);
  child.on('exit', (code, signal) => {
    for (const w of waiters.splice(0))
      w.reject(new Error(`${name} ended (${code ?? signal}) before printing ${w.re}:\n${text}`));
  });
  return {
    output: () => text,
    waitFor(re, ms = 20000) {
      const m = re.exec(text);
      if (m) return Promise.resolve(m);
      return new Promise((resolve, reject) => {
        const w = { re, resolve, reject };
        w.timer = setTimeout(() => {
          waiters.splice(waiters.indexOf(w), 1);
          reject(new Error(`${name} printed no ${re} within ${ms} ms:\n${text}`));
        }, ms);
        waiters.push(w);
      });
    },
  };
}
