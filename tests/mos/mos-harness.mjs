// What every test of the MOS device shares: a real `tgedit mos` on a fresh library file, and a
// real NCS: npm's @mos-connection/connector with isNCS, on 127.0.0.1 and on ports of its own.
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, existsSync } from 'node:fs';
import net from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import assert from 'node:assert/strict';
import { MosConnection } from '@mos-connection/connector';
import { watchOutput } from '../web/child-output.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..', '..');
const buildDir = path.resolve(process.env.TG_BUILD_DIR || path.join(root, 'build'));

// The connector listens on a port alone, which is every address of the machine; the tests stay on
// the loopback address.
const listen = net.Server.prototype.listen;
net.Server.prototype.listen = function (...args) {
  if (args.length === 1 && typeof args[0] === 'number') return listen.call(this, args[0], '127.0.0.1');
  return listen.apply(this, args);
};

export const MOS_ID = 'TGEDIT.MOS';
export const NCS_ID = 'NCS.TEST';

export function tgeditPath() {
  const found = process.env.TGEDIT || path.join(buildDir, 'workstation', 'cli', 'tgedit');
  assert.ok(existsSync(found), `tgedit not found at ${found}: build it or set TGEDIT`);
  return found;
}

export function scratch(t) {
  const dir = mkdtempSync(path.join(tmpdir(), 'tgmos-'));
  t.after(() => rmSync(dir, { recursive: true, force: true }));
  return { dir, library: path.join(dir, 'library.db') };
}

// Runs a tgedit command to its end: { code, out }.
export function tgedit(args) {
  try {
    return { code: 0, out: execFileSync(tgeditPath(), args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] }) };
  } catch (e) {
    return { code: e.status, out: `${e.stdout ?? ''}${e.stderr ?? ''}` };
  }
}

// The library's clips as `tgedit clips` lists them: [{ guid, name }].
export function clips(library) {
  const { out } = tgedit(['clips', '--library', library]);
  return out.trim().split('\n').map((line) => {
    const [guid, , , , ...rest] = line.split('  ');
    return { guid, name: rest.join('  ').trim() };
  });
}


// A running child that ends with the test.
export function start(t, args, name = 'tgedit') {
  const child = spawn(tgeditPath(), args, { stdio: ['ignore', 'pipe', 'pipe'] });
  const watched = watchOutput(child, name);
  const ended = new Promise((resolve) => child.on('exit', (code, signal) => resolve(code ?? signal)));
  const stop = async (signal = 'SIGTERM') => {
    if (child.exitCode === null && child.signalCode === null) child.kill(signal);
    return ended;
  };
  t.after(() => stop('SIGKILL'));
  return { child, ...watched, stop, ended };
}

// The NCS: listening on three ports of its own (or on those given, as an NCS restarted on its
// ports), all it receives recorded.
export async function startNcs(t, ports = { lower: 0, upper: 0, query: 0 }) {
  const ncs = new MosConnection({
    mosID: NCS_ID,
    acceptsConnections: true,
    profiles: { 0: true, 1: true, 2: true, 4: true },
    isNCS: true,
    ports,
    debug: false,
  });
  const raw = [];
  const rawWaiters = [];
  ncs.on('rawMessage', (_source, type, message) => {
    if (type !== 'recieved' || /<heartbeat>/.test(message)) return;
    raw.push({ at: Date.now(), message });
    for (const w of [...rawWaiters]) {
      if (w.test(message)) { rawWaiters.splice(rawWaiters.indexOf(w), 1); clearTimeout(w.timer); w.resolve(message); }
    }
  });
  ncs.on('error', () => {});
  ncs.on('warning', () => {});
  await ncs.init();
  t.after(() => ncs.dispose().catch(() => {}));
  const port = (server) => server._socketServer.address().port;
  return {
    ncs,
    raw,
    ports: { lower: port(ncs._lowerSocketServer), upper: port(ncs._upperSocketServer), query: port(ncs._querySocketServer) },
    // The next received message the test accepts (or one received already, after since).
    waitForRaw(test, ms = 10000, since = 0) {
      const seen = raw.find((r) => r.at >= since && test(r.message));
      if (seen) return Promise.resolve(seen.message);
      return new Promise((resolve, reject) => {
        const w = { test, resolve };
        w.timer = setTimeout(() => {
          const i = rawWaiters.indexOf(w);
          if (i >= 0) { rawWaiters.splice(i, 1); reject(new Error(`no such message from the device within ${ms} ms`)); }
        }, ms);
        rawWaiters.push(w);
      });
    },
  };
}

// Three ports free now and below the kernel's range for outgoing connections, so that no other
// test's connection can take one while an NCS that listened on them is away.
export async function portsToComeBackTo() {
  const free = (port) => new Promise((resolve) => {
    const server = net.createServer();
    server.once('error', () => resolve(false));
    server.listen(port, () => server.close(() => resolve(true)));
  });
  for (;;) {
    const base = 20000 + Math.floor(Math.random() * 4000) * 3;
    const ports = { lower: base, upper: base + 1, query: base + 2 };
    if ((await free(ports.lower)) && (await free(ports.upper)) && (await free(ports.query))) return ports;
  }
}

// tgedit mos on the library for that NCS; its ports as printed.
export async function startDevice(t, library, ncsPorts, extra = []) {
  const device = start(t, ['mos', '--library', library, '--create', '--mos-id', MOS_ID, '--ncs-id', NCS_ID,
    '--ncs', `127.0.0.1:${ncsPorts.lower}`, '--ncs-upper', String(ncsPorts.upper),
    '--lower-port', '0', '--upper-port', '0', '--query-port', '0', ...extra], 'tgedit mos');
  const m = await device.waitFor(/listening on 127\.0\.0\.1: lower port (\d+), upper (\d+), query (\d+)/);
  return { ...device, ports: { lower: Number(m[1]), upper: Number(m[2]), query: Number(m[3]) } };
}

// The NCS's side of the device, connected; objects it is sent are collected.
export async function connect(t, ncs, devicePorts) {
  const objects = [];
  const device = await ncs.ncs.connect({
    primary: { id: MOS_ID, host: '127.0.0.1', ports: devicePorts, timeout: 5000 },
  });
  device.onMOSObjects(async (objs) => {
    objects.push(...objs);
    return { ID: '', Revision: 0, Status: 'ACK', Description: '' };
  });
  device.onRequestMachineInfo(async () => ({}));
  await waitUntil(() => device.getConnectionStatus().PrimaryConnected, 10000, 'the NCS connects to the device');
  return { device, objects };
}

export async function waitUntil(check, ms, what) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    if (await check()) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  assert.fail(`timed out: ${what}`);
}

// The text of a value the connector parsed (its strings are wrapped).
export function text(value) {
  if (value === undefined || value === null) return '';
  if (typeof value === 'object' && '_mosString128' in value) return String(value._mosString128);
  return String(value);
}
