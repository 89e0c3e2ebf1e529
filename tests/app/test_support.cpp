/*
 * Gives window tests an environment with no ports and a throwaway settings path, and reads back
 * what widgets display. Message boxes are handled by polling: a timer fires inside whatever event
 * loop the action runs, records a box when first seen and later ends it, so a blocking exec can
 * return to the action. The records hold copies of the texts, but the owner is a plain pointer.
 */
#include "tests/app/test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>

struct TestEnvironment::Impl {
  QTemporaryDir directory;
};

TestEnvironment::TestEnvironment() : impl_(std::make_unique<Impl>()) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
TestEnvironment::~TestEnvironment() = default;

FormEnvironment TestEnvironment::Get() const {
  FormEnvironment environment;
  environment.list_ports = [] { return QStringList(); };
  // Only the path is set, no file is written; the directory lasts as long as this object, not the
  // returned environment.
  environment.config_path =
      std::filesystem::path(impl_->directory.path().toStdString()) / "Config.ini";
  return environment;
}

QStringList FontFamilies(const QWidget& window) {
  QStringList families{window.font().family()};
  for (const QWidget* widget : window.findChildren<QWidget*>()) {
    if (!families.contains(widget->font().family())) families.append(widget->font().family());
  }
  return families;
}

std::vector<ShownBox> RunDismissingBoxes(const std::function<void()>& action,
                                         std::chrono::milliseconds read_for) {
  struct SeenBox {
    QPointer<QMessageBox> box;
    QElapsedTimer up;
  };
  std::vector<SeenBox> seen;
  std::vector<ShownBox> shown;
  QTimer timer;
  timer.setInterval(20);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    // A box shown over another one is seen by itself; the one below comes back when it goes.
    std::erase_if(seen, [](const SeenBox& known) { return known.box.isNull(); });
    // Matching by pointer keeps a box from being recorded again on later ticks.
    auto known = std::find_if(seen.begin(), seen.end(),
                              [box](const SeenBox& entry) { return entry.box == box; });
    if (known == seen.end()) {
      ShownBox record;
      record.text = box->text();
      record.title = box->windowTitle();
      record.icon = int(box->icon());
      record.buttons = int(box->standardButtons());
      record.owner = box->parentWidget();
      if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        // Whole lines by integer division: a hint 35 high with a spacing of 17 gives 2. Without
        // the label the count stays 0.
        record.text_lines = label->sizeHint().height() / label->fontMetrics().lineSpacing();
      }
      if (QAbstractButton* ok = box->button(QMessageBox::Ok)) record.ok_text = ok->text();
      record.font_families = FontFamilies(*box);
      shown.push_back(record);
      // The insert may move the vector's storage, so its returned iterator replaces the old one.
      known = seen.insert(seen.end(), {box, {}});
      known->up.start();
    }
    // With read_for 0 the box goes on the tick that first sees it; with 50 ms, on the first tick
    // at or past 50.
    if (known->up.elapsed() < read_for.count()) return;
    known->box = nullptr;  // a later box at the same address is another box
    box->done(QMessageBox::Ok);
  });
  timer.start();
  action();
  timer.stop();
  return shown;
}

QRect ScrollBarPart(const QScrollBar& bar, QStyle::SubControl part) {
  QStyleOptionSlider option;
  // Fills only the general part, such as the rectangle and state; the slider fields the thumb's
  // place depends on are copied by hand below.
  option.initFrom(&bar);
  option.orientation = bar.orientation();
  option.minimum = bar.minimum();
  option.maximum = bar.maximum();
  option.sliderPosition = bar.sliderPosition();
  option.sliderValue = bar.value();
  option.singleStep = bar.singleStep();
  option.pageStep = bar.pageStep();
  option.upsideDown = bar.invertedAppearance();
  return bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, part, &bar);
}
