// The remote page in a real browser (headless Chromium over its DevTools protocol) against the
// real window over the line: the page loads and agrees with the PC both ways, two pages agree,
// wrong keys, foreign pages and a ninth phone are refused, and nothing but the console's own
// address is ever asked for.
#include <gtest/gtest.h>

#include <QFile>
#include <QHttpServer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QWebSocket>
#include <memory>
#include <string>
#include <vector>

#include "app/fader.h"
#include "app/page_button.h"
#include "app/remote_window.h"
#include "remote/access_key_file.h"
#include "remote/remote_server.h"
#include "tests/app/console_fixture.h"
#include "tests/app/devtools_client.h"
#include "tests/app/free_port.h"

namespace {

constexpr int kWatchdogMs = 30000;
constexpr std::string_view kRemote = "Remote";

class RemoteBrowserTest : public ConsoleTest {
 protected:
  void SetUp() override {
    Store(kRemote, "端口", port_);
    Start();
    remote_ = std::make_unique<RemoteWindow>(*form_, /*on_for_this_run=*/true);
    ASSERT_TRUE(remote_->Server().IsRunning());
    key_ = QString::fromStdString(AccessKeyFile::ForThisUser().Read());
    ASSERT_TRUE(browser_.Started()) << browser_.Failure().toStdString();
  }
  void TearDown() override { remote_.reset(); }

  QString Origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

  // A phone's page, opened at the address the window shows.
  std::unique_ptr<DevToolsPage> OpenRemotePage(const QString& key, int width = 390,
                                               int height = 844) {
    auto page = browser_.OpenPage(width, height);
    EXPECT_TRUE(page);
    if (!page) return nullptr;
    page->Call(QStringLiteral("Page.navigate"),
               {{QStringLiteral("url"), Origin() + QStringLiteral("/#") + key}});
    return page;
  }
  std::unique_ptr<DevToolsPage> ConnectedPage(int width = 390, int height = 844) {
    auto page = OpenRemotePage(key_, width, height);
    if (page) {
      EXPECT_TRUE(page->WaitFor(QStringLiteral("document.body.dataset.connected"), "\"true\""));
    }
    return page;
  }

  // Drags fader_index's thumb from near its top to fraction of its travel; the position the
  // page then shows.
  int Drag(DevToolsPage& page, int fader_index, double fraction) {
    // A page in the background gets its input only when it next draws, which may take long.
    page.Call(QStringLiteral("Page.bringToFront"));
    const QJsonObject box =
        QJsonDocument::fromJson(
            page.Evaluate(QStringLiteral("(() => { const r = document.querySelector('#fader%1 "
                                         ".track').getBoundingClientRect(); return {x: r.x + "
                                         "r.width / 2, y: r.y, h: r.height}; })()")
                              .arg(fader_index))
                .toUtf8())
            .object();
    const double x = box.value(QLatin1String("x")).toDouble();
    const double top = box.value(QLatin1String("y")).toDouble();
    const double height = box.value(QLatin1String("h")).toDouble();
    const auto mouse = [&](const char* type, double y) {
      page.Call(QStringLiteral("Input.dispatchMouseEvent"),
                {{QStringLiteral("type"), QString::fromLatin1(type)},
                 {QStringLiteral("x"), x},
                 {QStringLiteral("y"), y},
                 {QStringLiteral("button"), QStringLiteral("left")},
                 {QStringLiteral("buttons"), 1},
                 {QStringLiteral("clickCount"), 1}});
    };
    mouse("mousePressed", top + 2);
    for (int step = 1; step <= 10; ++step)
      mouse("mouseMoved", top + 2 + (height * fraction - 2) * step / 10);
    mouse("mouseReleased", top + height * fraction);
    return page
        .Evaluate(
            QStringLiteral("document.querySelector('#fader%1').dataset.position").arg(fader_index))
        .remove('"')
        .toInt();
  }

  // Every URL the page asked for is the console's own.
  void ExpectOnlyOwnAddress(const DevToolsPage& page) {
    EXPECT_FALSE(page.RequestedUrls().empty());
    for (const QString& url : page.RequestedUrls()) {
      EXPECT_TRUE(url.startsWith(Origin() + "/") ||
                  url.startsWith(QStringLiteral("ws://127.0.0.1:%1/").arg(port_)))
          << url.toStdString();
    }
  }

  void Screenshot(DevToolsPage& page, const char* name) {
    const auto shot = page.Call(QStringLiteral("Page.captureScreenshot"),
                                {{QStringLiteral("format"), QStringLiteral("png")}});
    ASSERT_TRUE(shot);
    QFile file(QStringLiteral(LUMOSET_TEST_OUTPUT_DIR "/%1").arg(QString::fromLatin1(name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromBase64(shot->value(QLatin1String("data")).toString().toLatin1()));
  }

  int port_ = FreePort();
  std::unique_ptr<RemoteWindow> remote_;
  QString key_;
  HeadlessBrowser browser_;
};

TEST_F(RemoteBrowserTest, ADragOnThePageGivesItsFrameAndStoredPositionAndThePcShowsOnThePage) {
  const auto page = ConnectedPage();
  ASSERT_TRUE(page);
  EXPECT_EQ(page->Evaluate(QStringLiteral("document.querySelector('#fader2').dataset.channel")),
            "\"3\"");
  EXPECT_EQ(page->Evaluate(QStringLiteral("document.getElementById('port').dataset.open")),
            "\"true\"");

  const int position = Drag(*page, 2, 0.4);
  ASSERT_GT(position, 50);
  ASSERT_LT(position, 200);
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return form_->Faders[2]->Position() == position; }, kWatchdogMs));
  const std::vector<ArrivedFrame> frames = AwaitFrames(1);
  EXPECT_EQ(frames.back().raw, SetChannel(3, 255 - position));
  EXPECT_EQ(StoredChannel(3), position);
  EXPECT_TRUE(LogLines().contains(SentLine(SetChannel(3, 255 - position))));

  form_->Faders[9]->SetPosition(60);
  EXPECT_TRUE(page->WaitFor(QStringLiteral("document.querySelector('#fader9').dataset.position"),
                            "\"60\""));

  // The pictures for the README: a few faders up, portrait and landscape.
  for (int i = 0; i < 16; i += 3) form_->Faders[i]->SetPosition(40 + 12 * i);
  EXPECT_TRUE(page->WaitFor(QStringLiteral("document.querySelector('#fader15').dataset.position"),
                            QStringLiteral("\"%1\"").arg(40 + 12 * 15)));
  Screenshot(*page, "remote-portrait.png");
  page->Call(QStringLiteral("Emulation.setDeviceMetricsOverride"),
             {{QStringLiteral("width"), 844},
              {QStringLiteral("height"), 390},
              {QStringLiteral("deviceScaleFactor"), 1},
              {QStringLiteral("mobile"), true}});
  QTest::qWait(300);
  Screenshot(*page, "remote-landscape.png");
  ExpectOnlyOwnAddress(*page);
}

TEST_F(RemoteBrowserTest, TwoPagesStayInStepWithEachOtherAndThePc) {
  const auto first = ConnectedPage();
  const auto second = ConnectedPage();
  ASSERT_TRUE(first && second);
  const int position = Drag(*first, 5, 0.7);
  EXPECT_TRUE(second->WaitFor(QStringLiteral("document.querySelector('#fader5').dataset.position"),
                              QStringLiteral("\"%1\"").arg(position)));

  // A page switch on the second phone switches the PC and the first phone.
  second->Evaluate(QStringLiteral("document.getElementById('page3').click()"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return form_->CurrentPage == 3; }, kWatchdogMs));
  EXPECT_TRUE(first->WaitFor(QStringLiteral("document.querySelector('#fader0').dataset.channel"),
                             "\"49\""));
  // The PC's channel count hides the pages it forbids.
  form_->PageButtons[0]->click();
  ASSERT_TRUE(first->WaitFor(QStringLiteral("document.body.dataset.page"), "\"0\""));
  ExpectOnlyOwnAddress(*first);
  ExpectOnlyOwnAddress(*second);
}

TEST_F(RemoteBrowserTest, AWrongKeyAForeignPageAndANinthPhoneAreRefused) {
  const auto wrong = OpenRemotePage(QStringLiteral("0123456789abcdef0123456789abcdef"));
  ASSERT_TRUE(wrong);
  EXPECT_TRUE(wrong->WaitFor(QStringLiteral("document.body.dataset.closeCode"), "\"4001\""))
      << wrong->Evaluate(QStringLiteral("document.body.outerHTML")).toStdString();

  // A page of another site (here: another port) that knows even the right key.
  QHttpServer foreign;
  const QString script =
      QStringLiteral(
          "<!DOCTYPE html><script>const s = new WebSocket('ws://127.0.0.1:%1/socket');"
          "s.onopen = () => { s.send('key %2'); s.send('move 1 0'); };"
          "s.onclose = (e) => { document.title = 'closed ' + e.code; };</script>")
          .arg(port_)
          .arg(key_);
  foreign.route(QStringLiteral("/"), [script] { return script; });
  const int foreign_port = foreign.listen(QHostAddress::LocalHost, 0);
  ASSERT_NE(foreign_port, 0);
  const auto attacker = browser_.OpenPage(390, 844);
  ASSERT_TRUE(attacker);
  attacker->Call(
      QStringLiteral("Page.navigate"),
      {{QStringLiteral("url"), QStringLiteral("http://127.0.0.1:%1/").arg(foreign_port)}});
  EXPECT_TRUE(attacker->WaitFor(QStringLiteral("document.title"), "\"closed 4003\""))
      << attacker->Evaluate(QStringLiteral("document.title")).toStdString();
  EXPECT_EQ(form_->Faders[0]->Position(), 255);

  std::vector<std::unique_ptr<QWebSocket>> phones;
  for (int i = 0; i < RemoteServer::kMaxPhones; ++i) {
    auto phone = std::make_unique<QWebSocket>(Origin());
    phone->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/socket").arg(port_)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return phone->state() == QAbstractSocket::ConnectedState; },
                                kWatchdogMs));
    phone->sendTextMessage(QStringLiteral("key ") + key_);
    phones.push_back(std::move(phone));
  }
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return remote_->Server().Phones().size() == RemoteServer::kMaxPhones; }, kWatchdogMs));
  const auto ninth = OpenRemotePage(key_);
  ASSERT_TRUE(ninth);
  EXPECT_TRUE(ninth->WaitFor(QStringLiteral("document.body.dataset.closeCode"), "\"4008\""))
      << ninth->Evaluate(QStringLiteral("document.body.outerHTML")).toStdString();
}

}  // namespace
