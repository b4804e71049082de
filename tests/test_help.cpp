// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestSupport.h"

#include "documents/TDocumentTabSync.h"
#include "editor/TScintilla.h"
#include "help/Doctype.h"
#include "help/Manuals.h"

#include <QAction>
#include <QDir>
#include <QtTest>

namespace {

// The expected text is written out here rather than taken from the program's constant, so a change
// to that constant fails a test. It has no line break at its end, which is why two insertions
// stand directly side by side.
const QByteArray Doctype = "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
                           "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">";

// The values go into the test tables as int, which needs no type registration, and are cast back
// to TPlace for Put.
enum TPlace { Missing, File, Directory };

// For Missing nothing is created. A directory gets the same name a manual file would have, to show
// that existence alone does not enable a menu item.
void Put(const QString &dir, const char *name, TPlace place)
{
    const QString path = QDir(dir).filePath(QLatin1String(name));
    if (place == File)
        WriteFileBytes(path, "ITSF");
    else if (place == Directory)
        QVERIFY(QDir(dir).mkdir(QLatin1String(name)));
}

} // namespace

class TestHelp : public QObject {
    Q_OBJECT
private slots:
    void DoctypeIsTheXhtmlStrictLine() { QCOMPARE(QByteArray(XhtmlStrictDoctype), Doctype); }

    // The caret staying at 0 shows that the text goes in after it without carrying it along. The
    // document must also count as modified, and no message box may appear.
    void DoctypeGoesIntoAnEmptyDocumentAsOneUndoableEdit()
    {
        TWindowFixture f;
        f.W().TBXItem36->trigger();
        QCOMPARE(f.W().sMain->Text(), Doctype);
        QCOMPARE(f.W().sMain->CaretPosition(), 0);
        QVERIFY(f.W().OpenFiles()[0].Modified);
        f.W().sMain->Undo();
        QCOMPARE(f.W().sMain->TextLength(), 0);
        QVERIFY(f.Prompts.BoxesSeen.empty());
    }

    // The caret is still at 0 after the first insertion, so the second lands in front of the
    // first. The two copies are identical, so the text alone cannot show the order; the caret
    // position can.
    void DoctypeTwiceGivesTwoCopiesTheSecondInFront()
    {
        TWindowFixture f;
        f.W().TBXItem36->trigger();
        f.W().TBXItem36->trigger();
        QCOMPARE(f.W().sMain->Text(), Doctype + Doctype);
        QCOMPARE(f.W().sMain->CaretPosition(), 0);
        // Each insertion is its own edit: one undo takes away only the second.
        f.W().sMain->Undo();
        QCOMPARE(f.W().sMain->Text(), Doctype);
    }

    void DoctypeGoesInAtTheCaretAndKeepsTheSelection_data()
    {
        QTest::addColumn<bool>("rectangle");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("anchorAfter");
        QTest::addColumn<int>("caretAfter");
        // An insertion moves the positions behind it by n and leaves those before it. With anchor
        // 11 and caret 6 the anchor becomes 11 + n, while the caret stays in front of the new
        // text.
        const int n = int(Doctype.size());
        // "hello world": the caret is where the text goes in, the anchor before or after it.
        QTest::newRow("nothing selected")
            << false << 3 << 3 << "hel" + Doctype + "lo world" << 3 << 3;
        QTest::newRow("caret after the selection")
            << false << 0 << 5 << "hello" + Doctype + " world" << 0 << 5;
        QTest::newRow("caret before the selection")
            << false << 11 << 6 << "hello " + Doctype + "world" << 11 + n << 6;
        // "hello world" and its line break take 12 bytes, so position 14 is just after "hi" on the
        // second line. The rectangle runs from the start of the first line to there, and the text
        // goes in at its caret alone, not on each line.
        QTest::newRow("rectangle")
            << true << 0 << 14 << "hello world\nhi" + Doctype + " there" << 0 << 14;
    }
    void DoctypeGoesInAtTheCaretAndKeepsTheSelection()
    {
        QFETCH(bool, rectangle);
        QFETCH(int, anchor);
        QFETCH(int, caret);
        QFETCH(QByteArray, text);
        QFETCH(int, anchorAfter);
        QFETCH(int, caretAfter);
        TWindowFixture f;
        TScintilla &editor = *f.W().sMain;
        using S = QsciScintillaBase;
        editor.InsertText(0, rectangle ? "hello world\nhi there" : "hello world");
        if (rectangle) {
            editor.Send(S::SCI_SETRECTANGULARSELECTIONANCHOR, uptr_t(anchor));
            editor.Send(S::SCI_SETRECTANGULARSELECTIONCARET, uptr_t(caret));
        } else {
            editor.Send(S::SCI_SETSEL, uptr_t(anchor), caret);
        }
        f.W().TBXItem36->trigger();
        QCOMPARE(editor.Text(), text);
        QCOMPARE(editor.Send(S::SCI_SELECTIONISRECTANGLE) != 0, rectangle);
        // A rectangular selection has an anchor and caret of its own, so they are read with the
        // messages that match the ones used to set them.
        QCOMPARE(editor.Send(rectangle ? S::SCI_GETRECTANGULARSELECTIONANCHOR : S::SCI_GETANCHOR),
                 sptr_t(anchorAfter));
        QCOMPARE(
            editor.Send(rectangle ? S::SCI_GETRECTANGULARSELECTIONCARET : S::SCI_GETCURRENTPOS),
            sptr_t(caretAfter));
        // Still one edit: one undo takes the doctype away.
        editor.Undo();
        // 20 and 11 are the lengths of the two starting texts. The undo must not take back the
        // InsertText before it as well, which would leave 0.
        QCOMPARE(editor.TextLength(), sptr_t(rectangle ? 20 : 11));
    }

    void ManualsAreEnabledByTheirFilesAndOpenedByF1AndF2_data()
    {
        QTest::addColumn<int>("php");
        QTest::addColumn<int>("mysql");
        QTest::newRow("none") << int(Missing) << int(Missing);
        QTest::newRow("only mysql.chm") << int(Missing) << int(File);
        QTest::newRow("only php.chm") << int(File) << int(Missing);
        QTest::newRow("both") << int(File) << int(File);
        QTest::newRow("directories of those names") << int(Directory) << int(Directory);
        QTest::newRow("php.chm a directory, mysql.chm a file") << int(Directory) << int(File);
    }
    void ManualsAreEnabledByTheirFilesAndOpenedByF1AndF2()
    {
        QFETCH(int, php);
        QFETCH(int, mysql);
        QTemporaryDir exeDir;
        QVERIFY(exeDir.isValid());
        // The files have to be in place before the window is created: the next test shows that an
        // item keeps its enabled state after the file is gone.
        Put(exeDir.path(), "php.chm", TPlace(php));
        Put(exeDir.path(), "mysql.chm", TPlace(mysql));
        TWindowFixture f({}, exeDir.path());
        QCOMPARE(f.W().manPHP->isEnabled(), php == File);
        QCOMPARE(f.W().manMySQL->isEnabled(), mysql == File);

        // Menu shortcuts are delivered to the active window, so it has to be shown and active
        // before the keys are sent.
        QVERIFY(ShowActive(f.W()));
        QTest::keyClick(f.W().sMain, Qt::Key_F1);
        QTest::keyClick(f.W().sMain, Qt::Key_F2);
        // F1 is pressed before F2, so php.chm comes first when both are there. A directory adds
        // nothing, just like a missing file.
        QStringList expected;
        if (php == File)
            expected << exeDir.path() + QStringLiteral("/php.chm");
        if (mysql == File)
            expected << exeDir.path() + QStringLiteral("/mysql.chm");
        QCOMPARE(f.Desktop.Opened, expected);
        // A disabled item leaves the key to the editor, which types nothing for it.
        QCOMPARE(f.W().sMain->TextLength(), 0);
        QVERIFY(f.Prompts.BoxesSeen.empty());
    }

    // The file is not looked for again when the item is triggered: its path is still passed on to
    // be opened, and no message box reports that it is missing.
    void AManualRemovedAfterStartStaysEnabledAndFailsSilently()
    {
        QTemporaryDir exeDir;
        QVERIFY(exeDir.isValid());
        Put(exeDir.path(), "php.chm", File);
        TWindowFixture f({}, exeDir.path());
        QVERIFY(QFile::remove(exeDir.filePath(QStringLiteral("php.chm"))));
        QVERIFY(f.W().manPHP->isEnabled());
        f.W().manPHP->trigger();
        QCOMPARE(f.Desktop.Opened, QStringList{exeDir.filePath(QStringLiteral("php.chm"))});
        QVERIFY(f.Prompts.BoxesSeen.empty());
    }

    // The path is built from the two names alone; the directory given here need not exist.
    void ManualPathIsTheFileBesideTheProgram()
    {
        QCOMPARE(ManualPath(QStringLiteral("/opt/quarn"), PHPManualFile),
                 QStringLiteral("/opt/quarn/php.chm"));
        QCOMPARE(ManualPath(QStringLiteral("/opt/quarn"), MySQLManualFile),
                 QStringLiteral("/opt/quarn/mysql.chm"));
    }
};

QTEST_MAIN(TestHelp)
#include "test_help.moc"
