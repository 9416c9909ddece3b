// Tells the desktop host that the lock screen shows: a command a launch was
// meant to carry out does not run unseen after the unlock.
import { desktopHost } from './host';

export function reportLockScreen(): void {
  void desktopHost()?.invoke('sarn_timer', { action: 'lock-screen' }).catch(() => undefined);
}
