/*
 * Makes an asynchronous call to olad blocking by running the SelectServer on the caller's thread.
 * The caller passes a callback from OnSet, OnPlugins or OnDmx to a client call and then calls
 * Wait; the answer goes through Answered, which stores the outcome and stops the loop.
 */
#include "tools/ola_request.h"

#include <ola/Callback.h>

OlaRequest::OlaRequest() = default;

bool OlaRequest::Wait(std::chrono::milliseconds timeout) {
  ola::io::SelectServer& loop = loop_;
  answered_ = false;
  succeeded_ = false;
  // Stands as the error unless an answer replaces it, so it covers a timeout and a closed
  // connection alike.
  error_ = "olad did not answer";
  const ola::thread::timeout_id watchdog = loop.RegisterSingleTimeout(
      static_cast<unsigned>(timeout.count()), ola::NewSingleCallback(this, &OlaRequest::TimedOut));
  loop.Run();
  // A watchdog left behind after an answer would cut a later Wait on the same request short.
  if (answered_) loop.RemoveTimeout(watchdog);
  return answered_ && succeeded_;
}

ola::client::SetCallback* OlaRequest::OnSet() {
  return ola::NewSingleCallback(this, &OlaRequest::Set);
}

ola::client::PluginListCallback* OlaRequest::OnPlugins() {
  return ola::NewSingleCallback(this, &OlaRequest::Plugins);
}

ola::client::DMXCallback* OlaRequest::OnDmx() {
  return ola::NewSingleCallback(this, &OlaRequest::Dmx);
}

bool OlaRequest::Answered(const ola::client::Result& result) {
  answered_ = true;
  succeeded_ = result.Success();
  error_ = result.Success() ? std::string() : result.Error();
  loop_.Terminate();
  return succeeded_;
}

void OlaRequest::Plugins(const ola::client::Result& result,
                         const std::vector<ola::client::OlaPlugin>& plugins) {
  if (Answered(result)) plugins_ = plugins;
}

void OlaRequest::Dmx(const ola::client::Result& result, const ola::client::DMXMetadata&,
                     const ola::DmxBuffer& dmx) {
  if (Answered(result)) dmx_ = dmx;
}

void OlaRequest::TimedOut() { loop_.Terminate(); }
