// Renders the SVG sources of the artwork to the PNG files the program loads.
// usage: render_artwork [--square] <svg> <png> [[--square] <svg> <png> ...]
// Size: the SVG's own width and height; with --square, centred on a transparent square as wide
// as the longer side (a desktop's launcher icon is square). Run through the build target
// `render_artwork_png` after editing an SVG.
#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>
#include <cstdio>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  int i = 1;
  for (; i < argc; i += 2) {
    const bool square = QByteArray(argv[i]) == "--square";
    if (square) ++i;
    if (i + 1 >= argc) break;
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[i]));
    if (!renderer.isValid()) {
      std::fprintf(stderr, "render_artwork: cannot read %s\n", argv[i]);
      return 1;
    }
    const QSize size = renderer.defaultSize();
    const int side = std::max(size.width(), size.height());
    const QSize canvas = square ? QSize(side, side) : size;
    QImage image(canvas, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(QPointF((canvas.width() - size.width()) / 2.0,
                                             (canvas.height() - size.height()) / 2.0),
                                     size));
    painter.end();
    if (!image.save(QString::fromLocal8Bit(argv[i + 1]), "PNG")) {
      std::fprintf(stderr, "render_artwork: cannot write %s\n", argv[i + 1]);
      return 1;
    }
  }
  if (argc < 3 || i != argc) {
    std::fprintf(stderr, "usage: render_artwork [--square] <svg> <png> [...]\n");
    return 2;
  }
  return 0;
}
