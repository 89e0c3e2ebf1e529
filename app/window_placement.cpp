#include "app/window_placement.h"

#include <algorithm>

namespace {

// The start of a span of length size on an axis where available runs from low for length
// room: wanted, clamped inside; low when the span is longer than the room.
int PlaceOnAxis(int wanted, int size, int low, int room) {
  const int high = low + room - size;
  return high < low ? low : std::clamp(wanted, low, high);
}

}  // namespace

QPoint ReachablePosition(QPoint designed, QSize frame, const QRect& available) {
  return {PlaceOnAxis(designed.x(), frame.width(), available.left(), available.width()),
          PlaceOnAxis(designed.y(), frame.height(), available.top(), available.height())};
}
