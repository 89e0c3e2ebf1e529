/*
 * Carries commands from the socket into the console core and the core's reports back out as
 * feedback. Commands are noted for the window, then those that change the console wait in the
 * core's pending moves, which PostDrain works off one per pass. Observer calls become messages
 * that Offer puts into one coalescer per sender, or into a single one for a fixed destination, and
 * Flush sends them in beats. The address of a Sender object serves as origin: it ties waiting
 * steps to their sender and tells a sender's own changes from those of others.
 */
#include "osc/window/osc_surface.h"

#include <QDateTime>
#include <QMetaObject>
#include <algorithm>
#include <string_view>
#include <utility>
#include <variant>

#include "console/line_state.h"
#include "console/move_coalescer.h"
#include "osc/window/osc_texts.h"

namespace {

QString ValueText(const OscValue& value) {
  if (const auto* f = std::get_if<float>(&value)) return QString::number(*f, 'g', 6);
  if (const auto* i = std::get_if<std::int32_t>(&value)) return QString::number(*i);
  // Strings only get this far. std::get throws on any other kind, so a type added to OscValue
  // needs its own branch above.
  return QString::fromStdString(std::get<std::string>(value));
}

constexpr int kPermillePerPercent = 10;

}  // namespace

OscSurface::OscSurface(ChannelConsole& console, LookBook* looks, Guarded guarded)
    : console_(console),
      looks_(looks),
      guarded_(std::move(guarded)),
      page_shown_(console.CurrentPage()) {
  socket_.commands = [this](const std::vector<OscCommand>& commands, const OscPeer& peer) {
    Received(commands, peer);
  };
  // Senders are told apart by address alone: two ports of one device are two peers to the socket
  // but one Sender, and the first datagram from each port brings the whole state.
  socket_.new_peer = [this](const OscPeer& peer) { WholeStateFor(SenderAt(peer.address)); };
  // Single shot, because Flush starts the next beat itself when it has sent something.
  beat_.setSingleShot(true);
  beat_.setInterval(kBeat);
  connect(&beat_, &QTimer::timeout, this, &OscSurface::Flush);
  quiet_senders_.setInterval(std::chrono::seconds(10));
  connect(&quiet_senders_, &QTimer::timeout, this, &OscSurface::DropQuietSenders);
  console_.AddObserver(this);
}

OscSurface::~OscSurface() {
  console_.RemoveObserver(this);
  // What waits in the core's pending moves holds this surface and its senders.
  console_.PendingMoves().Forget(this);
  for (const auto& sender : senders_) console_.PendingMoves().Forget(sender.get());
}

bool OscSurface::Open(const QHostAddress& address, quint16 port, QString* error) {
  Close();
  if (!socket_.Open(port, error, address)) return false;
  quiet_senders_.start();
  return true;
}

void OscSurface::Close() {
  socket_.Close();
  // The senders then go one by one through DropSender, since steps waiting in the core still refer
  // to them.
  quiet_senders_.stop();
  while (!senders_.empty()) DropSender(senders_.size() - 1);
}

void OscSurface::FeedbackToSenders(quint16 reply_port) {
  reply_port_ = reply_port;
  // An empty fixed_ is what turns Offer, WholeStateFor and Flush back to the senders' own
  // coalescers.
  fixed_.reset();
}

void OscSurface::FeedbackTo(const QHostAddress& host, quint16 port) {
  fixed_ = OscPeer{host, port};
  fixed_feedback_ = OscFeedbackCoalescer();
  fixed_feedback_.Offer(encoder_.WholeState(State()));
  PostFlush();
}

OscSurface::Sender& OscSurface::SenderAt(const QHostAddress& address) {
  const auto now = std::chrono::steady_clock::now();
  for (const auto& sender : senders_) {
    // Tolerant, so an IPv4 address and its IPv4-mapped form find the same sender.
    if (sender->address.isEqual(address, QHostAddress::TolerantConversion)) {
      sender->last_heard = now;
      return *sender;
    }
  }
  if (senders_.size() >= kMaxSenders) {
    const auto oldest = std::min_element(
        senders_.begin(), senders_.end(),
        [](const auto& a, const auto& b) { return a->last_heard < b->last_heard; });
    DropSender(static_cast<std::size_t>(oldest - senders_.begin()));
  }
  auto sender = std::make_unique<Sender>();
  sender->address = address;
  sender->last_heard = now;
  // Held by pointer: the vector may move its elements, but the Sender itself stays put, as origins
  // and captured references need.
  senders_.push_back(std::move(sender));
  return *senders_.back();
}

void OscSurface::DropSender(std::size_t index) {
  // Has to come before the erase: waiting steps hold a reference to this sender and would
  // otherwise run on a destroyed object.
  console_.PendingMoves().Forget(senders_[index].get());
  senders_.erase(senders_.begin() + static_cast<std::ptrdiff_t>(index));
}

void OscSurface::DropQuietSenders() {
  const auto cutoff = std::chrono::steady_clock::now() - kSenderLifetime;
  // From the end, so that an erase does not shift the senders still to be looked at.
  for (std::size_t i = senders_.size(); i-- > 0;) {
    if (senders_[i]->last_heard < cutoff) DropSender(i);
  }
}

void OscSurface::Received(const std::vector<OscCommand>& commands, const OscPeer& peer) {
  Sender& sender = SenderAt(peer.address);
  for (const OscCommand& command : commands) {
    // Noted before it is applied, so the list also shows commands that Apply then drops.
    Note(command, peer);
    Apply(command, sender);
  }
  if (heard) heard();
}

void OscSurface::Note(const OscCommand& command, const OscPeer& peer) {
  // Rebuilt from the parsed command, so the list shows the encoder's form of it and not the bytes
  // received.
  const OscMessage message = encoder_.MessageFor(command);
  QString line = QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz  ")) +
                 peer.address.toString() + QStringLiteral("  ") +
                 QString::fromStdString(message.address);
  for (const OscValue& value : message.values) line += u' ' + ValueText(value);
  if (const auto* look = std::get_if<OscRecallLook>(&command)) {
    // look_index counts from 0: with 12 looks, 11 is the last one and 12 gets the remark.
    if (looks_ == nullptr || look->look_index >= static_cast<int>(looks_->Looks().size())) {
      line += QString::fromUtf8(kOscNoSuchLook);
    }
  }
  recent_.push_back(line);
  while (recent_.size() > kRecentLines) recent_.pop_front();
}

// Apart from a request for the state, which is answered here, nothing acts on the console yet:
// commands wait in the core's pending moves with the sender as their origin.
void OscSurface::Apply(const OscCommand& command, Sender& sender) {
  const void* origin = &sender;
  MoveCoalescer& moves = console_.PendingMoves();
  if (const auto* fader = std::get_if<OscMoveFader>(&command)) {
    if (moves.SubmitFaderMove(console_, fader->fader_index, fader->position, origin)) PostDrain();
  } else if (const auto* move = std::get_if<OscMoveChannel>(&command)) {
    // The channel itself, shown or not by the time it is applied.
    if (moves.SubmitAnyChannel(move->channel_index + 1, move->position, origin)) PostDrain();
  } else if (const auto* page = std::get_if<OscShowPage>(&command)) {
    WantPage(sender, page->page, 0);
  } else if (const auto* step = std::get_if<OscStepPage>(&command)) {
    WantPage(sender, std::nullopt, step->direction);
  } else if (std::holds_alternative<OscClearAll>(command)) {
    CappedStep(sender, [this](const void* by) { console_.ClearAll(by); });
  } else if (const auto* look = std::get_if<OscRecallLook>(&command)) {
    if (looks_ == nullptr) return;
    std::optional<std::chrono::milliseconds> fade;
    if (look->fade_millis) fade = std::chrono::milliseconds(*look->fade_millis);
    CappedStep(sender, [this, number = look->look_index + 1, fade](const void* by) {
      looks_->RecallLook(number, fade, by);
    });
  } else if (const auto* blackout = std::get_if<OscSetBlackout>(&command)) {
    // A newer value overwrites the waiting one and keeps its place in the queue: on, clear all,
    // off runs as off, then clear all.
    const bool waiting = sender.blackout.has_value();
    sender.blackout = blackout->on;
    if (!waiting) {
      // The exchange empties the slot before the console is told, so a value that comes later
      // queues a step of its own.
      Step([this, &sender] { console_.SetBlackout(*std::exchange(sender.blackout, {}), &sender); },
           origin);
    }
  } else if (const auto* master = std::get_if<OscSetMaster>(&command)) {
    const bool waiting = sender.master_percent.has_value();
    // Rounds to the nearest percent, halves up: 754 gives 75 and 755 gives 76.
    sender.master_percent = (master->permille + kPermillePerPercent / 2) / kPermillePerPercent;
    if (!waiting) {
      Step([this,
            &sender] { console_.SetMaster(*std::exchange(sender.master_percent, {}), &sender); },
           origin);
    }
  } else if (std::holds_alternative<OscSendState>(command)) {
    WholeStateFor(sender);
  }
}

// A sender's page requests wait as one step, which goes where the page they add up to is: a
// number sets it, next and previous step from it over the pages that may be shown, as a fader
// box's bank buttons do.
void OscSurface::WantPage(Sender& sender, std::optional<int> page, int direction) {
  const bool waiting = sender.page.has_value();
  if (page) {
    // A number discards the steps asked for before it: next, then 5, then next twice waits as page
    // 5 and 2 steps.
    sender.page = PageWish{*page, 0};
  } else if (waiting) {
    sender.page->steps += direction;
  } else {
    sender.page = PageWish{std::nullopt, direction};
  }
  if (waiting) return;
  Step(
      [this, &sender] {
        const PageWish wish = *std::exchange(sender.page, {});
        // Without a number the page is looked up now and not when the request came, so the steps
        // count from whatever page is shown by then.
        const int from = wish.page.value_or(console_.CurrentPage());
        console_.ShowPage(wish.steps == 0 ? from : console_.PageSteppedFrom(from, wish.steps),
                          &sender);
      },
      &sender);
}

void OscSurface::CappedStep(Sender& sender, std::function<void(const void* origin)> step) {
  if (sender.steps_waiting >= kMaxStepsWaiting) return;
  ++sender.steps_waiting;
  Step(
      [&sender, step = std::move(step)] {
        // Counted down before the step runs, so a step that fails does not keep its place among
        // the eight.
        --sender.steps_waiting;
        step(&sender);
      },
      &sender);
}

void OscSurface::Step(std::function<void()> step, const void* origin) {
  // The origin has to be the sender that the step captures, because Forget finds the waiting steps
  // by it when the sender goes.
  if (console_.PendingMoves().SubmitStep(std::move(step), origin)) PostDrain();
}

// One pass waiting at a time, behind what the event loop already holds, so that the window's
// own events come between the moves.
void OscSurface::PostDrain() {
  if (drain_posted_) return;
  drain_posted_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Lowered first, so that a move submitted while this one runs can post the next pass.
        drain_posted_ = false;
        guarded_([this] { console_.PendingMoves().DrainOne(console_); });
        // A failure ends inside guarded_, so the passes go on for whatever still waits.
        if (!console_.PendingMoves().Empty()) PostDrain();
      },
      Qt::QueuedConnection);
}

void OscSurface::Offer(std::vector<OscMessage> messages, const void* origin) {
  if (fixed_) {
    // A sender at the fixed destination holds its own moves.
    const bool own = std::any_of(senders_.begin(), senders_.end(), [&](const auto& sender) {
      // A null origin matches no sender, so changes reported with it are offered to everyone.
      return sender.get() == origin &&
             sender->address.isEqual(fixed_->address, QHostAddress::TolerantConversion);
    });
    for (OscMessage& m : messages) {
      if (own) {
        fixed_feedback_.Settle(m);
      } else {
        fixed_feedback_.Offer(std::move(m));
      }
    }
  } else {
    for (const auto& sender : senders_) {
      for (const OscMessage& m : messages) {
        if (sender.get() == origin) {
          sender->feedback.Settle(m);
        } else {
          sender->feedback.Offer(m);
        }
      }
    }
  }
  PostFlush();
}

void OscSurface::WholeStateFor(Sender& sender) {
  // With a fixed destination the state goes there, even when it was a sender that asked.
  OscFeedbackCoalescer& feedback = fixed_ ? fixed_feedback_ : sender.feedback;
  feedback.Forget();
  feedback.Offer(encoder_.WholeState(State()));
  PostFlush();
}

OscConsoleState OscSurface::State() const {
  OscConsoleState state;
  state.page = console_.CurrentPage();
  for (int i = 0; i < channel_layout::kFadersPerPage; ++i) {
    state.positions[static_cast<std::size_t>(i)] = console_.Position(i);
  }
  state.blackout = console_.Output().blackout;
  // The core keeps percent and the messages permille: 75 becomes 750.
  state.master_permille = console_.Output().master_percent * kPermillePerPercent;
  state.line = std::string(LineStateName(console_.CurrentLineState()));
  state.line_carrying = CarriesFrames(console_.CurrentLineState());
  return state;
}

// The first change after a quiet spell goes at once (before the move's pacing wait, as the
// mouse's fader moves before its frame); what follows within the beat waits for its end, the
// latest per address.
void OscSurface::PostFlush() {
  // During a beat the messages stay in their coalescers until the timer calls Flush: after a send
  // at 0 ms, changes at 5 and 12 ms leave together at 20 ms.
  if (beat_.isActive() || !socket_.IsOpen()) return;
  Flush();
}

void OscSurface::Flush() {
  // Close does not stop the beat, so it can end with the socket shut.
  if (!socket_.IsOpen()) return;
  bool sent = false;
  const auto send = [&](const OscPeer& to, OscFeedbackCoalescer& feedback) {
    const std::vector<OscMessage> messages = feedback.TakeBeat();
    if (messages.empty()) return;
    socket_.SendTo(to, messages);
    sent = true;
  };
  if (fixed_) {
    // A null address means no feedback at all; the senders do not take its place.
    if (!fixed_->address.isNull()) send(*fixed_, fixed_feedback_);
  } else {
    for (const auto& sender : senders_) send({sender->address, reply_port_}, sender->feedback);
  }
  // After a beat with nothing to send the timer rests, and the next change goes out at once.
  if (sent) beat_.start();
}

void OscSurface::FaderMoved(int fader_index, int channel, int position, const void* origin) {
  // One move is reported twice, for the fader and for its channel. The core counts channels from
  // 1, the encoder from 0.
  Offer({encoder_.Fader(fader_index, position), encoder_.Channel(channel - 1, position)}, origin);
}

void OscSurface::PageShown(int page, const void* /*origin*/) {
  // Needs the page shown before, so page_shown_ is updated only afterwards. When the same page is
  // shown again there is no page left behind to report.
  std::vector<OscMessage> messages =
      encoder_.Page(page, page_shown_ != page ? std::optional<int>(page_shown_) : std::nullopt);
  page_shown_ = page;
  for (int i = 0; i < channel_layout::kFadersPerPage; ++i) {
    messages.push_back(encoder_.FaderChannel(page, i));
  }
  // Everyone is told, the sender that asked too: it may have asked for the next page.
  Offer(std::move(messages), nullptr);
}

void OscSurface::OutputChanged(const OutputState& output, const void* origin) {
  Offer({encoder_.Blackout(output.blackout),
         encoder_.Master(output.master_percent * kPermillePerPercent)},
        origin);
}

void OscSurface::LineStateChanged(LineState state) {
  // The line's state is no sender's own move, so it goes out without an origin.
  Offer(encoder_.Line(LineStateName(state), CarriesFrames(state)), nullptr);
}
