#pragma once
// One client connection to olad, served by a SelectServer on the caller's thread: a blocking TCP
// socket (at most a second to connect), libola's client on it, and an orderly end. Only for the
// thread that runs the SelectServer.

#include <ola/client/OlaClient.h>
#include <ola/io/SelectServer.h>
#include <ola/network/TCPSocket.h>

#include <functional>
#include <memory>

#include "tools/ola_address.h"

class OlaConnection {
 public:
  // Connects; connected() tells whether it worked. on_close runs when olad closes the
  // connection (the connection may only be destroyed after it returns); without it the
  // SelectServer is told to end its loop.
  OlaConnection(const OlaAddress& address, ola::io::SelectServer& loop,
                std::function<void()> on_close = {});
  ~OlaConnection();
  OlaConnection(const OlaConnection&) = delete;
  OlaConnection& operator=(const OlaConnection&) = delete;

  bool connected() const { return client_ != nullptr; }
  // The socket, for shutdown() from another thread to wake a send blocked on a stuck olad.
  int fd() const { return fd_; }
  ola::client::OlaClient& client() { return *client_; }

 private:
  class CloseHandler;

  ola::io::SelectServer& loop_;
  std::function<void()> on_close_;
  // Handed to the client, which deletes it only when it runs: otherwise it is deleted here.
  CloseHandler* close_handler_ = nullptr;
  int fd_ = -1;
  std::unique_ptr<ola::network::TCPSocket> socket_;
  std::unique_ptr<ola::client::OlaClient> client_;
};
