// SPDX-License-Identifier: GPL-3.0-or-later
// Another program's change to a document's file is never overwritten without a word: Save and
// Save As onto the document's own file ask first when the bytes on disk are no longer those the
// document was loaded from or last saved to, and only then.
#include "FileFixtures.h"

#include "documents/TDocumentTabSync.h"
#include "documents/TFileCommands.h"
#include "documents/OpenFiles.h"
#include "editor/TSciDocumentTabControl.h"
#include "editor/TScintilla.h"
#include "editor/files/Files.h"

#include <QProcess>
#include <QtTest>

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString Question(const QString &name)
{
    return QStringLiteral("The file \"%1\" has been changed by another program since it was opened "
                          "or saved here. Replace it with this document?")
        .arg(name);
}

// What another program does to the file. Each keeps the file's size unless its name says so,
// so that only times, inode and bytes tell.
enum class TChange {
    InPlace,           // new bytes written into the same inode
    RenamedOver,       // a new file with new bytes renamed over it (most editors, git)
    TimeKeptInPlace,   // new bytes of the same length, modification time put back
    Longer,            // in place, one byte more
    Touched,           // same bytes, new time
    SameBytesRenamed,  // a new file with the same bytes renamed over it
    Deleted,
};

void Change(const QString &path, TChange change)
{
    const QByteArray native = Native(path);
    const QString fresh = path + ".new";
    struct stat before {};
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
    struct stat st {};
    ::stat(Native(path).constData(), &st);
    return st;
}

} // namespace

class TestLostUpdate : public QObject {
    Q_OBJECT
private slots:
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
    // and any lag of its clock, when remembered: otherwise the bytes are compared even where every time is as it was.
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
        struct stat st {};
        QVERIFY(::stat(Native(path).constData(), &st) == 0);
        timespec now {};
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
        if (QProcess::execute(QStringLiteral(QUARN_LAGGING_FS), {source, QString::number(lag), mount}) != 0)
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
            timespec now {};
            ::clock_gettime(CLOCK_REALTIME, &now);
            ::usleep(static_cast<useconds_t>((1000000000 - now.tv_nsec) / 1000));
            f.W().aSaveExecute(nullptr);
            QVERIFY(f.Prompts.BoxesSeen.empty());
            const struct stat saved = StatOf(path);
            WriteFileBytes(path, "x<?php 2; ?>");
            const struct stat rewritten = StatOf(path);
            QCOMPARE(rewritten.st_size, saved.st_size);
            if (rewritten.st_mtim.tv_sec != saved.st_mtim.tv_sec || rewritten.st_ctim.tv_sec != saved.st_ctim.tv_sec)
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
            try {
                IsOtherExistingFile(path, QString());
                refused = false;
            } catch (const EFileError &) {
            }
            ::_exit(refused ? 0 : 1);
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

QTEST_MAIN(TestLostUpdate)
#include "test_lostupdate.moc"
