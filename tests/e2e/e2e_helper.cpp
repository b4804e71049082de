// SPDX-License-Identifier: GPL-3.0-or-later
// What the end-to-end tests need of a second X client:
//   e2e_helper drag uris URI...   a window "drag source" at the screen's top left corner that
//                                 starts a drag offering those URIs (text/uri-list) as soon as
//                                 the mouse is pressed and moved on it; prints the action the
//                                 target took (copy, move, ignore) when the drag ends and ends
//                                 two seconds later
//   e2e_helper drag text TEXT     the same, offering TEXT as text/plain only
//   e2e_helper colours X Y W H    prints the colours of that rectangle of the screen, one
//                                 "#rrggbb count" a line, the most frequent first
//   e2e_helper shot FILE.png      a picture of the whole screen
#include <QApplication>
#include <QDrag>
#include <QImage>
#include <QMap>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

class TDragSource : public QWidget {
public:
    TDragSource(bool uris, QStringList data) : FUris(uris), FData(std::move(data))
    {
        setWindowTitle(QStringLiteral("drag source"));
        setGeometry(0, 0, 120, 80);
    }

protected:
    void mousePressEvent(QMouseEvent *) override { FPressed = true; }
    void mouseMoveEvent(QMouseEvent *) override
    {
        if (!FPressed || FDragged)
            return;
        FDragged = true;
        auto *mime = new QMimeData;
        if (FUris) {
            QList<QUrl> urls;
            for (const QString &u : FData)
                urls << QUrl(u);
            mime->setUrls(urls);
        } else {
            mime->setText(FData.join(QLatin1Char(' ')));
        }
        auto *drag = new QDrag(this);
        drag->setMimeData(mime);
        const Qt::DropAction action = drag->exec(Qt::CopyAction);
        std::printf("%s\n", action == Qt::CopyAction   ? "copy"
                            : action == Qt::MoveAction ? "move"
                                                       : "ignore");
        std::fflush(stdout);
        // The target asks for the data after the drop: stay to answer it.
        QTimer::singleShot(2000, qApp, &QApplication::quit);
    }

private:
    bool FUris;
    QStringList FData;
    bool FPressed = false;
    bool FDragged = false;
};

int Colours(const QStringList &args)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    const QImage image =
        screen->grabWindow(0, args[0].toInt(), args[1].toInt(), args[2].toInt(), args[3].toInt())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    QMap<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y) & 0xFFFFFF];
    std::vector<std::pair<int, QRgb>> sorted;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        sorted.emplace_back(it.value(), it.key());
    std::sort(sorted.rbegin(), sorted.rend());
    for (const auto &[count, rgb] : sorted)
        std::printf("#%06x %d\n", rgb, count);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // Always the X server of the test, whatever platform the test suite names for the
    // headless tests.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments().mid(1);
    if (args.size() >= 3 && args[0] == QLatin1String("drag")) {
        TDragSource source(args[1] == QLatin1String("uris"), args.mid(2));
        source.show();
        return app.exec();
    }
    if (args.size() == 5 && args[0] == QLatin1String("colours"))
        return Colours(args.mid(1));
    // A picture of the whole screen, for a person looking into a failure.
    if (args.size() == 2 && args[0] == QLatin1String("shot"))
        return QGuiApplication::primaryScreen()->grabWindow(0).save(args[1]) ? 0 : 1;
    std::fprintf(stderr, "usage: e2e_helper drag uris|text DATA... | colours X Y W H\n");
    return 2;
}
