// SPDX-License-Identifier: GPL-3.0-or-later
// Starting the program: the window is shown without loading an image plugin, and the style it
// starts with draws everything as the platform's style does.
#include "TestSupport.h"

#include "app/Application.h"
#include "app/TStartupStyle.h"

#include <QApplication>
#include <QFile>
#include <QMenuBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

namespace {

// The plugins and libraries this process has mapped that only reading an image would load.
QStringList ImageLibrariesLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("/proc/self/maps cannot be read")};
    QStringList found;
    for (const QByteArray &line : maps.readAll().split('\n'))
        if (line.contains("/imageformats/") || line.contains("/iconengines/") ||
            line.contains("libQt6Svg"))
            found << QString::fromLocal8Bit(line.mid(line.lastIndexOf(' ') + 1));
    found.removeDuplicates();
    return found;
}

QImage Drawn(const QIcon &icon, int size, qreal ratio, QIcon::Mode mode)
{
    return icon.pixmap(QSize(size, size), ratio, mode).toImage();
}

} // namespace

class TestStartStyle : public QObject {
    Q_OBJECT
private slots:
    // First in this process: nothing before it has read an image.
    void TheWindowIsShownWithoutImagePlugins()
    {
        const QString styleName = QApplication::style()->name();
        ConfigureApplication();
        auto *style = qobject_cast<TStartupStyle *>(QApplication::style());
        QVERIFY(style);
        QCOMPARE(style->baseStyle()->name(), styleName);
        QCOMPARE(style->objectName(), style->baseStyle()->objectName());
        TWindowFixture f;
        QVERIFY(ShowActive(f.W()));
        QTest::qWait(50);
        const QStringList loaded = ImageLibrariesLoaded();
        QVERIFY2(loaded.isEmpty(), qPrintable(loaded.join(QLatin1Char(' '))));

        // The bars' extension buttons still have their icons, made when first drawn.
        const auto buttons =
            f.W().findChildren<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
        QVERIFY(!buttons.isEmpty());
        QStyleOption option;
        option.initFrom(buttons.first());
        for (QToolButton *button : buttons) {
            QVERIFY(!button->icon().isNull());
            // Compared with a new icon of the base style each time: from Qt 6.8 on, an icon
            // draws a size from the pixmaps it made for the sizes asked before, so that two
            // icons asked different questions before draw the same size slightly differently.
            QCOMPARE(Drawn(button->icon(), 16, 1.0, QIcon::Normal),
                     Drawn(style->baseStyle()->standardIcon(
                               QStyle::SP_ToolBarHorizontalExtensionButton, &option),
                           16, 1.0, QIcon::Normal));
        }
    }

    void ExtensionIconsAreTheBaseStylesIcons_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<int>("asked"); // 0 no option, 1 left to right, 2 right to left
        for (int which : {int(QStyle::SP_ToolBarHorizontalExtensionButton),
                          int(QStyle::SP_ToolBarVerticalExtensionButton)})
            for (int asked : {0, 1, 2})
                QTest::addRow("%d/%d", which, asked) << which << asked;
        // Anything else is the base style's at once.
        QTest::addRow("other") << int(QStyle::SP_DialogOkButton) << 1;
    }

    void ExtensionIconsAreTheBaseStylesIcons()
    {
        QFETCH(int, which);
        QFETCH(int, asked);
        const QString name = QStringLiteral("Fusion");
        TStartupStyle style(QStyleFactory::create(name));
        std::unique_ptr<QStyle> plain(QStyleFactory::create(name));
        QStyleOption option;
        option.direction = asked == 2 ? Qt::RightToLeft : Qt::LeftToRight;
        const QStyleOption *given = asked ? &option : nullptr;
        const auto pixmap = QStyle::StandardPixmap(which);
        const QIcon ours = style.standardIcon(pixmap, given);
        const QIcon theirs = plain->standardIcon(pixmap, given);
        QVERIFY(!ours.isNull());
        for (int size : {8, 16, 32})
            for (qreal ratio : {1.0, 2.0})
                for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled})
                    QCOMPARE(Drawn(ours, size, ratio, mode), Drawn(theirs, size, ratio, mode));
        QCOMPARE(ours.availableSizes(), theirs.availableSizes());
        QCOMPARE(ours.actualSize(QSize(20, 20)), theirs.actualSize(QSize(20, 20)));
        // A copy made before the icon was first drawn draws the same.
        // (Compared with a new icon of the base style, as above.)
        const QIcon copy = style.standardIcon(pixmap, given);
        QCOMPARE(Drawn(QIcon(copy), 16, 1.0, QIcon::Normal),
                 Drawn(plain->standardIcon(pixmap, given), 16, 1.0, QIcon::Normal));
    }
};

QTEST_MAIN(TestStartStyle)
#include "test_startstyle.moc"
