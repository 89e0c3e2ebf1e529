/*
 * Keeps three things in step: the controls, the stored settings and the running OSC surface. A
 * user's edit goes through a handler that updates settings_, writes it out, then either reopens
 * the surface (Apply) or only redirects its feedback (ApplyFeedback). Traffic comes back the other
 * way: the surface calls heard, which starts a timer that redraws the message list and the status.
 * settings_ is what the surface is run by; the controls are read only inside the handlers.
 */
#include "osc/window/osc_window.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QShortcut>
#include <QSpinBox>
#include <QStringList>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

#include "osc/window/osc_surface.h"
#include "osc/window/osc_texts.h"

namespace {

// The list of messages is redrawn at most this often while a flood comes in.
constexpr int kListRefreshMs = 250;

QString Joined(const QStringList& entries) { return entries.join(QStringLiteral("、")); }

QSpinBox* PortBox(QWidget* parent, const char* name) {
  auto* box = new QSpinBox(parent);
  box->setObjectName(QString::fromLatin1(name));
  // Port 0 is kept out, since binding to it would let the system pick a port. The upper end is the
  // largest quint16, so a port entered here survives the casts made when it is handed to the
  // surface.
  box->setRange(1, 65535);
  return box;
}

}  // namespace

// Initialisation order matters: the QWidget base reads host.main_window before host is moved into
// host_, and settings_ and surface_ are then built from host_, so host_ must stay declared ahead
// of them in the class.
OscWindow::OscWindow(OscWindowHost host, const QHostAddress& network_address)
    : QWidget(&host.main_window, Qt::Window),
      host_(std::move(host)),
      network_address_(network_address),
      settings_(ReadOscSettings(host_.settings_file)),
      surface_(std::make_unique<OscSurface>(host_.console, host_.looks,
                                            [this](const std::function<void()>& operation) {
                                              // The main window owns the error box here because
                                              // the surface also runs while this window is hidden.
                                              host_.guarded(&host_.main_window, operation);
                                            })) {
  setObjectName(QStringLiteral("OscForm"));
  setWindowTitle(QString::fromUtf8(kOscWindowTitle));
  // The main window alone decides when the program ends.
  setAttribute(Qt::WA_QuitOnClose, false);
  // Parented to the main window because a shortcut works by default only while its parent's window
  // is active, and this one may not even be visible.
  shortcut_ = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_O), &host_.main_window);
  connect(shortcut_, &QShortcut::activated, this, [this] {
    show();
    raise();
    activateWindow();
  });

  OscEnabled = new QCheckBox(QString::fromUtf8(kOscEnabled), this);
  OscEnabled->setObjectName(QStringLiteral("OscEnabled"));
  OscThisPc = new QRadioButton(QString::fromUtf8(kOscThisPc), this);
  OscThisPc->setObjectName(QStringLiteral("OscThisPc"));
  OscListed = new QRadioButton(QString::fromUtf8(kOscListed), this);
  OscListed->setObjectName(QStringLiteral("OscListed"));
  OscSenders = new QLineEdit(this);
  OscSenders->setObjectName(QStringLiteral("OscSenders"));
  OscSenders->setPlaceholderText(QString::fromUtf8(kOscSendersHint));
  OscSenders->setMinimumWidth(320);
  OscPort = PortBox(this, "OscPort");
  OscToSenders = new QRadioButton(QString::fromUtf8(kOscToSenders), this);
  OscToSenders->setObjectName(QStringLiteral("OscToSenders"));
  OscReplyPort = PortBox(this, "OscReplyPort");
  OscToFixed = new QRadioButton(QString::fromUtf8(kOscToFixed), this);
  OscToFixed->setObjectName(QStringLiteral("OscToFixed"));
  OscFeedbackHost = new QLineEdit(this);
  OscFeedbackHost->setObjectName(QStringLiteral("OscFeedbackHost"));
  OscFeedbackPort = PortBox(this, "OscFeedbackPort");
  OscStatus = new QLabel(this);
  OscStatus->setObjectName(QStringLiteral("OscStatus"));
  OscStatus->setWordWrap(true);
  OscMessages = new QListWidget(this);
  OscMessages->setObjectName(QStringLiteral("OscMessages"));

  // Radio buttons in two groups of their own.
  auto* scope_box = new QWidget(this);
  // Qt makes radio buttons exclusive among siblings with the same parent. The layouts move each
  // pair into its own box widget; left directly under this window, all four buttons would form one
  // group and choosing a feedback target would clear the sender choice.
  auto* scope = new QVBoxLayout(scope_box);
  scope->setContentsMargins(0, 0, 0, 0);
  scope->addWidget(OscThisPc);
  auto* listed_row = new QHBoxLayout;
  listed_row->addWidget(OscListed);
  listed_row->addWidget(OscSenders, 1);
  scope->addLayout(listed_row);
  auto* feedback_box = new QWidget(this);
  auto* feedback = new QVBoxLayout(feedback_box);
  feedback->setContentsMargins(0, 0, 0, 0);
  auto* to_senders_row = new QHBoxLayout;
  to_senders_row->addWidget(OscToSenders);
  to_senders_row->addWidget(OscReplyPort);
  to_senders_row->addStretch(1);
  feedback->addLayout(to_senders_row);
  auto* fixed_row = new QHBoxLayout;
  fixed_row->addWidget(OscToFixed);
  fixed_row->addWidget(OscFeedbackHost, 1);
  fixed_row->addWidget(new QLabel(QString::fromUtf8(kOscFixedPortLabel), this));
  fixed_row->addWidget(OscFeedbackPort);
  feedback->addLayout(fixed_row);

  auto* form_layout = new QFormLayout;
  form_layout->addRow(OscEnabled);
  form_layout->addRow(QString::fromUtf8(kOscPortLabel), OscPort);
  form_layout->addRow(QString::fromUtf8(kOscSendersLabel), scope_box);
  form_layout->addRow(QString::fromUtf8(kOscFeedbackLabel), feedback_box);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form_layout);
  layout->addWidget(OscStatus);
  layout->addWidget(new QLabel(QString::fromUtf8(kOscRecentLabel), this));
  layout->addWidget(OscMessages, 1);

  // Loading the stored values triggers no handler, and so no write or reopening: besides coming
  // before the connections, clicked and editingFinished are not emitted for values set by code.
  OscEnabled->setChecked(settings_.enabled);
  (settings_.listed ? OscListed : OscThisPc)->setChecked(true);
  OscSenders->setText(QString::fromStdString(settings_.senders));
  OscPort->setValue(settings_.port);
  (settings_.fixed_feedback ? OscToFixed : OscToSenders)->setChecked(true);
  OscReplyPort->setValue(settings_.reply_port);
  OscFeedbackHost->setText(QString::fromStdString(settings_.feedback_host));
  OscFeedbackPort->setValue(settings_.feedback_port);

  // Each handler is run through the error boundary with this window as owner, so a failure while
  // storing or applying is reported over the window the user is working in.
  const auto wire = [this](auto* control, auto signal, void (OscWindow::*handler)()) {
    connect(control, signal, this,
            [this, handler] { host_.guarded(this, [&] { (this->*handler)(); }); });
  };
  wire(OscEnabled, &QCheckBox::clicked, &OscWindow::EnabledClick);
  wire(OscThisPc, &QRadioButton::clicked, &OscWindow::ScopeClick);
  wire(OscListed, &QRadioButton::clicked, &OscWindow::ScopeClick);
  wire(OscSenders, &QLineEdit::editingFinished, &OscWindow::SendersChange);
  wire(OscPort, &QSpinBox::editingFinished, &OscWindow::PortChange);
  wire(OscToSenders, &QRadioButton::clicked, &OscWindow::FeedbackChange);
  wire(OscToFixed, &QRadioButton::clicked, &OscWindow::FeedbackChange);
  wire(OscReplyPort, &QSpinBox::editingFinished, &OscWindow::FeedbackChange);
  wire(OscFeedbackHost, &QLineEdit::editingFinished, &OscWindow::FeedbackChange);
  wire(OscFeedbackPort, &QSpinBox::editingFinished, &OscWindow::FeedbackChange);

  // The timer is started only when idle and never restarted, so a steady flood cannot postpone the
  // redraw. Messages at 0, 100 and 200 ms share one redraw at about 250 ms; one at 260 ms starts
  // the next wait.
  auto* refresh = new QTimer(this);
  refresh->setSingleShot(true);
  refresh->setInterval(kListRefreshMs);
  connect(refresh, &QTimer::timeout, this, [this] {
    ShowMessages();
    ShowStatus();
  });
  surface_->heard = [refresh] {
    if (!refresh->isActive()) refresh->start();
  };

  // Comes last because Apply needs the surface, the settings and the OscStatus label that
  // ShowStatus fills.
  host_.guarded(&host_.main_window, [this] { Apply(); });
}

OscWindow::~OscWindow() {
  // The callback holds a bare pointer to the timer, so it is dropped before the teardown of the
  // surface begins.
  surface_->heard = nullptr;
  // The shortcut is the main window's child, so it would outlive this window and keep holding
  // Ctrl+O.
  delete shortcut_;
}

void OscWindow::EnabledClick() {
  settings_.enabled = OscEnabled->isChecked();
  Store();
  Apply();
}

void OscWindow::ScopeClick() {
  const bool listed = OscListed->isChecked();
  // Both radio buttons lead here, and clicking the one already chosen also emits clicked; without
  // this test that would close and reopen a working surface.
  if (listed == settings_.listed) return;
  settings_.listed = listed;
  Store();
  Apply();
}

void OscWindow::SendersChange() {
  const std::string senders = OscSenders->text().trimmed().toStdString();
  // editingFinished can come from merely leaving the field. Comparing trimmed text means that
  // added outer spaces alone do not interrupt listening.
  if (senders == settings_.senders) return;
  settings_.senders = senders;
  Store();
  Apply();
}

void OscWindow::PortChange() {
  if (OscPort->value() == settings_.port) return;
  settings_.port = OscPort->value();
  Store();
  Apply();
}

void OscWindow::FeedbackChange() {
  // Five controls share this handler, so it gathers all their values into a copy and compares the
  // whole. Only the destination changes, which is why the surface is redirected and not reopened.
  OscSettings changed = settings_;
  changed.fixed_feedback = OscToFixed->isChecked();
  changed.reply_port = OscReplyPort->value();
  changed.feedback_host = OscFeedbackHost->text().trimmed().toStdString();
  changed.feedback_port = OscFeedbackPort->value();
  if (changed == settings_) return;
  settings_ = changed;
  Store();
  ApplyFeedback();
  ShowStatus();
}

void OscWindow::Store() { WriteOscSettings(host_.settings_file, settings_); }

void OscWindow::Apply() {
  // Read before Close so that the stop is logged only if something was running; starting the
  // program with OSC disabled logs nothing.
  const bool was_open = surface_->IsOpen();
  surface_->Close();
  problem_.clear();
  if (!settings_.enabled) {
    if (was_open) Log(QString::fromUtf8(kLogOscStopped));
    ShowStatus();
    return;
  }
  QHostAddress address(QHostAddress::LocalHost);
  if (settings_.listed) {
    // Bad entries do not stop the surface from opening: the addresses that parsed are admitted and
    // the rest are named in problem_. If every entry is bad, the empty-list line appears as well.
    const SenderList list = ParseSenderList(QString::fromStdString(settings_.senders));
    QStringList not_addresses;
    QStringList not_local;
    for (const SenderEntryError& error : list.invalid) {
      (error.problem == SenderEntryProblem::kNotLocal ? not_local : not_addresses)
          .push_back(error.entry);
    }
    QStringList problems;
    if (list.addresses.empty()) problems.push_back(QString::fromUtf8(kOscEmptyList));
    if (!not_addresses.empty()) {
      problems.push_back(QString::fromUtf8(kOscNotAddresses) + Joined(not_addresses));
    }
    if (!not_local.empty()) problems.push_back(QString::fromUtf8(kOscNotLocal) + Joined(not_local));
    problem_ = problems.join(u'\n');
    surface_->SetAdmission(OscSenderAdmission::Listed(list.addresses));
    address = network_address_;
  } else {
    surface_->SetAdmission(OscSenderAdmission::ThisPcOnly());
  }
  // Admission and feedback are both set before Open, so the first datagram is already handled by
  // the new settings.
  ApplyFeedback();
  QString error;
  // A failure to open replaces any complaint about the list and is logged too, whereas list
  // complaints appear only in the status.
  if (!surface_->Open(address, static_cast<quint16>(settings_.port), &error)) {
    problem_ = QString::fromUtf8(kOscCannotListen) + QString::number(settings_.port) +
               QStringLiteral("：") + error;
    Log(problem_);
  } else {
    Log(QString::fromUtf8(kLogOscStarted) + address.toString() + u':' +
        QString::number(surface_->Port()));
  }
  ShowStatus();
}

void OscWindow::ApplyFeedback() {
  if (!settings_.fixed_feedback) {
    surface_->FeedbackToSenders(static_cast<quint16>(settings_.reply_port));
    return;
  }
  // Text that is no usable address gives nullopt and so a null target; ShowStatus repeats the same
  // test to tell the user.
  const std::optional<QHostAddress> host =
      ReadSenderAddress(QString::fromStdString(settings_.feedback_host));
  // Nowhere to send: the port a datagram to a null address would take is refused by Qt.
  surface_->FeedbackTo(host.value_or(QHostAddress()),
                       static_cast<quint16>(settings_.feedback_port));
}

// Rebuilds the text from current state at each call. The feedback host is checked even while the
// surface is closed, and a counter gets a line only once it is above zero.
void OscWindow::ShowStatus() {
  QStringList lines;
  if (!surface_->IsOpen()) {
    lines.push_back(QString::fromUtf8(kOscOff));
  } else {
    lines.push_back(QString::fromUtf8(kOscListening) +
                    surface_->Socket().LocalAddress().toString() + u':' +
                    QString::number(surface_->Port()));
  }
  if (!problem_.isEmpty()) lines.push_back(problem_);
  if (settings_.fixed_feedback &&
      !ReadSenderAddress(QString::fromStdString(settings_.feedback_host))) {
    lines.push_back(QString::fromUtf8(kOscBadFeedbackHost));
  }
  const std::uint64_t refused = surface_->Socket().Refusals().Total();
  if (refused > 0) lines.push_back(QString::fromUtf8(kOscRefused) + QString::number(refused));
  const std::uint64_t not_admitted = surface_->Socket().NotAdmitted();
  if (not_admitted > 0) {
    lines.push_back(QString::fromUtf8(kOscNotAdmitted) + QString::number(not_admitted));
  }
  OscStatus->setText(lines.join(u'\n'));
}

void OscWindow::ShowMessages() {
  // The list is refilled whole, so a selection or a scrolled-up position does not survive a
  // redraw.
  OscMessages->clear();
  for (const QString& line : surface_->RecentLines()) OscMessages->addItem(line);
  OscMessages->scrollToBottom();
}

void OscWindow::Log(const QString& line) { host_.log(line); }
