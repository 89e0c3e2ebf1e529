// Points the console at a port it has not listed: in its Config.ini, "Connect" / "电脑串口" (the
// index in the port list) becomes -1 and "Connect" / "串口名称" the port's name, so that the
// console opens that port at its next start. Every other entry stays as it is.
//
//   console-use-port CONFIG_INI PORT
#include <cstdio>
#include <exception>

#include "console/settings_keys.h"
#include "settings/ini_file.h"

int main(int argc, char** argv) {
  if (argc != 3 || argv[2][0] == '\0') {
    std::fputs("usage: console-use-port CONFIG_INI PORT\n", stderr);
    return 2;
  }
  namespace keys = settings_keys;
  try {
    IniFile file(argv[1]);
    file.WriteSettings({{keys::kConnect, keys::kPortIndex, -1},
                        {keys::kConnect, keys::kPortName, std::string(argv[2])}});
    // The console must find exactly this port there, never fall back to the first listed one.
    if (file.ReadInteger(keys::kConnect, keys::kPortIndex, 0) != -1 ||
        file.ReadString(keys::kConnect, keys::kPortName) != argv[2]) {
      std::fprintf(stderr, "console-use-port: %s cannot be stored in %s\n", argv[2], argv[1]);
      return 1;
    }
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "console-use-port: %s\n", failure.what());
    return 1;
  }
  return 0;
}
