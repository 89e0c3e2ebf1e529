/*
 * Collects a universe's updates on a background thread that has its own connection and loop. Start
 * blocks on a promise until the registration is answered or has failed; from then on Update copies
 * each matching frame into the reader through Add. The list is shared between that thread and the
 * callers of WaitForCount and Received, and mutex_ guards it.
 */
#include "tools/ola_universe_reader.h"

#include <ola/Callback.h>
#include <ola/client/OlaClient.h>
#include <ola/io/SelectServer.h>

#include <future>

#include "tools/ola_connection.h"
#include "tools/ola_request.h"

class OlaUniverseReader::Client {
 public:
  Client(OlaUniverseReader& reader, unsigned universe) : reader_(reader), universe_(universe) {}
  // The thread uses this object's members, so it is joined before they go. A thread that has
  // already returned still needs the join, since destroying a joinable std::thread ends the
  // program.
  ~Client() {
    if (thread_.joinable()) {
      loop_.Terminate();
      thread_.join();
    }
  }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Starts the client's thread; true once registered for the universe.
  bool Start() {
    std::future<bool> registered = registered_.get_future();
    thread_ = std::thread([this] { Run(); });
    return registered.get();
  }

 private:
  void Run() {
    // Lives on this thread's stack, so the connection is made, used and torn down by the thread
    // that runs the loop.
    OlaConnection connection(OlaAddress{}, loop_);
    if (!connection.connected()) {
      registered_.set_value(false);
      return;
    }
    ola::client::OlaClient& client = connection.client();
    client.SetDMXCallback(ola::NewCallback(this, &Client::Update));
    client.RegisterUniverse(universe_, ola::client::REGISTER,
                            ola::NewSingleCallback(this, &Client::Registered));
    loop_.Run();
    // The promise must be set exactly once: left unset it would keep Start waiting, and a second
    // set_value throws. answered_ tells whether Registered has already done it.
    if (!answered_) registered_.set_value(false);  // olad went away first
  }

  void Registered(const ola::client::Result& result) {
    answered_ = true;
    registered_.set_value(result.Success());
  }

  void Update(const ola::client::DMXMetadata& metadata, const ola::DmxBuffer& dmx) {
    if (metadata.universe != universe_) return;
    // The time is taken before copying the slots and waiting for the lock, so neither delays it.
    ReceivedUniverse update{std::chrono::steady_clock::now(), {}};
    update.slots.assign(dmx.GetRaw(), dmx.GetRaw() + dmx.Size());
    reader_.Add(std::move(update));
  }

  OlaUniverseReader& reader_;
  const unsigned universe_;
  ola::io::SelectServer loop_;
  std::promise<bool> registered_;
  bool answered_ = false;
  std::thread thread_;
};

OlaUniverseReader::OlaUniverseReader(unsigned universe)
    : client_(std::make_unique<Client>(*this, universe)) {
  ready_ = client_->Start();
}

// Ends the thread while the mutex, the list and the condition variable that Add uses still exist.
OlaUniverseReader::~OlaUniverseReader() { client_.reset(); }

void OlaUniverseReader::Add(ReceivedUniverse update) {
  {
    std::lock_guard lock(mutex_);
    received_.push_back(std::move(update));
  }
  arrived_.notify_all();
}

bool OlaUniverseReader::WaitForCount(std::size_t count, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // The count runs from construction, as nothing is removed from the list: with five updates
  // already in, waiting for three returns at once.
  return arrived_.wait_for(lock, timeout, [&] { return received_.size() >= count; });
}

std::vector<ReceivedUniverse> OlaUniverseReader::Received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

std::optional<std::vector<std::uint8_t>> FetchOlaUniverse(unsigned universe) {
  OlaRequest request;
  if (!request.connected()) return std::nullopt;
  request.client().FetchDMX(universe, request.OnDmx());
  if (!request.Wait()) return std::nullopt;
  const ola::DmxBuffer& dmx = request.dmx();
  return std::vector<std::uint8_t>(dmx.GetRaw(), dmx.GetRaw() + dmx.Size());
}
