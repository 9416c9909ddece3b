'''python-dbusmock template: the freedesktop screen saver (org.freedesktop.ScreenSaver).

The test sets the session's idle time with SetIdle (seconds) and announces
the screen saver with the mock's EmitSignal of ActiveChanged.
'''
import dbus

from dbusmock import MOCK_IFACE

BUS_NAME = 'org.freedesktop.ScreenSaver'
MAIN_OBJ = '/org/freedesktop/ScreenSaver'
MAIN_IFACE = 'org.freedesktop.ScreenSaver'
SYSTEM_BUS = False


def load(mock, parameters):
    mock.idle_seconds = 0


@dbus.service.method(MAIN_IFACE, in_signature='', out_signature='u')
def GetSessionIdleTime(self):
    return dbus.UInt32(self.idle_seconds)


@dbus.service.method(MOCK_IFACE, in_signature='u', out_signature='')
def SetIdle(self, seconds):
    self.idle_seconds = seconds
