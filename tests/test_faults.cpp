// SPDX-License-Identifier: GPL-3.0-or-later
// File-system faults through the real commands: each ends with an error box naming the path and
// the system's reason, the document still modified under its old name, and the file on disk as
// it was; once the fault is gone, a retry writes the document's bytes. Both save routes meet
// each fault: the replace, and the writing in place that a hard-linked file takes.
#include "FileFixtures.h"

#include "documents/TDocumentTabSync.h"
#include "documents/TFileCommands.h"
#include "editor/TSciDocumentTabControl.h"
#include "editor/TScintilla.h"

#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

void AddText(TfMain &w, const QByteArray &text)
{
    w.sMain->Send(QsciScintillaBase::SCI_ADDTEXT, static_cast<uptr_t>(text.size()),
                  reinterpret_cast<sptr_t>(text.constData()));
}

} // namespace

class TestFaults : public QObject {
    Q_OBJECT
private slots:
    void FullDiskUnderFileSizeLimit()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("page.php");
        const QByteArray original(300 * 1024, 'o');
        WriteFileBytes(path, original);
        TEdited e(path);
        e.W().sMain->Send(QsciScintillaBase::SCI_DOCUMENTEND);
        AddText(e.W(), QByteArray(600 * 1024, 'm'));
        QVERIFY(InChildWithFileSizeLimit(512 * 1024, [&] {
            e.W().aSaveExecute(nullptr);
            return e.LastError() ==
                       QStringLiteral("Cannot write file \"%1\". File too large").arg(path) &&
                   e.W().OpenFiles()[0].Modified;
        }));
        e.CheckUnsaved(original);
        e.W().aSaveExecute(nullptr); // the fault is gone
        QCOMPARE(ReadFileBytes(path), e.W().sMain->Text());
        QVERIFY(!e.W().OpenFiles()[0].Modified);
    }

    // In place, a write that fails after bytes of the file changed says so, and where the copy
    // of the old bytes is; the copy holds them whole and stays for the user. A save that
    // succeeds leaves no copy of its own.
    void InPlaceFailureAfterChangesSaysWhereTheOldBytesAre()
    {
        QTemporaryDir tmp;
        const QString path = tmp.filePath("a.php"), second = tmp.filePath("b.php");
        const QByteArray old(300 * 1024, 'o');
        WriteFileBytes(path, old);
        QCOMPARE(::link(Native(path).constData(), Native(second).constData()), 0);
        TEdited e(path);
        AddText(e.W(), QByteArray(600 * 1024, 'm'));
        QVERIFY(InChildWithFileSizeLimit(512 * 1024, [&] {
            e.W().aSaveExecute(nullptr);
            const QStringList copies =
                QDir(tmp.path()).entryList({".a.php.quarn-*"}, QDir::Files | QDir::Hidden);
            return copies.size() == 1 &&
                   e.LastError() ==
                       QStringLiteral(
                           "Cannot write file \"%1\". File too large. The file on disk may "
                           "be incomplete; its old bytes are kept in \"%2\".")
                           .arg(path, tmp.filePath(copies[0])) &&
                   ReadFileBytes(tmp.filePath(copies[0])) == old && e.W().OpenFiles()[0].Modified;
        }));
        // The failed save was the child's: here the file looks written by another program.
        e.F.Prompts.BoxAnswers.push_back(TMsgAnswer::Yes);
        e.W().aSaveExecute(nullptr);
        QCOMPARE(ReadFileBytes(second), e.W().sMain->Text());
        QCOMPARE(QDir(tmp.path())
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                     .size(),
                 3);
    }

    // A full small file system is found before a byte changes; with room again a retry writes
    // every name of the file, and a shorter text leaves no old tail.
    void FullFilesystemLeavesFileWhole_data()
    {
        QTest::addColumn<bool>("hardLinked");
        QTest::newRow("replace") << false;
        QTest::newRow("in place, hard-linked") << true;
    }
    void FullFilesystemLeavesFileWhole()
    {
        QFETCH(bool, hardLinked);
        QTemporaryDir tmp;
        TMount small(tmp.filePath("small"), "tmpfs", "size=512k");
        if (!small.Ok)
            QSKIP("cannot mount a small file system here");
        const QString path = tmp.filePath("small/a.php");
        QStringList names{path};
        const QByteArray original = QByteArray("<?php echo 1; ?>\n").repeated(12 * 1024);
        WriteFileBytes(path, original);
        if (hardLinked) {
            names << tmp.filePath("small/b.php");
            QCOMPARE(::link(Native(path).constData(), Native(names.back()).constData()), 0);
        }
        TEdited e(path);
        AddText(e.W(), QByteArray(400 * 1024, 'm'));
        e.W().aSaveExecute(nullptr);
        QCOMPARE(e.LastError(),
                 QStringLiteral("Cannot write file \"%1\". No space left on device").arg(path));
        e.CheckUnsaved(original);
        for (const QString &name : names)
            QCOMPARE(ReadFileBytes(name), original);
        // Nothing is left behind: no temporary file, no copy of the old bytes.
        QCOMPARE(QDir(tmp.filePath("small")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(),
                 names.size());

        QVERIFY(small.Remount("size=4m"));
        e.W().aSaveExecute(nullptr);
        for (const QString &name : names)
            QCOMPARE(ReadFileBytes(name), e.W().sMain->Text());
        QVERIFY(!e.W().OpenFiles()[0].Modified);
        struct stat st {};
        QCOMPARE(::stat(Native(path).constData(), &st), 0);
        QCOMPARE(st.st_nlink, nlink_t(names.size()));

        e.W().sMain->Send(QsciScintillaBase::SCI_SETTEXT, 0, reinterpret_cast<sptr_t>("short"));
        e.W().aSaveExecute(nullptr);
        for (const QString &name : names)
            QCOMPARE(ReadFileBytes(name), QByteArray("short"));
    }

    // Save As to a name that cannot be created: the document keeps its name, tab and caption,
    // stays modified, and its file is untouched.
    void CreateFailuresChangeNothing_data()
    {
        QTest::addColumn<QString>("target"); // in the test's folder; empty: the folder itself
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing folder") << "gone/b.txt"
                                        << "No such file or directory";
        QTest::newRow("missing folders") << "no/dir/b.txt"
                                         << "No such file or directory";
        QTest::newRow("folder as name") << ""
                                        << "Is a directory";
    }
    void CreateFailuresChangeNothing()
    {
        QFETCH(QString, target);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath("a.txt");
        WriteFileBytes(path, "abc");
        TEdited e(path);
        const QString name = target.isEmpty() ? dir.path() : dir.filePath(target);
        e.F.Prompts.FileAnswers.push_back(name);
        e.W().aSaveAsExecute(nullptr);
        QCOMPARE(e.LastError(), QStringLiteral("Cannot create file \"%1\". %2").arg(name, reason));
        e.CheckUnsaved("abc");
        QVERIFY(!e.W().OpenFiles()[0].IsUntitled);
        QCOMPARE(e.W().sdtMain->TabBar()->tabText(0), QStringLiteral("&1 a.txt"));
    }

    void OpeningAFolderIsRefused()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("a.txt");
        WriteFileBytes(path, "abc");
        TEdited e(path);
        e.F.Prompts.FileAnswers.push_back(dir.path());
        e.W().aOpenExecute(nullptr);
        QCOMPARE(e.LastError(),
                 QStringLiteral("Cannot open file \"%1\". Is a directory").arg(dir.path()));
        QCOMPARE(e.W().sdtMain->Count(), 1);
    }

    void DeletedWhileOpenIsRecreated()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("gone.php");
        WriteFileBytes(path, "abc");
        TEdited e(path);
        QFile::remove(path);
        e.W().aSaveExecute(nullptr);
        QCOMPARE(ReadFileBytes(path), QByteArray("xabc"));
    }

    void UnreadableAndReadOnlyAsUser()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to drop privileges in a child");
        QTemporaryDir dir;
        QCOMPARE(::chmod(Native(dir.path()).constData(), 0777), 0);
        const QString secret = dir.filePath("secret.php"), locked = dir.filePath("locked.php");
        WriteFileBytes(secret, "secret");
        WriteFileBytes(locked, "locked");
        QCOMPARE(::chmod(Native(secret).constData(), 0600), 0);
        QCOMPARE(::chmod(Native(locked).constData(), 0644), 0);
        QCOMPARE(
            InChildAsNobody([&] {
                TWindowFixture f;
                f.Prompts.FileAnswers.push_back(secret);
                f.W().aOpenExecute(nullptr);
                const bool ok =
                    !f.Prompts.BoxesSeen.empty() &&
                    f.Prompts.BoxesSeen.back().Text ==
                        QStringLiteral("Cannot open file \"%1\". Permission denied").arg(secret) &&
                    f.W().OpenFiles()[0].IsUntitled;
                _exit(ok ? 0 : 1);
            }),
            0);
        QCOMPARE(::chmod(Native(locked).constData(), 0444), 0);
        QCOMPARE(InChildAsNobody([&] {
                     TEdited e(locked);
                     e.W().aSaveExecute(nullptr);
                     const bool ok =
                         e.LastError() ==
                             QStringLiteral("Cannot create file \"%1\". Permission denied")
                                 .arg(locked) &&
                         e.W().OpenFiles()[0].Modified;
                     _exit(ok ? 0 : 1);
                 }),
                 0);
        QCOMPARE(ReadFileBytes(locked), QByteArray("locked"));
    }
};

QTEST_MAIN(TestFaults)
#include "test_faults.moc"
