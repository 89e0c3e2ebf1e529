// The remote page in a real browser (headless Chromium over its DevTools protocol) against the
// real window over the line: the page loads and agrees with the PC both ways, two pages agree,
// wrong keys, foreign pages and a ninth phone are refused, and nothing but the console's own
// address is ever asked for. A finger moves a level only from the thumb, a held fader ends as
// the console has it, and a page that is not connected shows it, says why and acts on nothing.
// The page recalls the console's looks over the fade time it sets, and shows and sets the
// blackout and the master as the PC does.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QHttpServer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeySequence>
#include <QShortcut>
#include <QTest>
#include <QWebSocket>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/fader.h"
#include "app/page_button.h"
#include "app/surface_hosts.h"
#include "console/look_book.h"
#include "console/output_stage.h"
#include "remote/access_key_file.h"
#include "remote/remote_server.h"
#include "remote/window/remote_window.h"
#include "settings/looks_format.h"
#include "tests/app/console_fixture.h"
#include "tests/app/devtools_client.h"
#include "tests/app/free_port.h"
#include "tests/support/test_names.h"

namespace {

constexpr int kWatchdogMs = 30000;
constexpr std::string_view kRemote = "Remote";

// A finger (the mouse) on one fader of a page: pressed where a test says, moved, lifted.
class Finger {
 public:
  Finger(DevToolsPage& page, int fader_index) : page_(page), fader_index_(fader_index) {
    // A page in the background gets its input only when it next draws, which may take long.
    page_.Call(QStringLiteral("Page.bringToFront"));
    const QJsonObject box =
        QJsonDocument::fromJson(
            page_
                .Evaluate(QStringLiteral("(() => { const r = document.querySelector('#fader%1 "
                                         ".track').getBoundingClientRect(); return {x: r.x + "
                                         "r.width / 2, y: r.y, h: r.height}; })()")
                              .arg(fader_index))
                .toUtf8())
            .object();
    x_ = box.value(QLatin1String("x")).toDouble();
    top_ = box.value(QLatin1String("y")).toDouble();
    height_ = box.value(QLatin1String("h")).toDouble();
  }
  // The position the page shows for the fader.
  int Position() {
    return page_
        .Evaluate(
            QStringLiteral("document.querySelector('#fader%1').dataset.position").arg(fader_index_))
        .remove('"')
        .toInt();
  }
  // fraction of the track's height from its top; ThumbAt: where the thumb is now.
  double At(double fraction) const { return top_ + height_ * fraction; }
  double ThumbAt() { return std::clamp(At(Position() / 255.0), top_ + 1, top_ + height_ - 1); }
  void Press(double y) { Mouse("mousePressed", y); }
  // In ten steps from where the finger is.
  void MoveTo(double y) {
    for (int step = 1; step <= 10; ++step) Mouse("mouseMoved", y_ + (y - y_) * step / 10);
  }
  void Release() { Mouse("mouseReleased", y_); }

 private:
  void Mouse(const char* type, double y) {
    y_ = y;
    page_.Call(QStringLiteral("Input.dispatchMouseEvent"),
               {{QStringLiteral("type"), QString::fromLatin1(type)},
                {QStringLiteral("x"), x_},
                {QStringLiteral("y"), y},
                {QStringLiteral("button"), QStringLiteral("left")},
                {QStringLiteral("buttons"), 1},
                {QStringLiteral("clickCount"), 1}});
  }

  DevToolsPage& page_;
  int fader_index_;
  double x_ = 0, top_ = 0, height_ = 0, y_ = 0;
};

QString FaderData(int fader_index, const char* field) {
  return QStringLiteral("document.querySelector('#fader%1').dataset.%2")
      .arg(fader_index)
      .arg(QString::fromLatin1(field));
}
QString Quoted(int value) { return QStringLiteral("\"%1\"").arg(value); }
QString StatusSays(const char* text) {
  return QStringLiteral("document.getElementById('status').textContent.includes('%1')")
      .arg(QString::fromUtf8(text));
}

class RemoteBrowserTest : public ConsoleTest {
 protected:
  void SetUp() override {
    Store(kRemote, "端口", port_);
    Start();
    remote_ = std::make_unique<RemoteWindow>(RemoteWindowHostOf(*form_), /*on_for_this_run=*/true);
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

  // Drags fader_index's thumb to fraction of its travel; the position the page then shows.
  int Drag(DevToolsPage& page, int fader_index, double fraction) {
    Finger finger(page, fader_index);
    finger.Press(finger.ThumbAt());
    finger.MoveTo(finger.At(fraction));
    finger.Release();
    return finger.Position();
  }
  // A drag on another fader that the console takes: whatever the page sent before has been
  // taken too (one socket, handled in order).
  void AwaitPageSettled(DevToolsPage& page, int fader_index) {
    const int position = Drag(page, fader_index, 0.5);
    ASSERT_NE(position, 255);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form_->Faders[fader_index]->Position() == position; },
                                kWatchdogMs));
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
  // Laid out anew for the landscape size before the picture.
  EXPECT_TRUE(page->WaitFor(QStringLiteral("[window.innerWidth, window.innerHeight]"),
                            QStringLiteral("[844,390]")));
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
  // It says why and tries again, and gets in once there is room.
  EXPECT_TRUE(ninth->WaitFor(StatusSays("已有8台设备连接"), "true"));
  phones.pop_back();
  EXPECT_TRUE(ninth->WaitFor(QStringLiteral("document.body.dataset.connected"), "\"true\""))
      << ninth->Evaluate(QStringLiteral("document.body.outerHTML")).toStdString();
}

TEST_F(RemoteBrowserTest, APageClosedForTooManyMessagesIsToldWhyAndComesBackAfterAWhile) {
  const auto page = browser_.OpenPage(390, 844);
  ASSERT_TRUE(page);
  // The page's socket, reachable from the test (the page keeps it to itself).
  page->Call(QStringLiteral("Page.addScriptToEvaluateOnNewDocument"),
             {{QStringLiteral("source"),
               QStringLiteral("{ const Native = WebSocket; window.sockets = [];"
                              "  window.WebSocket = function (url) { const s = new Native(url);"
                              "  window.sockets.push(s); return s; }; }")}});
  page->Call(QStringLiteral("Page.navigate"),
             {{QStringLiteral("url"), Origin() + QStringLiteral("/#") + key_}});
  ASSERT_TRUE(page->WaitFor(QStringLiteral("document.body.dataset.connected"), "\"true\""));
  // One refused request more than the server bears (all of them read before it closes: data
  // left unread would reset the connection, and the close code with it).
  page->Evaluate(QStringLiteral("(() => { for (let i = 0; i <= %1; ++i) "
                                "window.sockets[0].send('dim'); })()")
                     .arg(RemoteLimits{}.max_refusals));
  EXPECT_TRUE(page->WaitFor(QStringLiteral("document.body.dataset.closeCode"), "\"4029\""));
  EXPECT_TRUE(page->WaitFor(StatusSays("消息过多"), "true"));
  EXPECT_TRUE(page->WaitFor(QStringLiteral("window.sockets.length > 1 && "
                                           "document.body.dataset.connected"),
                            "\"true\""))
      << page->Evaluate(QStringLiteral("document.body.outerHTML")).toStdString();
}

TEST_F(RemoteBrowserTest, AFaderHeldWhileThePcMovesItShowsThePcsLevelOnceTheFingerLifts) {
  const auto page = ConnectedPage();
  ASSERT_TRUE(page);
  Finger finger(*page, 3);
  finger.Press(finger.ThumbAt());
  finger.MoveTo(finger.At(0.5));
  const int held = finger.Position();
  ASSERT_NE(held, 255);
  ASSERT_TRUE(QTest::qWaitFor([&] { return form_->Faders[3]->Position() == held; }, kWatchdogMs));

  form_->Faders[3]->SetPosition(0);   // Home on the PC
  form_->Faders[9]->SetPosition(60);  // told after it
  ASSERT_TRUE(page->WaitFor(FaderData(9, "position"), Quoted(60)));
  EXPECT_EQ(finger.Position(), held);  // the finger decides while it is down
  finger.Release();
  EXPECT_TRUE(page->WaitFor(FaderData(3, "position"), Quoted(0)));
  EXPECT_EQ(form_->Faders[3]->Position(), 0);
}

TEST_F(RemoteBrowserTest, APageSwitchOnThePcEndsADragOnThePhone) {
  const auto page = ConnectedPage();
  ASSERT_TRUE(page);
  Finger finger(*page, 0);
  finger.Press(finger.ThumbAt());
  finger.MoveTo(finger.At(0.5));
  const int held = finger.Position();
  ASSERT_NE(held, 255);
  ASSERT_TRUE(QTest::qWaitFor([&] { return form_->Faders[0]->Position() == held; }, kWatchdogMs));

  form_->PageButtons[5]->click();
  ASSERT_TRUE(page->WaitFor(FaderData(0, "channel"), Quoted(81)));
  EXPECT_TRUE(page->WaitFor(FaderData(0, "position"), Quoted(255)));
  // The same finger goes on and lifts: neither channel 81 nor channel 17 follows it.
  finger.MoveTo(finger.At(0.1));
  finger.Release();
  AwaitPageSettled(*page, 1);
  EXPECT_EQ(form_->Faders[0]->Position(), 255);
  EXPECT_EQ(finger.Position(), 255);
  EXPECT_EQ(StoredChannel(81), 255);
  EXPECT_EQ(StoredChannel(1), held);
}

// What a finger does on fader 2's track (fractions of its height from the top); nullopt: it
// starts on the thumb.
struct GestureRow {
  const char* what;
  std::optional<double> press_at;
  std::optional<double> move_to;
  bool moves_the_level;
};

class RemoteGestureTest : public RemoteBrowserTest,
                          public ::testing::WithParamInterface<GestureRow> {};

TEST_P(RemoteGestureTest, OnlyADragFromTheThumbMovesALevel) {
  const GestureRow& row = GetParam();
  const auto page = ConnectedPage();
  ASSERT_TRUE(page);
  Finger finger(*page, 2);
  finger.Press(row.press_at ? finger.At(*row.press_at) : finger.ThumbAt());
  if (row.move_to) finger.MoveTo(finger.At(*row.move_to));
  finger.Release();
  AwaitPageSettled(*page, 7);
  if (row.moves_the_level) {
    EXPECT_NEAR(finger.Position(), 255 * *row.move_to, 8);
    EXPECT_EQ(form_->Faders[2]->Position(), finger.Position());
  } else {
    EXPECT_EQ(finger.Position(), 255);
    EXPECT_EQ(form_->Faders[2]->Position(), 255);
    EXPECT_EQ(StoredChannel(3), -999);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, RemoteGestureTest,
    ::testing::Values(GestureRow{"a tap on the track", 0.4, std::nullopt, false},
                      GestureRow{"a drag that starts off the thumb", 0.3, 0.6, false},
                      GestureRow{"a drag from the thumb", std::nullopt, 0.6, true}),
    NameFromWhat());

// How a page comes to be without a console to talk to.
enum class Unreachable { kWrongKey, kRemoteOff, kConsoleGone };
struct UnconnectedRow {
  const char* what;
  Unreachable how;
  int close_code;
  const char* says;
  bool tries_again;
};

class RemoteUnconnectedTest : public RemoteBrowserTest,
                              public ::testing::WithParamInterface<UnconnectedRow> {};

TEST_P(RemoteUnconnectedTest, ThePageIsGreyedOutAndSaysWhy) {
  const UnconnectedRow& row = GetParam();
  std::unique_ptr<DevToolsPage> page;
  if (row.how == Unreachable::kWrongKey) {
    page = OpenRemotePage(QStringLiteral("0123456789abcdef0123456789abcdef"));
  } else {
    page = ConnectedPage();
    ASSERT_TRUE(page);
    if (row.how == Unreachable::kRemoteOff) {
      remote_->RemoteEnabled->click();
      ASSERT_FALSE(remote_->Server().IsRunning());
    } else {
      remote_.reset();
    }
  }
  ASSERT_TRUE(page);
  ASSERT_TRUE(page->WaitFor(QStringLiteral("document.body.dataset.closeCode"),
                            QStringLiteral("\"%1\"").arg(row.close_code)))
      << page->Evaluate(QStringLiteral("document.body.outerHTML")).toStdString();
  EXPECT_EQ(page->Evaluate(QStringLiteral("document.body.dataset.connected")), "\"false\"");
  EXPECT_TRUE(page->WaitFor(StatusSays(row.says), "true"))
      << page->Evaluate(QStringLiteral("document.getElementById('status').textContent"))
             .toStdString();
  // Nothing claims to know the PC's port, and nothing acts. The strip comes with the console's
  // first state: a page the console never answered has none, one it did keeps its strip greyed.
  EXPECT_EQ(page->Evaluate(QStringLiteral("document.getElementById('port').dataset.open")),
            "\"unknown\"");
  EXPECT_EQ(page->Evaluate(QStringLiteral("document.getElementById('clear').disabled")), "true");
  if (row.how == Unreachable::kWrongKey) {
    EXPECT_EQ(page->Evaluate(QStringLiteral("document.querySelectorAll('#pages button, "
                                            "#faders .fader').length")),
              "0");
  } else {
    EXPECT_EQ(page->Evaluate(QStringLiteral("document.getElementById('page1').disabled")), "true");
    EXPECT_EQ(Drag(*page, 2, 0.5), 255);
  }
  EXPECT_EQ(form_->Faders[2]->Position(), 255);
  EXPECT_TRUE(NothingMoreSent());
  if (row.tries_again) {
    EXPECT_TRUE(
        page->WaitFor(QStringLiteral("Number(document.body.dataset.retries) >= 1"), "true"));
    EXPECT_TRUE(page->WaitFor(StatusSays(row.says), "true"));
    EXPECT_EQ(page->Evaluate(QStringLiteral("document.body.dataset.connected")), "\"false\"");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, RemoteUnconnectedTest,
    ::testing::Values(
        UnconnectedRow{"wrong key", Unreachable::kWrongKey, 4001, "访问密钥不对", false},
        UnconnectedRow{"remote turned off", Unreachable::kRemoteOff, 4002, "远程控制已关闭", true},
        UnconnectedRow{"console gone", Unreachable::kConsoleGone, 1001, "控制台已退出", true}),
    NameFromWhat());

// The page with the looks Looks.ini holds when the console starts.
class RemoteLooksBrowserTest : public RemoteBrowserTest {
 protected:
  void SetUp() override {
    LookPositions positions{};
    positions.fill(255);
    positions[3 - 1] = 0;
    positions[20 - 1] = 100;
    // UTF-8 names: the file says so with its byte-order mark.
    std::ofstream(config_path_.parent_path() / "Looks.ini", std::ios::binary)
        << "\xEF\xBB\xBF[Looks]\r\n场景1=" << LookValueOf(positions) << "\r\n";
    RemoteBrowserTest::SetUp();
  }
  // Every frame the window logged as sent, once the output stage's job is over.
  std::vector<ArrivedFrame> AwaitJobFrames() {
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form_->Console().OutputPending(); }, kWatchdogMs));
    const QString sent = SentLine({});
    const QStringList lines = LogLines();
    const auto count = std::count_if(lines.begin(), lines.end(),
                                     [&](const QString& line) { return line.startsWith(sent); });
    return AwaitFrames(static_cast<std::size_t>(count));
  }
  // The level the box got last for channel; -1: none.
  static int LastLevel(const std::vector<ArrivedFrame>& frames, int channel) {
    for (auto frame = frames.rbegin(); frame != frames.rend(); ++frame) {
      const Bytes& raw = frame->raw;
      if (raw.size() == 8 && raw[3] == 0x0A && raw[4] * 256 + raw[5] == channel) return raw[6];
    }
    return -1;
  }
  // The PC's key, as the operator presses it on the main window.
  void Press(const QKeySequence& keys) {
    for (QShortcut* shortcut : form_->findChildren<QShortcut*>()) {
      if (shortcut->key() == keys && shortcut->parent() == form_.get()) {
        emit shortcut->activated();
        return;
      }
    }
    ADD_FAILURE() << "no shortcut " << keys.toString().toStdString();
  }
  // A finger on the master's thumb, dragged to fraction of the slider's width.
  void DragMaster(DevToolsPage& page, double fraction) {
    page.Call(QStringLiteral("Page.bringToFront"));
    const QJsonObject box =
        QJsonDocument::fromJson(
            page.Evaluate(QStringLiteral(
                              "(() => { const r = document.getElementById('master')"
                              ".getBoundingClientRect(); const t = document.querySelector("
                              "'#master .thumb').getBoundingClientRect(); return {x: r.x, w: "
                              "r.width, y: r.y + r.height / 2, thumb: t.x + t.width / 2}; })()"))
                .toUtf8())
            .object();
    const double y = box.value(QLatin1String("y")).toDouble();
    const double from = box.value(QLatin1String("thumb")).toDouble();
    const double to = box.value(QLatin1String("x")).toDouble() +
                      box.value(QLatin1String("w")).toDouble() * fraction;
    const auto mouse = [&](const char* type, double x) {
      page.Call(QStringLiteral("Input.dispatchMouseEvent"),
                {{QStringLiteral("type"), QString::fromLatin1(type)},
                 {QStringLiteral("x"), x},
                 {QStringLiteral("y"), y},
                 {QStringLiteral("button"), QStringLiteral("left")},
                 {QStringLiteral("buttons"), 1},
                 {QStringLiteral("clickCount"), 1}});
    };
    mouse("mousePressed", from);
    for (int step = 1; step <= 10; ++step) mouse("mouseMoved", from + (to - from) * step / 10);
    mouse("mouseReleased", to);
  }
};

TEST_F(RemoteLooksBrowserTest, ThePageRecallsALookOverItsFadeTimeAndShowsTheBlackoutOfThePc) {
  const auto page = ConnectedPage();
  ASSERT_TRUE(page);
  EXPECT_EQ(page->Evaluate(QStringLiteral("document.getElementById('look1').textContent")),
            QStringLiteral("\"场景1\""));

  // The fade time typed on the phone is the book's, the one the PC's looks take too.
  page->Evaluate(
      QStringLiteral("(() => { const input = document.getElementById('fade-time');"
                     " input.value = '0.3'; input.dispatchEvent(new Event('change'));"
                     " })()"));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return form_->Book()->FadeTime() == std::chrono::milliseconds(300); }, kWatchdogMs));

  page->Evaluate(QStringLiteral("document.getElementById('look1').click()"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return form_->Faders[2]->Position() == 0; }, kWatchdogMs));
  std::vector<ArrivedFrame> frames = AwaitJobFrames();
  EXPECT_EQ(LastLevel(frames, 3), 255);
  EXPECT_EQ(LastLevel(frames, 20), 155);
  EXPECT_EQ(StoredChannel(3), 0);
  EXPECT_EQ(StoredChannel(20), 100);
  EXPECT_TRUE(page->WaitFor(FaderData(2, "position"), Quoted(0)));

  // Blackout from the PC's key: one clear, and the page shows it.
  const std::size_t before_blackout = frames.size();
  Press(QKeySequence(Qt::CTRL | Qt::Key_B));
  frames = AwaitFrames(before_blackout + 1);
  EXPECT_EQ(frames.back().raw, (Bytes{0xAC, 0x25, 0x26, 0x0C, 0x0D}));
  EXPECT_TRUE(page->WaitFor(QStringLiteral("document.body.dataset.blackout"), "\"true\""));
  EXPECT_EQ(page->Evaluate(
                QStringLiteral("document.getElementById('blackout').getAttribute('aria-pressed')")),
            "\"true\"");

  // The page's toggle releases it: the lit channels go back on the box.
  page->Evaluate(QStringLiteral("document.getElementById('blackout').click()"));
  EXPECT_TRUE(page->WaitFor(QStringLiteral("document.body.dataset.blackout"), "\"false\""));
  EXPECT_FALSE(form_->Console().Output().blackout);
  frames = AwaitJobFrames();
  EXPECT_EQ(frames.size(), before_blackout + 3);
  EXPECT_EQ(LastLevel(frames, 3), 255);
  EXPECT_EQ(LastLevel(frames, 20), 155);

  // The master from the page's slider: the box gets each level times it.
  DragMaster(*page, 0.5);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return QString::number(form_->Console().Output().master_percent) ==
               page->Evaluate(QStringLiteral("document.getElementById('master').dataset.value"))
                   .remove('"');
      },
      kWatchdogMs));
  const int master = form_->Console().Output().master_percent;
  EXPECT_GT(master, 30);
  EXPECT_LT(master, 70);
  frames = AwaitJobFrames();
  EXPECT_EQ(LastLevel(frames, 3), MasteredLevel(255, master));
  EXPECT_EQ(LastLevel(frames, 20), MasteredLevel(155, master));
  EXPECT_EQ(StoredChannel(3), 0) << "the positions keep their values";
  EXPECT_TRUE(NothingMoreSent());
  ExpectOnlyOwnAddress(*page);
}

}  // namespace
