'''python-dbusmock template: a panel's tray (org.kde.StatusNotifierWatcher).

Items register themselves; the test reads who registered which object with
the mock method Items.
'''
import dbus

from dbusmock import MOCK_IFACE

BUS_NAME = 'org.kde.StatusNotifierWatcher'
MAIN_OBJ = '/StatusNotifierWatcher'
MAIN_IFACE = 'org.kde.StatusNotifierWatcher'
SYSTEM_BUS = False


def load(mock, parameters):
    # (sender, service or path as the item gave it)
    mock.items = []
    mock.AddProperties(MAIN_IFACE, {
        'IsStatusNotifierHostRegistered': dbus.Boolean(True),
        'ProtocolVersion': dbus.Int32(0),
        'RegisteredStatusNotifierItems': dbus.Array([], signature='s'),
    })


@dbus.service.method(MAIN_IFACE, in_signature='s', out_signature='', sender_keyword='sender')
def RegisterStatusNotifierItem(self, service, sender=None):
    self.items.append((sender, service))
    self.EmitSignal(MAIN_IFACE, 'StatusNotifierItemRegistered', 's', [sender + service])


@dbus.service.method(MAIN_IFACE, in_signature='s', out_signature='')
def RegisterStatusNotifierHost(self, service):
    pass


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='a(ss)')
def Items(self):
    return dbus.Array([dbus.Struct(item, signature='ss') for item in self.items], signature='(ss)')
