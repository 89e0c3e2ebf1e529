#pragma once
// One request to olad on a client of its own, waited for: patching, the plugin list, a universe.

#include <ola/DmxBuffer.h>
#include <ola/client/OlaClient.h>
#include <ola/io/SelectServer.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tools/ola_connection.h"

class OlaRequest {
 public:
  // Connects to olad on this machine's default port; connected() tells whether it could.
  OlaRequest();
  bool connected() const { return connection_.connected(); }
  ola::client::OlaClient& client() { return connection_.client(); }

  // Waits for the answer to the request just made with one of the callbacks below; false when
  // none came within timeout or olad refused (error() then says why).
  bool Wait(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  const std::string& error() const { return error_; }

  ola::client::SetCallback* OnSet();
  ola::client::PluginListCallback* OnPlugins();
  ola::client::DMXCallback* OnDmx();

  const std::vector<ola::client::OlaPlugin>& plugins() const { return plugins_; }
  const ola::DmxBuffer& dmx() const { return dmx_; }

 private:
  bool Answered(const ola::client::Result& result);
  void Set(const ola::client::Result& result) { Answered(result); }
  void Plugins(const ola::client::Result& result,
               const std::vector<ola::client::OlaPlugin>& plugins);
  void Dmx(const ola::client::Result& result, const ola::client::DMXMetadata& metadata,
           const ola::DmxBuffer& dmx);
  void TimedOut();

  ola::io::SelectServer loop_;
  OlaConnection connection_{OlaAddress{}, loop_};
  bool answered_ = false;
  bool succeeded_ = false;
  std::string error_;
  std::vector<ola::client::OlaPlugin> plugins_;
  ola::DmxBuffer dmx_;
};
