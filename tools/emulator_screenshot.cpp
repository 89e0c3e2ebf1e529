// Renders the interface emulator's live view to a PNG for the documentation (docs/emulator.png):
//   emulator-screenshot <out.png>
// The view is the emulator's own (EmulatorView), drawn into curses' screen in memory with the
// port named as the emulator names it, after the frames a console sends when a few channels are
// raised, the last of them (channel 19) changed a moment ago. The screen's characters and
// attributes are then painted as a terminal shows them.
#include <fcntl.h>
#include <unistd.h>

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "protocol/frame_decoder.h"
#include "protocol/frames.h"
#include "tools/device_link.h"
#include "tools/emulator_view.h"
#include "tools/interface_state.h"

// Last: its macros (scroll, clear ...) would rewrite the toolkit's headers.
#include <curses.h>

namespace {

constexpr int kColumns = 88;  // the whole port line
constexpr int kLines = 38;    // the title, port, settings, counts and all 32 rows of the grid
const QColor kBackground(0x1e, 0x1f, 0x22);
const QColor kForeground(0xd8, 0xdb, 0xe0);
const QColor kDim(0x80, 0x84, 0x8c);

// The frames of a short session: the line settings, then three pages' worth of faders.
InterfaceState Session(FrameDecoder& decoder, std::size_t& frames) {
  InterfaceState state;
  const auto send = [&](const Bytes& frame) {
    for (const DecodedFrame& decoded : decoder.Feed(frame)) {
      state.Apply(decoded);
      ++frames;
    }
  };
  send(ChannelCountFrame(2));
  send(BreakFrame(2));
  send(MarkAfterBreakFrame(2));
  for (int channel = 1; channel <= 48; ++channel) {
    send(SetChannelFrame(channel,
                         static_cast<int>(std::lround(127.5 + 127.5 * std::sin(channel * 0.35)))));
  }
  return state;
}

void Paint(QImage& image, const QFont& font) {
  const QFontMetrics metrics(font);
  const int cell_width = metrics.horizontalAdvance(QLatin1Char('M'));
  const int line_height = metrics.height();
  QPainter painter(&image);
  painter.setFont(font);
  painter.fillRect(image.rect(), kBackground);
  for (int y = 0; y < kLines; ++y) {
    for (int x = 0; x < kColumns; ++x) {
      const chtype cell = mvinch(y, x);
      const char character = static_cast<char>(cell & A_CHARTEXT);
      QColor ink = (cell & A_DIM) ? kDim : kForeground;
      const QRect box(8 + x * cell_width, 8 + y * line_height, cell_width, line_height);
      if (cell & A_REVERSE) {
        painter.fillRect(box, ink);
        ink = kBackground;
      }
      if (character == ' ') continue;
      painter.setPen(ink);
      painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, QString(QLatin1Char(character)));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <out.png>\n", argv[0]);
    return 2;
  }
  QGuiApplication application(argc, argv);
  // curses draws into its screen in memory; what it would send to a terminal goes nowhere.
  setenv("TERM", "xterm-256color", 1);
  setenv("COLUMNS", std::to_string(kColumns).c_str(), 1);
  setenv("LINES", std::to_string(kLines).c_str(), 1);
  const int terminal = ::dup(STDOUT_FILENO);
  const int nowhere = ::open("/dev/null", O_WRONLY);
  if (terminal < 0 || nowhere < 0 || ::dup2(nowhere, STDOUT_FILENO) < 0) return 1;

  FrameDecoder decoder;
  LineCounts counts;
  InterfaceState state = Session(decoder, counts.frames);
  const EmulatorView::Clock::time_point start = EmulatorView::Clock::now();
  QFont font(QStringLiteral("DejaVu Sans Mono"));
  font.setPixelSize(14);
  const QFontMetrics metrics(font);
  QImage image(16 + kColumns * metrics.horizontalAdvance(QLatin1Char('M')),
               16 + kLines * metrics.height(), QImage::Format_RGB32);
  {
    // The port as a desktop session names it, whoever makes the picture.
    setenv("XDG_RUNTIME_DIR", "/run/user/1000", 1);
    EmulatorView view(DeviceLink::DefaultPath() + " (/dev/pts/3)");
    counts.frames_per_second = 52;
    view.Draw(state, counts, start);
    // Channel 19 to 155, as the README's example: the one level shown as just changed.
    for (const DecodedFrame& decoded : decoder.Feed(SetChannelFrame(19, 155))) {
      state.Apply(decoded);
      ++counts.frames;
    }
    const auto later = start + std::chrono::seconds(2);
    view.Draw(state, counts, later - std::chrono::milliseconds(500));
    view.Draw(state, counts, later);  // the session's levels no longer highlighted
    Paint(image, font);
  }
  ::dup2(terminal, STDOUT_FILENO);
  return image.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
