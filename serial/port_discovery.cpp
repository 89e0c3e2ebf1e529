#include "serial/port_discovery.h"

#include "serial/port_name_order.h"

#ifdef _WIN32
#include <windows.h>

#include <string_view>
#else
#include <QSerialPortInfo>
#endif

namespace {

#ifdef _WIN32

// The serial ports Windows lists: one value per port under HKLM\HARDWARE\DEVICEMAP\SERIALCOMM,
// whose data is the port name (COM1 ...). Read access only; any error but the end of the list
// gives no list.
std::optional<QStringList> SystemPortNames() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  QStringList names;
  bool complete = false;
  for (DWORD index = 0;; ++index) {
    // Both sizes are in/out parameters: set afresh for every value.
    wchar_t value_name[256];
    DWORD value_name_length = 256;  // characters
    wchar_t data[128];
    DWORD data_size = sizeof(data);  // bytes: 256
    const LSTATUS status = RegEnumValueW(key, index, value_name, &value_name_length, nullptr,
                                         nullptr, reinterpret_cast<LPBYTE>(data), &data_size);
    if (status == ERROR_NO_MORE_ITEMS) {
      complete = true;
      break;
    }
    if (status != ERROR_SUCCESS) break;  // ERROR_MORE_DATA among others
    // The reported size includes the terminating NUL, which is no part of the name; the data
    // need not be terminated at all, so never read past the reported size.
    std::wstring_view name(data, data_size / sizeof(wchar_t));
    name = name.substr(0, name.find(L'\0'));
    names.append(QString::fromWCharArray(name.data(), static_cast<qsizetype>(name.size())));
  }
  RegCloseKey(key);
  if (!complete) return std::nullopt;
  return names;
}

#else

// The ports Qt finds, by the short name the port layer opens (ttyUSB0 stands for
// /dev/ttyUSB0). Nothing is opened here.
std::optional<QStringList> SystemPortNames() {
  QStringList names;
  for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts())
    names.append(port.portName());
  return names;
}

#endif

}  // namespace

void ListSerialPorts(QStringList& target, const PortNameSource& source) {
  std::optional<QStringList> names = source();
  if (!names) return;
  SortPortNames(*names);
  target = *std::move(names);
}

void ListSerialPorts(QStringList& target) { ListSerialPorts(target, SystemPortNames); }
