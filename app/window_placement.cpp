#include "app/window_placement.h"

#include <QFrame>
#include <QScrollArea>
#include <QWidget>
#include <algorithm>

namespace {

// The start of a span of length size on an axis where available runs from low for length
// room: wanted, clamped inside; low when the span is longer than the room.
int PlaceOnAxis(int wanted, int size, int low, int room) {
  const int high = low + room - size;
  return high < low ? low : std::clamp(wanted, low, high);
}

// Below this a window shows too little of the console to be of use.
constexpr QSize kSmallestClient{320, 240};

}  // namespace

QPoint ReachablePosition(QPoint designed, QSize frame, const QRect& available) {
  return {PlaceOnAxis(designed.x(), frame.width(), available.left(), available.width()),
          PlaceOnAxis(designed.y(), frame.height(), available.top(), available.height())};
}

WindowFit FitWindow(QSize designed, QMargins frame, const QRect& available, int scroll_bar_extent) {
  const QSize room = available.size().shrunkBy(frame);
  if (available.isEmpty() ||
      (designed.width() <= room.width() && designed.height() <= room.height()))
    return {designed, false};
  // A scroll bar along one axis takes room across the other, which may then need one too.
  bool vertical = designed.height() > room.height();
  bool horizontal = designed.width() > room.width();
  for (int pass = 0; pass < 2; ++pass) {
    horizontal = horizontal || designed.width() + (vertical ? scroll_bar_extent : 0) > room.width();
    vertical = vertical || designed.height() + (horizontal ? scroll_bar_extent : 0) > room.height();
  }
  const QSize wanted(designed.width() + (vertical ? scroll_bar_extent : 0),
                     designed.height() + (horizontal ? scroll_bar_extent : 0));
  return {wanted.boundedTo(room).expandedTo(kSmallestClient).boundedTo(wanted), true};
}

QWidget* MakeScrollingContent(QWidget& window, QSize designed) {
  auto* area = new QScrollArea(&window);
  area->setObjectName(QStringLiteral("FormScrollArea"));
  area->setFrameShape(QFrame::NoFrame);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Tab moves between the controls as without the area; the area follows the focus.
  area->setFocusPolicy(Qt::NoFocus);
  area->setGeometry(window.rect());
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("FormContent"));
  content->setFixedSize(designed);
  area->setWidget(content);
  // The window's button-face colour behind the controls, not the viewport's text-field colour.
  area->viewport()->setBackgroundRole(QPalette::Window);
  content->setAutoFillBackground(false);
  return content;
}
