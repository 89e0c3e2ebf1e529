#pragma once
// The program's start-up as the entry point runs it, shared with the tests.

#include <QLocale>
#include <chrono>
#include <functional>
#include <optional>

#include "app/single_console.h"
#include "app/tform1.h"

// Application-wide settings: the name "DMX512Lumoset" (the title the taskbar and the generic
// error box show), the window icon, Qt's own texts in the system's language and the main
// window's font for every window and box; a warning on standard error when no font has Chinese
// characters. Needs the QApplication.
void SetUpApplication();

// Qt's own texts (standard buttons, context menus, port errors) in the language of locale,
// from the translations folder beside the program (the Windows zip has one) or else from Qt's
// (Debian's qt6-translations-l10n); replaces those an earlier call installed. Returns how many
// catalogues it installed: none for a language Qt has no translation for.
int InstallQtTranslations(const QLocale& locale);

// Creates the main window Form1, hands it to created, runs FormCreate before it is first shown,
// adds the 远程控制 window (Ctrl+R; remote_for_this_run: the remote runs whatever Config.ini
// says) and OSC设置 (Ctrl+O), shows Form1 and runs the event loop until it is closed (closing runs
// FormDestroy). Returns the loop's exit code.
int RunMainWindow(FormEnvironment environment,
                  const std::function<void(TForm1&)>& created = nullptr,
                  bool remote_for_this_run = false);

// Whether the command line asks for the remote for this run: --remote.
bool RemoteRequested(const QStringList& arguments);

// Claims folder (that of Config.ini) for this run. Nothing when this start is to run the window;
// else the exit code it is to end with: 0 when another console of the folder has come to the
// front, 1 when that one runs and has not answered within answer_within, which a warning box
// says (a start from the desktop has no standard error).
std::optional<int> ClaimFolderForRun(SingleConsole& single, const QString& folder,
                                     std::chrono::milliseconds answer_within);

// The whole program: QApplication, SetUpApplication; then, unless a console of the same folder
// runs already (which is brought to the front instead), RunMainWindow on the machine's
// environment, with the font warning also in the window's log.
int RunConsole(int& argc, char** argv);
