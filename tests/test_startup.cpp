// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestSupport.h"

#include "app/TCommandLine.h"
#include "app/WindowPlace.h"
#include "documents/TDocumentTabSync.h"
#include "editor/TSciDocumentTabControl.h"
#include "editor/TScintilla.h"

#include <QApplication>
#include <QtTest>

// Checks the untouched window through a fixture, the place FitInside gives the window in a room,
// and what ParseCommandLine makes of the arguments. The last two are plain function calls fed from
// tables: Qt Test runs the slot ending in _data first, then the slot of the same name once per
// row.
class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void StartsWithOneUntitledTab()
    {
        TWindowFixture f;
        QCOMPARE(f.W().sdtMain->Count(), 1);
        QCOMPARE(f.W().sdtMain->TabBar()->tabText(0), QStringLiteral("&1 Untitled."));
        QCOMPARE(f.W().OpenFiles().Count(), 1);
        QCOMPARE(f.W().OpenFiles()[0].FileName, QStringLiteral("Untitled"));
        QVERIFY(f.W().OpenFiles()[0].IsUntitled);
        QCOMPARE(f.W().windowTitle(), QStringLiteral("Untitled - quarn"));
        QCOMPARE(TfMain::ApplicationTitleText(), f.W().windowTitle());
        QCOMPARE(f.W().sMain->SelectedLanguage(), QStringLiteral("null"));
        QVERIFY(f.Prompts.BoxesSeen.empty());
    }

    // The design place where it fits; otherwise moved as little as needed, then cut.
    void WindowFitsTheScreen_data()
    {
        QTest::addColumn<QRect>("room");
        QTest::addColumn<QRect>("placed");
        const QRect design(192, 114, 870, 640);
        QTest::newRow("room enough") << QRect(0, 0, 1120, 820) << design;
        QTest::newRow("exactly") << QRect(192, 114, 870, 640) << design;
        // The right edge, 192 + 870 = 1062, is 38 past the room, so x becomes 154. A height of 640
        // cannot fit in 600, so y goes to 0 and the height is cut.
        QTest::newRow("1024x600") << QRect(0, 0, 1024, 600) << QRect(154, 0, 870, 600);
        // The bottom, 114 + 640 = 754, passes the room's 32 + 688 = 720 by 34, so y becomes 80 and
        // the size stays.
        QTest::newRow("1280x720 with a panel on top")
            << QRect(0, 32, 1280, 688) << QRect(192, 80, 870, 640);
        QTest::newRow("narrow") << QRect(0, 0, 800, 900) << QRect(0, 114, 800, 640);
        QTest::newRow("panel on the left") << QRect(300, 0, 1000, 800) << QRect(300, 114, 870, 640);
        QTest::newRow("second screen on the right")
            << QRect(1920, 0, 1024, 768) << QRect(1920, 114, 870, 640);
        // An empty room leaves the place alone instead of cutting it to nothing.
        QTest::newRow("no room known") << QRect() << design;
    }
    void WindowFitsTheScreen()
    {
        QFETCH(QRect, room);
        QFETCH(QRect, placed);
        // The rectangle has to equal the design in the data slot, from which the expected places
        // are worked out.
        QCOMPARE(FitInside(QRect(192, 114, 870, 640), room), placed);
    }

    void CommandLineIsReadBeforeQt_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("action");
        QTest::addColumn<QStringList>("qtArguments");
        QTest::addColumn<QStringList>("files");
        using A = TCommandLine::TAction;
        const auto row = [](const char *name, const QStringList &args, A action,
                            const QStringList &qt, const QStringList &files) {
            // The action travels as an int, the type of its column. For Help, Version and Error
            // rows the last two lists are not compared.
            QTest::newRow(name) << args << int(action) << qt << files;
        };
        row("none", {}, A::Run, {}, {});
        row("file", {"a.php", "b.php"}, A::Run, {}, {"a.php", "b.php"});
        row("help", {"--help"}, A::Help, {}, {});
        row("version", {"--version", "a.php"}, A::Version, {}, {});
        row("unknown", {"-x"}, A::Error, {}, {});
        row("unknown long", {"--frobnicate", "a.php"}, A::Error, {}, {});
        row("-- ends options", {"--", "--help"}, A::Run, {}, {"--help"});
        // The first -- is consumed; the second comes after the end of the options and is a file
        // name.
        row("-- twice", {"--", "--", "x"}, A::Run, {}, {"--", "x"});
        row("dash is a name", {"-", "--help"}, A::Run, {}, {"-", "--help"});
        row("options before the file only", {"a.php", "--help", "-x"}, A::Run, {},
            {"a.php", "--help", "-x"});
        // -style takes the next argument as its value, -platform=xcb carries its own and -reverse
        // has none, so a.php is the first file.
        row("Qt's options pass to Qt", {"-style", "fusion", "-reverse", "-platform=xcb", "a.php"},
            A::Run, {"-style", "fusion", "-reverse", "-platform=xcb"}, {"a.php"});
        row("Qt's option names after --", {"--", "-style", "fusion"}, A::Run, {},
            {"-style", "fusion"});
        row("Qt's option without its value", {"-style"}, A::Error, {}, {});
        row("a value only where Qt takes one", {"-reverse=1"}, A::Error, {}, {});
    }

    void CommandLineIsReadBeforeQt()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, action);
        QFETCH(QStringList, qtArguments);
        QFETCH(QStringList, files);
        std::vector<QByteArray> bytes{"quarn"};
        for (const QString &a : arguments)
            bytes.push_back(a.toUtf8());
        std::vector<char *> argv;
        argv.reserve(bytes.size() + 1);
        // bytes owns the characters argv points to, so it is filled completely first and has to
        // outlive the parsing.
        for (QByteArray &b : bytes)
            argv.push_back(b.data());
        argv.push_back(nullptr);
        const TCommandLine line = ParseCommandLine(int(bytes.size()), argv.data());
        QCOMPARE(int(line.Action), action);
        if (line.Action == TCommandLine::TAction::Error) {
            QVERIFY(!line.Error.empty());
            return;
        }
        if (line.Action != TCommandLine::TAction::Run)
            return;
        QStringList qt;
        QCOMPARE(line.QtArguments.front(), argv[0]);
        QCOMPARE(line.QtArguments.back(), nullptr);
        // Leaves out the program's name at 0 and the closing null: for {quarn, -reverse, null}
        // only k = 1 is read.
        for (std::size_t k = 1; k + 1 < line.QtArguments.size(); ++k)
            qt << QString::fromUtf8(line.QtArguments[k]);
        QCOMPARE(qt, qtArguments);
        QCOMPARE(line.Files, files);
    }
};

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
