#pragma once
// Where the fixed-size main window goes: its designed position where it fits on the screen,
// otherwise the nearest place that keeps it reachable.

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

// What the window manager is taken to add around the client area before the window is shown,
// when its real frame is not known yet: a title bar and thin borders.
inline constexpr QMargins kFrameAllowance{8, 31, 8, 8};

// The top left corner of a window frame of the given size: designed when the frame lies
// wholly inside available; otherwise moved, along each axis on its own, as little as brings it
// inside. A frame larger than available along an axis starts at available's edge there, so
// that its title bar and left edge stay on the screen.
QPoint ReachablePosition(QPoint designed, QSize frame, const QRect& available);
