/*
 * Runs olad as a child process with only the Dummy plugin on and waits until it is usable. The
 * constructor fills a config directory and gives it to an unprivileged account; Start forks, drops
 * to that account, executes olad and retries PatchAndCheckPlugins until it succeeds. pid_ is above
 * zero exactly while there is a child to reap: Start then does nothing, and otherwise Stop does
 * nothing. Changing owners and user ids this way needs root's privileges.
 */
#include "tools/private_olad.h"

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "tools/ola_request.h"

namespace {

using namespace std::chrono_literals;

constexpr unsigned kDummyDevice = 1;  // the Dummy plugin's device, always alias 1
constexpr unsigned kDummyPlugin = 1;
constexpr auto kStartWatchdog = 30s;

// Every plugin olad has besides Dummy: the network ones (they would send on the network) and
// those that probe serial, USB, SPI or GPIO hardware. Start() checks with olad itself that
// nothing but Dummy runs, so a plugin added to olad later shows up as a failure, not a packet.
constexpr const char* kPluginsOff[] = {
    "artnet",     "e131",    "espnet",
    "kinet",      "shownet", "sandnet",
    "pathport",   "osc",     "openpixelcontrol",
    "nanoleaf",   "usbpro",  "usbserial",
    "usbdmx",     "ftdidmx", "opendmx",
    "stageprofi", "renard",  "dmx4linux",
    "uartdmx",    "spi",     "gpio",
    "milinst",    "karate",
};

struct Account {
  uid_t uid;
  gid_t gid;
};

// Where there is no group nogroup, as on some distributions, the user's own primary group serves.
Account Unprivileged() {
  const passwd* user = ::getpwnam("nobody");
  if (user == nullptr) throw std::runtime_error("no user nobody to run olad as");
  const group* nogroup = ::getgrnam("nogroup");
  return {user->pw_uid, nogroup != nullptr ? nogroup->gr_gid : user->pw_gid};
}

void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream file(path);
  file << text;
  // Buffered text may meet its write error only at the flush. A failed open shows here too,
  // because the stream is then already in a failed state.
  if (!file.flush()) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

PrivateOlad::PrivateOlad() {
  std::string pattern = (std::filesystem::temp_directory_path() / "lumoset-olad-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so pattern holds the real name afterwards. It makes the
  // directory accessible to its owner only, hence the change of owner below: without it the
  // unprivileged olad could not get in.
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
  }
  config_ = pattern;
  for (const char* plugin : kPluginsOff) {
    WriteFile(config_ / (std::string("ola-") + plugin + ".conf"), "enabled = false\n");
  }
  WriteFile(config_ / "ola-dummy.conf", "enabled = true\n");
  const Account account = Unprivileged();
  for (const auto& entry : std::filesystem::directory_iterator(config_)) {
    if (::chown(entry.path().c_str(), account.uid, account.gid) != 0) {
      throw std::system_error(errno, std::generic_category(), "chown " + entry.path().string());
    }
  }
  if (::chown(config_.c_str(), account.uid, account.gid) != 0) {
    throw std::system_error(errno, std::generic_category(), "chown " + config_.string());
  }
}

PrivateOlad::~PrivateOlad() {
  // olad has to be gone before its directory is removed, or it could still write there.
  Stop();
  std::error_code ignored;
  std::filesystem::remove_all(config_, ignored);
}

std::string PrivateOlad::Start() {
  if (pid_ > 0) return {};
  // The account and the path are prepared before the fork, so the child has no lookup or
  // allocation to do and a failed lookup throws in the parent.
  const Account account = Unprivileged();
  const std::string config = config_.string();
  const int log_fd = log_.fd();
  pid_ = ::fork();
  if (pid_ < 0) return "fork failed";
  if (pid_ == 0) {
    ::dup2(log_fd, STDOUT_FILENO);
    ::dup2(log_fd, STDERR_FILENO);
    // The groups go first, because once the user id is dropped the process may no longer change
    // them. Setting the real, effective and saved ids together leaves none to switch back to.
    if (::setgroups(0, nullptr) != 0 || ::setresgid(account.gid, account.gid, account.gid) != 0 ||
        ::setresuid(account.uid, account.uid, account.uid) != 0) {
      ::_exit(126);
    }
    ::execlp("olad", "olad", "--config-dir", config.c_str(), "--no-http",
             "--no-register-with-dns-sd", "--log-level", "3", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // The deadline is looked at only between attempts, so one begun just before it still runs
  // through its own waits.
  const auto deadline = std::chrono::steady_clock::now() + kStartWatchdog;
  std::string why;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    // With WNOHANG this returns 0 while olad runs. A match means that the child has ended and been
    // reaped, so its pid must not be signalled or waited for again.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return "olad ended at start (is it installed? see its log):\n" + Log();
    }
    why = PatchAndCheckPlugins();
    if (why.empty()) return {};
    // Other failures are expected while olad is still starting and are retried, but waiting does
    // not switch a plugin off. The case is told by the message's first word, so the texts in
    // PatchAndCheckPlugins matter: "no plugin list" is retried, "plugin ... is on" is not.
    if (why.starts_with("plugin")) break;
    std::this_thread::sleep_for(50ms);
  }
  Stop();
  return why + "\nolad's log:\n" + Log();
}

std::string PrivateOlad::PatchAndCheckPlugins() {
  OlaRequest request;
  if (!request.connected()) return "olad does not take connections";
  request.client().FetchPluginList(request.OnPlugins());
  if (!request.Wait()) return "no plugin list: " + request.error();
  for (const ola::client::OlaPlugin& plugin : request.plugins()) {
    // A plugin that is enabled but not active is refused as well.
    if (plugin.Id() != kDummyPlugin && (plugin.IsActive() || plugin.IsEnabled())) {
      return "plugin " + plugin.Name() + " is on; it must be switched off in the config directory";
    }
  }
  request.client().Patch(kDummyDevice, 0, ola::client::OUTPUT_PORT, ola::client::PATCH, kUniverse,
                         request.OnSet());
  if (!request.Wait()) return "cannot patch the Dummy port: " + request.error();
  return {};
}

void PrivateOlad::Stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  // Up to 200 waits of 50 ms give olad about ten seconds to end by itself. SIGKILL cannot be
  // ignored, so the wait after it may block.
  for (int waited = 0; waited < 200; ++waited) {
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(50ms);
  }
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
}

std::string PrivateOlad::Log() const { return log_.Text(); }
