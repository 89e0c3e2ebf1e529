// A machine without a font that has Chinese characters: the console says so on standard error
// and names a package to install; with one, it says nothing of the kind.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <fstream>

#include "tests/support/test_names.h"

namespace {

struct FontRow {
  const char* what;
  bool fonts;  // the machine's fonts, or a font configuration that lists none
  bool warned;
};

class MissingFontTest : public ::testing::TestWithParam<FontRow> {};

TEST_P(MissingFontTest, WarnsOnlyWithoutAChineseFont) {
  const QTemporaryDir directory;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  if (!GetParam().fonts) {
    const QString config = directory.filePath(QStringLiteral("fonts.conf"));
    std::ofstream(config.toStdString()) << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
    environment.insert(QStringLiteral("FONTCONFIG_FILE"), config);
  }
  QProcess console;
  console.setProcessEnvironment(environment);
  console.start(QStringLiteral(LUMOSET_FAULT_CONSOLE),
                {QStringLiteral("start-up"), directory.filePath(QStringLiteral("Config.ini"))});
  ASSERT_TRUE(console.waitForFinished(120000));
  EXPECT_EQ(console.exitCode(), 0);
  const QByteArray errors = console.readAllStandardError();
  EXPECT_EQ(errors.contains("no installed font has Chinese characters"), GetParam().warned)
      << errors.toStdString();
  if (GetParam().warned) {
    EXPECT_TRUE(errors.contains("fonts-wqy-microhei"));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, MissingFontTest,
                         ::testing::Values(FontRow{"no fonts", false, true},
                                           FontRow{"the machine's fonts", true, false}),
                         NameFromWhat());

}  // namespace
