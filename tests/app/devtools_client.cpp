/*
 * Runs a Chromium process and drives its tabs over DevTools. An HTTP request opens a tab, then a
 * WebSocket for that tab carries JSON commands out and answers and events back. Waiting spins the
 * Qt event loop, and it is in those waits that Receive files answers by id and collects requested
 * URLs, while Call waits for the answer to its own id. The browser must have given its port before
 * OpenPage can reach it, and OpenPage hands out a page only once its socket and events are on.
 */
#include "tests/app/devtools_client.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QUrl>

namespace {

// Limits one wait, not a whole operation: OpenPage waits for the HTTP reply, the connection and
// three calls in turn.
constexpr int kWatchdogMs = 30000;

QString ChromiumProgram() {
  // The program itself, not Debian's wrapper script, so that the process started is the browser.
  return QFile::exists(QStringLiteral("/usr/lib/chromium/chromium"))
             ? QStringLiteral("/usr/lib/chromium/chromium")
             : QStringLiteral("/usr/bin/chromium");
}

}  // namespace

DevToolsPage::DevToolsPage(const QString& socket_url) {
  // The sender is a member, so the connection ends with the page and the captured this cannot
  // outlive it.
  QObject::connect(&socket_, &QWebSocket::textMessageReceived,
                   [this](const QString& text) { Receive(text); });
  // Opening is asynchronous. A timeout is not reported here; OpenPage asks IsOpen afterwards.
  socket_.open(QUrl(socket_url));
  (void)QTest::qWaitFor([this] { return socket_.state() == QAbstractSocket::ConnectedState; },
                        kWatchdogMs);
}

bool DevToolsPage::IsOpen() const { return socket_.state() == QAbstractSocket::ConnectedState; }

void DevToolsPage::Receive(const QString& text) {
  const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
  // Answers carry the id of their call, events have none. Ids are not reused, so a late answer
  // cannot be taken for another call's.
  if (message.contains(QLatin1String("id"))) {
    answers_[message.value(QLatin1String("id")).toInt()] = message;
    return;
  }
  const QString method = message.value(QLatin1String("method")).toString();
  const QJsonObject params = message.value(QLatin1String("params")).toObject();
  // These events arrive only after Network.enable. A WebSocket has an event of its own, with the
  // URL directly in params instead of inside a request object.
  if (method == QLatin1String("Network.requestWillBeSent")) {
    requested_.push_back(
        params.value(QLatin1String("request")).toObject().value(QLatin1String("url")).toString());
  } else if (method == QLatin1String("Network.webSocketCreated")) {
    requested_.push_back(params.value(QLatin1String("url")).toString());
  }
}

std::optional<QJsonObject> DevToolsPage::Call(const QString& method, const QJsonObject& params) {
  const int id = next_id_++;
  const QJsonObject call{{QStringLiteral("id"), id},
                         {QStringLiteral("method"), method},
                         {QStringLiteral("params"), params}};
  socket_.sendTextMessage(QString::fromUtf8(QJsonDocument(call).toJson(QJsonDocument::Compact)));
  // The wait must run the event loop: without it Receive would not be called and the answer would
  // never appear in answers_.
  if (!QTest::qWaitFor([&] { return answers_.count(id) > 0; }, kWatchdogMs)) return std::nullopt;
  const QJsonObject answer = answers_[id];
  answers_.erase(id);
  if (answer.contains(QLatin1String("error"))) return std::nullopt;
  return answer.value(QLatin1String("result")).toObject();
}

// The page turns the value into JSON text itself, so a string keeps its quotes: the title abc
// comes back as "abc", quotes included. An undefined value has no JSON text and ends up as null.
QString DevToolsPage::Evaluate(const QString& expression) {
  const std::optional<QJsonObject> result =
      Call(QStringLiteral("Runtime.evaluate"),
           {{QStringLiteral("expression"), QStringLiteral("JSON.stringify(%1)").arg(expression)},
            {QStringLiteral("returnByValue"), true}});
  if (!result) return QStringLiteral("null");
  const QJsonValue value =
      result->value(QLatin1String("result")).toObject().value(QLatin1String("value"));
  return value.isString() ? value.toString() : QStringLiteral("null");
}

bool DevToolsPage::WaitFor(const QString& expression, const QString& expected) {
  // Each poll is a full round trip to the page, which may itself wait up to the watchdog time.
  return QTest::qWaitFor([&] { return Evaluate(expression) == expected; }, kWatchdogMs);
}

HeadlessBrowser::HeadlessBrowser() {
  QStringList arguments{
      QStringLiteral("--headless"),
      QStringLiteral("--disable-gpu"),
      QStringLiteral("--disable-quic"),
      QStringLiteral("--no-first-run"),
      QStringLiteral("--disable-background-networking"),
      QStringLiteral("--disable-component-update"),
      QStringLiteral("--disable-sync"),
      // Every page is a phone in the hand: none is slowed down for being in the background.
      QStringLiteral("--disable-background-timer-throttling"),
      QStringLiteral("--disable-renderer-backgrounding"),
      QStringLiteral("--disable-backgrounding-occluded-windows"),
      // No name resolves: the browser reaches IP addresses only, and the tests give it loopback
      // ones alone.
      QStringLiteral("--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1"),
      QStringLiteral("--user-data-dir=") + profile_.path(),
      QStringLiteral("--remote-debugging-address=127.0.0.1"),
      QStringLiteral("--remote-debugging-port=0"),
      QStringLiteral("about:blank"),
  };
  // Chromium refuses to run as root with its sandbox on.
  if (geteuid() == 0) arguments.prepend(QStringLiteral("--no-sandbox"));
  process_.setProgram(ChromiumProgram());
  process_.setArguments(arguments);
  process_.setStandardOutputFile(QProcess::nullDevice());
  process_.setStandardErrorFile(profile_.filePath(QStringLiteral("chromium.log")));
  // A process group of its own, so that its helpers (zygote, renderers) end with it; and it
  // ends when the test process ends, however that happens.
  process_.setChildProcessModifier([] {
    // Runs in the child between fork and exec. The child's pid becomes the group id, which is what
    // lets the destructor signal the group as -pid_.
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
  });
  process_.start();
  if (!process_.waitForStarted(kWatchdogMs)) {
    failure_ = QStringLiteral("chromium did not start: ") + process_.errorString();
    return;
  }
  // Kept apart because QProcess reports 0 once the browser has ended, while its helpers may still
  // need the group kill.
  pid_ = process_.processId();
  // The browser writes the port it chose into the profile.
  const QString active_port = profile_.filePath(QStringLiteral("DevToolsActivePort"));
  (void)QTest::qWaitFor(
      [&] {
        QFile file(active_port);
        if (!file.open(QIODevice::ReadOnly)) return false;
        // The port is the first line. A missing file, or an empty one that reads as 0, keeps the
        // poll going.
        port_ = file.readLine().trimmed().toInt();
        return port_ != 0;
      },
      kWatchdogMs);
  if (port_ == 0) failure_ = QStringLiteral("chromium gave no DevTools port");
}

HeadlessBrowser::~HeadlessBrowser() {
  // After a failed start pid_ is still 0, and kill with 0 would hit the test's own process group.
  if (pid_ > 0) {
    ::kill(-static_cast<pid_t>(pid_), SIGKILL);
    ::kill(static_cast<pid_t>(pid_), SIGKILL);
  }
  // Reaps the browser before the members go; profile_ is declared before process_, so its
  // directory is removed last.
  process_.waitForFinished(kWatchdogMs);
}

std::unique_ptr<DevToolsPage> HeadlessBrowser::OpenPage(int width, int height) {
  QNetworkAccessManager network;
  QNetworkRequest request(
      QUrl(QStringLiteral("http://127.0.0.1:%1/json/new?about:blank").arg(port_)));
  // Chromium wants a PUT to open a tab. The reply is declared after the manager and so is
  // destroyed before it.
  std::unique_ptr<QNetworkReply> reply(network.put(request, QByteArray()));
  if (!QTest::qWaitFor([&] { return reply->isFinished(); }, kWatchdogMs)) return nullptr;
  const QString socket_url = QJsonDocument::fromJson(reply->readAll())
                                 .object()
                                 .value(QLatin1String("webSocketDebuggerUrl"))
                                 .toString();
  if (socket_url.isEmpty()) return nullptr;
  auto page = std::make_unique<DevToolsPage>(socket_url);
  if (!page->IsOpen() || !page->Call(QStringLiteral("Network.enable")) ||
      !page->Call(QStringLiteral("Page.enable")) ||
      !page->Call(QStringLiteral("Emulation.setDeviceMetricsOverride"),
                  {{QStringLiteral("width"), width},
                   {QStringLiteral("height"), height},
                   {QStringLiteral("deviceScaleFactor"), 1},
                   {QStringLiteral("mobile"), true}})) {
    return nullptr;
  }
  return page;
}
