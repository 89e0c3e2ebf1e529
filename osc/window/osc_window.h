#pragma once
// The OSC设置 window (Ctrl+O in the main window): whether the surface listens, on which port,
// who may send (this PC, or the listed addresses of the local network), where the feedback goes
// (back to the senders on a reply port, or to a fixed host and port), and the last messages
// received, for setting an app up. The choices live in Config.ini's [OSC] section; the window
// runs the surface (osc/window/osc_surface.h) by them from the start, shown or not.

#include <QHostAddress>
#include <QWidget>
#include <functional>
#include <memory>

#include "osc/window/osc_settings.h"

class ChannelConsole;
class IniFile;
class LookBook;
class OscSurface;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QShortcut;
class QSpinBox;

// What the window is handed by the program: the main window it belongs to, the settings file,
// the console core the apps drive with its look book, the activity log and the error boundary.
struct OscWindowHost {
  QWidget& main_window;
  IniFile& settings_file;
  ChannelConsole& console;
  // The console's look book (nullptr: none).
  LookBook* looks = nullptr;
  std::function<void(const QString& line)> log;
  // Runs operation; a failure ends it with the error box over owner.
  std::function<void(QWidget* owner, const std::function<void()>& operation)> guarded;
};

class OscWindow final : public QWidget {
  Q_OBJECT
 public:
  // After the main window's FormCreate. network_address: where the surface listens when the
  // local network may send (all of the machine's addresses unless a test gives its own).
  explicit OscWindow(OscWindowHost host,
                     const QHostAddress& network_address = QHostAddress(QHostAddress::Any));
  ~OscWindow() override;

  OscSurface& Surface() { return *surface_; }
  const OscSettings& Settings() const { return settings_; }

  // Handlers of the window's controls.
  void EnabledClick();
  void ScopeClick();
  void SendersChange();
  void PortChange();
  void FeedbackChange();

  QCheckBox* OscEnabled = nullptr;
  QRadioButton* OscThisPc = nullptr;
  QRadioButton* OscListed = nullptr;
  QLineEdit* OscSenders = nullptr;
  QSpinBox* OscPort = nullptr;
  QRadioButton* OscToSenders = nullptr;
  QSpinBox* OscReplyPort = nullptr;
  QRadioButton* OscToFixed = nullptr;
  QLineEdit* OscFeedbackHost = nullptr;
  QSpinBox* OscFeedbackPort = nullptr;
  QLabel* OscStatus = nullptr;
  QListWidget* OscMessages = nullptr;

 private:
  void Store();
  // Opens, reopens or closes the surface to match settings_ and shows the outcome.
  void Apply();
  void ApplyFeedback();
  void ShowStatus();
  void ShowMessages();
  void Log(const QString& line);

  OscWindowHost host_;
  QHostAddress network_address_;
  OscSettings settings_;
  std::unique_ptr<OscSurface> surface_;
  QString problem_;                // why the surface does not listen, or what the list refused
  QShortcut* shortcut_ = nullptr;  // Ctrl+O on the main window, which owns it while this lives
};
