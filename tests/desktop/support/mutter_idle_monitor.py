'''python-dbusmock template: GNOME's idle monitor (org.gnome.Mutter.IdleMonitor).

The test sets the idle time and fires the watches the application added, as
the compositor would when the person leaves and comes back.
'''
import dbus

from dbusmock import MOCK_IFACE

BUS_NAME = 'org.gnome.Mutter.IdleMonitor'
MAIN_OBJ = '/org/gnome/Mutter/IdleMonitor/Core'
MAIN_IFACE = 'org.gnome.Mutter.IdleMonitor'
SYSTEM_BUS = False


def load(mock, parameters):
    mock.idletime = 0
    mock.next_watch = 1
    # watch id -> 'idle' or 'active'
    mock.watches = {}


def _add(mock, kind):
    watch = mock.next_watch
    mock.next_watch += 1
    mock.watches[watch] = kind
    return dbus.UInt32(watch)


@dbus.service.method(MAIN_IFACE, in_signature='', out_signature='t')
def GetIdletime(self):
    return dbus.UInt64(self.idletime)


@dbus.service.method(MAIN_IFACE, in_signature='t', out_signature='u')
def AddIdleWatch(self, interval):
    return _add(self, 'idle')


@dbus.service.method(MAIN_IFACE, in_signature='', out_signature='u')
def AddUserActiveWatch(self):
    return _add(self, 'active')


@dbus.service.method(MAIN_IFACE, in_signature='u', out_signature='')
def RemoveWatch(self, watch):
    self.watches.pop(int(watch), None)


@dbus.service.method(MOCK_IFACE, in_signature='t', out_signature='')
def SetIdletime(self, ms):
    self.idletime = int(ms)


@dbus.service.method(MOCK_IFACE, in_signature='s', out_signature='b')
def Fire(self, kind):
    '''Fires the newest watch of `kind`; false when there is none. An active watch fires once.'''
    ids = [watch for watch, k in self.watches.items() if k == kind]
    if not ids:
        return False
    watch = max(ids)
    if kind == 'active':
        del self.watches[watch]
    self.EmitSignal(MAIN_IFACE, 'WatchFired', 'u', [dbus.UInt32(watch)])
    return True
