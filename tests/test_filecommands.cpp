// SPDX-License-Identifier: GPL-3.0-or-later
// The file commands: New, Open, Save, Save As, Close and Exit with the save question, the
// start-up file, and the question before a save would overwrite another program's change.
#include "FileFixtures.h"

#include "app/TCloseOnTerminate.h"
#include "documents/OpenFiles.h"
#include "documents/TDocumentTabSync.h"
#include "documents/TFileCommands.h"
#include "editor/TSciDocumentTabControl.h"
#include "editor/TScintilla.h"
#include "editor/files/Files.h"

#include <QProcess>
#include <QtTest>

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using S = QsciScintillaBase;
using TCommand = void (TfMain::*)(QObject *);
// Test data columns are stored as QVariant, so this pointer-to-member type has to be registered
// before addColumn and QFETCH can carry it in SaveAsPresetsFollowTheLanguage.
Q_DECLARE_METATYPE(TCommand)

namespace {

QString Write(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    QString path = dir.filePath(name);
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

QString Question(const QString &name)
{
    return QStringLiteral("The file \"%1\" has been changed by another program since it was opened "
                          "or saved here. Replace it with this document?")
        .arg(name);
}

// What another program does to the file. Each keeps the file's size unless its name says so,
// so that only times, inode and bytes tell.
enum class TChange {
    InPlace,          // new bytes written into the same inode
    RenamedOver,      // a new file with new bytes renamed over it (most editors, git)
    TimeKeptInPlace,  // new bytes of the same length, modification time put back
    Longer,           // in place, one byte more
    Touched,          // same bytes, new time
    SameBytesRenamed, // a new file with the same bytes renamed over it
    Deleted,
};

void Change(const QString &path, TChange change)
{
    const QByteArray native = Native(path);
    const QString fresh = path + ".new";
    struct stat before = {};
    QVERIFY(::stat(native.constData(), &before) == 0);
    switch (change) {
    case TChange::InPlace:
        WriteFileBytes(path, "<?php 2; ?>");
        break;
    case TChange::RenamedOver:
        WriteFileBytes(fresh, "<?php 3; ?>");
        QVERIFY(::rename(Native(fresh).constData(), native.constData()) == 0);
        break;
    case TChange::TimeKeptInPlace: {
        WriteFileBytes(path, "<?php 4; ?>");
        const timespec times[2] = {before.st_atim, before.st_mtim};
        QVERIFY(::utimensat(AT_FDCWD, native.constData(), times, 0) == 0);
        break;
    }
    case TChange::Longer:
        WriteFileBytes(path, "<?php 55; ?>");
        break;
    case TChange::Touched: {
        const timespec times[2] = {{0, UTIME_NOW}, {before.st_mtim.tv_sec + 60, 0}};
        QVERIFY(::utimensat(AT_FDCWD, native.constData(), times, 0) == 0);
        break;
    }
    case TChange::SameBytesRenamed:
        WriteFileBytes(fresh, ReadFileBytes(path));
        QVERIFY(::rename(Native(fresh).constData(), native.constData()) == 0);
        break;
    case TChange::Deleted:
        QVERIFY(QFile::remove(path));
        break;
    }
}

// Used only where the lagging file system is built.
[[maybe_unused]] struct stat StatOf(const QString &path)
{
    struct stat st = {};
    ::stat(Native(path).constData(), &st);
    return st;
}

} // namespace

class TestFileCommands : public QObject {
    Q_OBJECT
private slots:
    void OpenReplacesTheSingleEmptyDocument_data()
    {
        // What the one document went through before: text typed and deleted again (leaving it
        // empty but modified), or an empty file opened into it.
        QTest::addColumn<QString>("typedAndDeleted");
        QTest::addColumn<bool>("emptyFileOpened");
        QTest::newRow("fresh") << "" << false;
        QTest::newRow("typed and deleted") << "ab" << false;
        QTest::newRow("empty file opened earlier") << "" << true;
    }

    void OpenReplacesTheSingleEmptyDocument()
    {
        QFETCH(QString, typedAndDeleted);
        QFETCH(bool, emptyFileOpened);
        QTemporaryDir dir;
        TWindowFixture f;
        TfMain &w = f.W();
        Type(w, typedAndDeleted);
        for (int k = 0; k < typedAndDeleted.size(); ++k)
            QTest::keyClick(w.sMain, Qt::Key_Backspace);
        QCOMPARE(w.sMain->TextLength(), sptr_t{0});
        QCOMPARE(w.OpenFiles()[0].Modified, !typedAndDeleted.isEmpty());
        if (emptyFileOpened)
            w.FileCommands().OpenDocument(Write(dir, "empty.txt", ""));
        const QString path = Write(dir, "a.php", "<?php echo 1; ?>");
        f.Prompts.FileAnswers.push_back(path);
        w.aOpenExecute(nullptr);

        QCOMPARE(w.sdtMain->Count(), 1);
        QCOMPARE(w.OpenFiles().Count(), 1);
        QCOMPARE(w.OpenFiles()[0].FileName, path);
        QVERIFY(!w.OpenFiles()[0].IsUntitled);
        QVERIFY(!w.OpenFiles()[0].Modified);
        QCOMPARE(w.sMain->Text(), QByteArray("<?php echo 1; ?>"));
        QCOMPARE(w.sdtMain->TabBar()->tabText(0), QStringLiteral("&1 a.php"));
        QCOMPARE(w.windowTitle(), QStringLiteral("a.php - quarn"));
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
        TCloseOnTerminate closeOnTerminate(&w, [&w] { return w.Closing(); });
        Type(w, "x");
        f.Prompts.BoxAnswers = {TMsgAnswer::Other, TMsgAnswer::No};
        f.Prompts.OnBox = [&](const TMessageBox &) {
            QVERIFY(w.Closing());
            std::raise(signal);
            QCoreApplication::processEvents();
        };
        std::raise(signal);
        QTRY_COMPARE(f.Prompts.BoxesSeen.size(), size_t(1));
        QCOMPARE(f.Prompts.BoxesSeen[0].Title, QStringLiteral("Confirm"));
        // Nothing is left to close the window later: the second signal has been read, and no
        // close waits for a dialog to go (the wait's timer is the only one that would close).
        QCoreApplication::processEvents();
        const auto *wait = closeOnTerminate.findChild<QTimer *>();
        QVERIFY(wait);
        QVERIFY(!wait->isActive());
        QVERIFY(w.isVisible());
        QCOMPARE(f.Prompts.BoxesSeen.size(), size_t(1));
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
            TWindowFixture f({path, dir.filePath("second.txt")});
            QCOMPARE(f.W().sdtMain->Count(), 1);
            QCOMPARE(f.W().OpenFiles()[0].FileName, path);
            QCOMPARE(f.W().sMain->Text(), QByteArray("<?php ?>"));
            QCOMPARE(f.W().windowTitle(), QStringLiteral("start.php - quarn"));
            QVERIFY(f.Prompts.BoxesSeen.empty());
        }
        for (const QString &missing : {dir.filePath("missing.php"), dir.path()}) {
            TWindowFixture f({missing});
            QCOMPARE(f.W().sdtMain->Count(), 1);
            QCOMPARE(f.W().OpenFiles()[0].FileName, QStringLiteral("Untitled"));
            QCOMPARE(f.W().windowTitle(), QStringLiteral("Untitled - quarn"));
            QCOMPARE(f.Prompts.BoxesSeen.size(), size_t(1));
            const TMessageBox &box = f.Prompts.BoxesSeen[0];
            QCOMPARE(box.Title, QStringLiteral("Error"));
            QCOMPARE(box.Text,
                     QStringLiteral("The filename \"%1\" can not be found.").arg(missing));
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

    // Another program's change to a document's file is never overwritten without a word: Save
    // and Save As onto the document's own file ask first when the bytes on disk are no longer
    // those the document was loaded from or last saved to, and only then.
    void SaveAsksOnlyWhenTheBytesOnDiskChanged_data()
    {
        QTest::addColumn<TChange>("change");
        QTest::addColumn<bool>("asked");
        QTest::newRow("written in place") << TChange::InPlace << true;
        QTest::newRow("new file renamed over") << TChange::RenamedOver << true;
        QTest::newRow("same length, time put back") << TChange::TimeKeptInPlace << true;
        QTest::newRow("longer") << TChange::Longer << true;
        QTest::newRow("only touched") << TChange::Touched << false;
        QTest::newRow("same bytes renamed over") << TChange::SameBytesRenamed << false;
        QTest::newRow("deleted") << TChange::Deleted << false;
    }
    // No leaves the other program's bytes and the document modified; Yes writes, and the file
    // so written is the document's own again: the next save asks nothing.
    void SaveAsksOnlyWhenTheBytesOnDiskChanged()
    {
        QFETCH(TChange, change);
        QFETCH(bool, asked);
        QTemporaryDir tmp;
        const QString path = tmp.filePath("a.php");
        WriteFileBytes(path, "<?php 1; ?>");
        TWindowFixture f({path});
        QTest::keyClicks(f.W().sMain, "x");
        Change(path, change);
        const QByteArray theirs = QFile::exists(path) ? ReadFileBytes(path) : QByteArray();

        f.Prompts.BoxAnswers = {TMsgAnswer::No};
        f.W().aSaveExecute(nullptr);
        if (asked) {
            QCOMPARE(f.Prompts.BoxesSeen.size(), size_t(1));
            const TMessageBox &box = f.Prompts.BoxesSeen.back();
            QCOMPARE(box.Title, QStringLiteral("Confirm"));
            QCOMPARE(box.Text, Question("a.php"));
            QCOMPARE(box.Icon, TMsgIcon::Question);
            QCOMPARE(box.Buttons, TMsgButtons::YesNo);
            QCOMPARE(box.Default, TMsgAnswer::No); // Enter writes nothing
            QCOMPARE(ReadFileBytes(path), theirs);
            QVERIFY(f.W().OpenFiles()[0].Modified);

            f.Prompts.BoxAnswers = {TMsgAnswer::Yes};
            f.W().aSaveExecute(nullptr);
            QCOMPARE(f.Prompts.BoxesSeen.size(), size_t(2));
        } else {
            QVERIFY(f.Prompts.BoxesSeen.empty());
        }
        QCOMPARE(ReadFileBytes(path), f.W().sMain->Text());
        QVERIFY(!f.W().OpenFiles()[0].Modified);

        const size_t seen = f.Prompts.BoxesSeen.size();
        QTest::keyClicks(f.W().sMain, "y");
        f.W().aSaveExecute(nullptr);
        QCOMPARE(f.Prompts.BoxesSeen.size(), seen);
        QCOMPARE(ReadFileBytes(path), f.W().sMain->Text());
    }

    // Escaping the question is a No; Save As onto the document's own file asks as Save does,
    // through another link to it as well; a file saved under a new name is watched from then on.
    void SaveAsOntoItsOwnFileAsks()
    {
        QTemporaryDir tmp;
        const QString path = tmp.filePath("a.php"), link = tmp.filePath("link.php");
        const QString other = tmp.filePath("b.php");
        WriteFileBytes(path, "<?php 1; ?>");
        QVERIFY(QFile::link(path, link));
        TWindowFixture f({path});
        QTest::keyClicks(f.W().sMain, "x");
        Change(path, TChange::RenamedOver);

        for (const QString &target : {path, link}) {
            f.Prompts.FileAnswers = {target};
            f.Prompts.BoxAnswers = {TMsgAnswer::Other};
            f.W().aSaveAsExecute(nullptr);
            QCOMPARE(f.Prompts.BoxesSeen.back().Text, Question(QFileInfo(target).fileName()));
            QCOMPARE(ReadFileBytes(path), QByteArray("<?php 3; ?>"));
            QCOMPARE(f.W().OpenFiles()[0].FileName, path);
            QVERIFY(f.W().OpenFiles()[0].Modified);
        }

        f.Prompts.FileAnswers = {other};
        f.W().aSaveAsExecute(nullptr);
        QCOMPARE(f.W().OpenFiles()[0].FileName, other);
        QCOMPARE(ReadFileBytes(other), f.W().sMain->Text());
        const size_t seen = f.Prompts.BoxesSeen.size();
        Change(other, TChange::InPlace);
        f.Prompts.BoxAnswers = {TMsgAnswer::No};
        f.W().aSaveExecute(nullptr);
        QCOMPARE(f.Prompts.BoxesSeen.size(), seen + 1);
        QCOMPARE(f.Prompts.BoxesSeen.back().Text, Question("b.php"));
        QCOMPARE(ReadFileBytes(other), QByteArray("<?php 2; ?>"));
    }

    // The same file open in two tabs: each tab's save is the program's own write to the others,
    // so none asks; another program's change still asks in every tab that holds the file.
    void TabsOfOneFileNeverAskAboutEachOther()
    {
        QTemporaryDir tmp;
        const QString path = tmp.filePath("a.php"), link = tmp.filePath("link.php");
        WriteFileBytes(path, "<?php 1; ?>");
        QVERIFY(QFile::link(path, link));
        TWindowFixture f({path});
        f.W().FileCommands().OpenDocument(path);
        f.W().FileCommands().OpenDocument(link);
        QCOMPARE(f.W().OpenFiles().Count(), 3);
        for (int round = 0; round < 2; ++round) {
            for (int tab = 0; tab < 3; ++tab) {
                f.W().sdtMain->Activate(tab);
                f.W().Documents().TabChanged();
                QTest::keyClicks(f.W().sMain, QString::number(tab));
                f.W().aSaveExecute(nullptr);
                QVERIFY(f.Prompts.BoxesSeen.empty());
                QCOMPARE(ReadFileBytes(path), f.W().sMain->Text());
            }
        }
        Change(path, TChange::RenamedOver);
        for (int tab = 0; tab < 3; ++tab) {
            f.W().sdtMain->Activate(tab);
            f.W().Documents().TabChanged();
            f.Prompts.BoxAnswers = {TMsgAnswer::No};
            f.W().aSaveExecute(nullptr);
            QCOMPARE(f.Prompts.BoxesSeen.size(), size_t(tab + 1));
        }
        QCOMPARE(ReadFileBytes(path), QByteArray("<?php 3; ?>"));
    }

    // Another program rewrites the file between the opening of two tabs of it: the second
    // tab's save is no word about that change to the first, which still knew the old bytes.
    void ChangeSeenOnlyByALaterTabStillAsks()
    {
        QTemporaryDir tmp;
        const QString path = tmp.filePath("a.php");
        WriteFileBytes(path, "<?php 1; ?>");
        TWindowFixture f({path});
        QTest::keyClicks(f.W().sMain, "1");
        Change(path, TChange::InPlace);
        f.W().FileCommands().OpenDocument(path);
        QTest::keyClicks(f.W().sMain, "2");
        f.W().aSaveExecute(nullptr);
        QVERIFY(f.Prompts.BoxesSeen.empty());
        const QByteArray second = ReadFileBytes(path);
        QCOMPARE(second, QByteArray("2<?php 2; ?>"));

        f.W().sdtMain->Activate(0);
        f.W().Documents().TabChanged();
        f.Prompts.BoxAnswers = {TMsgAnswer::No};
        f.W().aSaveExecute(nullptr);
        QCOMPARE(f.Prompts.BoxesSeen.size(), size_t(1));
        QCOMPARE(f.Prompts.BoxesSeen.back().Text, Question("a.php"));
        QCOMPARE(ReadFileBytes(path), second);
        QVERIFY(f.W().OpenFiles()[0].Modified);
    }

    // Times tell a later write only when they were older than the file system's granularity,
    // and any lag of its clock, when remembered: otherwise the bytes are compared even where every
    // time is as it was.
    void RecentTimesAreCheckedByTheBytes_data()
    {
        QTest::addColumn<qint64>("ageMs");
        QTest::addColumn<bool>("wholeSeconds");
        QTest::addColumn<bool>("compareBytes");
        QTest::newRow("just written") << qint64(0) << false << true;
        QTest::newRow("a second old") << qint64(1000) << false << false;
        QTest::newRow("whole seconds, a second old") << qint64(1000) << true << true;
        // Whole seconds: a file server whose clock lags behind ours stamps them.
        QTest::newRow("whole seconds, a minute old") << qint64(60000) << true << true;
        QTest::newRow("whole seconds, two hours old") << qint64(7200000) << true << false;
        QTest::newRow("from the future") << qint64(-60000) << false << true;
    }
    void RecentTimesAreCheckedByTheBytes()
    {
        QFETCH(qint64, ageMs);
        QFETCH(bool, wholeSeconds);
        QFETCH(bool, compareBytes);
        QTemporaryDir tmp;
        const QString path = tmp.filePath("a.php");
        WriteFileBytes(path, "<?php 1; ?>");
        struct stat st = {};
        QVERIFY(::stat(Native(path).constData(), &st) == 0);
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        const qint64 at = qint64(now.tv_sec) * 1000000000 + now.tv_nsec - ageMs * 1000000;
        st.st_mtim = st.st_ctim = timespec{at / 1000000000, wholeSeconds ? 0 : at % 1000000000 + 1};
        TFileIdentity identity = TFileIdentity::Of(st, 0);
        QCOMPARE(identity.CompareBytes, compareBytes);

        // Everything the same but the bytes (a wrong hash stands for them).
        QVERIFY(::stat(Native(path).constData(), &st) == 0);
        identity = TFileIdentity::Of(st, 12345);
        identity.CompareBytes = compareBytes;
        QCOMPARE(ChangedOnDisk(path, identity), compareBytes);
    }

    // On a file server whose clock lags behind ours (a user-space file system here, whose times
    // are whole seconds and the lag behind), another program's rewrite of the same size within
    // the second of our save leaves every time as our save left it: only the bytes tell, and
    // the question comes as it does with the clocks in step.
    void LaggingServerClockStillAsks_data()
    {
        QTest::addColumn<int>("lag");
        QTest::newRow("10 s behind") << 10;
        QTest::newRow("3 s behind") << 3;
        QTest::newRow("in step") << 0;
    }
    void LaggingServerClockStillAsks()
    {
#ifndef QUARN_LAGGING_FS
        QSKIP("built without libfuse3 (package libfuse3-dev)");
#else
        QFETCH(int, lag);
        QTemporaryDir tmp;
        const QString source = tmp.filePath("source"), mount = tmp.filePath("mount");
        QVERIFY(QDir().mkpath(source) && QDir().mkpath(mount));
        if (QProcess::execute(QStringLiteral(QUARN_LAGGING_FS),
                              {source, QString::number(lag), mount}) != 0)
            QSKIP("cannot mount a user-space file system here (needs /dev/fuse and fuse3)");
        struct TUnmount {
            QString Where;
            ~TUnmount() { QProcess::execute(QStringLiteral("fusermount3"), {"-u", Where}); }
        } unmount{mount};
        const QString path = mount + "/a.php";
        // The save and the rewrite must share one second of the server's: tried again where a
        // busy machine let the second pass between them.
        for (int attempt = 0;; ++attempt) {
            if (attempt == 5)
                QSKIP("the save and the rewrite never fell within one second here");
            WriteFileBytes(path, "<?php 1; ?>");
            TWindowFixture f({path});
            QTest::keyClicks(f.W().sMain, "x");
            timespec now{};
            ::clock_gettime(CLOCK_REALTIME, &now);
            ::usleep(static_cast<useconds_t>((1000000000 - now.tv_nsec) / 1000));
            f.W().aSaveExecute(nullptr);
            QVERIFY(f.Prompts.BoxesSeen.empty());
            const struct stat saved = StatOf(path);
            WriteFileBytes(path, "x<?php 2; ?>");
            const struct stat rewritten = StatOf(path);
            QCOMPARE(rewritten.st_size, saved.st_size);
            if (rewritten.st_mtim.tv_sec != saved.st_mtim.tv_sec ||
                rewritten.st_ctim.tv_sec != saved.st_ctim.tv_sec)
                continue;

            QTest::keyClicks(f.W().sMain, "y");
            f.Prompts.BoxAnswers = {TMsgAnswer::No};
            f.W().aSaveExecute(nullptr);
            QCOMPARE(f.Prompts.BoxesSeen.size(), size_t(1));
            QCOMPARE(f.Prompts.BoxesSeen.back().Text, Question("a.php"));
            break;
        }
        QCOMPARE(ReadFileBytes(path), QByteArray("x<?php 2; ?>"));
#endif
    }

    // A name that cannot be looked at is no file that is not there: the save is refused with
    // the system's reason instead of writing unasked.
    void NameThatCannotBeLookedAtIsRefused()
    {
        QTemporaryDir tmp;
        const QString folder = tmp.filePath("closed");
        QVERIFY(QDir().mkdir(folder));
        const QString path = folder + "/a.php";
        WriteFileBytes(path, "<?php 1; ?>");
        QVERIFY(::chmod(Native(folder).constData(), 0700) == 0);
        TFileIdentity remembered;
        remembered.Known = true;
        const int status = InChildAsNobody([&] {
            bool refused = false;
            try {
                ChangedOnDisk(path, remembered);
            } catch (const EFileError &e) {
                refused = QString::fromStdString(e.what()) ==
                          FileErrorText(FileErrorFormat::Create, path, EACCES);
            }
            bool refusedAgain = false;
            try {
                IsOtherExistingFile(path, QString());
            } catch (const EFileError &) {
                refusedAgain = true;
            }
            ::_exit(refused && refusedAgain ? 0 : 1);
        });
        QCOMPARE(status, 0);
    }

    // Within Close and Exit, No to the question keeps that document open and modified, as a
    // failed save does; the other documents close as usual.
    void NoKeepsTheDocumentOpenOnExit()
    {
        QTemporaryDir tmp;
        const QString path = tmp.filePath("a.php");
        WriteFileBytes(path, "<?php 1; ?>");
        TWindowFixture f({path});
        QTest::keyClicks(f.W().sMain, "x");
        f.W().aNewExecute(nullptr);
        Change(path, TChange::InPlace);
        // Save it? Yes; replace the other program's bytes? No.
        f.Prompts.BoxAnswers = {TMsgAnswer::Yes, TMsgAnswer::No};
        QVERIFY(!f.W().FileCommands().CloseQuery());
        QCOMPARE(f.Prompts.BoxesSeen.back().Text, Question("a.php"));
        QCOMPARE(ReadFileBytes(path), QByteArray("<?php 2; ?>"));
        QCOMPARE(f.W().OpenFiles().Count(), 1);
        QCOMPARE(f.W().OpenFiles()[0].FileName, path);
        QVERIFY(f.W().OpenFiles()[0].Modified);
    }
};

QTEST_MAIN(TestFileCommands)
#include "test_filecommands.moc"
