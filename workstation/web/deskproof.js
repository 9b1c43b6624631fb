// Before the page shows the token to a server, the server shows that it holds the same token:
// the page sends a fresh nonce, and the server must answer HMAC-SHA256(token, nonce). While
// tgedit is away, whatever else listens on its port gets nothing but nonces.
'use strict';

window.DeskProof = (() => {
  const encoder = new TextEncoder();
  const hex = (bytes) => [...new Uint8Array(bytes)].map((b) => b.toString(16).padStart(2, '0')).join('');

  // The server answered, but not with the proof: someone else has the port.
  class NotProven extends Error {}

  async function expectedProof(token, nonce) {
    const key = await crypto.subtle.importKey('raw', encoder.encode(token),
      { name: 'HMAC', hash: 'SHA-256' }, false, ['sign']);
    return hex(await crypto.subtle.sign('HMAC', key, encoder.encode(nonce)));
  }

  // Asks the server for its proof; resolves once proven, rejects with NotProven for a wrong or
  // missing proof and with the fetch's own error when the server cannot be reached.
  async function prove(token) {
    if (!token) throw new NotProven('the page has no token');
    const nonce = hex(crypto.getRandomValues(new Uint8Array(32)));
    const res = await fetch(`/api/proof?nonce=${nonce}`, { cache: 'no-store' });
    let answer = null;
    try { answer = await res.json(); } catch { answer = null; }
    const proof = answer && typeof answer.proof === 'string' ? answer.proof : '';
    if (!res.ok || proof !== await expectedProof(token, nonce)) throw new NotProven('the server cannot prove the token');
  }

  // One proof per connection: ensure() proves once and then resolves at once, until forget()
  // (the server went away, so whoever answers next must prove itself again).
  function create(token) {
    let proven = null;
    return {
      ensure() {
        if (!proven) {
          proven = prove(token);
          proven.catch(() => { proven = null; });
        }
        return proven;
      },
      forget() { proven = null; },
    };
  }

  // The one proof of this page, for its token: every script of the page that sends the token
  // asks it first, so the server is proven once for all of them.
  const page = create(new URLSearchParams(location.search).get('token') || '');

  return { create, page, NotProven };
})();
