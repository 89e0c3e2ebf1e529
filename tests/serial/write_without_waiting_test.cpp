// A frame handed to the system from the writer's thread: taken only when the system reports
// room for it, as Qt's own write waits for. A pipe stands in for the line: it can be left in the
// state a filled pseudo-terminal reaches by chance, told full to every poll while a raw write
// still fits in its last block.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <vector>

#include "serial/port_system.h"
#include "tests/support/test_names.h"

namespace {

constexpr std::array<char, 6> kFrame = {'\xAC', '\x25', '\x26', '\x0B', '\x01', '\x0D'};

// A non-blocking pipe, both ends closed at the end.
class Pipe {
 public:
  Pipe() {
    if (::pipe2(ends_, O_NONBLOCK | O_CLOEXEC) != 0) ends_[0] = ends_[1] = -1;
  }
  ~Pipe() {
    for (const int end : ends_) {
      if (end >= 0) ::close(end);
    }
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  bool Made() const { return ends_[1] >= 0; }
  int WriteEnd() const { return ends_[1]; }
  // Writes up to count bytes; how many went in.
  long Put(long count) const {
    const std::vector<char> bytes(4096, '\x55');
    long put = 0;
    while (put < count) {
      const ssize_t taken = ::write(ends_[1], bytes.data(),
                                    static_cast<std::size_t>(std::min<long>(4096, count - put)));
      if (taken <= 0) break;
      put += taken;
    }
    return put;
  }
  long Held() const {
    int count = 0;
    return ::ioctl(ends_[0], FIONREAD, &count) == 0 ? count : -1;
  }
  long Capacity() const { return ::fcntl(ends_[1], F_GETPIPE_SZ); }
  bool ToldWritable() const {
    pollfd descriptor{ends_[1], POLLOUT, 0};
    return ::poll(&descriptor, 1, 0) == 1 && (descriptor.revents & POLLOUT) != 0;
  }

 private:
  int ends_[2] = {-1, -1};
};

struct LineRoom {
  const char* what;
  // The pipe filled to this many bytes short of its capacity; -1: left empty.
  long room_left;
  bool told_writable;
  long taken;
};

class WriteWithoutWaitingTest : public ::testing::TestWithParam<LineRoom> {};

TEST_P(WriteWithoutWaitingTest, TakesAFrameOnlyWhenTheSystemReportsRoom) {
  const LineRoom& row = GetParam();
  const Pipe line;
  ASSERT_TRUE(line.Made());
  if (row.room_left >= 0) {
    const long waiting = line.Capacity() - row.room_left;
    ASSERT_EQ(line.Put(waiting), waiting);
  }
  ASSERT_EQ(line.ToldWritable(), row.told_writable) << "the far end is not as the row says";
  const long before = line.Held();

  EXPECT_EQ(WriteWithoutWaiting(line.WriteEnd(), kFrame.data(), kFrame.size()), row.taken);
  EXPECT_EQ(line.Held(), before + row.taken);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WriteWithoutWaitingTest,
    ::testing::Values(LineRoom{"room", -1, true, static_cast<long>(kFrame.size())},
                      // 16 blocks in use, the last one not full: a raw write would fit.
                      LineRoom{"told full while a write would fit", 96, false, 0},
                      LineRoom{"full", 0, false, 0}),
    NameFromWhat());

}  // namespace
