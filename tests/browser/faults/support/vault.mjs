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
    const text = await read('current');
    const access = await read('device-access');
    db.close();
    const envelope = JSON.parse(text);
    const bytes = (b64) => Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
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
