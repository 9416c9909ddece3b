// Reads and opens the stored vault of a page's profile from the test side,
// with the device access the app keeps while protection is off.

/** The stored vault document, decrypted with the stored device access. */
export function openStored(tab) {
  return tab.evaluate(async () => {
    const db = await new Promise((done, fail) => {
      const request = indexedDB.open('velto-time-v1');
      request.onsuccess = () => done(request.result);
      request.onerror = () => fail(request.error);
    });
    const read = (key) =>
      new Promise((done, fail) => {
        const request = db.transaction('vault').objectStore('vault').get(key);
        request.onsuccess = () => done(request.result ?? null);
        request.onerror = () => fail(request.error);
      });
    const stored = await read('current');
    const access = await read('device-access');
    db.close();
    // The envelope's text (as stored before), or its fields with the ciphertext as bytes.
    const envelope = typeof stored === 'string' ? JSON.parse(stored) : stored;
    const bytes = (b64) => (typeof b64 === 'string' ? Uint8Array.from(atob(b64), (c) => c.charCodeAt(0)) : b64);
    const aad = new TextEncoder().encode(
      `velto-vault-envelope-v1:${envelope.app}:PBKDF2-SHA256:600000:${envelope.salt}`,
    );
    const plain = await crypto.subtle.decrypt(
      { name: 'AES-GCM', iv: bytes(envelope.iv), additionalData: aad },
      access.key,
      bytes(envelope.ciphertext),
    );
    return JSON.parse(new TextDecoder().decode(plain));
  });
}

/** Which form the stored vault has: "text" (the envelope's JSON) or "bytes". */
export function storedForm(tab) {
  return tab.evaluate(async () => {
    const db = await new Promise((done, fail) => {
      const request = indexedDB.open('velto-time-v1');
      request.onsuccess = () => done(request.result);
      request.onerror = () => fail(request.error);
    });
    const stored = await new Promise((done, fail) => {
      const request = db.transaction('vault').objectStore('vault').get('current');
      request.onsuccess = () => done(request.result);
      request.onerror = () => fail(request.error);
    });
    db.close();
    return typeof stored === 'string' ? 'text' : 'bytes';
  });
}

/**
 * Rewrites the stored vault into the envelope's text, as earlier versions
 * stored it (no mark beside it); the page must be loaded again afterwards.
 */
export function storeAsText(tab) {
  return tab.evaluate(async () => {
    const db = await new Promise((done, fail) => {
      const request = indexedDB.open('velto-time-v1');
      request.onsuccess = () => done(request.result);
      request.onerror = () => fail(request.error);
    });
    await new Promise((done, fail) => {
      const tx = db.transaction('vault', 'readwrite');
      const store = tx.objectStore('vault');
      const request = store.get('current');
      request.onsuccess = () => {
        const { version, app, kdf, iterations, salt, iv, ciphertext } = request.result;
        let binary = '';
        for (let at = 0; at < ciphertext.length; at += 0x8000) {
          binary += String.fromCharCode(...ciphertext.subarray(at, at + 0x8000));
        }
        store.put(JSON.stringify({ version, app, kdf, iterations, salt, iv, ciphertext: btoa(binary) }), 'current');
        store.delete('current-mark');
      };
      tx.oncomplete = done;
      tx.onerror = () => fail(tx.error);
    });
    db.close();
  });
}
