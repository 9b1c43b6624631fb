// The two commands the README's first lines give a newcomer: the first, run as written from the
// checkout, builds and starts tgedit and prints an address that serves the desk; the second is
// the one CI runs.
import test from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchBrowser, openDesk, watchOutput } from './desk-harness.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const readme = readFileSync(path.join(root, 'README.md'), 'utf8').split('\n');

function commandOfLine(index, label) {
  const m = /^- (.*): `([^`]+)`$/.exec(readme[index]);
  assert.ok(m, `README line ${index + 1} gives a command: ${readme[index]}`);
  assert.match(m[1], label);
  return m[2];
}

test('the README\'s first command serves the desk at the address it prints', async (t) => {
  const command = commandOfLine(2, /run the desk/);
  // A home of its own: the default library and the remembered address land there, and no port
  // is remembered, so any free one is taken.
  const home = mkdtempSync(path.join(tmpdir(), 'tgreadme-'));
  t.after(() => rmSync(home, { recursive: true, force: true }));
  const env = { ...process.env, HOME: home, XDG_RUNTIME_DIR: path.join(home, 'run') };
  delete env.XDG_DATA_HOME;
  const child = spawn('bash', ['-c', command], { cwd: root, env, detached: true, stdio: ['ignore', 'pipe', 'pipe'] });
  t.after(() => { try { process.kill(-child.pid, 'SIGTERM'); } catch { /* already gone */ } });
  const out = watchOutput(child, command);
  const m = await out.waitFor(/http:\/\/127\.0\.0\.1:(\d+)\/\?token=([0-9a-fA-F]+)/, 280000);
  const browser = await launchBrowser(t);
  const page = await openDesk(browser, { url: m[0], port: Number(m[1]), token: m[2] });
  assert.ok(await page.locator('#clips tbody tr').count() > 0, 'the new default library has its demo clips');
  assert.deepEqual(page.errors, [], 'no script errors');
});

test('the README\'s second command is the one CI runs', () => {
  const command = commandOfLine(3, /run all tests/);
  const ci = readFileSync(path.join(root, '.ci', 'run'), 'utf8');
  assert.ok(ci.split('\n').some((line) => line.trim() === command), `.ci/run runs ${command}`);
});
