import { describe, expect, it } from 'vitest';
import { DownloadFailed, savedPath } from './saved-file';

function host() {
  return Object.assign(new EventTarget(), { __VELTO_HOST__: {} });
}

describe('where a download was saved', () => {
  it('is the path the host names', async () => {
    const target = host();
    const answer = savedPath(target, 1000);
    target.dispatchEvent(new CustomEvent('sarn-download-saved', { detail: { path: '/home/ana/Downloads/a.velto' } }));
    expect(await answer).toBe('/home/ana/Downloads/a.velto');
  });

  it('fails when the host says the download failed', async () => {
    const target = host();
    const answer = savedPath(target, 1000);
    target.dispatchEvent(new CustomEvent('sarn-download-failed', { detail: null }));
    await expect(answer).rejects.toBeInstanceOf(DownloadFailed);
  });

  it('is unknown without a host, or when the host says nothing in time', async () => {
    expect(await savedPath(new EventTarget(), 1000)).toBe(null);
    expect(await savedPath(host(), 5)).toBe(null);
  });
});
