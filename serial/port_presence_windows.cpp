#include <QStringList>

#include "serial/port_discovery.h"
#include "serial/port_presence.h"

// Windows lists every COM port it has, plugged-in adapters included: a port is there when the
// list names it.
bool IsPortPresent(const QString& port_name) {
  if (port_name.isEmpty()) return false;
  QStringList names;
  ListSerialPorts(names);
  return names.contains(port_name, Qt::CaseInsensitive);
}
