// Every window and box of ours draws its text in the main window's font. Where the platform's
// default face differs (Wine gives Windows' dialog font as SimSun, whose Latin letters are
// serif), a window left to the default would look like another program's.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <functional>
#include <ostream>
#include <vector>

#include "app/error_box.h"
#include "app/handler_guard.h"
#include "app/link_boxes.h"
#include "app/surface_hosts.h"
#include "app/tform1.h"
#include "midi/window/midi_settings_window.h"
#include "midi/window/midi_setup.h"
#include "remote/window/remote_window.h"
#include "tests/app/test_support.h"
#include "tests/support/test_names.h"

namespace {

// The font families one of our windows draws with, opened over the main window.
struct OurWindow {
  const char* what;
  std::function<QStringList(TForm1&)> families;
};

void PrintTo(const OurWindow& row, std::ostream* out) { *out << row.what; }

// The families of the one box that action shows.
QStringList BoxFamilies(const std::function<void()>& action) {
  const std::vector<ShownBox> shown = RunDismissingBoxes(action);
  return shown.size() == 1 ? shown.front().font_families : QStringList{QStringLiteral("no box")};
}

class WindowFontTest : public ::testing::TestWithParam<OurWindow> {};

TEST_P(WindowFontTest, UsesTheMainWindowsFontFamily) {
  TestEnvironment environment;
  TForm1 form(environment.Get());
  RunDismissingBoxes([&] { RunHandler(&form, [&] { form.FormCreate(); }); });
  form.show();
  const QString family = form.font().family();
  for (const QString& used : GetParam().families(form)) EXPECT_EQ(used, family);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WindowFontTest,
    ::testing::Values(
        OurWindow{"main window", [](TForm1& form) { return FontFamilies(form); }},
        OurWindow{"remote window",
                  [](TForm1& form) {
                    RemoteWindow window(RemoteWindowHostOf(form), /*on_for_this_run=*/false);
                    window.show();
                    return FontFamilies(window);
                  }},
        OurWindow{"MIDI window",
                  [](TForm1& form) {
                    MidiSetup midi(MidiSetupHostOf(form));
                    midi.OpenWindow();
                    return midi.Window() ? FontFamilies(*midi.Window())
                                         : QStringList{QStringLiteral("no window")};
                  }},
        OurWindow{"error box",
                  [](TForm1& form) {
                    return BoxFamilies([&] { ShowErrorBox(&form, QStringLiteral("Failure")); });
                  }},
        OurWindow{"port error box",
                  [](TForm1& form) { return BoxFamilies([&] { ShowPortError(&form); }); }},
        OurWindow{"baud warning box",
                  [](TForm1&) { return BoxFamilies([] { ShowBaudWarning(); }); }}),
    NameFromWhat());

}  // namespace
