/*
 * Shows an InterfaceState on a curses screen and turns typed keys into scrolling or a request.
 * HandleKeys only moves first_row_; the new position appears with the next Draw, which rebuilds
 * the header and the grid rows that fit below it. Between calls the view remembers the level last
 * drawn in each cell and when it changed, and Draw highlights from that. Curses runs from the
 * constructor to the destructor.
 */
#include "tools/emulator_view.h"

#include <curses.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kChannelsPerRow = 16;
constexpr int kRows = InterfaceState::kChannels / kChannelsPerRow;
constexpr int kHeaderLines = 6;  // title, port, settings, counts, blank, column numbers
constexpr int kLabelWidth = 8;   // "497-512 "
constexpr int kCellWidth = 4;
// Narrower than this, a row of the grid would be cut off or wrap: a notice is shown instead.
constexpr int kGridWidth = kLabelWidth + kChannelsPerRow * kCellWidth;
// 8 + 16 * 4.
static_assert(kGridWidth == 72);

std::string OrUnknown(const std::optional<int>& value, const char* unit) {
  return value ? std::to_string(*value) + unit : std::string("?");
}

// One line of text, cut at the terminal's width so that it never runs into the next line.
template <typename... Arguments>
void PrintLine(int line, const char* format, Arguments... arguments) {
  // snprintf cuts longer text at 511 characters. The width below is held at 0 or more because a
  // negative count would make curses write the whole string.
  char text[512];
  std::snprintf(text, sizeof(text), format, arguments...);
  mvaddnstr(line, 0, text, std::max(0, COLS));
}

}  // namespace

EmulatorView::EmulatorView(std::string port_path) : port_path_(std::move(port_path)) {
  initscr();
  cbreak();
  noecho();
  // getch now returns ERR at once when no key waits, which is what ends the loop in HandleKeys.
  nodelay(stdscr, TRUE);
  keypad(stdscr, TRUE);
  curs_set(0);
}

EmulatorView::~EmulatorView() { endwin(); }

EmulatorView::Request EmulatorView::HandleKeys() {
  const int visible_rows = std::max(1, LINES - kHeaderLines);
  Request request = Request::kNone;
  for (int key = getch(); key != ERR; key = getch()) {
    switch (key) {
      case 'q':
      case 'Q':
        // Quit wins over a u typed before it and leaves the keys behind it unread.
        return Request::kQuit;
      case 'u':
      case 'U':
        request = Request::kPullPlug;
        break;
      case KEY_UP:
        --first_row_;
        break;
      case KEY_DOWN:
        ++first_row_;
        break;
      case KEY_PPAGE:
        first_row_ -= visible_rows;
        break;
      case KEY_NPAGE:
        first_row_ += visible_rows;
        break;
      case KEY_HOME:
        first_row_ = 0;
        break;
      default:
        break;
    }
  }
  first_row_ = std::clamp(first_row_, 0, std::max(0, kRows - visible_rows));
  return request;
}

void EmulatorView::Draw(const InterfaceState& state, const LineCounts& counts,
                        Clock::time_point now) {
  erase();
  PrintLine(0, "DMX interface emulator   q: quit   u: pull the plug and put it back");
  if (counts.unplugged) {
    PrintLine(1, "Port: unplugged, back in a moment");
  } else {
    PrintLine(1, "Port: %s", port_path_.c_str());
  }
  PrintLine(2, "Channels: %-5s  Break: %-8s  Mark after break: %-8s",
            OrUnknown(state.channel_count(), "").c_str(),
            OrUnknown(state.break_us(), " us").c_str(),
            OrUnknown(state.mark_after_break_us(), " us").c_str());
  PrintLine(3, "Frames: %zu (%zu/s)   Bad bytes: %zu   Bad frames: %zu   Rejected: %zu",
            counts.frames, counts.frames_per_second, counts.skipped_bytes, counts.bad_frames,
            counts.rejected_frames);
  if (!counts.ola.empty()) PrintLine(4, "%s", counts.ola.c_str());
  // Returns before any level is compared, so shown_levels_ keeps what the grid last showed.
  if (COLS < kGridWidth) {
    PrintLine(5, "Widen the terminal to %d columns to see the levels (it has %d).", kGridWidth,
              COLS);
    refresh();
    return;
  }
  mvprintw(5, 0, "%*s", kLabelWidth, "");
  for (int column = 0; column < kChannelsPerRow; ++column) {
    printw("%*d", kCellWidth, column + 1);
  }

  // Until a count has been sent, all channels are taken as in use and none is dimmed.
  const int channel_count = state.channel_count().value_or(InterfaceState::kChannels);
  const int last_row = std::min(kRows, first_row_ + std::max(0, LINES - kHeaderLines));
  for (int row = first_row_; row < last_row; ++row) {
    const int line = kHeaderLines + row - first_row_;
    // Row 31 starts at 31 * 16 + 1 = 497, and its label reads 497-512.
    const int first_channel = row * kChannelsPerRow + 1;
    const std::string label =
        std::to_string(first_channel) + "-" + std::to_string(first_channel + kChannelsPerRow - 1);
    mvprintw(line, 0, "%-*s", kLabelWidth, label.c_str());
    for (int column = 0; column < kChannelsPerRow; ++column) {
      const int channel = first_channel + column;
      const auto index = static_cast<std::size_t>(channel - 1);
      const int level = state.Level(channel);
      // Compared with the level last drawn in this cell, so several changes between two draws
      // count as one, stamped with this draw's time.
      if (level != shown_levels_[index]) {
        shown_levels_[index] = level;
        changed_at_[index] = now;
      }
      attr_t attributes = A_NORMAL;
      if (channel > channel_count) attributes |= A_DIM;
      // A level stamped at time t is reversed at t + 999 ms and plain again at t + 1 s.
      if (now - changed_at_[index] < std::chrono::seconds(1)) attributes |= A_REVERSE;
      attron(attributes);
      printw("%*d", kCellWidth, level);
      attroff(attributes);
    }
  }
  refresh();
}
