// What lets the page in, and what it shows to whom. The address tgedit prints carries a token,
// which the page uses once: it has the server prove that it holds the token (the page sends a
// fresh nonce, the server answers HMAC-SHA256 of it and the page's host under the token),
// trades it for a session (POST /api/session) and takes it out of the address bar and the
// history. The session's key becomes a Web Crypto key that no script can read out, kept in
// IndexedDB for a reload; it signs every request the page makes (X-TG-Auth), after the server
// has proved it the same way. A tgedit started again proves the previous run's key and gives
// the page a session of its own run. Whatever takes the port while tgedit is away gets
// nonces and nothing else. The protocol: docs/desk-protocol.md.
'use strict';

window.DeskProof = (() => {
  const encoder = new TextEncoder();
  const hex = (bytes) => [...new Uint8Array(bytes)].map((b) => b.toString(16).padStart(2, '0')).join('');
  const fromHex = (text) => new Uint8Array(text.match(/../g).map((pair) => parseInt(pair, 16)));
  const randomHex = (bytes) => hex(crypto.getRandomValues(new Uint8Array(bytes)));

  // The server answered, but not with the proof: someone else has the port.
  class NotProven extends Error {}
  // The page holds nothing this server lets in: neither a token nor a session it knows.
  class NoCredential extends Error {}

  const hmacKey = (raw) => crypto.subtle.importKey('raw', raw, { name: 'HMAC', hash: 'SHA-256' }, false, ['sign']);
  const sign = async (key, text) => hex(await crypto.subtle.sign('HMAC', key, encoder.encode(text)));

  // ---- the session kept for a reload -------------------------------------------------------

  const DB = 'tgedit-desk';
  const STORE = 'session';
  function database() {
    return new Promise((resolve, reject) => {
      const open = indexedDB.open(DB, 1);
      open.onupgradeneeded = () => open.result.createObjectStore(STORE);
      open.onsuccess = () => resolve(open.result);
      open.onerror = () => reject(open.error);
    });
  }
  async function storedSession() {
    try {
      const db = await database();
      return await new Promise((resolve) => {
        const get = db.transaction(STORE).objectStore(STORE).get('current');
        get.onsuccess = () => resolve(get.result || null);
        get.onerror = () => resolve(null);
      });
    } catch {
      return null;
    }
  }
  async function storeSession(session) {
    try {
      const db = await database();
      await new Promise((resolve) => {
        const tx = db.transaction(STORE, 'readwrite');
        tx.objectStore(STORE).put(session, 'current');
        tx.oncomplete = resolve;
        tx.onerror = resolve;
      });
    } catch {
      /* the page goes on with the session; a reload asks for the printed address */
    }
  }

  // ---- proofs and sessions -----------------------------------------------------------------

  // Resolves with {renew} once the server proved the secret (for a session: with
  // {unknown: true} when the server knows no such session); rejects with NotProven.
  async function askProof(secret, sessionId) {
    const nonce = randomHex(32);
    const query = sessionId ? `&session=${sessionId}` : '';
    const res = await fetch(`/api/proof?nonce=${nonce}${query}`, { cache: 'no-store' });
    let answer = null;
    try { answer = await res.json(); } catch { answer = null; }
    if (sessionId && res.status === 401 && answer && answer.session === 'unknown') return { unknown: true };
    const proof = answer && typeof answer.proof === 'string' ? answer.proof : '';
    if (!res.ok || proof !== await sign(secret, `${nonce}\n${location.host}`)) {
      throw new NotProven('the server cannot prove the token');
    }
    return { renew: answer.renew === true };
  }

  // The X-TG-Auth field of one request: the session, the time, a fresh nonce and the signature
  // over the method, the host, the target as the browser sends it, the time and the nonce.
  async function authField(session, method, path) {
    const url = new URL(path, location.href);
    const time = String(Date.now());
    const nonce = randomHex(16);
    const signature = await sign(session.key, [method, location.host, url.pathname + url.search, time, nonce].join('\n'));
    return `${session.id}.${time}.${nonce}.${signature}`;
  }

  async function adopt(res) {
    const answer = await res.json().catch(() => null);
    if (!res.ok || !answer || typeof answer.session !== 'string' || !/^[0-9a-f]{64}$/.test(answer.key || '')) {
      throw new NoCredential('tgedit gave no session');
    }
    const session = { id: answer.session, key: await hmacKey(fromHex(answer.key)) };
    await storeSession(session);
    return session;
  }

  async function exchange(token) {
    await askProof(await hmacKey(encoder.encode(token)), null);
    return adopt(await fetch('/api/session', { method: 'POST', headers: { 'X-TG-Token': token }, cache: 'no-store' }));
  }

  // A session of the previous run, proven by this one, is traded for one of this run.
  async function renew(session) {
    return adopt(await fetch('/api/session', {
      method: 'POST', headers: { 'X-TG-Auth': await authField(session, 'POST', '/api/session') }, cache: 'no-store',
    }));
  }

  const tokenInAddress = () => new URLSearchParams(location.search).get('token') || '';
  function dropTokenFromAddress() {
    const url = new URL(location.href);
    if (!url.searchParams.has('token')) return;
    url.searchParams.delete('token');
    history.replaceState(history.state, '', url.pathname + url.search + url.hash);
  }

  // ---- one proof per connection ------------------------------------------------------------

  function create() {
    let session = null;
    let proven = null;

    // The token of the address first (the user just opened what tgedit printed), then the
    // session this page holds, then the one a reload or another page of the desk left.
    async function connect() {
      let refused = new NoCredential('the page has no token');
      const token = tokenInAddress();
      if (token) {
        try {
          session = await exchange(token);
          dropTokenFromAddress();
          return;
        } catch (e) {
          refused = e;
        }
      }
      const stored = await storedSession();
      for (const candidate of [session, stored]) {
        if (!candidate) continue;
        const answer = await askProof(candidate.key, candidate.id);
        if (answer.unknown) continue;
        session = answer.renew ? await renew(candidate) : candidate;
        dropTokenFromAddress();
        return;
      }
      throw refused;
    }

    const page = {
      // Proves once and then resolves at once, until forget() (the server went away or
      // refused, so whoever answers next must prove itself again).
      ensure() {
        if (!proven) {
          proven = connect();
          proven.catch(() => { proven = null; });
        }
        return proven;
      },
      forget() { proven = null; },
      // The fields that let one request of the page in.
      async headers(method, path) {
        await page.ensure();
        return { 'X-TG-Auth': await authField(session, method, path) };
      },
      // fetch() for the desk's API, signed.
      async fetch(path, options = {}) {
        const method = (options.method || 'GET').toUpperCase();
        const auth = await page.headers(method, path);
        const res = await fetch(path, { ...options, headers: { ...(options.headers || {}), ...auth }, cache: 'no-store' });
        if (res.status === 401) page.forget();
        return res;
      },
    };
    return page;
  }

  // The one credential of this page: every script of the page asks it, so the server is
  // proven once for all of them.
  const page = create();

  return { create, page, NotProven, NoCredential };
})();
