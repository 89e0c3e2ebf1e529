// The Linux console through the steps the Windows end-to-end run takes, for a Config.ini to
// compare with: start-up over a pseudo-terminal at the given index of the port list, one click
// on fader 1's upper arrow, shut-down. Prints where fader 1's two arrows are in the window (the
// Windows run clicks there) and the frame that arrived.
//   windows_reference_run DIRECTORY PORT_INDEX   (DIRECTORY holds the Config.ini to start from)
#include <QApplication>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <string>

#include "app/console_main.h"
#include "app/fader.h"
#include "protocol/hex.h"
#include "tests/faults/started_window.h"
#include "tools/line_recorder.h"
#include "tools/pseudo_terminal.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: windows_reference_run DIRECTORY PORT_INDEX\n");
    return 2;
  }
  const std::filesystem::path directory = argv[1];
  const int port_index = std::stoi(argv[2]);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  SetUpApplication();

  PseudoTerminal line;
  LineRecorder recorder(line);
  FormEnvironment environment;
  environment.list_ports = [&line, port_index] {
    QStringList ports;
    for (int i = 0; i < port_index; ++i) ports.append(QStringLiteral("unused%1").arg(i));
    ports.append(QString::fromStdString(line.path()));
    return ports;
  };
  environment.config_path = directory / "Config.ini";

  StartedWindow started = StartWindow(environment);
  if (!started.boxes.empty()) {
    std::fprintf(stderr, "start-up showed %s\n", DescribeBoxes(started.boxes).c_str());
    return 1;
  }
  if (recorder.ByteCount() != 0) {
    std::fprintf(stderr, "start-up sent bytes\n");
    return 1;
  }

  Fader* fader = started.form->Faders[0];
  QStyleOptionSlider option;
  option.initFrom(fader);
  option.orientation = Qt::Vertical;
  option.minimum = fader->minimum();
  option.maximum = fader->maximum();
  option.sliderPosition = fader->sliderPosition();
  option.sliderValue = fader->value();
  // Points a few pixels inside the outer ends of the arrows: inside them in every style.
  const QRect arrow = fader->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                     QStyle::SC_ScrollBarSubLine, fader);
  const QPoint in_fader(arrow.center().x(), arrow.top() + 4);
  const QPoint in_window = fader->mapTo(started.form.get(), in_fader);
  const QPoint down_in_window =
      fader->mapTo(started.form.get(), QPoint(in_fader.x(), fader->height() - 5));
  QTest::mouseClick(fader, Qt::LeftButton, {}, in_fader);

  if (!recorder.WaitForBytes(8, std::chrono::seconds(30))) {
    std::fprintf(stderr, "no frame arrived\n");
    return 1;
  }
  started.form->close();
  started.form.reset();
  recorder.Stop();
  std::printf("click %d %d\ndown %d %d\nframe %s\n", in_window.x(), in_window.y(),
              down_in_window.x(), down_in_window.y(), BytesToHexText(recorder.AllBytes()).c_str());
  return 0;
}
