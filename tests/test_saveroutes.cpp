// SPDX-License-Identifier: GPL-3.0-or-later
// The writer's route is a pure function of what it found: every route and every reason, those
// met on the way included, as a table. And a save that is done but left something behind is a
// save: the document is saved, its file remembered, and the user told what is left and where.
#include "FileFixtures.h"

#include "documents/OpenFiles.h"
#include "documents/TFileCommands.h"
#include "editor/TScintilla.h"
#include "editor/files/Files.h"

#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

using TRoute = TFileWriter::TRoute;
using TReason = TFileWriter::TReason;
using TFacts = TFileWriter::TFacts;

Q_DECLARE_METATYPE(TRoute)
Q_DECLARE_METATYPE(TReason)
Q_DECLARE_METATYPE(TFacts)

namespace {

// The environment of a child that runs without /proc or under strace, where the sanitizer
// build's leak check cannot work (it reads /proc, and refuses to run under ptrace).
QProcessEnvironment WithoutLeakCheck()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"), (asan.isEmpty() ? QString() : asan + ":") +
                                                           QStringLiteral("detect_leaks=0"));
    return environment;
}

// An existing file of one name in a folder we may write to.
TFacts Single()
{
    TFacts f;
    f.Exists = true;
    return f;
}

template <typename Change> TFacts With(Change change)
{
    TFacts f = Single();
    change(f);
    return f;
}

// A folder append-only for one test, whatever the way out (a folder left so could never be
// removed).
struct TAppendOnly {
    explicit TAppendOnly(const QString &folder) : Folder(folder), Ok(SetAppendOnly(folder, true)) {}
    ~TAppendOnly()
    {
        if (Ok)
            SetAppendOnly(Folder, false);
    }
    QString Folder;
    bool Ok;
};

QStringList Entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

// In a mount namespace without /proc (started so by the test below): saves on every route the
// folder offers, and a new file, in folder. 0 when each saved without a box, with the mode the
// umask gives; 77 when /proc is still there.
int SaveWithoutProc(const QString &folder)
{
    if (::access("/proc/self/fd", F_OK) == 0) {
        std::fputs("/proc is still there\n", stderr);
        return 77;
    }
    const auto failed = [](const char *what, const QString &detail) {
        std::fprintf(stderr, "%s: %s\n", what, qPrintable(detail));
        return 1;
    };
    for (const char *name : {"single.php", "linked.php", "link.php"}) {
        const QString path = folder + "/" + name;
        TWindowFixture f({path});
        QTest::keyClicks(f.W().sMain, "x");
        f.W().aSaveExecute(nullptr);
        if (!f.Prompts.BoxesSeen.empty())
            return failed(name, f.Prompts.LastBoxText());
        if (ReadFileBytes(path) != f.W().sMain->Text() || f.W().OpenFiles()[0].Modified)
            return failed(name, QStringLiteral("not saved"));
    }
    TWindowFixture f;
    QTest::keyClicks(f.W().sMain, "new");
    f.Prompts.FileAnswers = {folder + "/new.php"};
    f.W().aSaveAsExecute(nullptr);
    if (!f.Prompts.BoxesSeen.empty())
        return failed("new.php", f.Prompts.LastBoxText());
    if (ModeOf(folder + "/new.php") != 0600)
        return failed("new.php", QString::number(ModeOf(folder + "/new.php"), 8));
    return 0;
}

// Opens path, changes it and saves it once; prints the box the save showed, if any.
int SaveOnce(const QString &path)
{
    TWindowFixture f({path});
    QTest::keyClicks(f.W().sMain, "x");
    f.W().aSaveExecute(nullptr);
    std::printf("%s\n", qPrintable(f.Prompts.LastBoxText()));
    return 0;
}

} // namespace

class TestSaveRoutes : public QObject {
    Q_OBJECT
private slots:
    void RouteFollowsFromTheFacts_data()
    {
        QTest::addColumn<TFacts>("facts");
        QTest::addColumn<TRoute>("route");
        QTest::addColumn<TReason>("reason");
        QTest::newRow("new file") << TFacts{} << TRoute::Replace << TReason::NewFile;
        QTest::newRow("single file") << Single() << TRoute::Replace << TReason::SingleFile;
        QTest::newRow("append-only folder")
            << With([](TFacts &f) { f.FolderAppendOnly = true; })
            << TRoute::InPlaceCopyInTemporaryFolder << TReason::AppendOnlyFolder;
        QTest::newRow("new file in an append-only folder") << [] {
            TFacts f;
            f.FolderAppendOnly = true;
            return f;
        }() << TRoute::InPlaceCopyInTemporaryFolder << TReason::AppendOnlyFolder;
        QTest::newRow("link naming no file yet") << [] {
            TFacts f;
            f.ThroughLink = true;
            return f;
        }() << TRoute::InPlace << TReason::LinkToNoFile;
        QTest::newRow("kernel file") << With([](TFacts &f) {
            f.KernelFile = true;
            f.HardLinked = true;
        }) << TRoute::KernelFile << TReason::KernelFile;
        QTest::newRow("another user's file in a protected sticky folder") << With([](TFacts &f) {
            f.ProtectedInStickyFolder = true;
            f.HardLinked = true;
        }) << TRoute::Refused << TReason::ProtectedInStickyFolder;
        QTest::newRow("hard-linked") << With([](TFacts &f) { f.HardLinked = true; })
                                     << TRoute::InPlace << TReason::HardLinked;
        QTest::newRow("bind-mounted") << With([](TFacts &f) { f.MountPoint = true; })
                                      << TRoute::InPlace << TReason::MountPoint;
        QTest::newRow("folder not to be looked at") << With([](TFacts &f) {
            f.FolderKnown = false;
            f.FolderWritable = false;
        }) << TRoute::InPlace << TReason::FolderUnknown;
        QTest::newRow("another user's file in a sticky folder") << With([](TFacts &f) {
            f.OthersFileInStickyFolder = true;
            f.OwnerTakeable = false;
        }) << TRoute::InPlace << TReason::OthersFileInStickyFolder;
        QTest::newRow("folder not writable") << With([](TFacts &f) {
            f.FolderWritable = false;
            f.OwnerTakeable = false;
        }) << TRoute::InPlaceCopyInTemporaryFolder
                                             << TReason::FolderNotWritable;
        QTest::newRow("owner not takeable") << With([](TFacts &f) { f.OwnerTakeable = false; })
                                            << TRoute::InPlace << TReason::OwnerNotTakeable;
        // Learned on the way: they change only a replace.
        QTest::newRow("temporary file refused")
            << With([](TFacts &f) { f.TemporaryRefused = true; })
            << TRoute::InPlaceCopyInTemporaryFolder << TReason::TemporaryRefused;
        QTest::newRow("replace refused") << With([](TFacts &f) { f.ReplaceRefused = true; })
                                         << TRoute::InPlace << TReason::ReplaceRefused;
        QTest::newRow("hard-linked, temporary file refused") << With([](TFacts &f) {
            f.HardLinked = true;
            f.TemporaryRefused = true;
        }) << TRoute::InPlace << TReason::HardLinked;
        QTest::newRow("new file, temporary file refused") << [] {
            TFacts f;
            f.TemporaryRefused = true;
            return f;
        }() << TRoute::Replace << TReason::NewFile;
    }
    void RouteFollowsFromTheFacts()
    {
        QFETCH(TFacts, facts);
        QFETCH(TRoute, route);
        QFETCH(TReason, reason);
        const TFileWriter::TDecision decision = TFileWriter::Decide(facts);
        QCOMPARE(decision.Route, route);
        QCOMPARE(decision.Reason, reason);
    }

    // The facts as the writer gathers them from real files lead to the route the table says.
    void WriterFindsTheFacts()
    {
        QTemporaryDir tmp;
        const QString single = tmp.filePath("a.php"), linked = tmp.filePath("b.php");
        WriteFileBytes(single, "a");
        WriteFileBytes(linked, "b");
        QVERIFY(::link(Native(linked).constData(), Native(tmp.filePath("c.php")).constData()) == 0);
        QVERIFY(QFile::link(tmp.filePath("none.php"), tmp.filePath("dangling.php")));
        const struct {
            QString Path;
            TRoute Route;
            TReason Reason;
        } cases[] = {
            {tmp.filePath("new.php"), TRoute::Replace, TReason::NewFile},
            {single, TRoute::Replace, TReason::SingleFile},
            {linked, TRoute::InPlace, TReason::HardLinked},
            {tmp.filePath("dangling.php"), TRoute::InPlace, TReason::LinkToNoFile},
            {QStringLiteral("/proc/self/comm"), TRoute::KernelFile, TReason::KernelFile},
        };
        for (const auto &c : cases) {
            const TFileWriter writer(c.Path, 1);
            QCOMPARE(writer.Route(), c.Route);
            QCOMPARE(writer.Reason(), c.Reason);
        }
        // Finding the route makes and changes nothing.
        QCOMPARE(Entries(tmp.path()), QStringList({"a.php", "b.php", "c.php", "dangling.php"}));
    }

    // The copy of the old bytes cannot be removed after the save (the file's folder and the
    // temporary folder are both append-only): the file is saved, the document is unmodified
    // and remembers its file, and the user is told where the copy is; the next save asks
    // nothing of another program's change.
    void CopyLeftBehindIsSavedWithAWarning()
    {
        QTemporaryDir tmp, temporary;
        const QString folder = tmp.filePath("log");
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + "/a.php";
        WriteFileBytes(path, "<?php 1; ?>");
        const TAppendOnly folderAppendOnly(folder);
        if (!folderAppendOnly.Ok)
            QSKIP("cannot make a folder append-only here (needs root and a file system with the "
                  "flag)");
        const TAppendOnly temporaryAppendOnly(temporary.path());
        QVERIFY(temporaryAppendOnly.Ok);
        const TEnvironment guard("TMPDIR", Native(temporary.path()));
        QStringList copies;
        {
            TWindowFixture f({path});
            for (const char *typed : {"x", "y"}) {
                QTest::keyClicks(f.W().sMain, typed);
                f.W().aSaveExecute(nullptr);
                QCOMPARE(ReadFileBytes(path), f.W().sMain->Text());
                const TMessageBox &box = f.Prompts.BoxesSeen.back();
                QCOMPARE(box.Title, QStringLiteral("Warning"));
                QCOMPARE(box.Icon, TMsgIcon::Warning);
                copies = Entries(temporary.path());
                QVERIFY(!copies.isEmpty());
                QVERIFY2(box.Text.startsWith(
                             QStringLiteral(
                                 "The file \"%1\" was saved, but the copy of its old bytes \"")
                                 .arg(path)),
                         qPrintable(box.Text));
                bool named = false;
                for (const QString &name : copies)
                    named = named || box.Text.contains(temporary.path() + "/" + name);
                QVERIFY2(named, qPrintable(box.Text));
                QVERIFY(!f.W().OpenFiles()[0].Modified);
                QVERIFY(f.W().OpenFiles()[0].Disk.Known);
            }
            // Two saves, two boxes: no question of another program's change in between.
            QCOMPARE(f.Prompts.BoxesSeen.size(), size_t(2));
            // Saved: closing asks nothing.
            QVERIFY(f.W().FileCommands().CloseQuery());
            QCOMPARE(f.Prompts.BoxesSeen.size(), size_t(2));
        }
        QCOMPARE(Entries(folder), QStringList({"a.php"}));
        QCOMPARE(copies.size(), 2);
    }

    // Without /proc (a chroot, a container, a mount namespace without it) every route saves,
    // and a new file gets the mode the umask gives (077 here: 0600).
    void SavesWithoutProc()
    {
        if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty())
            QSKIP("needs root and unshare(1) for a mount namespace without /proc");
        QTemporaryDir tmp;
        const QString folder = tmp.path();
        WriteFileBytes(folder + "/single.php", "one");
        WriteFileBytes(folder + "/linked.php", "two");
        WriteFileBytes(folder + "/target.php", "three");
        QVERIFY(::link(Native(folder + "/linked.php").constData(),
                       Native(folder + "/other.php").constData()) == 0);
        QVERIFY(QFile::link(QStringLiteral("target.php"), folder + "/link.php"));
        // The script the child runs in its own mount namespace.
        const QString noProcScript =
            QStringLiteral("mount --make-rprivate /proc && umount -l /proc || exit 77; ") +
            QStringLiteral("umask 077 && exec \"$0\" noproc \"$1\"");
        QProcess child;
        child.setProcessEnvironment(WithoutLeakCheck());
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QStringLiteral("unshare"),
                    // /proc, not the whole tree, is made private before it goes: in a chroot
                    // the root is no mount point and cannot be made private, and a shared /proc
                    // would take the unmount back out to the machine.
                    {"--mount", "--propagation", "unchanged", "sh", "-c", noProcScript,
                     QCoreApplication::applicationFilePath(), folder});
        QVERIFY(child.waitForFinished(120000));
        if (child.exitCode() == 77)
            QSKIP("/proc could not be unmounted in a mount namespace here");
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(ReadFileBytes(folder + "/other.php"), QByteArray("xtwo"));
        QCOMPARE(ReadFileBytes(folder + "/target.php"), QByteArray("xthree"));
        QVERIFY(QFileInfo(folder + "/link.php").isSymLink());
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                        QDir::NoDotAndDotDot),
                 QStringList({"link.php", "linked.php", "new.php", "other.php", "single.php",
                              "target.php"}));
    }

    // In a folder anyone may write to (0777, not sticky), another user renames a file of its
    // own over the temporary name while the save stalls before its rename (a one-second delay
    // put on the system call): its bytes never stand as the file, the old file does, and the
    // save says so.
    void TemporaryNameTakenOverNeverStands()
    {
        if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
            QSKIP("needs root (a second user) and strace(1) to stall the rename");
        QTemporaryDir tmp;
        QCOMPARE(::chmod(Native(tmp.path()).constData(), 0755), 0);
        const QString folder = tmp.filePath("open");
        QVERIFY(QDir().mkdir(folder));
        QCOMPARE(::chmod(Native(folder).constData(), 0777), 0);
        const QString path = folder + "/a.php";
        WriteFileBytes(path, "<?php 1; ?>");
        QProcess victim;
        victim.setProcessEnvironment(WithoutLeakCheck());
        victim.start(QStringLiteral("strace"),
                     {"-f", "-qq", "-o", "/dev/null", "-e", "trace=renameat,renameat2", "-e",
                      "inject=renameat,renameat2:delay_enter=1000000",
                      QCoreApplication::applicationFilePath(), "save", path});
        QVERIFY(victim.waitForStarted());
        const int swapped = InChildAsNobody([&] {
            const QByteArray theirs = Native(folder + "/theirs");
            for (int k = 0; k < 20000; ++k) {
                for (const QString &name :
                     QDir(folder).entryList({".quarn-*"}, QDir::Files | QDir::Hidden)) {
                    const int fd = ::open(theirs.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                    const bool written =
                        fd >= 0 && ::write(fd, "theirs", 6) == 6 && ::close(fd) == 0;
                    ::_exit(written && ::rename(theirs.constData(),
                                                Native(folder + "/" + name).constData()) == 0
                                ? 0
                                : 1);
                }
                ::usleep(500);
            }
            ::_exit(2);
        });
        QVERIFY(victim.waitForFinished(60000));
        QCOMPARE(swapped, 0);
        const QString told = QString::fromLocal8Bit(victim.readAllStandardOutput()).trimmed();
        QVERIFY2(
            told.startsWith(
                QStringLiteral("Cannot write file \"%1\". Another program put a file of its own at")
                    .arg(path)),
            qPrintable(told));
        QCOMPARE(ReadFileBytes(path), QByteArray("<?php 1; ?>"));
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "noproc") == 0) {
        // Ended at once: the sanitizer build's leak check at exit needs /proc (it cannot even
        // read its options without it).
        const int status = SaveWithoutProc(QString::fromLocal8Bit(argv[2]));
        std::fflush(nullptr);
        ::_exit(status);
    }
    if (argc == 3 && std::strcmp(argv[1], "save") == 0)
        return SaveOnce(QString::fromLocal8Bit(argv[2]));
    TestSaveRoutes test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_saveroutes.moc"
