#pragma once
// Headless Chromium for the tests, driven over its DevTools protocol: a browser of its own
// (fresh profile, no network beyond the loopback, ended by its process group's id), and the
// pages it opens.

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QWebSocket>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// One page (tab) of the browser, over its own DevTools socket.
class DevToolsPage {
 public:
  explicit DevToolsPage(const QString& socket_url);
  bool IsOpen() const;

  // The method's result, or nothing when the browser answered with an error or not in time.
  std::optional<QJsonObject> Call(const QString& method, const QJsonObject& params = {});
  // The value of a JavaScript expression, as JSON text ("null" when it failed).
  QString Evaluate(const QString& expression);
  // Waits until expression's value (as JSON text) is expected.
  bool WaitFor(const QString& expression, const QString& expected);

  // Every URL the page asked for (documents, scripts, styles, WebSockets) since it was opened.
  const std::vector<QString>& RequestedUrls() const { return requested_; }

 private:
  void Receive(const QString& text);

  QWebSocket socket_;
  int next_id_ = 1;
  std::map<int, QJsonObject> answers_;
  std::vector<QString> requested_;
};

class HeadlessBrowser {
 public:
  HeadlessBrowser();
  // Kills the browser's whole process group, also when a test failed half way.
  ~HeadlessBrowser();
  HeadlessBrowser(const HeadlessBrowser&) = delete;
  HeadlessBrowser& operator=(const HeadlessBrowser&) = delete;

  // Whether the browser runs and answers; the reason when it does not.
  bool Started() const { return port_ != 0; }
  const QString& Failure() const { return failure_; }

  // A new blank page with network and page events on, width x height like a phone.
  std::unique_ptr<DevToolsPage> OpenPage(int width, int height);

 private:
  QTemporaryDir profile_;
  QProcess process_;
  qint64 pid_ = 0;
  int port_ = 0;
  QString failure_;
};
