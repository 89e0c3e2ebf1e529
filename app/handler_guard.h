#pragma once
// The one boundary between the toolkit's event loop and a handler: a failure ends the handler
// that raised it, the generic error box shows it, and the program goes on. No exception ever
// crosses the event loop.

#include <QString>
#include <exception>
#include <utility>

#include "app/error_box.h"

template <typename Handler>
void RunHandler(QWidget* owner, Handler&& handler) noexcept {
  QString message;
  try {
    std::forward<Handler>(handler)();
    return;
  } catch (const std::exception& failure) {
    message = QString::fromUtf8(failure.what());
  } catch (...) {
    message = QStringLiteral("Unknown failure");
  }
  // Outside the catch blocks: the box runs its own event loop, which may run further handlers.
  try {
    ShowErrorBox(owner, message);
  } catch (...) {
    // Nothing can be shown; the program goes on all the same.
  }
}
