// Build tool: renders the application's SVG icon into the PNG sizes of the
// icon theme, as OUTROOT/NxN/apps/NAME.png.
//   lingwin-render-icon ICON.svg OUTROOT NAME SIZE...
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>
#include <cstdlib>

// Usage errors and bad sizes exit with 2. An unreadable SVG or an unwritable PNG exits with 1.
int main(int argc, char** argv) {
    if (argc < 5) {
        std::fputs("usage: lingwin-render-icon ICON.svg OUTROOT NAME SIZE...\n", stderr);
        return 2;
    }
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    if (!svg.isValid()) {
        std::fprintf(stderr, "lingwin-render-icon: cannot read %s\n", argv[1]);
        return 1;
    }
    const QString root = QString::fromLocal8Bit(argv[2]);
    const QString name = QString::fromLocal8Bit(argv[3]);
    // Each argument from the fourth on yields one square PNG. atoi gives 0 for non-numbers, so
    // those fail the size check. Files written for earlier sizes remain if a later size fails.
    for (int i = 4; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size <= 0 || size > 1024) {
            std::fprintf(stderr, "lingwin-render-icon: bad size %s\n", argv[i]);
            return 2;
        }
        // The premultiplied image starts fully transparent, so anything the SVG does not paint
        // stays see-through. render with no target rectangle scales the drawing to the whole
        // size×size image.
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        svg.render(&painter);
        painter.end();
        // For example, root "out", size 48 and name "lingwin" give out/48x48/apps/lingwin.png.
        // mkpath creates the folders before the save.
        const QString file = QStringLiteral("%1/%2x%2/apps/%3.png").arg(root).arg(size).arg(name);
        if (!QDir().mkpath(QFileInfo(file).absolutePath()) || !image.save(file, "PNG")) {
            std::fprintf(stderr, "lingwin-render-icon: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
