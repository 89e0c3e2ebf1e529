#include "remote/window/remote_window.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "remote/access_key.h"
#include "remote/phone_browser.h"
#include "remote/remote_server.h"
#include "remote/window/qr_code.h"
#include "remote/window/remote_console_adapter.h"
#include "settings/ini_file.h"

namespace {
constexpr int kQrScale = 5;
constexpr char kLogRemoteStarted[] = "远程控制已开启︰";
constexpr char kLogRemoteStopped[] = "远程控制已关闭";
constexpr char kLogPhoneConnected[] = "远程控制︰设备已连接 ";
constexpr char kLogPhoneLeft[] = "远程控制︰设备已断开 ";
constexpr char kNewKeyQuestion[] =
    "生成新密钥后，所有已连接的手机和平板都会断开，要重新扫描二维码才能再连接。\n"
    "确定要生成新密钥吗？";
// Room beside the address text for the box's frame and margins.
constexpr int kAddressSlack = 24;

// One row of the phone list: address and port, the browser as told from its user agent, and the
// time of connection.
QString PhoneLine(const RemotePhone& phone) {
  return QStringLiteral("%1:%2  %3  %4 连接")
      .arg(phone.address)
      .arg(phone.port)
      .arg(DescribeBrowser(phone.user_agent))
      .arg(phone.connected_at.toString(QStringLiteral("HH:mm:ss")));
}

}  // namespace

RemoteWindow::RemoteWindow(RemoteWindowHost host, bool on_for_this_run,
                           std::function<QStringList()> network_addresses)
    : QWidget(&host.main_window, Qt::Window),
      host_(std::move(host)),
      settings_(ReadRemoteSettings(host_.settings_file)),
      on_for_this_run_(on_for_this_run),
      network_addresses_(network_addresses ? std::move(network_addresses)
                                           : &RemoteServer::LocalNetworkAddresses),
      shown_address_(ReadRemoteShownAddress(host_.settings_file)),
      adapter_(std::make_unique<RemoteConsoleAdapter>(
          host_.console,
          [this](const std::function<void()>& operation) {
            host_.guarded(&host_.main_window, operation);
          },
          host_.looks)),
      server_(std::make_unique<RemoteServer>(*adapter_)) {
  setObjectName(QStringLiteral("RemoteForm"));
  setWindowTitle(QStringLiteral("远程控制"));
  // The main window alone decides when the program ends.
  setAttribute(Qt::WA_QuitOnClose, false);

  RemoteEnabled = new QCheckBox(QStringLiteral("开启远程控制"), this);
  RemoteEnabled->setObjectName(QStringLiteral("RemoteEnabled"));
  RemoteThisPc = new QRadioButton(QStringLiteral("仅本机"), this);
  RemoteThisPc->setObjectName(QStringLiteral("RemoteThisPc"));
  RemoteNetwork = new QRadioButton(QStringLiteral("局域网内的手机和平板"), this);
  RemoteNetwork->setObjectName(QStringLiteral("RemoteNetwork"));
  RemotePort = new QSpinBox(this);
  RemotePort->setObjectName(QStringLiteral("RemotePort"));
  RemotePort->setRange(1, 65535);
  RemoteHost = new QComboBox(this);
  RemoteHost->setObjectName(QStringLiteral("RemoteHost"));
  RemoteAddress = new QLineEdit(this);
  RemoteAddress->setObjectName(QStringLiteral("RemoteAddress"));
  RemoteAddress->setReadOnly(true);
  RemoteAddress->setMinimumWidth(360);
  RemoteCopyAddress = new QPushButton(QStringLiteral("复制地址"), this);
  RemoteCopyAddress->setObjectName(QStringLiteral("RemoteCopyAddress"));
  RemoteQrCode = new QLabel(this);
  RemoteQrCode->setObjectName(QStringLiteral("RemoteQrCode"));
  RemoteQrCode->setAlignment(Qt::AlignCenter);
  RemoteQrCode->setMinimumSize(220, 220);
  RemoteStatus = new QLabel(this);
  RemoteStatus->setObjectName(QStringLiteral("RemoteStatus"));
  RemoteStatus->setWordWrap(true);
  RemotePhones = new QListWidget(this);
  RemotePhones->setObjectName(QStringLiteral("RemotePhones"));
  RemotePhones->setMaximumHeight(120);
  RemoteNewKey = new QPushButton(QStringLiteral("生成新密钥"), this);
  RemoteNewKey->setObjectName(QStringLiteral("RemoteNewKey"));

  auto* scope = new QHBoxLayout;
  scope->addWidget(RemoteThisPc);
  scope->addWidget(RemoteNetwork);
  auto* form_layout = new QFormLayout;
  form_layout->addRow(RemoteEnabled);
  form_layout->addRow(QStringLiteral("允许连接："), scope);
  form_layout->addRow(QStringLiteral("端口："), RemotePort);
  form_layout->addRow(QStringLiteral("手机使用的地址："), RemoteHost);
  auto* address_row = new QHBoxLayout;
  address_row->addWidget(RemoteAddress, 1);
  address_row->addWidget(RemoteCopyAddress);
  form_layout->addRow(QStringLiteral("地址："), address_row);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form_layout);
  layout->addWidget(RemoteQrCode);
  layout->addWidget(RemoteStatus);
  auto* phones_caption = new QLabel(QStringLiteral("已连接的设备："), this);
  phones_caption->setObjectName(QStringLiteral("RemotePhonesCaption"));
  layout->addWidget(phones_caption);
  layout->addWidget(RemotePhones);
  layout->addWidget(RemoteNewKey);

  RemoteEnabled->setChecked(settings_.enabled || on_for_this_run_);
  (settings_.local_network ? RemoteNetwork : RemoteThisPc)->setChecked(true);
  RemotePort->setValue(settings_.port);

  const auto wire = [this](auto* control, auto signal, void (RemoteWindow::*handler)()) {
    connect(control, signal, this,
            [this, handler] { host_.guarded(this, [&] { (this->*handler)(); }); });
  };
  wire(RemoteEnabled, &QCheckBox::clicked, &RemoteWindow::EnabledClick);
  wire(RemoteThisPc, &QRadioButton::clicked, &RemoteWindow::ScopeClick);
  wire(RemoteNetwork, &QRadioButton::clicked, &RemoteWindow::ScopeClick);
  wire(RemotePort, &QSpinBox::editingFinished, &RemoteWindow::PortChange);
  wire(RemoteNewKey, &QPushButton::clicked, &RemoteWindow::NewKeyClick);
  wire(RemoteCopyAddress, &QPushButton::clicked, &RemoteWindow::CopyAddressClick);
  wire(RemoteHost, &QComboBox::activated, &RemoteWindow::HostChange);
  connect(server_.get(), &RemoteServer::PhoneConnected, this, [this](const QString& address) {
    Log(QString::fromUtf8(kLogPhoneConnected) + address);
    ShowPhones();
  });
  connect(server_.get(), &RemoteServer::PhoneLeft, this, [this](const QString& address) {
    Log(QString::fromUtf8(kLogPhoneLeft) + address);
    ShowPhones();
  });

  host_.guarded(&host_.main_window, [this] { Apply(); });
}

// The phones that the stopping server lets go of need no log lines or list at the end.
RemoteWindow::~RemoteWindow() { disconnect(server_.get(), nullptr, this, nullptr); }

// A click ends the override for this run. After a start with --remote and a file that says off,
// the box is checked; unchecking it must clear on_for_this_run_ too, or Apply would still find the
// remote wanted and keep it running.
void RemoteWindow::EnabledClick() {
  settings_.enabled = RemoteEnabled->isChecked();
  on_for_this_run_ = false;
  Store();
  Apply();
}

void RemoteWindow::ScopeClick() {
  const bool local_network = RemoteNetwork->isChecked();
  // A click on the button already selected also arrives here; it must not store and apply again.
  if (local_network == settings_.local_network) return;
  settings_.local_network = local_network;
  Store();
  Apply();
}

void RemoteWindow::PortChange() {
  // editingFinished also comes when the box merely loses the focus, so an unchanged port is left
  // alone.
  if (RemotePort->value() == settings_.port) return;
  settings_.port = RemotePort->value();
  Store();
  Apply();
}

// Every phone is closed at once by a new key: the operator says so first.
void RemoteWindow::NewKeyClick() {
  QMessageBox box(QMessageBox::Question, windowTitle(), QString::fromUtf8(kNewKeyQuestion),
                  QMessageBox::Yes | QMessageBox::No, this);
  box.button(QMessageBox::Yes)->setText(QStringLiteral("生成新密钥"));
  box.button(QMessageBox::No)->setText(QStringLiteral("取消"));
  // Enter alone then cancels; the old key is replaced on an explicit Yes.
  box.setDefaultButton(QMessageBox::No);
  if (box.exec() != QMessageBox::Yes) return;
  settings_.access_key = MakeAccessKey();
  Store();
  server_->SetKey(settings_.access_key);
  ShowAddress();
  ShowPhones();
}

// Stores the address picked for the phones and shows it at once, without starting the server
// again. In the this-PC scope the list holds just the loopback entry, which must not replace the
// stored choice.
void RemoteWindow::HostChange() {
  const std::string chosen = RemoteHost->currentText().toStdString();
  if (!settings_.local_network || chosen == shown_address_) return;
  shown_address_ = chosen;
  WriteRemoteShownAddress(host_.settings_file, shown_address_);
  server_->SetShownHost(RemoteHost->currentText());
  ShowAddress();
}

void RemoteWindow::CopyAddressClick() {
  if (!RemoteAddress->text().isEmpty())
    QGuiApplication::clipboard()->setText(RemoteAddress->text());
}

// The stored choice while the machine has it, else the first address it lists (none: the
// server's own fallback).
void RemoteWindow::ShowHosts() {
  const QSignalBlocker quiet(RemoteHost);
  RemoteHost->clear();
  QStringList hosts = settings_.local_network ? network_addresses_() : QStringList();
  QString chosen;
  if (!hosts.isEmpty()) {
    const QString stored = QString::fromStdString(shown_address_);
    // When the stored address is missing, shown_address_ and the file stay as they are, so the
    // choice returns once the machine lists that address again.
    chosen = hosts.contains(stored) ? stored : hosts.front();
    RemoteHost->addItems(hosts);
    RemoteHost->setCurrentText(chosen);
  } else {
    RemoteHost->addItem(QStringLiteral("127.0.0.1"));
  }
  // With one address, or just the loopback entry, there is nothing to choose.
  RemoteHost->setEnabled(hosts.size() > 1);
  server_->SetShownHost(chosen);
}

void RemoteWindow::Store() { WriteRemoteSettings(host_.settings_file, settings_); }

// Called at construction and after each change of switch, scope or port. The hosts come first
// because the address shown and logged further down depends on the host given to the server.
void RemoteWindow::Apply() {
  ShowHosts();
  const bool wanted = settings_.enabled || on_for_this_run_;
  if (!wanted) {
    // Asked before Stop, while the server still tells whether it was running; a remote that was
    // off already gets no log line.
    if (server_->IsRunning()) Log(QString::fromUtf8(kLogRemoteStopped));
    server_->Stop();
    RemoteStatus->setText(QStringLiteral("远程控制已关闭。"));
    ShowAddress();
    ShowPhones();
    return;
  }
  // The key is made when the remote is first wanted and stored before the server starts with it,
  // so the phones can use the same key after a restart. settings_.enabled does not include the
  // override, so this store does not turn a --remote run into a lasting choice.
  if (settings_.access_key.empty()) {
    settings_.access_key = MakeAccessKey();
    Store();
  }
  // An empty result means the server has started; otherwise it holds the text for the status line
  // and the log.
  const std::optional<QString> failure =
      server_->Start({settings_.local_network, settings_.port}, settings_.access_key);
  if (failure) {
    RemoteStatus->setText(*failure);
    Log(*failure);
  } else {
    RemoteStatus->setText(settings_.local_network
                              ? QStringLiteral("同一网络中的手机扫描二维码即可控制。")
                              : QStringLiteral("只有这台电脑能打开这个地址。"));
    Log(QString::fromUtf8(kLogRemoteStarted) + server_->Address());
  }
  ShowAddress();
  ShowPhones();
}

// Goes by whether the server runs, not by what is wanted: after a failed start the address and the
// QR code are cleared as well.
void RemoteWindow::ShowAddress() {
  RemoteCopyAddress->setEnabled(server_->IsRunning());
  if (!server_->IsRunning()) {
    RemoteAddress->clear();
    RemoteQrCode->clear();
    return;
  }
  const QString address = server_->AddressWithKey();
  RemoteAddress->setText(address);
  // Wide enough for all of it: the key at its end is what a phone needs.
  RemoteAddress->setMinimumWidth(
      std::max(360, RemoteAddress->fontMetrics().horizontalAdvance(address) + kAddressSlack));
  // setText leaves the cursor at the end; moving it back shows the address from its beginning.
  RemoteAddress->setCursorPosition(0);
  RemoteQrCode->setPixmap(QPixmap::fromImage(QrCodeImage(address, kQrScale)));
}

// Rebuilt from the server's present list each time, so no row has to be matched to a phone that
// left.
void RemoteWindow::ShowPhones() {
  RemotePhones->clear();
  for (const RemotePhone& phone : server_->PhoneDetails()) RemotePhones->addItem(PhoneLine(phone));
}

void RemoteWindow::Log(const QString& line) { host_.log(line); }
