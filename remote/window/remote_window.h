#pragma once
// The 远程控制 window (Ctrl+R in the main window): whether the remote runs, who may connect,
// its port, which of the machine's addresses the phones are given, the address with its access
// key as text (whole, and copied with one button) and QR code, the phones connected, and a new
// key (asked first). The choices live in Config.ini's [Remote] section.

#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "remote/remote_settings.h"

class ChannelConsole;
class IniFile;
class LookBook;

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class RemoteConsoleAdapter;
class RemoteServer;

// What the window is handed by the program: the main window it belongs to, the settings file,
// the console core the phones drive, the activity log, the error boundary and the console's
// look book.
struct RemoteWindowHost {
  QWidget& main_window;
  IniFile& settings_file;
  ChannelConsole& console;
  std::function<void(const QString& line)> log;
  // Runs operation; a failure ends it with the error box over owner.
  std::function<void(QWidget* owner, const std::function<void()>& operation)> guarded;
  // nullptr: none (a start-up that failed before the looks were read); the phones get no looks.
  LookBook* looks = nullptr;
};

class RemoteWindow final : public QWidget {
  Q_OBJECT
 public:
  // After the main window's FormCreate. on_for_this_run (--remote): the remote runs whatever the
  // file says, and the file keeps saying it. network_addresses: the machine's IPv4 addresses on its
  // networks (tests give their own).
  RemoteWindow(RemoteWindowHost host, bool on_for_this_run,
               std::function<QStringList()> network_addresses = {});
  ~RemoteWindow() override;

  RemoteServer& Server() { return *server_; }

  // Handlers of the window's controls.
  void EnabledClick();
  void ScopeClick();
  void PortChange();
  void NewKeyClick();
  void HostChange();
  void CopyAddressClick();

  QCheckBox* RemoteEnabled = nullptr;
  QRadioButton* RemoteThisPc = nullptr;
  QRadioButton* RemoteNetwork = nullptr;
  QSpinBox* RemotePort = nullptr;
  QComboBox* RemoteHost = nullptr;
  QLineEdit* RemoteAddress = nullptr;
  QPushButton* RemoteCopyAddress = nullptr;
  QLabel* RemoteQrCode = nullptr;
  QLabel* RemoteStatus = nullptr;
  QListWidget* RemotePhones = nullptr;
  QPushButton* RemoteNewKey = nullptr;

 private:
  void Store();
  // Starts, restarts or stops the server to match settings_ and shows the outcome.
  void Apply();
  void ShowAddress();
  // The addresses the phones can be given, the chosen one selected.
  void ShowHosts();
  void ShowPhones();
  void Log(const QString& line);

  RemoteWindowHost host_;
  RemoteSettings settings_;
  bool on_for_this_run_ = false;
  std::function<QStringList()> network_addresses_;
  std::string shown_address_;  // as stored; empty: the first the machine lists
  // The server observes the adapter: it goes first.
  std::unique_ptr<RemoteConsoleAdapter> adapter_;
  std::unique_ptr<RemoteServer> server_;
};
