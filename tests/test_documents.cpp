// SPDX-License-Identifier: GPL-3.0-or-later
// The open-files list and the tabs moving in step; change tracking; tab switching.
#include "TestSupport.h"

#include "documents/TDocumentTabSync.h"
#include "documents/TFileCommands.h"
#include "editor/TSciDocumentTabControl.h"
#include "editor/TScintilla.h"

#include <QWindow>
#include <QtTest>

#include <vector>

using S = QsciScintillaBase;

namespace {

// Compares the open-files list with the tab control, then the control with its bar, in count and
// current index, and expects at least one document. A failed QCOMPARE returns only from this
// helper: the test is marked as failed, but its caller runs on.
void CheckInStep(TfMain &w)
{
    QCOMPARE(w.OpenFiles().Count(), w.sdtMain->Count());
    QCOMPARE(w.sdtMain->TabBar()->count(), w.sdtMain->Count());
    QCOMPARE(w.sdtMain->TabBar()->currentIndex(), w.sdtMain->CurrentIndex());
    QVERIFY(w.OpenFiles().Count() >= 1);
}

// Goes through the disk, so the document has a real path and is loaded by the ordinary open
// command. In a new window the first file opened takes the place of the untitled document: two
// calls there give two tabs, not three.
QString OpenFile(TWindowFixture &f, const QTemporaryDir &dir, const QString &name,
                 const QByteArray &bytes)
{
    QString path = dir.filePath(name);
    WriteFileBytes(path, bytes);
    f.W().FileCommands().OpenDocument(path);
    return path;
}

} // namespace

// Each test builds its own window fixture, so no tab, change mark or caption carries over from one
// test to the next. Qt Test runs each private slot, and a slot ending in _data supplies the rows
// for the slot of the same name.
class TestDocuments : public QObject {
    Q_OBJECT
private slots:
    void ModificationTypes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("marks");
        // A type marks the document only when it has bit 0x10 together with 0x1 or 0x2. 0x2011
        // still marks, so further bits do no harm; 0x21 and 0x42 lack 0x10, and 0x410 has 0x10 but
        // neither low bit.
        const std::pair<int, bool> rows[] = {{0x11, true},      {0x12, true},  {0x2011, true},
                                             {0x2012, true},    {0x21, false}, {0x22, false},
                                             {0x41, false},     {0x42, false}, {0x410, false},
                                             {0x100000, false}, {0x8, false},  {0x4, false}};
        // The row is named by its type in hex, so a failure reads as 2011 and not as 8209.
        for (const auto &[type, marks] : rows)
            QTest::newRow(qPrintable(QString::number(type, 16))) << type << marks;
    }

    void ModificationTypes()
    {
        QFETCH(int, type);
        QFETCH(bool, marks);
        TWindowFixture f;
        // Calls the handler directly with the bare type, with no edit in the editor, so the result
        // depends on the bits alone.
        f.W().Documents().Modified(type);
        QCOMPARE(f.W().OpenFiles()[0].Modified, marks);
    }

    // The mark records that the user edited, not that text and file differ. After the save the
    // file holds xabc: undo gives abc and leaves the document unmarked, while a typed deletion
    // marks it, and undoing that deletion does not clear the mark.
    void EngineEditsMarkOnlyUserChanges()
    {
        QTemporaryDir dir;
        TWindowFixture f;
        const QString path = OpenFile(f, dir, "a.txt", "abc");
        QVERIFY(!f.W().OpenFiles()[0].Modified); // loading marks nothing
        QTest::keyClicks(f.W().sMain, "x");
        QVERIFY(f.W().OpenFiles()[0].Modified);
        f.W().aSaveExecute(nullptr);
        QVERIFY(!f.W().OpenFiles()[0].Modified);
        f.W().aUndoExecute(nullptr);
        QCOMPARE(f.W().sMain->Text(), QByteArray("abc"));
        QVERIFY(!f.W().OpenFiles()[0].Modified); // undo alone never marks
        f.W().aRedoExecute(nullptr);
        QVERIFY(!f.W().OpenFiles()[0].Modified);
        QTest::keyClick(f.W().sMain, Qt::Key_Backspace);
        QVERIFY(f.W().OpenFiles()[0].Modified);
        f.W().aUndoExecute(nullptr);
        QVERIFY(f.W().OpenFiles()[0].Modified); // stays set when undone back
        QCOMPARE(ReadFileBytes(path), QByteArray("xabc"));
    }

    void NewCloseActivateKeepListsInStep()
    {
        QTemporaryDir dir;
        TWindowFixture f;
        TfMain &w = f.W();
        w.aNewExecute(nullptr);
        w.aNewExecute(nullptr);
        CheckInStep(w);
        QCOMPARE(w.sdtMain->Count(), 3);
        QCOMPARE(w.sdtMain->CurrentIndex(), 2);
        // An untitled tab's caption ends in a dot, while the window title for the same document is
        // plain Untitled.
        QCOMPARE(w.sdtMain->TabBar()->tabText(2), QStringLiteral("&3 Untitled."));
        OpenFile(f, dir, "b.php", "<?php ?>");
        CheckInStep(w);
        QCOMPARE(w.sdtMain->TabBar()->tabText(3), QStringLiteral("&4 b.php"));
        QCOMPARE(w.windowTitle(), QStringLiteral("b.php - quarn"));

        w.sdtMain->TabBar()->setCurrentIndex(1); // as a click on the tab
        CheckInStep(w);
        QCOMPARE(w.windowTitle(), QStringLiteral("Untitled - quarn"));
        // Closes the second of four tabs. The file behind it moves from index 3 to 2, so its
        // caption must be renumbered from 4 to 3 and its entry in the open-files list must move
        // along.
        w.aCloseExecute(nullptr);
        CheckInStep(w);
        QCOMPARE(w.sdtMain->Count(), 3);
        QCOMPARE(w.sdtMain->TabBar()->tabText(2), QStringLiteral("&3 b.php"));
        QCOMPARE(w.OpenFiles()[2].FileName, dir.filePath("b.php"));

        w.sdtMain->Activate(2);
        w.Documents().TabChanged();
        QCOMPARE(w.sMain->Text(), QByteArray("<?php ?>"));
        QCOMPARE(w.windowTitle(), QStringLiteral("b.php - quarn"));
    }

    // Ten new documents and the one the window starts with make eleven tabs. Index 8 is the ninth
    // and the last with a mnemonic; from the tenth the number stands without an ampersand, as Alt
    // with one digit cannot name it.
    void TabCaptionsCarryMnemonicsUpToNine()
    {
        TWindowFixture f;
        for (int i = 0; i < 10; ++i)
            f.W().aNewExecute(nullptr);
        QCOMPARE(f.W().sdtMain->TabBar()->tabText(8), QStringLiteral("&9 Untitled."));
        QCOMPARE(f.W().sdtMain->TabBar()->tabText(9), QStringLiteral("10 Untitled."));
        QCOMPARE(f.W().sdtMain->TabHint(9), QStringLiteral("Language: null"));
    }

    // Twenty-five tabs take as many rows as they need, in document order, each whole and in
    // sight, the current tab's row next to the page; the editor fills exactly what the rows
    // leave. A click on a tab of another row makes it current and brings its row down; Alt with
    // a digit reaches a tab in any row; the rows follow the window's width.
    void TabsWrapIntoRowsThatShowEveryTab()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.txt"));
        WriteFileBytes(path, "a");
        TWindowFixture f({path});
        // The window must be on screen, since the geometry checks and mouse clicks below need a
        // finished layout.
        QVERIFY(ShowActive(f.W()));
        for (int i = 1; i < 25; ++i)
            f.W().aNewExecute(nullptr);
        TSciDocumentTabControl *control = f.W().sdtMain;
        TSciTabBar *bar = control->TabBar();
        // Run again after each change of tab or width. Its checks return only from the lambda, so
        // a failure here does not stop the test at once.
        const auto checkRows = [&] {
            const int height = bar->tabRect(0).height();
            QCOMPARE(bar->geometry(), QRect(0, 0, control->width(), bar->RowCount() * height));
            QCOMPARE(f.W().sMain->geometry(),
                     QRect(0, bar->height(), control->width(), control->height() - bar->height()));
            std::vector<int> tops; // each row's, in document order
            for (int i = 0; i < bar->count(); ++i) {
                const QRect rect = bar->tabRect(i);
                QVERIFY(bar->rect().contains(rect));
                QCOMPARE(rect.height(), height);
                // The ampersand marks the mnemonic and is not drawn, so it is removed before
                // measuring. A narrower tab would cut its caption short.
                QVERIFY(rect.width() >= bar->fontMetrics().horizontalAdvance(
                                            bar->tabText(i).remove(QLatin1Char('&'))));
                // A tab with the same top as the one before it must touch it; any other starts a
                // new row at the left edge. QRect::right() is the last pixel inside, hence the +
                // 1.
                const QRect before = i > 0 ? bar->tabRect(i - 1) : QRect();
                if (i > 0 && rect.top() == before.top()) {
                    QCOMPARE(rect.left(), before.right() + 1);
                } else {
                    QCOMPARE(rect.left(), 0);
                    tops.push_back(rect.top());
                }
            }
            // The current tab's row next to the page, the others in document order above it.
            QCOMPARE(static_cast<int>(tops.size()), bar->RowCount());
            // With three rows of height h and the current tab in the first, the tops in document
            // order are 2h, 0 and h: the current row is skipped below and the others must count up
            // from 0.
            const int currentTop = bar->tabRect(bar->currentIndex()).top();
            QCOMPARE(currentTop, (bar->RowCount() - 1) * height);
            int top = 0;
            for (int rowTop : tops)
                if (rowTop != currentTop) {
                    QCOMPARE(rowTop, top);
                    top += height;
                }
        };
        checkRows();
        const int rows = bar->RowCount();
        QVERIFY(rows >= 3);
        QCOMPARE(control->CurrentIndex(), 24);
        QVERIFY(bar->tabRect(24).top() > bar->tabRect(0).top());

        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
        QCOMPARE(control->CurrentIndex(), 0);
        checkRows();
        CheckInStep(f.W());
        QCOMPARE(f.W().windowTitle(), QStringLiteral("a.txt - quarn"));
        QCOMPARE(f.W().sMain->Text(), QByteArray("a"));
        QTest::keyClick(f.W().sMain, Qt::Key_9, Qt::AltModifier);
        QCOMPARE(control->CurrentIndex(), 8);
        checkRows();
        // The rectangle is asked for at the moment of the click, because the earlier switches have
        // moved the rows.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(20).center());
        QCOMPARE(control->CurrentIndex(), 20);
        checkRows();
        CheckInStep(f.W());

        f.W().resize(400, 640);
        // The new layout may arrive only through the event loop, so the check is repeated until it
        // holds or times out.
        QTRY_VERIFY(bar->RowCount() > rows);
        checkRows();
        f.W().resize(1600, 640);
        QTRY_VERIFY(bar->RowCount() < rows);
        checkRows();
        while (control->Count() > 1)
            f.W().aCloseExecute(nullptr);
        QCOMPARE(bar->RowCount(), 1);
        checkRows();
    }

    // Scintilla keeps fold levels with the document, but selection, scroll position and collapsed
    // folds with the view. Showing another document loses these unless they are saved and put
    // back.
    void ViewStateComesBackPerTab()
    {
        TWindowFixture f;
        TScintilla *ed = f.W().sMain;
        QByteArray text;
        for (int i = 0; i < 300; ++i)
            text += "line " + QByteArray::number(i) + "\n";
        ed->SendText(S::SCI_SETTEXT, 0, text.constData());
        ed->Send(S::SCI_SETFOLDLEVEL, 10, S::SC_FOLDLEVELBASE | S::SC_FOLDLEVELHEADERFLAG);
        for (int line = 11; line < 20; ++line)
            ed->Send(S::SCI_SETFOLDLEVEL, line, S::SC_FOLDLEVELBASE + 1);
        ed->Send(S::SCI_TOGGLEFOLD, 10);
        ed->Send(S::SCI_SETSEL, 25, 40);
        ed->Send(S::SCI_SETFIRSTVISIBLELINE, 50);

        f.W().aNewExecute(nullptr);
        QCOMPARE(ed->TextLength(), 0);
        f.W().aPreviousExecute(nullptr);

        QCOMPARE(ed->Send(S::SCI_GETANCHOR), 25);
        QCOMPARE(ed->Send(S::SCI_GETCURRENTPOS), 40);
        QCOMPARE(ed->Send(S::SCI_GETFIRSTVISIBLELINE), 50);
        QCOMPARE(ed->Send(S::SCI_GETFOLDEXPANDED, 10), 0);
        QCOMPARE(ed->Send(S::SCI_GETLINEVISIBLE, 15), 0);
        QCOMPARE(ed->Send(S::SCI_GETLINEVISIBLE, 25), 1);
    }

    void EveryDocumentHasTheDocumentSettings()
    {
        QTemporaryDir dir;
        TWindowFixture f;
        OpenFile(f, dir, "one.txt", "1");
        OpenFile(f, dir, "two.txt", "2");
        QCOMPARE(f.W().sdtMain->Count(), 2);
        TScintilla *ed = f.W().sMain;
        for (int tab : {1, 0}) {
            f.W().sdtMain->Activate(tab);
            // Scintilla stores most of these settings per document, so setting them once on the
            // editor would not reach a document created later.
            QCOMPARE(ed->Send(S::SCI_GETTABWIDTH), 4);
            QCOMPARE(ed->Send(S::SCI_GETINDENT), 4);
            QCOMPARE(ed->Send(S::SCI_GETUSETABS), 1);
            QCOMPARE(ed->Send(S::SCI_GETEOLMODE), S::SC_EOL_CRLF);
            QCOMPARE(ed->Send(S::SCI_GETCODEPAGE), S::SC_CP_UTF8);
            QCOMPARE(ed->Send(S::SCI_GETTABINDENTS), 1);
            QCOMPARE(ed->Send(S::SCI_GETBACKSPACEUNINDENTS), 1);
            QCOMPARE(ed->Send(S::SCI_GETINDENTATIONGUIDES), S::SC_IV_REAL);
        }
    }

    void PreviousAndNextStopAtTheEnds()
    {
        QTemporaryDir dir;
        TWindowFixture f;
        TfMain &w = f.W();
        OpenFile(f, dir, "first.txt", "1");
        OpenFile(f, dir, "second.txt", "2");
        // The 8 is a marker: a switch that applied the document settings again would put back 4.
        w.sMain->SetTabWidth(8);
        w.aNextExecute(nullptr);
        QCOMPARE(w.sdtMain->CurrentIndex(), 1);
        QCOMPARE(w.sMain->Send(S::SCI_GETTABWIDTH), 8); // nothing happened at the last tab
        w.aPreviousExecute(nullptr);
        QCOMPARE(w.sdtMain->CurrentIndex(), 0);
        QCOMPARE(w.windowTitle(), QStringLiteral("first.txt - quarn"));
        QCOMPARE(TfMain::ApplicationTitleText(), w.windowTitle());
        QCOMPARE(w.sMain->Send(S::SCI_GETTABWIDTH), 4);
        QCOMPARE(w.sMain->Text(), QByteArray("1"));
        w.aPreviousExecute(nullptr);
        QCOMPARE(w.sdtMain->CurrentIndex(), 0);
        w.aNextExecute(nullptr);
        QCOMPARE(w.windowTitle(), QStringLiteral("second.txt - quarn"));
        CheckInStep(w);
    }

    void EditCommandsActOnTheEditor()
    {
        TWindowFixture f;
        TfMain &w = f.W();
        w.aUndoExecute(nullptr); // nothing to undo: nothing happens
        // Must insert nothing: any text pasted here would survive the cut of five characters and
        // fail the empty check.
        w.aPasteExecute(nullptr);
        QTest::keyClicks(w.sMain, "hello");
        w.sMain->Send(S::SCI_SETSEL, 0, 5);
        w.aCutExecute(nullptr);
        QCOMPARE(w.sMain->Text(), QByteArray());
        w.aPasteExecute(nullptr);
        w.aPasteExecute(nullptr);
        QCOMPARE(w.sMain->Text(), QByteArray("hellohello"));
        w.sMain->Send(S::SCI_SETSEL, 0, 2);
        w.aCopyExecute(nullptr);
        // Moving to the end also drops the selection; otherwise the paste would replace the copied
        // text instead of adding to it.
        w.sMain->Send(S::SCI_DOCUMENTEND);
        w.aPasteExecute(nullptr);
        QCOMPARE(w.sMain->Text(), QByteArray("hellohellohe"));
        w.aUndoExecute(nullptr);
        QCOMPARE(w.sMain->Text(), QByteArray("hellohello"));
        w.aRedoExecute(nullptr);
        QCOMPARE(w.sMain->Text(), QByteArray("hellohellohe"));
    }

    void CaptionShowsOnlyTheFileName()
    {
        TWindowFixture f;
        f.W().UpdateCaption("/var/www/site/index.php");
        QCOMPARE(f.W().windowTitle(), QStringLiteral("index.php - quarn"));
        QCOMPARE(TfMain::ApplicationTitleText(), QStringLiteral("index.php - quarn"));
    }

    void CaptionShowsTheNameExactlyAsItIs_data()
    {
        QTest::addColumn<QString>("name");
        // Qt takes [*] in a window title as the place for its modified mark and reads a doubled
        // one as a literal, so a file name holding it must be escaped to appear unchanged.
        QTest::newRow("Qt's modified mark") << "x[*]y.txt";
        QTest::newRow("the mark twice") << "[*][*].php";
        QTest::newRow("the mark inside brackets") << "[[*]*].css";
        QTest::newRow("markup and an ampersand") << "<i>z&amp;.php";
    }
    void CaptionShowsTheNameExactlyAsItIs()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        WriteFileBytes(path, "a");
        TWindowFixture f({path});
        QVERIFY(f.Prompts.BoxesSeen.empty());
        // The native window, whose title is compared below, exists only once the widget has been
        // shown.
        f.W().show();
        QVERIFY(f.W().windowHandle());
        // The title the window system is given, after Qt's own treatment of the caption.
        QCOMPARE(f.W().windowHandle()->title(), name + " - quarn");
        QCOMPARE(TfMain::ApplicationTitleText(), name + " - quarn");
    }
};

// Supplies the main function. The moc output is included below because the Q_OBJECT class is
// defined in a source file, not a header.
QTEST_MAIN(TestDocuments)
#include "test_documents.moc"
