#pragma once
// A client of the tests' own on a plain socket, with nothing between the test and the bytes: it
// sends exactly the bytes given, reads only when told to (a peer that never reads is one
// argument away), and leaves in each of the ways a phone can. Only loopback addresses.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class RawClient {
 public:
  enum class Leaving {
    kClose,       // the connection just closes (a tab closed, a phone asleep)
    kReset,       // a reset (a phone that left the network, a killed browser)
    kCloseFrame,  // a WebSocket close frame, then the connection closes
  };

  // Connects to 127.0.0.1:port from source; another loopback address stands for another peer.
  // receive_buffer: the socket's receive buffer in bytes (0: the system's).
  explicit RawClient(int port, const char* source = "127.0.0.1", int receive_buffer = 0);
  ~RawClient();
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool Connected() const { return fd_ >= 0; }
  // All of bytes, the event loop running while the socket's buffer is full. False when the
  // server closed the connection before it took them all, or the deadline passed.
  bool Send(std::string_view bytes);
  // Runs the event loop until done (reading what arrives when read) or the deadline.
  bool WaitFor(const std::function<bool()>& done, bool read = true);
  // Whether the server closed or reset the connection; nothing is read for it.
  bool ServerClosed() const;
  bool WaitForServerClose(bool read = true);
  const std::string& Received() const { return received_; }

  // WebSocket: the upgrade request for /socket with origin, and the server's 101.
  bool Upgrade(int port, const std::string& origin);
  void SendFrame(int opcode, std::string_view payload);
  void SendText(std::string_view text) { SendFrame(1, text); }
  // The texts of the frames the server sent after its 101, and the code of its close frame
  // (-1 while none came).
  std::vector<std::string> Texts() const;
  int CloseCode() const;
  int FrameCount(int opcode) const;
  void Leave(Leaving how);

 private:
  void Read();
  int fd_ = -1;
  std::string received_;
  bool ended_ = false;  // the server's end of the stream (or a reset) was read
};
