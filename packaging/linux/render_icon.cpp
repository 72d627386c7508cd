// Renders the program's icon (a 32 x 32 pixel drawing) as PNG files of the sizes a desktop theme
// asks for: render_icon OUT_FOLDER SIZE... writes OUT_FOLDER/SIZE.png for each.
#include <QImage>
#include <QString>
#include <cstdio>
#include <cstdlib>

#include "app/form/halvoris_icon.xpm"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: render_icon OUT_FOLDER SIZE...\n");
    return 2;
  }
  const QImage drawing(halvoris_icon_xpm);
  if (drawing.isNull()) return 1;
  for (int i = 2; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    if (size <= 0) return 2;
    // Whole multiples keep the pixels square and sharp; other sizes are taken down from a large
    // sharp copy, which blurs less than scaling the small drawing straight.
    const QImage image = size % drawing.width() == 0
                             ? drawing.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                             : drawing.scaled(256, 256, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                                   .scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QString file = QString::fromLocal8Bit(argv[1]) + "/" + QString::number(size) + ".png";
    if (!image.convertToFormat(QImage::Format_ARGB32).save(file, "PNG")) {
      std::fprintf(stderr, "render_icon: cannot write %s\n", file.toLocal8Bit().constData());
      return 1;
    }
  }
  return 0;
}
