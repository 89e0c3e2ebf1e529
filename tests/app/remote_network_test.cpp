// The remote on the local network, in a network namespace of the test process's own: only its
// loopback is up there, so a server listening on every address reaches nothing beyond the test.
// The address and the QR code follow the address the operator chooses for the phones.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <string>

#include "app/console_main.h"
#include "app/surface_hosts.h"
#include "remote/access_key_file.h"
#include "remote/remote_server.h"
#include "remote/window/remote_window.h"
#include "tests/app/console_fixture.h"
#include "tests/app/free_port.h"
#include "tools/private_network.h"

namespace {

constexpr std::string_view kRemote = "Remote";

// Why the namespace could not be made; empty when it was.
std::string& NetworkFailure() {
  static std::string failure;
  return failure;
}

class RemoteNetworkTest : public ConsoleTest {
 protected:
  void SetUp() override {
    if (!NetworkFailure().empty()) GTEST_SKIP() << NetworkFailure();
  }
  int port_ = FreePort();
};

TEST_F(RemoteNetworkTest, TheAddressAndTheQrCodeFollowTheAddressChosenForThePhones) {
  Store(kRemote, "端口", port_);
  Store(kRemote, "局域网", 1);
  Start();
  RemoteWindow remote(RemoteWindowHostOf(*form_), /*on_for_this_run=*/true, [] {
    return QStringList{"192.168.5.20", "10.8.0.3"};
  });
  ASSERT_TRUE(remote.Server().IsRunning());
  const QString key = QString::fromStdString(AccessKeyFile::ForThisUser().Read());
  ASSERT_FALSE(key.isEmpty());
  const QString first = QStringLiteral("http://192.168.5.20:%1/").arg(port_);
  EXPECT_EQ(remote.RemoteAddress->text(), first + '#' + key);
  EXPECT_TRUE(LogLines().contains(QString::fromUtf8("远程控制已开启︰") + first));
  const QImage first_code = remote.RemoteQrCode->pixmap().toImage();

  remote.RemoteHost->setCurrentIndex(1);
  emit remote.RemoteHost->activated(1);
  EXPECT_EQ(remote.RemoteAddress->text(), QStringLiteral("http://10.8.0.3:%1/#").arg(port_) + key);
  EXPECT_NE(remote.RemoteQrCode->pixmap().toImage(), first_code);
  EXPECT_EQ(StoredText(kRemote, "手机地址"), "10.8.0.3");
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything starts a thread: threads started earlier stay outside the namespace.
  NetworkFailure() = EnterPrivateNetwork();
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The remote's key goes to a folder of this run's own, never the user's.
  QTemporaryDir user_configuration;
  qputenv("XDG_CONFIG_HOME", user_configuration.path().toLocal8Bit());
  QApplication application(argc, argv);
  SetUpApplication();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
