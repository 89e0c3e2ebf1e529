#pragma once
// The MIDI devices of the machine through RtMidi: the inputs and outputs listed, the one input
// and one output the operator picked, opened by name and found again by name when the device
// comes back after being unplugged. The driver's thread hands every message to the inbox and
// wakes the owner's thread once (queued); nothing here waits for a device.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "midi/midi_console.h"
#include "midi/midi_inbox.h"

class RtMidiIn;
class RtMidiOut;

class MidiLink : public QObject, public MidiSender {
  Q_OBJECT
 public:
  // The system's own MIDI layer: WinMM on Windows; on Linux ALSA's sequencer where the machine
  // has one, JACK otherwise.
  enum class Api { kSystem, kAlsa, kJack };

  // client: the name this program's ports carry on the MIDI system.
  explicit MidiLink(Api api = Api::kSystem, QString client = QStringLiteral("DMX512Lumoset"),
                    QObject* parent = nullptr);
  ~MidiLink() override;

  // The ports listed now (this program's own left out); empty when there are none or the MIDI
  // layer cannot be reached, Problem() then says why.
  QStringList Inputs();
  QStringList Outputs();
  QString Problem() const { return problem_; }

  // The ports to use (empty: none). Each is opened at once when listed, else when it appears.
  void Select(const QString& input, const QString& output);
  QString Input() const { return input_; }
  QString Output() const { return output_; }
  bool InputOpen() const;
  bool OutputOpen() const;

  MidiInbox& Inbox() { return inbox_; }
  // Messages the input has delivered since the link was made (any thread).
  std::uint64_t MessagesReceived() const { return received_.load(); }
  // To the output; dropped while it is not open.
  void Send(const MidiBytes& message) override;

  // Looks at the lists again (every second by itself): a picked port that vanished is closed
  // and reported once, one that came back is opened again.
  void Poll();

 signals:
  // The inbox has messages (once per emptying of it).
  void MessagesWaiting();
  // A picked port went away: the input's name, or the output's when only it went.
  void DeviceLost(const QString& name);
  // A picked port was opened (at the pick or after coming back).
  void DeviceFound(const QString& name);
  // The output opened carries now, so that the device can be given the console's state: once
  // per open, at the open, or on JACK, whose connection carries only some cycles after it is
  // made, at the next look (a whole poll interval after the open).
  void OutputOpened();

 private:
  static void OnMessage(double stamp, std::vector<unsigned char>* message, void* self);
  bool MakeClients();
  std::vector<std::string> ListedInputs();
  std::vector<std::string> ListedOutputs();
  // Returns whether the port is open afterwards.
  bool OpenInput();
  bool OpenOutput();
  // OutputOpened now, or at the next look where the connection carries only later.
  void AnnounceOutput();

  Api api_;
  std::string client_;
  std::unique_ptr<RtMidiIn> in_;
  std::unique_ptr<RtMidiOut> out_;
  QString problem_;
  QString input_;
  QString output_;
  MidiInbox inbox_;
  std::atomic<std::uint64_t> received_{0};
  // Opened, but OutputOpened is left to the next look.
  bool output_settling_ = false;
  QTimer poll_;
};
