// The artwork is compiled into the program and has the sizes the design asks for.
#include "resources/artwork.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>
#include <QSet>
#include <ostream>

#include "tests/app/test_support.h"

namespace {

struct ArtworkRow {
  Artwork picture;
  QSize size;
};

// GoogleTest finds this by argument-dependent lookup and names a failing row by its resource path
// instead of dumping its bytes.
void PrintTo(const ArtworkRow& row, std::ostream* out) {
  *out << ArtworkPath(row.picture).toStdString();
}

class ArtworkTest : public ::testing::TestWithParam<ArtworkRow> {};

TEST_P(ArtworkTest, LoadsFromTheResourcesWithItsSizeAndAlpha) {
  const QImage image(ArtworkPath(GetParam().picture));
  ASSERT_FALSE(image.isNull()) << ArtworkPath(GetParam().picture).toStdString();
  EXPECT_EQ(image.size(), GetParam().size);
  EXPECT_TRUE(image.hasAlphaChannel());  // 32-bit
  EXPECT_FALSE(LoadArtwork(GetParam().picture).isNull());
  // Drawn, not blank.
  int opaque = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) opaque += qAlpha(image.pixel(x, y)) > 128;
  // More than a tenth of the pixels must be over half opaque: for a 32 by 32 lamp, 1024 / 10 is
  // 102, so at least 103 pixels.
  EXPECT_GT(opaque, image.width() * image.height() / 10);
}

INSTANTIATE_TEST_SUITE_P(Table, ArtworkTest,
                         ::testing::Values(ArtworkRow{Artwork::WindowIcon, {230, 150}},
                                           ArtworkRow{Artwork::LampOn, {32, 32}},
                                           ArtworkRow{Artwork::LampOff, {32, 32}},
                                           ArtworkRow{Artwork::Logo, {250, 250}}));

TEST(Artwork, LogoHasTransparentCorners) {
  const QImage logo(ArtworkPath(Artwork::Logo));
  ASSERT_FALSE(logo.isNull());
  EXPECT_EQ(qAlpha(logo.pixel(0, 0)), 0);
  // The last pixel of the 250 by 250 picture; with (0, 0) this checks two opposite corners.
  EXPECT_EQ(qAlpha(logo.pixel(249, 249)), 0);
}

// Explorer's icon of the Windows program: the window icon, square, at the sizes it shows.
TEST(Artwork, WindowsIconHoldsEverySizeSquareAndDrawn) {
  QImageReader reader(QStringLiteral(LUMOSET_SOURCE_DIR "/resources/artwork/window_icon.ico"),
                      "ico");
  QSet<int> sizes;
  for (int i = 0; i < reader.imageCount(); ++i) {
    // Stops the test at an entry that cannot be selected, so the read below is not judged under
    // the wrong index.
    ASSERT_TRUE(reader.jumpToImage(i));
    const QImage image = reader.read();
    ASSERT_FALSE(image.isNull()) << "entry " << i << ": " << reader.errorString().toStdString();
    EXPECT_EQ(image.width(), image.height());
    EXPECT_GT(qAlpha(image.pixel(image.width() / 2, image.height() / 2)), 128);
    sizes.insert(image.width());
  }
  // If the file cannot be opened or holds no images, the loop above runs no checks, and this line
  // is what fails. Further sizes in the file are allowed.
  for (int size : {16, 24, 32, 48, 256}) EXPECT_TRUE(sizes.contains(size)) << size;
}

}  // namespace
