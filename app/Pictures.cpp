// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Pictures.h"

#include "app/PicturePixels.h"

#include <QApplication>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <array>
#include <iterator>
#include <map>
#include <tuple>

namespace {

// In the order of their indexes (TPicture).
const char *const PictureFiles[] = {
    "previous",    //  0 green button, arrow pointing left
    "next",        //  1 green button, arrow pointing right
    "copy",        //  2 two overlapping pages of text
    "cut",         //  3 open scissors with blue handles
    "book",        //  4 closed purple book
    "new",         //  5 blank page with a folded corner
    "open",        //  6 open folder with an arrow bending into it
    "paste",       //  7 clipboard with a page in front
    "print",       //  8 printer with a sheet of paper
    "redo",        //  9 blue arrow bending over to the right
    "save",        // 10 blue floppy disk
    "undo",        // 11 blue arrow bending over to the left
    "highlighter", // 12 window holding coloured squares with labels
};
static_assert(std::size(PictureFiles) == PictureCount, "one drawing for every picture index");

// An icon drawn from pixel tables made at build time. A size that was drawn is shown as it
// was drawn; any other is scaled from the nearest larger one. The pixels stay where they are
// (in the program's read-only data) until a size is first asked for.
class TPixelIconEngine : public QIconEngine {
public:
    // scalable: a picture, which may be asked for at any size (as its drawing could be); the
    // window icon, by contrast, names the sizes it has and is never scaled up.
    TPixelIconEngine(const TPixelSet &set, bool scalable) : FSet(set), FScalable(scalable) {}

    QIconEngine *clone() const override { return new TPixelIconEngine(FSet, FScalable); }
    QString key() const override { return QStringLiteral("quarn-pixels"); }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const int side = std::min(size.width(), size.height());
        const int largest = FSet.Sizes[FSet.Count - 1].Size;
        return FScalable || side <= largest ? QSize(side, side) : QSize(largest, largest);
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        if (!FScalable)
            for (int i = 0; i < FSet.Count; ++i)
                sizes << QSize(FSet.Sizes[i].Size, FSet.Sizes[i].Size);
        return sizes;
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        const QSize actual = actualSize(size, mode, state);
        if (actual.isEmpty())
            return QPixmap();
        const auto key = std::make_tuple(actual.width(), int(mode));
        const auto cached = FCache.find(key);
        if (cached != FCache.end())
            return cached->second;
        QPixmap pixmap = Drawn(actual.width());
        // Other modes (disabled, selected) as the style makes them of any icon.
        if (mode != QIcon::Normal)
            if (auto *application = qobject_cast<QApplication *>(QCoreApplication::instance())) {
                QStyleOption option(0);
                option.palette = QGuiApplication::palette();
                const QPixmap generated =
                    application->style()->generatedIconPixmap(mode, pixmap, &option);
                if (!generated.isNull())
                    pixmap = generated;
            }
        FCache.emplace(key, pixmap);
        return pixmap;
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        QPixmap pm = pixmap(rect.size() * ratio, mode, state);
        pm.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, pm);
    }

private:
    QPixmap Drawn(int side) const
    {
        const TPixels *best = &FSet.Sizes[FSet.Count - 1];
        for (int i = 0; i < FSet.Count; ++i)
            if (FSet.Sizes[i].Size >= side) {
                best = &FSet.Sizes[i];
                break;
            }
        const QImage image(reinterpret_cast<const uchar *>(best->Argb), best->Size, best->Size,
                           QImage::Format_ARGB32_Premultiplied);
        if (best->Size == side)
            return QPixmap::fromImage(image);
        return QPixmap::fromImage(
            image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }

    const TPixelSet &FSet;
    const bool FScalable;
    std::map<std::tuple<int, int>, QPixmap> FCache;
};

} // namespace

QIcon Picture(int index)
{
    if (index < 0 || index >= PictureCount)
        return {};
    const TPixelSet *set = FindPixelSet(PictureFiles[static_cast<size_t>(index)]);
    return set ? QIcon(new TPixelIconEngine(*set, true)) : QIcon();
}

QIcon WindowIcon()
{
    const TPixelSet *set = FindPixelSet("window");
    return set ? QIcon(new TPixelIconEngine(*set, false)) : QIcon();
}
