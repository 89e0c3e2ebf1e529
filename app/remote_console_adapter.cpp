/*
 * Drives the main window's own widgets for the remote and reports their signals to one observer. A
 * remote move sets a fader, whose Changed signal comes back through the constructor's connections
 * within the same call; origin_ carries the mover's identity across that loop. State is read from
 * the widgets, with no copy kept here.
 */
#include "app/remote_console_adapter.h"

#include <QLabel>
#include <QPushButton>
#include <utility>

#include "app/editable_selector.h"
#include "app/link_texts.h"
#include "app/tform1.h"
#include "console/fader.h"
#include "console/page_button.h"
#include "serial/serial_link.h"

namespace {

// Sets origin for the length of one operation, also when it throws.
class OriginScope {
 public:
  OriginScope(const void*& slot, const void* origin)
      : slot_(slot), before_(std::exchange(slot, origin)) {}
  ~OriginScope() { slot_ = before_; }
  OriginScope(const OriginScope&) = delete;
  OriginScope& operator=(const OriginScope&) = delete;

 private:
  const void*& slot_;
  const void* before_;
};

}  // namespace

RemoteConsoleAdapter::RemoteConsoleAdapter(TForm1& form) : form_(form) {
  for (int i = 0; i < TForm1::kFaderCount; ++i) {
    Fader* fader = form_.Faders[i];
    connect(fader, &Fader::Changed, this, [this, i, fader] {
      // origin_ is null here unless MoveChannel is under way, so a move made at the window has no
      // origin.
      if (observer_) observer_->FaderMoved(i, fader->Tag(), fader->Position(), origin_);
    });
  }
  for (PageButton* button : form_.PageButtons) {
    connect(button, &PageButton::Click, this, [this] {
      // Slots run in connection order: the form's own Click handler has to be connected first for
      // CurrentPage to be the new page by now.
      if (observer_) observer_->PageShown(form_.CurrentPage);
    });
  }
  connect(form_.ComboBox2, &EditableSelector::Changed, this, [this] {
    if (observer_) observer_->PageAvailabilityChanged();
  });
  const auto port_changed = [this] {
    if (observer_) observer_->PortStateChanged();
  };
  connect(form_.BtnSwitch, &QPushButton::clicked, this, port_changed);
  connect(form_.Comm1.get(), &SerialLink::LinkFailed, this, port_changed);
}

int RemoteConsoleAdapter::CurrentPage() const { return form_.CurrentPage; }
int RemoteConsoleAdapter::ChannelOf(int fader_index) const {
  // The index is not checked here or in Position; the caller must keep it below kFaderCount.
  return form_.Faders[fader_index]->Tag();
}
int RemoteConsoleAdapter::Position(int fader_index) const {
  return form_.Faders[fader_index]->Position();
}
bool RemoteConsoleAdapter::IsPageAvailable(int page) const {
  return page >= 0 && page < TForm1::kPageCount && form_.PageButtons[page]->isEnabled();
}
bool RemoteConsoleAdapter::IsPortOpen() const {
  // isHidden tells only of an explicit hide, so a main window that is itself not showing does not
  // make the port look closed.
  return form_.BtnSwitch->text() == QString::fromUtf8(kCaptionClosePort) &&
         !form_.ImageOn->isHidden();
}

bool RemoteConsoleAdapter::MoveChannel(int channel, int position, const void* origin) {
  for (Fader* fader : form_.Faders) {
    if (fader->Tag() != channel) continue;
    const OriginScope scope(origin_, origin);
    fader->SetPosition(position);  // Changed runs ScrollBar1Change, as a mouse move does
    // True means a fader stands for the channel, even if its position did not change; a channel
    // without a fader gives false.
    return true;
  }
  return false;
}

// A page switch or a clear-all moves faders the phone did not move itself: every phone, the
// asking one too, is told of them.
bool RemoteConsoleAdapter::ShowPage(int page, const void* /*origin*/) {
  // setChecked would check a disabled button too, so availability has to be tested first.
  if (!IsPageAvailable(page)) return false;
  form_.PageButtons[page]->setChecked(true);  // Click runs RadioButton1Click
  return true;
}

// click() does nothing while the button is disabled.
void RemoteConsoleAdapter::ClearAll(const void* /*origin*/) { form_.Button1->click(); }

void RemoteConsoleAdapter::SetObserver(RemoteConsoleObserver* observer) { observer_ = observer; }
