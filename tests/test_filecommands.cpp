// SPDX-License-Identifier: GPL-3.0-or-later
// New, Open, Save, Save As, Close and Exit with the save question, and the start-up file.
#include "TestSupport.h"

#include "app/TCloseOnTerminate.h"
#include "documents/TDocumentTabSync.h"
#include "documents/TFileCommands.h"
#include "editor/TSciDocumentTabControl.h"
#include "editor/TScintilla.h"

#include <QtTest>

#include <csignal>

using S = QsciScintillaBase;
using TCommand = void (TfMain::*)(QObject *);
// Test data columns are stored as QVariant, so this pointer-to-member type has to be registered
// before addColumn and QFETCH can carry it in SaveAsPresetsFollowTheLanguage.
Q_DECLARE_METATYPE(TCommand)

namespace {

// Creates the file and returns its full path, so a test can make a file and pass it to a command
// in one expression.
QString Write(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    WriteFileBytes(path, bytes);
    return path;
}

// The exact wording of the save question. The name goes in without its folder, as in a.txt, and a
// never-saved document is called Untitled.
QString ConfirmText(const QString &name)
{
    return QStringLiteral("Thie file \"%1\" has not been saved. Would you like to save it now?")
        .arg(name);
}

// Sends real key events, so the text goes in at the caret and marks the document modified as a
// user's typing does. In a file just opened the caret is at the start: typing x over abc gives
// xabc.
void Type(TfMain &w, const QString &text)
{
    QTest::keyClicks(w.sMain, text);
}

} // namespace

// Each test drives a window through its commands, with the fixture's Prompts answering in place of
// real dialogs. Answers must be queued in FileAnswers and BoxAnswers before the command that uses
// them runs, and what was shown is read back afterwards from DialogsSeen and BoxesSeen. In
// FileAnswers, std::nullopt stands for a cancelled dialog.
class TestFileCommands : public QObject {
    Q_OBJECT
private slots:
    // Three ways to arrive at one tab with no text. Qt Test runs the function of the same name
    // without _data once per row.
    void OpenReplacesTheSingleEmptyDocument_data()
    {
        QTest::addColumn<QString>("before");
        QTest::newRow("fresh") << "";
        QTest::newRow("typed and deleted") << "typed";
        QTest::newRow("empty file opened earlier") << "empty file";
    }

    void OpenReplacesTheSingleEmptyDocument()
    {
        QFETCH(QString, before);
        QTemporaryDir dir;
        TWindowFixture f;
        TfMain &w = f.W();
        // Typing two characters and deleting both leaves the text empty but the document still
        // modified, which is checked here so that the row really covers that state.
        if (before == "typed") {
            Type(w, "ab");
            QTest::keyClick(w.sMain, Qt::Key_Backspace);
            QTest::keyClick(w.sMain, Qt::Key_Backspace);
            QVERIFY(w.OpenFiles()[0].Modified);
        } else if (before == "empty file") {
            w.FileCommands().OpenDocument(Write(dir, "empty.txt", ""));
        }
        const QString path = Write(dir, "a.php", "<?php echo 1; ?>");
        f.Prompts.FileAnswers.push_back(path);
        w.aOpenExecute(nullptr);

        // Both the tab strip and the list of open files are counted, because the two have to stay
        // in step.
        QCOMPARE(w.sdtMain->Count(), 1);
        QCOMPARE(w.OpenFiles().Count(), 1);
        QCOMPARE(w.OpenFiles()[0].FileName, path);
        QVERIFY(!w.OpenFiles()[0].IsUntitled);
        QVERIFY(!w.OpenFiles()[0].Modified);
        QCOMPARE(w.sMain->Text(), QByteArray("<?php echo 1; ?>"));
        QCOMPARE(w.sdtMain->TabBar()->tabText(0), QStringLiteral("&1 a.php"));
        QCOMPARE(w.windowTitle(), QStringLiteral("a.php - quarn"));
        // No save question even in the row where the document was modified: with no text in it
        // there was nothing to lose.
        QVERIFY(f.Prompts.BoxesSeen.empty());
        QCOMPARE(f.Prompts.DialogsSeen.back().Title, QStringLiteral("Open Document"));
    }

    void OpenAddsTabsOtherwiseAndTheSameFileTwiceIsIndependent()
    {
        QTemporaryDir dir;
        TWindowFixture f;
        TfMain &w = f.W();
        const QString path = Write(dir, "a.txt", "abc");
        // The first call takes over the empty tab and the second adds one, so the same path is
        // held by two separate documents.
        w.FileCommands().OpenDocument(path);
        w.FileCommands().OpenDocument(path);
        QCOMPARE(w.sdtMain->Count(), 2);
        QCOMPARE(w.OpenFiles().Count(), 2);
        // The key goes to the second tab, which is current after opening. The first must keep its
        // text and its unmodified state although both share one path.
        Type(w, "x");
        QCOMPARE(w.sMain->Text(), QByteArray("xabc"));
        QVERIFY(w.OpenFiles()[1].Modified);
        QVERIFY(!w.OpenFiles()[0].Modified);
        w.aPreviousExecute(nullptr);
        QCOMPARE(w.sMain->Text(), QByteArray("abc"));
    }

    void CancelledDialogsChangeNothing()
    {
        TWindowFixture f;
        TfMain &w = f.W();
        Type(w, "x");
        // One cancelled dialog for each of the three commands below, in the order they run.
        f.Prompts.FileAnswers = {std::nullopt, std::nullopt, std::nullopt};
        w.aOpenExecute(nullptr);
        w.aSaveExecute(nullptr);
        w.aSaveAsExecute(nullptr);
        QCOMPARE(w.sdtMain->Count(), 1);
        QVERIFY(w.OpenFiles()[0].Modified);
        QVERIFY(w.OpenFiles()[0].IsUntitled);
        QCOMPARE(w.windowTitle(), QStringLiteral("Untitled - quarn"));
        QVERIFY(f.Prompts.BoxesSeen.empty());
        // Save of a never-saved document is Save As.
        QCOMPARE(f.Prompts.DialogsSeen.at(1).Title, QStringLiteral("Save Document As"));
    }

    void SaveAsWritesAndRenames()
    {
        QTemporaryDir dir;
        TWindowFixture f;
        TfMain &w = f.W();
        // The target has to exist beforehand, or the question about replacing it would not come
        // up.
        const QString existing = Write(dir, "existing.txt", "old contents");
        Type(w, "new");
        f.Prompts.FileAnswers.push_back(existing);
        f.Prompts.BoxAnswers.push_back(TMsgAnswer::Yes); // replacing another file asks first
        w.aSaveExecute(nullptr);
        QCOMPARE(f.Prompts.BoxesSeen.size(), size_t(1));
        QCOMPARE(ReadFileBytes(existing), QByteArray("new"));
        QCOMPARE(w.OpenFiles()[0].FileName, existing);
        QVERIFY(!w.OpenFiles()[0].IsUntitled);
        QVERIFY(!w.OpenFiles()[0].Modified);
        QCOMPARE(w.windowTitle(), QStringLiteral("existing.txt - quarn"));
        QCOMPARE(w.sdtMain->TabBar()->tabText(0), QStringLiteral("&1 existing.txt"));

        // The caret is still behind the typed text, so the plus sign lands at the end and the file
        // becomes new+.
        Type(w, "+");
        w.aSaveExecute(nullptr); // titled: no dialog
        QCOMPARE(ReadFileBytes(existing), QByteArray("new+"));
        QCOMPARE(f.Prompts.DialogsSeen.size(), size_t(1));

        const QString other = dir.filePath("other.txt");
        // This name doesn't exist yet, so no box answer is queued for it.
        f.Prompts.FileAnswers.push_back(other);
        w.aSaveAsExecute(nullptr);
        QCOMPARE(f.Prompts.DialogsSeen.back().FileName, existing); // opened on its path
        QCOMPARE(ReadFileBytes(other), QByteArray("new+"));
        QCOMPARE(w.OpenFiles()[0].FileName, other);
    }

    // A never-saved document's Save As proposes the extension and filter of its language, as
    // chosen with the highlighter commands.
    void SaveAsPresetsFollowTheLanguage_data()
    {
        // The values in each row below follow the order in which the columns are added here.
        QTest::addColumn<TCommand>("command");
        QTest::addColumn<QString>("ext");
        QTest::addColumn<int>("filter");
        QTest::newRow("plain") << &TfMain::aHighlightNoneExecute << "txt" << 4;
        QTest::newRow("PHP") << &TfMain::aHighlightPHPExecute << "php" << 1;
        QTest::newRow("CSS") << &TfMain::aHighlightCSSExecute << "css" << 3;
    }

    void SaveAsPresetsFollowTheLanguage()
    {
        QFETCH(TCommand, command);
        QFETCH(QString, ext);
        QFETCH(int, filter);
        TWindowFixture f;
        (f.W().*command)(nullptr);
        // Cancelling is enough, as the test looks at what the dialog was asked to propose and
        // needs no file written.
        f.Prompts.FileAnswers.push_back(std::nullopt);
        f.W().aSaveAsExecute(nullptr);
        QCOMPARE(f.Prompts.DialogsSeen.size(), size_t{1});
        QCOMPARE(f.Prompts.DialogsSeen.back().DefaultExt, ext);
        QCOMPARE(f.Prompts.DialogsSeen.back().FilterIndex, filter);
        QCOMPARE(f.Prompts.DialogsSeen.back().FileName, QString());
        // The dialog is told not to ask about overwriting, because the program puts that question
        // in a box of its own, as SaveAsWritesAndRenames shows. With both on, the user would be
        // asked twice.
        QVERIFY(!f.Prompts.DialogsSeen.back().ConfirmOverwrite);
    }

    void CloseAsksOnlyAboutModifiedDocuments()
    {
        QTemporaryDir dir;
        TWindowFixture f;
        TfMain &w = f.W();
        const QString path = Write(dir, "a.txt", "abc");
        w.FileCommands().OpenDocument(path);
        // The new empty tab becomes current, so the first Close removes it and brings a.txt back
        // to the front.
        w.aNewExecute(nullptr);
        w.aCloseExecute(nullptr); // unmodified: no question
        QVERIFY(f.Prompts.BoxesSeen.empty());
        QCOMPARE(w.sdtMain->Count(), 1);
        QCOMPARE(w.windowTitle(), QStringLiteral("a.txt - quarn"));

        Type(w, "x");
        f.Prompts.BoxAnswers.push_back(TMsgAnswer::Other); // Escape: refused
        w.aCloseExecute(nullptr);
        QCOMPARE(w.sdtMain->Count(), 1);
        QVERIFY(w.OpenFiles()[0].Modified);
        // This refers to an entry inside BoxesSeen, so it is read in full before the next command
        // can add another.
        const TMessageBox &box = f.Prompts.BoxesSeen.back();
        QCOMPARE(box.Title, QStringLiteral("Confirm"));
        QCOMPARE(box.Text, ConfirmText("a.txt"));
        QCOMPARE(box.Icon, TMsgIcon::Question);
        QCOMPARE(box.Buttons, TMsgButtons::YesNo);

        f.Prompts.BoxAnswers.push_back(TMsgAnswer::Yes);
        w.aCloseExecute(nullptr); // Yes saves, then closes the last tab
        QCOMPARE(ReadFileBytes(path), QByteArray("xabc"));
        // Closing the last tab never leaves the strip empty: the count stays at one and the tab is
        // reset to a fresh untitled document. The checks below go through all that must be reset,
        // from name and flags to text and language.
        QCOMPARE(w.sdtMain->Count(), 1);
        QCOMPARE(w.sdtMain->TabBar()->tabText(0), QStringLiteral("&1 Untitled."));
        QCOMPARE(w.windowTitle(), QStringLiteral("Untitled - quarn"));
        QCOMPARE(w.OpenFiles()[0].FileName, QStringLiteral("Untitled"));
        QVERIFY(w.OpenFiles()[0].IsUntitled);
        QVERIFY(!w.OpenFiles()[0].Modified);
        QCOMPARE(w.sMain->TextLength(), 0);
        // The undo history has to go as well, or Undo could bring the closed file's text back into
        // the new document.
        QCOMPARE(w.sMain->Send(S::SCI_CANUNDO), 0);
        QCOMPARE(w.sMain->SelectedLanguage(), QStringLiteral("null"));
    }

    void CloseNoDiscardsAndCancelledSaveKeepsTheDocument()
    {
        TWindowFixture f;
        TfMain &w = f.W();
        Type(w, "keep");
        // Yes leads to Save As for a document without a file, and cancelling that dialog has to
        // stop the close, since going on would lose the text the user asked to keep.
        f.Prompts.BoxAnswers.push_back(TMsgAnswer::Yes);
        f.Prompts.FileAnswers.push_back(std::nullopt);
        w.aCloseExecute(nullptr);
        QCOMPARE(w.sMain->Text(), QByteArray("keep"));
        QVERIFY(w.OpenFiles()[0].Modified);
        QCOMPARE(f.Prompts.BoxesSeen.back().Text, ConfirmText("Untitled"));

        // With No, the same document is emptied without a file dialog, so no further file answer
        // is queued.
        f.Prompts.BoxAnswers.push_back(TMsgAnswer::No);
        w.aCloseExecute(nullptr);
        QCOMPARE(w.sMain->TextLength(), 0);
        QVERIFY(!w.OpenFiles()[0].Modified);
    }

    void ExitAsksLastTabFirstAndGoesOnAfterARefusal()
    {
        TWindowFixture f;
        TfMain &w = f.W();
        // The window is shown first because the outcome of Exit is judged by isVisible, which
        // would be false anyway for a window never shown.
        w.show();
        Type(w, "one");
        w.aNewExecute(nullptr);
        Type(w, "two");
        w.aNewExecute(nullptr);
        Type(w, "three");
        std::vector<QByteArray> askedOver;
        // Records the editor's text at the moment each question appears, which proves that the
        // document being asked about is the one on display.
        f.Prompts.OnBox = [&](const TMessageBox &) { askedOver.push_back(w.sMain->Text()); };
        // Traced from the last tab: three is discarded, two is to be saved but its dialog is
        // cancelled, one is discarded. So two alone remains, and the window stays open because of
        // it.
        f.Prompts.BoxAnswers = {TMsgAnswer::No, TMsgAnswer::Yes, TMsgAnswer::No};
        f.Prompts.FileAnswers = {std::nullopt}; // the save of "two" is cancelled
        w.aExitExecute(nullptr);

        QCOMPARE(askedOver, (std::vector<QByteArray>{"three", "two", "one"}));
        QVERIFY(w.isVisible());
        QCOMPARE(w.sdtMain->Count(), 1);
        QCOMPARE(w.OpenFiles().Count(), 1);
        QCOMPARE(w.sMain->Text(), QByteArray("two"));
        QVERIFY(w.OpenFiles()[0].Modified);
        QCOMPARE(w.windowTitle(), QStringLiteral("Untitled - quarn"));
    }

    // The counterpart of the refusal above: the save is cancelled here too, but the document left
    // over has no text, so the window closes all the same.
    void ExitEndsWithAnEmptyModifiedDocumentLeft()
    {
        TWindowFixture f;
        TfMain &w = f.W();
        w.show();
        Type(w, "x");
        QTest::keyClick(w.sMain, Qt::Key_Backspace);
        f.Prompts.BoxAnswers = {TMsgAnswer::Yes};
        f.Prompts.FileAnswers = {std::nullopt};
        w.aExitExecute(nullptr);
        QVERIFY(!w.isVisible());
    }

    void ExitWithNothingModifiedAsksNothing()
    {
        QTemporaryDir dir;
        TWindowFixture f;
        TfMain &w = f.W();
        w.show();
        w.FileCommands().OpenDocument(Write(dir, "a.txt", "a"));
        w.FileCommands().OpenDocument(Write(dir, "b.txt", "b"));
        // QWidget::close returns true when the close event was accepted, so this checks that the
        // window agreed to go.
        QVERIFY(w.close()); // the title-bar button goes the same way
        QVERIFY(f.Prompts.BoxesSeen.empty());
    }

    void ClosingSignalsCloseAsTheCloseButtonDoes_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGHUP (the terminal went away)") << SIGHUP;
        QTest::newRow("SIGINT (Ctrl+C in the terminal)") << SIGINT;
    }

    void ClosingSignalsCloseAsTheCloseButtonDoes()
    {
        // A changed document: the signal asks about it, and a second signal while the question
        // is up changes nothing; refused, the window stays; on No it closes.
        QFETCH(int, signal);
        TWindowFixture f;
        TfMain &w = f.W();
        w.show();
        // Declared after the fixture, so it is destroyed first and never outlives the window it
        // points to. The callback lets it ask whether a close is already under way.
        TCloseOnTerminate closeOnTerminate(&w, [&w] { return w.Closing(); });
        Type(w, "x");
        f.Prompts.BoxAnswers = {TMsgAnswer::Other, TMsgAnswer::No};
        // Runs while the question is up: the window must already count as closing, and the same
        // signal is raised again with events processed so that it has a chance to arrive. A
        // failing QVERIFY here leaves the lambda, not the test, though the failure is still
        // recorded.
        f.Prompts.OnBox = [&](const TMessageBox &) {
            QVERIFY(w.Closing());
            std::raise(signal);
            QCoreApplication::processEvents();
        };
        std::raise(signal);
        // The signal is acted on through the event loop and not inside raise, so the check has to
        // keep processing events until the box turns up.
        QTRY_COMPARE(f.Prompts.BoxesSeen.size(), size_t(1));
        QCOMPARE(f.Prompts.BoxesSeen[0].Title, QStringLiteral("Confirm"));
        // Gives a second close request, had one been queued by the repeated signal, time to show
        // itself as a second box before the count is checked again.
        QTest::qWait(300);
        QVERIFY(w.isVisible());
        QCOMPARE(f.Prompts.BoxesSeen.size(), size_t(1));
        // Cleared so that the next question is answered without raising yet another signal. The
        // remaining answer, No, then discards the text and lets the window close.
        f.Prompts.OnBox = nullptr;
        std::raise(signal);
        QTRY_VERIFY(!w.isVisible());
        QCOMPARE(f.Prompts.BoxesSeen.size(), size_t(2));
    }

    void StartupFile()
    {
        QTemporaryDir dir;
        const QString path = Write(dir, "start.php", "<?php ?>");
        {
            // Two arguments are passed, but just the first is opened: one tab results, and
            // second.txt, which was never created, causes no error box.
            TWindowFixture f({path, dir.filePath("second.txt")});
            QCOMPARE(f.W().sdtMain->Count(), 1);
            QCOMPARE(f.W().OpenFiles()[0].FileName, path);
            QCOMPARE(f.W().sMain->Text(), QByteArray("<?php ?>"));
            QCOMPARE(f.W().windowTitle(), QStringLiteral("start.php - quarn"));
            QVERIFY(f.Prompts.BoxesSeen.empty());
        }
        // A missing file and a folder are treated alike at start-up: one error box with the same
        // wording, and the window still comes up with its untitled document.
        for (const QString &missing : {dir.filePath("missing.php"), dir.path()}) {
            TWindowFixture f({missing});
            QCOMPARE(f.W().sdtMain->Count(), 1);
            QCOMPARE(f.W().OpenFiles()[0].FileName, QStringLiteral("Untitled"));
            QCOMPARE(f.W().windowTitle(), QStringLiteral("Untitled - quarn"));
            QCOMPARE(f.Prompts.BoxesSeen.size(), size_t(1));
            const TMessageBox &box = f.Prompts.BoxesSeen[0];
            QCOMPARE(box.Title, QStringLiteral("Error"));
            QCOMPARE(box.Text, QStringLiteral("The filename \"%1\" can not be found.").arg(missing));
            QCOMPARE(box.Icon, TMsgIcon::Error);
            QCOMPARE(box.Buttons, TMsgButtons::Ok);
        }
    }

    void FailedLoadRollsBack()
    {
        QTemporaryDir dir;
        TWindowFixture f;
        TfMain &w = f.W();
        const QString missing = dir.filePath("gone.php");
        f.Prompts.FileAnswers.push_back(missing);
        w.aOpenExecute(nullptr); // replace case
        // An Open that fails gives the system's reason, unlike the start-up message in
        // StartupFile. The untitled document it was about to replace must be back with its name,
        // flag and caption.
        QCOMPARE(f.Prompts.BoxesSeen.back().Text,
                 QStringLiteral("Cannot open file \"%1\". No such file or directory").arg(missing));
        QCOMPARE(f.Prompts.BoxesSeen.back().Title, QStringLiteral("Error"));
        QCOMPARE(w.OpenFiles().Count(), 1);
        QCOMPARE(w.OpenFiles()[0].FileName, QStringLiteral("Untitled"));
        QVERIFY(w.OpenFiles()[0].IsUntitled);
        QCOMPARE(w.windowTitle(), QStringLiteral("Untitled - quarn"));

        const QString a = Write(dir, "a.css", "a {}");
        w.FileCommands().OpenDocument(a);
        w.aNewExecute(nullptr);
        Type(w, "b");
        // Going back to the first tab makes the rollback visible: the failed Open has to return to
        // index 0, where the user was, and not to the last tab in the strip.
        w.aPreviousExecute(nullptr);
        f.Prompts.FileAnswers.push_back(missing);
        w.aOpenExecute(nullptr); // new-tab case
        QCOMPARE(w.sdtMain->Count(), 2);
        QCOMPARE(w.OpenFiles().Count(), 2);
        QCOMPARE(w.sdtMain->CurrentIndex(), 0);
        QCOMPARE(w.sMain->Text(), QByteArray("a {}"));
        QCOMPARE(w.windowTitle(), QStringLiteral("a.css - quarn"));
        // The editor's language must again match the document shown, as the failed file had a
        // different extension from a.css.
        QCOMPARE(w.sMain->SelectedLanguage(), w.sdtMain->CurrentDocument().Language);
        QCOMPARE(w.OpenFiles()[1].FileName, QStringLiteral("Untitled"));
        QVERIFY(w.OpenFiles()[1].Modified);

        // The replace case over an empty file opened before: its entry comes back whole, the
        // file as it was loaded included, so that a later Save still sees another program's
        // change to it.
        TWindowFixture g;
        const QString empty = Write(dir, "empty.txt", "");
        g.W().FileCommands().OpenDocument(empty);
        // A copy, not a reference, because the failing Open works on this very entry and the old
        // values are needed for comparison.
        const oFile before = g.W().OpenFiles()[0];
        // Without this check the comparisons below could pass on two records that were both never
        // filled in.
        QVERIFY(before.Disk.Known);
        g.Prompts.FileAnswers.push_back(missing);
        g.W().aOpenExecute(nullptr);
        const oFile &after = g.W().OpenFiles()[0];
        QCOMPARE(after.FileName, empty);
        QCOMPARE(after.IsUntitled, false);
        QCOMPARE(after.Modified, false);
        QVERIFY(after.Disk.Known);
        // Device and inode tell which file was loaded and the hash tells its contents, so all
        // three must survive the rollback for a later Save to notice a file that was swapped or
        // rewritten.
        QCOMPARE(after.Disk.Device, before.Disk.Device);
        QCOMPARE(after.Disk.Inode, before.Disk.Inode);
        QCOMPARE(after.Disk.Hash, before.Disk.Hash);
        QCOMPARE(g.W().windowTitle(), QStringLiteral("empty.txt - quarn"));
    }
};

QTEST_MAIN(TestFileCommands)
#include "test_filecommands.moc"
