#include "tests/app/test_support.h"

#include <QApplication>
#include <QLabel>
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
    ShownBox seen{box->text(), box->windowTitle(), int(box->icon()), int(box->standardButtons()),
                  box->parentWidget()};
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
      seen.text_lines = label->sizeHint().height() / label->fontMetrics().lineSpacing();
    }
    shown.push_back(seen);
    box->done(QMessageBox::Ok);
  });
  timer.start();
  action();
  timer.stop();
  return shown;
}
