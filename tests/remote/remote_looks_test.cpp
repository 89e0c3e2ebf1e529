// The phone's looks, fade, blackout and master over loopback on the console core and its look
// book: what a request does on the line and in the store, what every phone hears, and that a
// request the console does not take (a look it has not, a list changed since, a value beyond
// its range) is refused and answered with the state.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "console/step_timer.h"
#include "remote/access_key.h"
#include "remote/remote_message.h"
#include "remote/remote_server.h"
#include "remote_fixture.h"
#include "tests/support/test_names.h"
#include "websocket_phone.h"

namespace {

using std::chrono::milliseconds;

// The console's output jobs one step per pass of the event loop, as the window runs them.
class LoopStepTimer final : public StepTimer {
 public:
  explicit LoopStepTimer(std::vector<std::string>& failures) : failures_(failures) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      try {
        step_();
      } catch (const std::exception& failure) {
        failures_.push_back(failure.what());
      }
    });
  }
  void Start(int interval_ms, std::function<void()> step) override {
    step_ = std::move(step);
    timer_.start(interval_ms);
  }
  void Stop() override { timer_.stop(); }
  bool IsActive() const override { return timer_.isActive(); }

 private:
  QTimer timer_;
  std::function<void()> step_;
  std::vector<std::string>& failures_;
};

QJsonObject Json(const std::string& message) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(message)).object();
}

std::vector<QJsonObject> OfType(const Phone& phone, const char* type) {
  std::vector<QJsonObject> found;
  for (const std::string& message : phone.messages) {
    const QJsonObject json = Json(message);
    if (json.value(QLatin1String("type")).toString() == QLatin1String(type)) found.push_back(json);
  }
  return found;
}

QStringList Names(const QJsonObject& looks) {
  QStringList names;
  for (const QJsonValue& name : looks.value(QLatin1String("names")).toArray()) {
    names << name.toString();
  }
  return names;
}

// Two looks in the book: 场景1 raises channels 3 and 20, 场景2 channel 3 halfway.
std::vector<Look> TwoLooks() {
  return {LookOf("场景1", {{3, 0}, {20, 100}}), LookOf("场景2", {{3, 128}})};
}

class RemoteLooksTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(server_->Start({false, 0}, key_)); }
  std::unique_ptr<Phone> PhoneWithKey() {
    auto phone =
        std::make_unique<Phone>(QStringLiteral("http://127.0.0.1:%1").arg(server_->Port()));
    EXPECT_TRUE(phone->Open(server_->Port()));
    phone->Send("key " + key_);
    EXPECT_TRUE(phone->WaitForMessages(1));
    return phone;
  }
  // Whatever phone sent before has been handled: a master the console does not take is
  // answered with the state, after everything before it.
  void Settle(Phone& phone) {
    const std::size_t states = OfType(phone, "state").size();
    phone.Send("master 999");
    ASSERT_TRUE(QTest::qWaitFor([&] { return OfType(phone, "state").size() > states; },
                                Phone::kWatchdogMs));
  }

  std::string key_ = MakeAccessKey();
  RemoteCore core_{TwoLooks()};
  std::unique_ptr<RemoteServer> server_ = std::make_unique<RemoteServer>(core_.adapter);
};

TEST_F(RemoteLooksTest, TheFirstStateCarriesTheLooksTheFadeAndTheOutput) {
  core_.book.SetFadeTime(milliseconds(2500));
  core_.rig.console.SetMaster(70);
  const auto phone = PhoneWithKey();
  const QJsonObject state = Json(phone->messages[0]);
  EXPECT_EQ(Names(state.value(QLatin1String("looks")).toObject()),
            (QStringList{QStringLiteral("场景1"), QStringLiteral("场景2")}));
  EXPECT_EQ(state.value(QLatin1String("fade")).toObject().value(QLatin1String("time")).toInt(),
            2500);
  EXPECT_EQ(state.value(QLatin1String("output")).toObject(),
            (QJsonObject{{QStringLiteral("blackout"), false}, {QStringLiteral("master"), 70}}));
  const QJsonObject layout = state.value(QLatin1String("layout")).toObject();
  EXPECT_EQ(layout.value(QLatin1String("master")).toInt(), 100);
  EXPECT_EQ(layout.value(QLatin1String("longest_fade")).toInt(), 3600000);
}

// What a phone's requests do; before: the PC's steps once both phones are in.
struct RequestRow {
  const char* what;
  std::function<void(RemoteCore&)> before;
  std::vector<std::string> requests;
  std::vector<std::string> frames;
  int refused;
  int states;  // the requests the console did not take are answered with the state
  OutputState output;
  int fade_ms;
  const char* heard;  // what the other phone is told (its last message but the settling one's)
};

void PrintTo(const RequestRow& row, std::ostream* out) { *out << row.what; }

class RemoteRequestTest : public RemoteLooksTest,
                          public ::testing::WithParamInterface<RequestRow> {};

TEST_P(RemoteRequestTest, GoesThroughTheConsoleOrIsRefused) {
  const RequestRow& row = GetParam();
  const auto phone = PhoneWithKey();
  const auto watcher = PhoneWithKey();
  if (row.before) {
    row.before(core_);
    core_.rig.Restart();
  }
  for (const std::string& request : row.requests) phone->Send(request);
  Settle(*phone);
  EXPECT_FALSE(phone->closed);
  EXPECT_EQ(core_.Frames(), row.frames);
  EXPECT_EQ(server_->RefusedCount(), row.refused + 1);
  // The first state, the answers and the settling one.
  EXPECT_EQ(OfType(*phone, "state").size(), static_cast<std::size_t>(row.states + 2));
  EXPECT_EQ(core_.rig.console.Output(), row.output);
  EXPECT_EQ(core_.book.FadeTime(), milliseconds(row.fade_ms));
  EXPECT_TRUE(core_.failures.empty());
  if (row.heard[0] != '\0') {
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          return std::find(watcher->messages.begin(), watcher->messages.end(), row.heard) !=
                 watcher->messages.end();
        },
        Phone::kWatchdogMs))
        << row.heard;
  }
}

constexpr OutputState kFull{100, false};
const std::function<void(RemoteCore&)> kChannel5Up = [](RemoteCore& core) {
  core.rig.console.MoveFader(4, 0);
};

INSTANTIATE_TEST_SUITE_P(
    Table, RemoteRequestTest,
    ::testing::Values(
        RequestRow{"recall at once",
                   nullptr,
                   {"recall 1 0"},
                   {"AC 25 26 0A 00 03 FF 0D", "AC 25 26 0A 00 14 9B 0D"},
                   0,
                   0,
                   kFull,
                   0,
                   "{\"type\":\"fade\",\"time\":0,\"running\":false,\"progress\":100}"},
        RequestRow{"recall the second look",
                   nullptr,
                   {"recall 2 0"},
                   {"AC 25 26 0A 00 03 7F 0D"},
                   0,
                   0,
                   kFull,
                   0,
                   ""},
        RequestRow{
            "recall a look the book has not", nullptr, {"recall 3 0"}, {}, 1, 1, kFull, 0, ""},
        RequestRow{"recall of a list changed since",
                   [](RemoteCore& core) { core.book.Rename("场景1", "开场"); },
                   {"recall 1 0"},
                   {},
                   1,
                   1,
                   kFull,
                   0,
                   "{\"type\":\"looks\",\"list\":1,\"names\":[\"开场\",\"场景2\"]}"},
        RequestRow{"recall of the list as it is now",
                   [](RemoteCore& core) { core.book.Remove("场景1"); },
                   {"recall 1 1"},
                   {"AC 25 26 0A 00 03 7F 0D"},
                   0,
                   0,
                   kFull,
                   0,
                   ""},
        RequestRow{"recall look 0", nullptr, {"recall 0 0"}, {}, 1, 0, kFull, 0, ""},
        RequestRow{"fade time",
                   nullptr,
                   {"fade 1500"},
                   {},
                   0,
                   0,
                   kFull,
                   1500,
                   "{\"type\":\"fade\",\"time\":1500,\"running\":false,\"progress\":0}"},
        RequestRow{
            "fade time the longest", nullptr, {"fade 3600000"}, {}, 0, 0, kFull, 3600000, ""},
        RequestRow{
            "fade time beyond the longest", nullptr, {"fade 3600001"}, {}, 1, 1, kFull, 0, ""},
        RequestRow{"fade time in seconds", nullptr, {"fade 1.5"}, {}, 1, 0, kFull, 0, ""},
        RequestRow{"blackout",
                   kChannel5Up,
                   {"blackout 1"},
                   {"AC 25 26 0C 0D"},
                   0,
                   0,
                   {100, true},
                   0,
                   "{\"type\":\"output\",\"blackout\":true,\"master\":100}"},
        RequestRow{"blackout twice is one",
                   kChannel5Up,
                   {"blackout 1", "blackout 1"},
                   {"AC 25 26 0C 0D"},
                   0,
                   0,
                   {100, true},
                   0,
                   ""},
        RequestRow{"blackout and its release",
                   kChannel5Up,
                   {"blackout 1", "blackout 0"},
                   {"AC 25 26 0C 0D", "AC 25 26 0A 00 05 FF 0D"},
                   0,
                   0,
                   kFull,
                   0,
                   "{\"type\":\"output\",\"blackout\":false,\"master\":100}"},
        RequestRow{"blackout 2", kChannel5Up, {"blackout 2"}, {}, 1, 0, kFull, 0, ""},
        RequestRow{"master half",
                   kChannel5Up,
                   {"master 50"},
                   {"AC 25 26 0A 00 05 80 0D"},
                   0,
                   0,
                   {50, false},
                   0,
                   "{\"type\":\"output\",\"blackout\":false,\"master\":50}"},
        RequestRow{"master at 0 and back",
                   kChannel5Up,
                   {"master 0", "master 100"},
                   {"AC 25 26 0A 00 05 00 0D", "AC 25 26 0A 00 05 FF 0D"},
                   0,
                   0,
                   kFull,
                   0,
                   ""},
        RequestRow{"master beyond full", kChannel5Up, {"master 101"}, {}, 1, 1, kFull, 0, ""},
        RequestRow{"master negative", kChannel5Up, {"master -1"}, {}, 1, 0, kFull, 0, ""},
        RequestRow{"stop with no fade", nullptr, {"stop"}, {}, 0, 0, kFull, 0, ""}),
    NameFromWhat());

// The longest list is larger than what a phone may leave unread: it goes whole all the same, to
// a phone that connects and to every phone when it changes.
TEST(RemoteLongListTest, AThousandLooksOfLongNamesReachThePhonesWhole) {
  std::vector<Look> looks;
  std::string name;
  for (int i = 0; i < 28; ++i) name += "灯";
  for (int i = 0; i < 1000; ++i) looks.push_back(LookOf(name + std::to_string(1000 + i)));
  RemoteCore core(std::move(looks));
  RemoteServer server(core.adapter);
  const std::string key = MakeAccessKey();
  ASSERT_FALSE(server.Start({false, 0}, key));
  Phone phone(QStringLiteral("http://127.0.0.1:%1").arg(server.Port()));
  ASSERT_TRUE(phone.Open(server.Port()));
  phone.Send("key " + key);
  ASSERT_TRUE(phone.WaitForMessages(1));
  ASSERT_GT(phone.messages[0].size(), static_cast<std::size_t>(RemoteLimits{}.max_unsent_bytes));
  EXPECT_EQ(Names(Json(phone.messages[0]).value(QLatin1String("looks")).toObject()).size(), 1000);

  core.book.Remove(name + "1000");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !OfType(phone, "looks").empty() || phone.closed; },
                              Phone::kWatchdogMs));
  EXPECT_FALSE(phone.closed);
  EXPECT_EQ(Names(OfType(phone, "looks").back()).size(), 999);
}

// A recall's moves are the look's: the phone that asked is told them as the others are, not as
// moves of its own (which its page takes for its thumb's, and leaves).
TEST_F(RemoteLooksTest, ThePhoneThatRecallsHearsTheLooksMovesAsEveryPhoneDoes) {
  const auto phone = PhoneWithKey();
  phone->Send("recall 1 0");
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return std::find(phone->messages.begin(), phone->messages.end(), FaderMessage(2, 3, 0)) !=
               phone->messages.end();
      },
      Phone::kWatchdogMs));
  EXPECT_EQ(std::find(phone->messages.begin(), phone->messages.end(),
                      FaderMessage(2, 3, 0, /*own=*/true)),
            phone->messages.end());
}

// The list follows the book, whoever changes it: the PC, or a phone's clear-all that keeps the
// picture before it.
TEST_F(RemoteLooksTest, EveryPhoneHearsTheListAsTheBookHasIt) {
  const auto phone = PhoneWithKey();
  core_.rig.console.MoveFader(0, 10);
  const std::string recorded = core_.book.Record();
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return OfType(*phone, "looks").size() == 1; }, Phone::kWatchdogMs));
  EXPECT_EQ(Names(OfType(*phone, "looks").back()),
            (QStringList{QStringLiteral("场景1"), QStringLiteral("场景2"),
                         QString::fromStdString(recorded)}));
  EXPECT_EQ(OfType(*phone, "looks").back().value(QLatin1String("list")).toInt(), 1);

  phone->Send("clear");
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return OfType(*phone, "looks").size() == 2; }, Phone::kWatchdogMs));
  EXPECT_EQ(Names(OfType(*phone, "looks").back()).back(), QStringLiteral("清空前"));
  EXPECT_EQ(OfType(*phone, "looks").back().value(QLatin1String("list")).toInt(), 2);
  // The look kept is the one the clear took away, and the new list recalls it.
  phone->Send("recall 4 2");
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return core_.rig.console.Position(0) == 10; }, Phone::kWatchdogMs));
}

// With the window's timer the fade runs between the phones' messages: a phone hears it begin
// and come on, and ends it where it stands.
TEST_F(RemoteLooksTest, AFadeFromAPhoneIsHeardAndAnotherPhoneStopsItWhereItStands) {
  LoopStepTimer timer(core_.failures);
  core_.rig.console.SetOutputTimer(&timer);
  const auto phone = PhoneWithKey();
  const auto watcher = PhoneWithKey();
  phone->Send("fade 600000");
  phone->Send("recall 1 0");
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const auto fades = OfType(*watcher, "fade");
        return !fades.empty() && fades.back().value(QLatin1String("progress")).toInt() >= 1;
      },
      Phone::kWatchdogMs));
  EXPECT_TRUE(core_.rig.console.Fading());
  watcher->Send("stop");
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const auto fades = OfType(*phone, "fade");
        return !fades.empty() && !fades.back().value(QLatin1String("running")).toBool();
      },
      Phone::kWatchdogMs));
  EXPECT_FALSE(core_.rig.console.Fading());
  const int stood = core_.rig.console.Position(2);
  EXPECT_GT(stood, 0);
  EXPECT_LT(stood, 255);
  // The progress only goes forward, a whole percent at a time at most once each.
  const auto fades = OfType(*phone, "fade");
  int before = -1;
  for (const QJsonObject& fade : fades) {
    if (!fade.value(QLatin1String("running")).toBool()) continue;
    const int progress = fade.value(QLatin1String("progress")).toInt();
    EXPECT_GT(progress, before);
    before = progress;
  }
  EXPECT_LT(fades.size(), 103u);
  // Nothing more goes out once it stands.
  const std::size_t frames = core_.Frames().size();
  Settle(*phone);
  EXPECT_EQ(core_.Frames().size(), frames);
  EXPECT_EQ(core_.rig.console.Position(2), stood);
  EXPECT_TRUE(core_.failures.empty());
  core_.rig.console.SetOutputTimer(nullptr);
}

}  // namespace
