/*
 * Runs the emulator as a child whose output lands in out_ and err_. The constructor makes a
 * temporary directory, forks, and polls out_ until a whole line gives the device path to open; a
 * step that fails leaves console_fd_ at -1, which is what ready() reads. Write then feeds that
 * descriptor, while WaitForError polls err_. Stop closes it and reaps the child, and the
 * destructor calls Stop before removing the directory.
 */
#include "tools/emulator_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

namespace {

using namespace std::chrono_literals;

}  // namespace

EmulatorProcess::EmulatorProcess(const std::string& executable,
                                 const std::vector<std::string>& arguments) {
  std::string directory =
      (std::filesystem::temp_directory_path() / "lumoset-emulator-XXXXXX").string();
  // mkdtemp fills in the X's in place. On failure link_directory_ stays empty, so the destructor
  // removes nothing.
  if (::mkdtemp(directory.data()) == nullptr) return;
  link_directory_ = directory;
  std::vector<std::string> words{executable, "--log", "--link",
                                 (link_directory_ / "interface").string()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  // The pointers reach into words, so words must be complete first: growing it afterwards could
  // move the strings.
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ < 0) return;
  if (pid_ == 0) {
    ::dup2(out_.fd(), STDOUT_FILENO);
    ::dup2(err_.fd(), STDERR_FILENO);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  // The first line names the device.
  for (int tries = 0; tries < 400; ++tries) {
    const std::string text = out_.Text();
    const std::size_t end = text.find('\n');
    if (end != std::string::npos) {
      console_fd_ = ::open(text.substr(0, end).c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
      return;
    }
    std::this_thread::sleep_for(50ms);
  }
}

EmulatorProcess::~EmulatorProcess() {
  Stop();
  std::error_code ignored;
  if (!link_directory_.empty()) std::filesystem::remove_all(link_directory_, ignored);
}

bool EmulatorProcess::Stop() {
  if (console_fd_ >= 0) ::close(console_fd_);
  console_fd_ = -1;
  // -1 after a failed fork or an earlier Stop. It must not reach kill, where -1 means every
  // process the user may signal.
  if (pid_ <= 0) return false;
  ::kill(pid_, SIGTERM);
  int status = 0;
  bool ended = false;
  for (int tries = 0; tries < 200 && !ended; ++tries) {
    // WNOHANG gives 0 while the child still runs; 200 tries of 50 ms allow about 10 seconds before
    // SIGKILL.
    ended = ::waitpid(pid_, &status, WNOHANG) == pid_;
    if (!ended) std::this_thread::sleep_for(50ms);
  }
  if (!ended) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
  }
  pid_ = -1;
  return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool EmulatorProcess::Write(const Bytes& frame) {
  std::size_t done = 0;
  while (done < frame.size()) {
    const ssize_t n = ::write(console_fd_, frame.data() + done, frame.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::string EmulatorProcess::Errors() const { return err_.Text(); }

bool EmulatorProcess::WaitForError(std::string_view text, std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Searched before the clock is checked, so even a zero timeout looks once.
    if (Errors().find(text) != std::string::npos) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
}
