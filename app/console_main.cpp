/*
 * Takes the program from its entry point to the end of the event loop. RunConsole creates the
 * QApplication, applies the application-wide settings and then claims the program's folder; a
 * claim that yields an exit code ends the run before any main window exists. Otherwise
 * RunMainWindow builds the window and its companions as locals, so they are destroyed in reverse
 * order once the loop ends.
 */
#include "app/console_main.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QKeySequence>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QShortcut>
#include <QTranslator>
#include <chrono>
#include <cstdio>
#include <memory>

#include "app/cjk_font_check.h"
#include "app/design_font.h"
#include "app/error_box.h"
#include "app/handler_guard.h"
#include "app/single_console.h"
#include "app/single_console_texts.h"
#include "app/surface_hosts.h"
#include "resources/artwork.h"

namespace {

// Marks the translators installed here, so that a later call removes these and leaves any others
// alone.
constexpr char kQtTranslationName[] = "lumoset_qt_translation";

// How long a second start waits for the running console of its folder to answer.
constexpr std::chrono::seconds kRunningConsoleAnswer{10};

}  // namespace

int InstallQtTranslations(const QLocale& locale) {
  // Owned by the application, so they live as long as it; deleting one uninstalls it.
  for (QTranslator* old : qApp->findChildren<QTranslator*>(QString::fromLatin1(kQtTranslationName),
                                                           Qt::FindDirectChildrenOnly)) {
    delete old;
  }
  // The order is the preference: the first folder that has a catalogue wins, and the other is not
  // tried for it.
  const QStringList folders = {
      QCoreApplication::applicationDirPath() + QStringLiteral("/translations"),
      QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
  int installed = 0;
  for (const char* catalogue : {"qtbase", "qtserialport"}) {
    for (const QString& folder : folders) {
      auto translator = std::make_unique<QTranslator>(qApp);
      // On a failed load the unique_ptr deletes the translator, which also takes it off the
      // application's children.
      if (!translator->load(locale, QString::fromLatin1(catalogue), QStringLiteral("_"), folder))
        continue;
      translator->setObjectName(QString::fromLatin1(kQtTranslationName));
      // installTranslator takes no ownership; after release() the parent, qApp, is what deletes
      // it.
      QCoreApplication::installTranslator(translator.release());
      ++installed;
      break;
    }
  }
  return installed;
}

void SetUpApplication() {
  // Only the application name: a display name would be appended to every window title on some
  // platforms ("DMX-512Lumoset - DMX512Lumoset"), and the main window's title is its own.
  // QApplication::applicationDisplayName() falls back to this name.
  QApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
  QApplication::setWindowIcon(QIcon(LoadArtwork(Artwork::WindowIcon)));
  InstallQtTranslations(QLocale::system());
  UseDesignFontEverywhere();
  WarnIfNoChineseFont();
}

int RunMainWindow(FormEnvironment environment, const std::function<void(TForm1&)>& created,
                  bool remote_for_this_run) {
  TForm1 Form1(std::move(environment));
  // Runs before FormCreate, so what created sets up is in place when that handler starts.
  if (created) created(Form1);
  RunHandler(&Form1, [&] { Form1.FormCreate(); });
  const MidiSetup midi(MidiSetupHostOf(Form1));
  // Goes before Form1, whose faders and buttons it listens to.
  std::unique_ptr<RemoteWindow> remote;
  std::unique_ptr<OscWindow> osc;
  // Without an IniFile there is neither companion window nor Ctrl+R shortcut.
  if (Form1.IniFile) {
    remote = std::make_unique<RemoteWindow>(RemoteWindowHostOf(Form1), remote_for_this_run);
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), &Form1);
    // With the remote window as context, the connection ends when that window is destroyed, before
    // Form1 and the shortcut it owns, so the captured pointer cannot dangle.
    QObject::connect(shortcut, &QShortcut::activated, remote.get(), [window = remote.get()] {
      window->show();
      window->raise();
      window->activateWindow();
    });
    // Ctrl+O shows it.
    osc = std::make_unique<OscWindow>(OscWindowHostOf(Form1));
  }
  Form1.show();
  return QApplication::exec();
}

bool RemoteRequested(const QStringList& arguments) {
  // mid(1) skips the program's own path; only the exact argument counts, so "--remote=1" does not.
  return arguments.mid(1).contains(QStringLiteral("--remote"));
}

std::optional<int> ClaimFolderForRun(SingleConsole& single, const QString& folder,
                                     std::chrono::milliseconds answer_within) {
  switch (single.ClaimFolder(answer_within)) {
    case SingleConsole::Claim::kFirst:
    case SingleConsole::Claim::kUnguarded:
      return std::nullopt;
    case SingleConsole::Claim::kBroughtToFront:
      return 0;
    case SingleConsole::Claim::kNoAnswer:
      break;
  }
  const QString native = QDir::toNativeSeparators(folder);
  // Printed first, since the box below blocks until it is dismissed.
  std::fprintf(stderr,
               "DMX512Lumoset: a console started from %s is running but does not answer; close "
               "it before starting another from this folder.\n",
               qUtf8Printable(native));
  QMessageBox::warning(nullptr, QString::fromLatin1(kApplicationTitle),
                       QString::fromUtf8(kNoAnswerText) + u'\n' + native + u'\n' +
                           QString::fromUtf8(kNoAnswerAdvice));
  return 1;
}

int RunConsole(int& argc, char** argv) {
  QApplication application(argc, argv);
  // Comes before the claim, whose warning box already needs the font and Qt's translated button
  // texts.
  SetUpApplication();
  // The folder of Config.ini.
  const QString folder = QCoreApplication::applicationDirPath();
  // Outlives RunMainWindow, whose callback holds it by reference.
  SingleConsole single(folder);
  if (const std::optional<int> ended = ClaimFolderForRun(single, folder, kRunningConsoleAnswer))
    return *ended;
  return RunMainWindow(
      FormEnvironment::Default(),
      [&single](TForm1& form) {
        single.SetWindow(&form);
        LogIfNoChineseFont(*form.Memo1, InstalledChineseFontFamilies());
      },
      RemoteRequested(QApplication::arguments()));
}
