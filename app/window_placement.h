#pragma once
// Where the fixed-size main window goes and how large it is: its designed position and size
// where it fits on the screen, otherwise the nearest place and a size that keep every control
// reachable.

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// What the window manager is taken to add around the client area before the window is shown,
// when its real frame is not known yet: a title bar and thin borders.
inline constexpr QMargins kFrameAllowance{8, 31, 8, 8};

// The top left corner of a window frame of the given size: designed when the frame lies
// wholly inside available; otherwise moved, along each axis on its own, as little as brings it
// inside. A frame larger than available along an axis starts at available's edge there, so
// that its title bar and left edge stay on the screen.
QPoint ReachablePosition(QPoint designed, QSize frame, const QRect& available);

// The client area of a window whose content has the designed size, on a screen whose free area
// is available.
struct WindowFit {
  QSize client;  // the designed size where it fits, else what fits of it with its scroll bars
  bool scrolls = false;  // the content does not fit and scrolls inside the client area
};

// The designed size when it fits into available less frame, or when available is empty (screen
// unknown). Otherwise the client area is as large as available allows, with room for the
// scroll bars (each scroll_bar_extent thick) that the content then needs, and never smaller
// than a usable minimum, so that a broken screen size cannot make the window vanish.
WindowFit FitWindow(QSize designed, QMargins frame, const QRect& available, int scroll_bar_extent);

// Fills window with a scroll area, whose scroll bars show only along an axis where the content
// is larger than the window, and returns the content widget of the designed size inside it,
// to be the parent of the window's controls.
QWidget* MakeScrollingContent(QWidget& window, QSize designed);
