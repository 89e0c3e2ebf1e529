#include "tests/app/test_support.h"

#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

struct TestEnvironment::Impl {
  QTemporaryDir directory;
};

TestEnvironment::TestEnvironment() : impl_(std::make_unique<Impl>()) {}
TestEnvironment::~TestEnvironment() = default;

FormEnvironment TestEnvironment::Get() const {
  FormEnvironment environment;
  environment.listPorts = [] { return QStringList(); };
  environment.configPath =
      std::filesystem::path(impl_->directory.path().toStdString()) / "Config.ini";
  return environment;
}

std::vector<ShownBox> RunDismissingBoxes(const std::function<void()>& action) {
  std::vector<ShownBox> shown;
  QTimer timer;
  timer.setInterval(20);
  QObject::connect(&timer, &QTimer::timeout, [&shown] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    shown.push_back(
        {box->text(), box->windowTitle(), int(box->icon()), int(box->standardButtons())});
    box->done(QMessageBox::Ok);
  });
  timer.start();
  action();
  timer.stop();
  return shown;
}
