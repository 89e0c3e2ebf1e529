// Handlers of the channel console: faders, pages, DMX line settings, clear-all.
#include <QLabel>
#include <QSignalBlocker>
#include <utility>
#include <vector>

#include "app/editable_selector.h"
#include "app/tform1.h"
#include "console/channel_layout.h"
#include "console/fader.h"
#include "console/pacing.h"
#include "console/page_availability.h"
#include "console/page_button.h"
#include "console/settings_keys.h"
#include "protocol/frames.h"
#include "settings/ini_file.h"

using settings_keys::kDmxControl;

int TForm1::PacingDelay() const { return PacingDelayMs(ComboBox5->ItemIndex()); }

void TForm1::SetFaderPosition(Fader* fader, int position) {
  const int before = fader->Position();
  {
    const QSignalBlocker quiet(fader);
    fader->SetPosition(position);
  }
  if (fader->Position() != before) ScrollBar1Change(fader);
}

void TForm1::CheckPageButton(PageButton* button) {
  if (button->isChecked()) return;
  {
    const QSignalBlocker quiet(button);
    button->setChecked(true);
  }
  RadioButton1Click(button);
}

void TForm1::LoadDeferringWriteFailures(const std::function<void()>& load) {
  if (deferringWriteFailures_) {
    load();
    return;
  }
  deferringWriteFailures_ = true;
  deferredWriteFailure_.reset();
  try {
    load();
  } catch (...) {
    deferringWriteFailures_ = false;
    throw;
  }
  deferringWriteFailures_ = false;
  if (std::optional<std::string> failure = std::exchange(deferredWriteFailure_, std::nullopt)) {
    throw IniWriteError(*failure);
  }
}

void TForm1::StoreFaderPosition(const Fader* fader) {
  try {
    IniFile->WriteSettings({{kDmxControl, ChannelKey(fader->Tag()), fader->Position()}});
  } catch (const IniWriteError& failure) {
    if (!deferringWriteFailures_) throw;
    if (!deferredWriteFailure_) deferredWriteFailure_ = failure.what();
  }
}

void TForm1::ScrollBar1Change(Fader* sender) {
  pacing_.Wait(PacingDelay());
  SendFrame(SetChannelFrame(sender->Tag(), LevelOfPosition(sender->Position())));
  StoreFaderPosition(sender);
}

// A store that fails on the way (a read-only file) must not leave the faders half relabelled,
// some sending the channels of the page before.
void TForm1::RadioButton1Click(PageButton* sender) {
  LoadDeferringWriteFailures([this, sender] {
    CurrentPage = sender->PageIndex();
    for (int i = 0; i < kFaderCount; ++i) {
      const int channel = ChannelOf(CurrentPage, i);
      FaderLabels[i]->setText(QString::number(channel));
      Faders[i]->SetTag(channel);
      SetFaderPosition(Faders[i], IniFile->ReadInteger(kDmxControl, ChannelKey(channel),
                                                       channel_layout::kRestPosition));
      pacing_.Wait(PacingDelay());
    }
  });
}

// A selector left with no item selected sends nothing: the box would otherwise be told a channel
// count of FF or a break or mark below the DMX512 minimum.
void TForm1::ComboBox2Change() {
  const int index = ComboBox2->ItemIndex();
  if (index < 0) return;
  SendFrame(ChannelCountFrame(index));
  ApplyPageAvailability(index, PageButtons);
}

void TForm1::ComboBox4Change() {
  const int index = ComboBox4->ItemIndex();
  if (index < 0) return;
  SendFrame(BreakFrame(index));
}

void TForm1::ComboBox5Change() {
  const int index = ComboBox5->ItemIndex();
  if (index < 0) return;
  SendFrame(MarkAfterBreakFrame(index));
}

void TForm1::Button1Click() {
  SendFrame(ClearAllFrame());
  // All 512 channel keys in ascending order, in one replacement of the file: a clear-all that is
  // interrupted leaves every stored level as it was or every one at rest, never half of them.
  std::vector<IniFile::Setting> resting;
  resting.reserve(channel_layout::kChannels);
  for (int channel = 1; channel <= channel_layout::kChannels; ++channel) {
    resting.push_back({kDmxControl, ChannelKey(channel), channel_layout::kRestPosition});
  }
  IniFile->WriteSettings(resting);
  CheckPageButton(PageButtons[0]);
  for (Fader* fader : Faders) SetFaderPosition(fader, channel_layout::kRestPosition);
}
