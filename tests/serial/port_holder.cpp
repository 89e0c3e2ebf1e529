// Opens the port named on its command line as the console does and holds it until its
// standard input ends or it is killed. Its one line of output: "opened", or "refused: " and
// the reason.
//
//   port_holder PORT
#include <QCoreApplication>
#include <cstdio>
#include <string>

#include "serial/serial_error.h"
#include "serial/serial_link.h"

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  if (argc != 2) {
    std::fputs("usage: port_holder PORT\n", stderr);
    return 2;
  }
  SerialLink link;
  link.SetCommName(QString::fromLocal8Bit(argv[1]));
  try {
    link.Open();
  } catch (const SerialError& error) {
    std::printf("refused: %s\n", error.what());
    return 1;
  }
  std::puts("opened");
  std::fflush(stdout);
  for (int c = std::getchar(); c != EOF; c = std::getchar()) {
  }
  return 0;
}
