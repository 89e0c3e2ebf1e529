// Captions in their fixed places: with whatever font the machine substitutes for the designed
// one, every label of the window shows its whole text, and a label that fits keeps its font.
#include "app/label_fit.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>

#include "app/tform1.h"
#include "tests/app/test_support.h"
#include "tests/support/test_names.h"

namespace {

// Measures in the label's present font, so the same call gives the designed width before a fit and
// the fitted width after it.
int TextWidth(const QLabel& label) {
  return QFontMetrics(label.font()).horizontalAdvance(label.text());
}

TEST(LabelFitTest, EveryLabelOfTheWindowShowsItsWholeText) {
  TestEnvironment environment;
  const TForm1 form(environment.Get());
  int labels = 0;
  for (const QLabel* label : form.findChildren<QLabel*>()) {
    if (label->text().isEmpty()) continue;  // a picture
    ++labels;
    EXPECT_LE(TextWidth(*label), label->contentsRect().width())
        << label->objectName().toStdString() << " (" << label->font().family().toStdString() << ", "
        << label->font().pixelSize() << " px)";
  }
  // Fixes the number of captions met, since a loop that found no labels would otherwise pass
  // without checking one.
  EXPECT_EQ(labels, 5 + 3 + 16);
}

struct FitRow {
  const char* what;
  int width;
  bool keeps_font;
};

void PrintTo(const FitRow& row, std::ostream* out) { *out << row.what; }

class FitLabelTextTest : public ::testing::TestWithParam<FitRow> {};

TEST_P(FitLabelTextTest, SmallerFontOnlyWhereTheTextDoesNotFit) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(11);
  QLabel label(QStringLiteral("Mark After Break："));
  label.setFont(font);
  const int natural = TextWidth(label);
  // The width of the text depends on the font the machine has, so the row for an exact fit holds
  // -1 and takes the width measured here.
  label.resize(GetParam().width < 0 ? natural : GetParam().width, 13);
  FitLabelText(label);
  if (GetParam().keeps_font) {
    EXPECT_EQ(label.font().pixelSize(), 11);
  } else {
    EXPECT_LT(label.font().pixelSize(), 11);
    EXPECT_GE(label.font().pixelSize(), 7);  // never below legible, however narrow
    // Shrinking stops at 7 px, so only moderate shortfalls can be made to fit. Three quarters of
    // the width needs about 8 of the 11 px (8/11 is 0.73); at 10 px wide the text still overflows
    // at the smallest size, and only the floor is checked.
    if (GetParam().width >= natural * 3 / 4) {
      EXPECT_LE(TextWidth(label), label.width());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, FitLabelTextTest,
                         ::testing::Values(FitRow{"exactly as wide as the text", -1, true},
                                           FitRow{"wider than the text", 400, true},
                                           FitRow{"a little narrower", 80, false},
                                           FitRow{"far too narrow", 10, false}),
                         NameFromWhat());

}  // namespace
