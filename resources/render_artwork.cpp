// Renders the SVG sources of the artwork to the PNG files the program loads.
// usage: render_artwork [--square N] <svg> <png> [<svg> <png> ...]
//   size: the SVG's own width and height; with --square N, an N x N picture with the drawing
//   scaled to fit and centred (the sizes of the Windows program icon)
// Run through the build target `render_artwork_png` after editing an SVG.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  int first = 1;
  int square = 0;
  if (argc > 2 && std::strcmp(argv[1], "--square") == 0) {
    square = std::atoi(argv[2]);
    first = 3;
  }
  if (argc - first < 2 || (argc - first) % 2 != 0 || (first == 3 && square <= 0)) {
    std::fprintf(stderr, "usage: render_artwork [--square N] <svg> <png> [<svg> <png> ...]\n");
    return 2;
  }
  for (int i = first; i + 1 < argc; i += 2) {
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[i]));
    if (!renderer.isValid()) {
      std::fprintf(stderr, "render_artwork: cannot read %s\n", argv[i]);
      return 1;
    }
    const QSize own = renderer.defaultSize();
    QImage image(square > 0 ? QSize(square, square) : own, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (square > 0) {
      const QSizeF fitted = QSizeF(own).scaled(square, square, Qt::KeepAspectRatio);
      renderer.render(
          &painter,
          QRectF(QPointF((square - fitted.width()) / 2, (square - fitted.height()) / 2), fitted));
    } else {
      renderer.render(&painter);
    }
    painter.end();
    if (!image.save(QString::fromLocal8Bit(argv[i + 1]), "PNG")) {
      std::fprintf(stderr, "render_artwork: cannot write %s\n", argv[i + 1]);
      return 1;
    }
  }
  return 0;
}
