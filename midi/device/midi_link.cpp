#include "midi/device/midi_link.h"

#include <RtMidi.h>

#if !defined(_WIN32)
#include <jack/jack.h>
#endif

#include <QMetaObject>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <utility>

#include "midi/port_name_match.h"

namespace {

constexpr int kPollIntervalMs = 1000;
constexpr unsigned int kDriverQueue = 1024;

RtMidi::Api RtApiOf(MidiLink::Api api) {
  switch (api) {
    case MidiLink::Api::kAlsa:
      return RtMidi::LINUX_ALSA;
    case MidiLink::Api::kJack:
      return RtMidi::UNIX_JACK;
    case MidiLink::Api::kSystem:
      break;
  }
#if defined(_WIN32)
  return RtMidi::WINDOWS_MM;
#else
  std::error_code error;
  return std::filesystem::exists("/dev/snd/seq", error) ? RtMidi::LINUX_ALSA : RtMidi::UNIX_JACK;
#endif
}

// Driver warnings (a port that went away between listing and opening) are answered by the
// next poll; RtMidi would otherwise print them or throw.
void IgnoreDriverError(RtMidiError::Type, const std::string&, void*) {}

QString FromUtf8(const std::string& text) { return QString::fromStdString(text); }

// RtMidi's JACK client, made while no server runs, allocates a new buffer at each of its later
// attempts to connect and frees only the last: it is made only once a server answers, and
// remade rather than retried. libjack's own messages (a failed connect at every look) are left
// out of standard error.
bool JackServerAnswers() {
#if defined(_WIN32)
  return false;
#else
  static const bool quiet = [] {
    jack_set_error_function([](const char*) {});
    jack_set_info_function([](const char*) {});
    return true;
  }();
  (void)quiet;
  jack_client_t* probe = jack_client_open("DMX512Lumoset probe", JackNoStartServer, nullptr);
  if (probe == nullptr) return false;
  jack_client_close(probe);
  return true;
#endif
}

constexpr char kNoJackServer[] = "JACK server not running";

QStringList ToQStringList(const std::vector<std::string>& names) {
  QStringList list;
  for (const std::string& name : names) list.push_back(FromUtf8(name));
  return list;
}

template <typename Port>
std::vector<std::string> ListPorts(Port& port, const std::string& own_client) {
  std::vector<std::string> names;
  try {
    const unsigned int count = port.getPortCount();
    for (unsigned int i = 0; i < count; ++i) {
      std::string name = port.getPortName(i);
      // This program's own ports are no device.
      if (name.empty() || name.rfind(own_client, 0) == 0) continue;
      names.push_back(std::move(name));
    }
  } catch (const RtMidiError&) {
    names.clear();
  }
  return names;
}

}  // namespace

MidiLink::MidiLink(Api api, QString client, QObject* parent)
    : QObject(parent), api_(api), client_(client.toStdString()) {
  poll_.setInterval(kPollIntervalMs);
  connect(&poll_, &QTimer::timeout, this, &MidiLink::Poll);
}

MidiLink::~MidiLink() {
  // The driver's thread stops calling back before the inbox goes.
  in_.reset();
  out_.reset();
}

bool MidiLink::MakeClients() {
  if (in_ && out_) return true;
  const RtMidi::Api api = RtApiOf(api_);
  if (api == RtMidi::UNIX_JACK && !JackServerAnswers()) {
    problem_ = QString::fromLatin1(kNoJackServer);
    return false;
  }
  try {
    in_ = std::make_unique<RtMidiIn>(api, client_ + " in", kDriverQueue);
    in_->setErrorCallback(&IgnoreDriverError, nullptr);
    out_ = std::make_unique<RtMidiOut>(api, client_ + " out");
    out_->setErrorCallback(&IgnoreDriverError, nullptr);
    problem_.clear();
    return true;
  } catch (const RtMidiError& error) {
    in_.reset();
    out_.reset();
    problem_ = FromUtf8(error.getMessage());
    return false;
  }
}

std::vector<std::string> MidiLink::ListedInputs() {
  if (!MakeClients()) return {};
  return ListPorts(*in_, client_);
}

std::vector<std::string> MidiLink::ListedOutputs() {
  if (!MakeClients()) return {};
  return ListPorts(*out_, client_);
}

QStringList MidiLink::Inputs() { return ToQStringList(ListedInputs()); }
QStringList MidiLink::Outputs() { return ToQStringList(ListedOutputs()); }

bool MidiLink::InputOpen() const { return in_ && in_->isPortOpen(); }
bool MidiLink::OutputOpen() const { return out_ && out_->isPortOpen(); }

void MidiLink::Select(const QString& input, const QString& output) {
  if (input != input_ && InputOpen()) in_->closePort();
  if (output != output_ && OutputOpen()) out_->closePort();
  input_ = input;
  output_ = output;
  if (!input_.isEmpty() && !InputOpen() && OpenInput()) emit DeviceFound(input_);
  if (!output_.isEmpty() && !OutputOpen() && OpenOutput()) {
    if (input_.isEmpty() || !InputOpen()) emit DeviceFound(output_);
    AnnounceOutput();
  }
  if (input_.isEmpty() && output_.isEmpty()) {
    poll_.stop();
  } else if (!poll_.isActive()) {
    poll_.start();
  }
}

bool MidiLink::OpenInput() {
  const std::vector<std::string> names = ListedInputs();
  const std::optional<std::size_t> index = FindPort(names, input_.toStdString());
  if (!index) return false;
  try {
    // Unsigned index into the list with our own ports removed: look the name up again in the
    // driver's own numbering.
    const unsigned int count = in_->getPortCount();
    for (unsigned int i = 0; i < count; ++i) {
      if (in_->getPortName(i) != names[*index]) continue;
      in_->ignoreTypes(true, true, true);
      in_->setCallback(&MidiLink::OnMessage, this);
      in_->openPort(i, "MIDI in");
      return in_->isPortOpen();
    }
  } catch (const RtMidiError&) {
  }
  return false;
}

bool MidiLink::OpenOutput() {
  const std::vector<std::string> names = ListedOutputs();
  const std::optional<std::size_t> index = FindPort(names, output_.toStdString());
  if (!index) return false;
  try {
    const unsigned int count = out_->getPortCount();
    for (unsigned int i = 0; i < count; ++i) {
      if (out_->getPortName(i) != names[*index]) continue;
      out_->openPort(i, "MIDI out");
      output_settling_ = out_->isPortOpen() && RtApiOf(api_) == RtMidi::UNIX_JACK;
      return out_->isPortOpen();
    }
  } catch (const RtMidiError&) {
  }
  return false;
}

void MidiLink::AnnounceOutput() {
  if (!output_settling_) {
    emit OutputOpened();
    return;
  }
  // The look that announces it comes a whole interval from now, not at the timer's next tick.
  poll_.start();
}

void MidiLink::Send(const MidiBytes& message) {
  if (!OutputOpen() || message.empty()) return;
  try {
    out_->sendMessage(message.data(), message.size());
  } catch (const RtMidiError&) {
    // A device gone since the last poll: the next poll reports it.
  }
}

void MidiLink::Poll() {
  // With nothing open, the clients are made anew: a JACK server that stopped and started again
  // is reached by new clients only.
  if (!InputOpen() && !OutputOpen() && RtApiOf(api_) == RtMidi::UNIX_JACK) {
    in_.reset();
    out_.reset();
  }
  // An output opened before this look, left to it (OpenOutput sets it anew for one opened now).
  const bool settled = std::exchange(output_settling_, false);
  QString lost;
  if (!input_.isEmpty()) {
    const bool listed = FindPort(ListedInputs(), input_.toStdString()).has_value();
    if (InputOpen() && !listed) {
      in_->closePort();
      lost = input_;
    } else if (!InputOpen() && listed && OpenInput()) {
      emit DeviceFound(input_);
    }
  }
  if (!output_.isEmpty()) {
    const bool listed = FindPort(ListedOutputs(), output_.toStdString()).has_value();
    if (OutputOpen() && !listed) {
      out_->closePort();
      if (lost.isEmpty()) lost = output_;
    } else if (!OutputOpen() && listed && OpenOutput()) {
      if (input_.isEmpty()) emit DeviceFound(output_);
      AnnounceOutput();
    }
  }
  if (!lost.isEmpty()) emit DeviceLost(lost);
  // Not for an output opened anew during this look: the next one announces that.
  if (settled && OutputOpen() && !output_settling_) emit OutputOpened();
}

void MidiLink::OnMessage(double, std::vector<unsigned char>* message, void* self) {
  auto* link = static_cast<MidiLink*>(self);
  if (message == nullptr || message->empty()) return;
  ++link->received_;
  if (link->inbox_.Push(MidiBytes(message->begin(), message->end()))) {
    QMetaObject::invokeMethod(link, &MidiLink::MessagesWaiting, Qt::QueuedConnection);
  }
}
