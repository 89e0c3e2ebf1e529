// Renders the SVG sources of the artwork to the PNG files the program loads.
// usage: render_artwork <svg> <png> [<svg> <png> ...]   (size: the SVG's own width and height)
// Run through the build target `render_artwork` after editing an SVG.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc < 3 || argc % 2 == 0) {
    std::fprintf(stderr, "usage: render_artwork <svg> <png> [<svg> <png> ...]\n");
    return 2;
  }
  for (int i = 1; i + 1 < argc; i += 2) {
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[i]));
    if (!renderer.isValid()) {
      std::fprintf(stderr, "render_artwork: cannot read %s\n", argv[i]);
      return 1;
    }
    QImage image(renderer.defaultSize(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    painter.end();
    if (!image.save(QString::fromLocal8Bit(argv[i + 1]), "PNG")) {
      std::fprintf(stderr, "render_artwork: cannot write %s\n", argv[i + 1]);
      return 1;
    }
  }
  return 0;
}
