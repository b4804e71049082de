// SPDX-License-Identifier: GPL-3.0-or-later
// File-system faults through the real commands: each ends with an error box naming the path and
// the system's reason, the document still modified under its old name, and the file on disk as
// it was; once the fault is gone, a retry writes the document's bytes.
#include "TestSupport.h"

#include "documents/DocumentList.h"
#include "documents/FileCommands.h"
#include "editor/TSciDocumentTabControl.h"
#include "editor/TScintilla.h"

#include <QtTest>

#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A window holding path, opened and edited (one character typed at the start).
struct TEdited {
    explicit TEdited(const QString &path) : Path(path)
    {
        F.W().FileCommands().OpenDocument(path);
        QTest::keyClicks(F.W().sMain, "x");
    }
    TWindowFixture F;
    QString Path;
    TfMain &W() { return F.W(); }
    QString LastError() const
    {
        return F.Prompts.BoxesSeen.empty() ? QString() : F.Prompts.BoxesSeen.back().Text;
    }
    void CheckUnsaved(const QByteArray &onDisk)
    {
        QCOMPARE(W().OpenFiles()[0].FileName, Path);
        QVERIFY(W().OpenFiles()[0].Modified);
        QCOMPARE(W().windowTitle(), QFileInfo(Path).fileName() + " - quarn");
        QCOMPARE(ReadFileBytes(Path), onDisk);
    }
};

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
        const QByteArray more(600 * 1024, 'm');
        e.W().sMain->Send(QsciScintillaBase::SCI_ADDTEXT, static_cast<uptr_t>(more.size()),
                          reinterpret_cast<sptr_t>(more.constData()));
        QVERIFY(InChildWithFileSizeLimit(512 * 1024, [&] {
            e.W().aSaveExecute(nullptr);
            return e.LastError() == QStringLiteral("Cannot write file \"%1\". File too large").arg(path) &&
                   e.W().OpenFiles()[0].Modified;
        }));
        e.CheckUnsaved(original);
        e.W().aSaveExecute(nullptr); // the fault is gone
        QCOMPARE(ReadFileBytes(path), e.W().sMain->Text());
        QVERIFY(!e.W().OpenFiles()[0].Modified);
    }

    void FullSmallFilesystem()
    {
        QTemporaryDir dir;
        const QString mount = dir.filePath("small");
        QVERIFY(QDir().mkdir(mount));
        if (::mount("tmpfs", QFile::encodeName(mount).constData(), "tmpfs", 0, "size=512k") != 0)
            QSKIP("cannot mount a small filesystem here");
        const QString path = mount + "/style.css";
        const QByteArray original(200 * 1024, 'o');
        WriteFileBytes(path, original);
        QString error;
        QByteArray after;
        bool retried = false;
        {
            TEdited e(path);
            const QByteArray more(250 * 1024, 'm');
            e.W().sMain->Send(QsciScintillaBase::SCI_ADDTEXT, static_cast<uptr_t>(more.size()),
                              reinterpret_cast<sptr_t>(more.constData()));
            e.W().aSaveExecute(nullptr);
            error = e.LastError();
            after = ReadFileBytes(path);
            QFile::remove(dir.filePath("small/style.css")); // space comes back
            e.W().aSaveExecute(nullptr);
            retried = ReadFileBytes(path) == e.W().sMain->Text();
        }
        ::umount(QFile::encodeName(mount).constData());
        QCOMPARE(error, QStringLiteral("Cannot write file \"%1\". No space left on device").arg(path));
        QCOMPARE(after, original);
        QVERIFY(retried);
    }

    void MissingDirectoryAndDirectoryAsPath()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("a.txt");
        WriteFileBytes(path, "abc");
        TEdited e(path);
        for (const QString &target : {dir.filePath("gone/b.txt"), dir.path()}) {
            e.F.Prompts.FileAnswers.push_back(target);
            e.W().aSaveAsExecute(nullptr);
            QVERIFY2(e.LastError().startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(target)),
                     qPrintable(e.LastError()));
            e.CheckUnsaved("abc");
        }
        e.F.Prompts.FileAnswers.push_back(dir.path());
        e.W().aOpenExecute(nullptr);
        QCOMPARE(e.LastError(), QStringLiteral("Cannot open file \"%1\". Is a directory").arg(dir.path()));
        QCOMPARE(e.W().sdtMain->Count(), 1);
    }

    void DeletedWhileOpenIsRecreatedAndLinksAndModesKept()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("gone.php");
        WriteFileBytes(path, "abc");
        {
            TEdited e(path);
            QFile::remove(path);
            e.W().aSaveExecute(nullptr);
            QCOMPARE(ReadFileBytes(path), QByteArray("xabc"));
        }
        const QString target = dir.filePath("real.php"), link = dir.filePath("link.php");
        WriteFileBytes(target, "abc");
        QVERIFY(QFile::link(target, link));
        QCOMPARE(::chmod(QFile::encodeName(target).constData(), 0750), 0);
        {
            TEdited e(link);
            e.W().aSaveExecute(nullptr);
        }
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(ReadFileBytes(target), QByteArray("xabc"));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(target).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0750));
        const QString other = dir.filePath("other.php");
        QCOMPARE(::link(QFile::encodeName(target).constData(), QFile::encodeName(other).constData()), 0);
        {
            TEdited e(target);
            e.W().aSaveExecute(nullptr);
        }
        QCOMPARE(ReadFileBytes(other), QByteArray("xxabc"));
    }

    void UnreadableAndReadOnlyAsUser()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to drop privileges in a child");
        QTemporaryDir dir;
        QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
        const QString secret = dir.filePath("secret.php"), locked = dir.filePath("locked.php");
        WriteFileBytes(secret, "secret");
        WriteFileBytes(locked, "locked");
        QCOMPARE(::chmod(QFile::encodeName(secret).constData(), 0600), 0);
        QCOMPARE(::chmod(QFile::encodeName(locked).constData(), 0644), 0);
        QCOMPARE(InChildAsNobody([&] {
                     TWindowFixture f;
                     f.Prompts.FileAnswers.push_back(secret);
                     f.W().aOpenExecute(nullptr);
                     const bool ok = !f.Prompts.BoxesSeen.empty() &&
                                     f.Prompts.BoxesSeen.back().Text ==
                                         QStringLiteral("Cannot open file \"%1\". Permission denied").arg(secret) &&
                                     f.W().OpenFiles()[0].IsUntitled;
                     _exit(ok ? 0 : 1);
                 }),
                 0);
        QCOMPARE(::chmod(QFile::encodeName(locked).constData(), 0444), 0);
        QCOMPARE(InChildAsNobody([&] {
                     TWindowFixture f;
                     f.W().FileCommands().OpenDocument(locked);
                     QTest::keyClicks(f.W().sMain, "x");
                     f.W().aSaveExecute(nullptr);
                     const bool ok = !f.Prompts.BoxesSeen.empty() &&
                                     f.Prompts.BoxesSeen.back().Text ==
                                         QStringLiteral("Cannot create file \"%1\". Permission denied").arg(locked) &&
                                     f.W().OpenFiles()[0].Modified;
                     _exit(ok ? 0 : 1);
                 }),
                 0);
        QCOMPARE(ReadFileBytes(locked), QByteArray("locked"));
    }
};

QTEST_MAIN(TestFaults)
#include "test_faults.moc"
