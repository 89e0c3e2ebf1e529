// Start-up and shut-down of the window. Neither sends a frame to the interface.
#include <QLabel>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/editable_selector.h"
#include "app/handler_guard.h"
#include "app/page_button.h"
#include "app/tform1.h"
#include "console/settings_keys.h"
#include "serial/serial_link.h"
#include "settings/ini_file.h"
#include "settings/whole_number.h"

namespace keys = settings_keys;

namespace {

// The framing the line starts with at every start-up: 8 data bits, no parity, 1 stop bit
// (selector indexes).
constexpr int kNoParity = 0;
constexpr int kEightDataBits = 3;
constexpr int kOneStopBit = 0;

// What a typed rate must be to be kept: a rate the port can be given.
bool IsTypedRate(const QString& text) {
  const std::optional<std::int32_t> rate = ParseWholeNumber(text.toStdString());
  return rate && *rate > 0;
}

// The text typed into selector, or empty when it holds a list item.
std::string TypedText(const EditableSelector& selector) {
  return selector.ItemIndex() == -1 ? selector.Text().toStdString() : std::string();
}

// Restores selector to its stored index and, for index -1, to the text stored under text_key
// when keep accepts it.
void RestoreSelection(const IniFile& file, EditableSelector& selector, std::string_view index_key,
                      int default_index, std::string_view text_key, bool (*keep)(const QString&)) {
  const int index = file.ReadInteger(keys::kConnect, index_key, default_index);
  selector.SetItemIndex(index);
  if (index != -1) return;
  const QString typed =
      QString::fromStdString(file.ReadString(keys::kConnect, text_key).value_or(""));
  if (keep(typed)) selector.SetTypedText(typed);
}

bool IsPortName(const QString& text) { return !text.isEmpty(); }

}  // namespace

void TForm1::FormCreate() {
  // 1. The machine's serial ports.
  ComboBox6->clear();
  ComboBox6->addItems(environment_.list_ports());

  // 2. No XON/XOFF: the frames are binary and may hold 11 and 13.
  Comm1->SetOutxXonXoffFlow(false);
  Comm1->SetInxXonXoffFlow(false);

  // 3. The settings file.
  IniFile = std::make_unique<::IniFile>(environment_.config_path);
  RestoreOutput();

  // 4. The selections, set from code so that nothing is sent.
  // A port or rate typed last time (index -1) comes back as typed.
  RestoreSelection(*IniFile, *ComboBox6, keys::kPortIndex, 0, keys::kPortName, IsPortName);
  RestoreSelection(*IniFile, *ComboBox7, keys::kBaudIndex, 4, keys::kTypedBaudRate, IsTypedRate);
  line_keeper_->SetAutoReconnect(IniFile->ReadInteger(keys::kConnect, keys::kAutoReconnect, 1) !=
                                 0);
  ComboBox2->SetItemIndex(IniFile->ReadInteger(keys::kDmxConnect, keys::kChannelCountIndex, 2));
  ComboBox4->SetItemIndex(IniFile->ReadInteger(keys::kDmxConnect, keys::kBreakIndex, 0));
  ComboBox5->SetItemIndex(IniFile->ReadInteger(keys::kDmxConnect, keys::kMarkAfterBreakIndex, 2));

  // 5. Port name and rate; a rate that is no number is reported by the open below.
  Comm1->SetCommName(ComboBox6->Text());
  if (const auto rate = ParseWholeNumber(ComboBox7->Text().toStdString()))
    Comm1->SetBaudRate(*rate);

  // 6. 8-N-1, never restored.
  ComboBox8->SetItemIndex(kNoParity);
  Comm1->SetParity(kNoParity);
  ComboBox9->SetItemIndex(kEightDataBits);
  Comm1->SetByteSize(kEightDataBits);
  ComboBox10->SetItemIndex(kOneStopBit);
  Comm1->SetStopBits(kOneStopBit);

  // 7. The families of controls.
  PageButtons = RadioButtons;
  Faders = ScrollBars;
  FaderLabels = Labels;
  for (PageButton* button : PageButtons) ConnectPageButton(button);

  // 8, 9. The page last shown and its stored positions, set from code so that nothing is sent
  // (the port is still closed). A store that fails there (a read-only folder) shows its error
  // once, after the page is whole, and start-up goes on.
  RunHandler(this, [this] {
    console_.Restore({.channel_count_index = ComboBox2->ItemIndex(),
                      .break_index = ComboBox4->ItemIndex(),
                      .mark_after_break_index = ComboBox5->ItemIndex(),
                      .page = IniFile->ReadInteger(keys::kDmxConnect, keys::kPage, 0)});
  });

  // 10. The pages the channel count allows.
  console_.ApplyPageAvailability();
  CreateLooksWindow();

  // 11. Open the port as if the operator had pressed the button.
  BtnSwitchClick();
}

void TForm1::FormDestroy() {
  if (!IniFile) return;  // start-up never got as far as the settings file: nothing to save
  const std::string typed_rate = TypedText(*ComboBox7);
  // One replacement of the file: all of them are saved, or none.
  std::vector<::IniFile::Setting> selections = {
      {keys::kConnect, keys::kPortIndex, ComboBox6->ItemIndex()},
      {keys::kConnect, keys::kBaudIndex, ComboBox7->ItemIndex()},
      {keys::kConnect, keys::kPortName, TypedText(*ComboBox6)},
      {keys::kConnect, keys::kTypedBaudRate,
       IsTypedRate(QString::fromStdString(typed_rate)) ? typed_rate : std::string()},
      {keys::kDmxConnect, keys::kChannelCountIndex, ComboBox2->ItemIndex()},
      {keys::kDmxConnect, keys::kBreakIndex, ComboBox4->ItemIndex()},
      {keys::kDmxConnect, keys::kMarkAfterBreakIndex, ComboBox5->ItemIndex()},
  };
  for (PageButton* button : PageButtons) {
    if (button != nullptr && button->isChecked()) {
      selections.push_back({keys::kDmxConnect, keys::kPage, button->PageIndex()});
      break;
    }
  }
  IniFile->WriteSettings(selections);
}
