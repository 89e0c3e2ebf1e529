#pragma once
// The OSC surface on the console core: the socket's commands go to the core as the mouse's
// operations do (moves and page steps through the core's pending moves, so an OSC move gets the
// same pacing, frame, log line and stored position; the rest in the order they came), and what
// the core reports goes back, coalesced per address and beat, to each sender heard from lately
// (or to one fixed destination). A sender is not sent back its own moves; a new one, or one that
// asks, gets the whole state. Runs on the console's thread, in its event loop.

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "console/channel_console.h"
#include "console/look_book.h"
#include "osc/feedback_coalescer.h"
#include "osc/feedback_encoder.h"
#include "osc/socket/osc_socket.h"

class OscSurface final : public QObject, private ConsoleObserver {
 public:
  // Runs an operation inside the program's error boundary: a failure ends it with the error box.
  using Guarded = std::function<void(const std::function<void()>& operation)>;

  // Feedback of one address goes at most once a beat.
  static constexpr std::chrono::milliseconds kBeat{20};
  // A sender not heard from for this long gets no more feedback.
  static constexpr std::chrono::minutes kSenderLifetime{5};
  // Senders kept at once; a new one past this replaces the one heard from longest ago.
  static constexpr std::size_t kMaxSenders = OscSocket::kMaxPeers;
  // Clear-alls and recalls of one sender waiting at once; more are dropped.
  static constexpr int kMaxStepsWaiting = 8;
  // Lines kept for the window's list of messages received.
  static constexpr std::size_t kRecentLines = 100;

  // console: restored already (after the main window's FormCreate). looks: the console's look
  // book, which /lumoset/look recalls from (nullptr: none; a look by number is not there).
  OscSurface(ChannelConsole& console, LookBook* looks, Guarded guarded);
  ~OscSurface() override;
  OscSurface(const OscSurface&) = delete;
  OscSurface& operator=(const OscSurface&) = delete;

  // Listens on address:port (port 0: any free one); false with the reason in *error.
  bool Open(const QHostAddress& address, quint16 port, QString* error);
  void Close();
  bool IsOpen() const { return socket_.IsOpen(); }
  quint16 Port() const { return socket_.Port(); }
  void SetAdmission(OscSenderAdmission admission) { socket_.SetAdmission(std::move(admission)); }
  // Feedback to each sender heard from lately, at its address on reply_port.
  void FeedbackToSenders(quint16 reply_port);
  // Feedback to host:port only, whoever sends.
  void FeedbackTo(const QHostAddress& host, quint16 port);

  const OscSocket& Socket() const { return socket_; }
  // The last messages received, oldest first: time, sender, address and values.
  const std::deque<QString>& RecentLines() const { return recent_; }
  // Told after each datagram from an admitted sender (the window's list).
  std::function<void()> heard;

 private:
  // The page a sender's requests waiting in the core's pending moves add up to.
  struct PageWish {
    std::optional<int> page;  // none: the page shown when the step runs
    int steps = 0;
  };
  struct Sender {
    QHostAddress address;
    std::chrono::steady_clock::time_point last_heard;
    OscFeedbackCoalescer feedback;  // when the feedback goes to the senders
    // Waiting in the core's pending moves, each at most once (the latest value): a flood of
    // them costs one step.
    std::optional<PageWish> page;
    std::optional<bool> blackout;
    std::optional<int> master_percent;
    int steps_waiting = 0;  // clear-alls and recalls
  };

  Sender& SenderAt(const QHostAddress& address);
  void DropSender(std::size_t index);
  void DropQuietSenders();
  void Received(const std::vector<OscCommand>& commands, const OscPeer& peer);
  void Apply(const OscCommand& command, Sender& sender);
  void WantPage(Sender& sender, std::optional<int> page, int direction);
  void Step(std::function<void()> step, const void* origin);
  // A clear-all or a recall, unless too many of the sender's wait already.
  void CappedStep(Sender& sender, std::function<void(const void* origin)> step);
  void PostDrain();
  void Note(const OscCommand& command, const OscPeer& peer);

  // Feedback: to every destination but origin's own (the sender's move, which it holds).
  void Offer(std::vector<OscMessage> messages, const void* origin);
  void WholeStateFor(Sender& sender);
  OscConsoleState State() const;
  void PostFlush();
  void Flush();

  // ConsoleObserver.
  void FaderMoved(int fader_index, int channel, int position, const void* origin) override;
  void PageShown(int page, const void* origin) override;
  void OutputChanged(const OutputState& output, const void* origin) override;
  void LineStateChanged(LineState state) override;

  ChannelConsole& console_;
  LookBook* looks_;
  Guarded guarded_;
  OscSocket socket_;
  OscFeedbackEncoder encoder_;
  std::vector<std::unique_ptr<Sender>> senders_;  // the origin of a sender's commands is its own
  quint16 reply_port_ = 9000;
  std::optional<OscPeer> fixed_;  // feedback to this destination alone
  OscFeedbackCoalescer fixed_feedback_;
  int page_shown_;
  bool drain_posted_ = false;
  QTimer beat_;
  QTimer quiet_senders_;
  std::deque<QString> recent_;
};
