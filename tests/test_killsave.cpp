// SPDX-License-Identifier: GPL-3.0-or-later
// Kills the program in the middle of saving a large file, again and again, and looks at what each
// kill left. Each kill is timed from the first new byte reaching the disk (in place: the file's
// first byte changes; on the replace route: the temporary file the program holds open grows past
// zero bytes), a random 0-12 ms after it, so that it lands in the write itself.
//
// On every route the file is left whole (old or new bytes), or, in place, the hidden copy of the
// old bytes holds them whole (beside the file, or in the temporary folder where the file's
// folder cannot take it back): the old text is never lost. The replace route leaves nothing
// else behind, and a save that finished leaves nothing on any route.
//
// The same executable is the program under test: "test_killsave victim FILE" opens FILE in the
// main window and, for each line it reads, saves it once more, one character longer and shorter
// in turn, and answers "saved".
// QUARN_KILLS (default 4) kills per route, QUARN_KILL_MB (default 50) the file's size.
#include "FileFixtures.h"
#include "TestSupport.h"

#include "editor/TScintilla.h"
#include "editor/files/TFileWriter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <memory>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int Setting(const char *name, int fallback)
{
    const int value = qEnvironmentVariableIntValue(name);
    return value > 0 ? value : fallback;
}

// Lines of pseudo-random letters, quick to make and to show. The first byte is a letter.
QByteArray Content()
{
    const int size = Setting("QUARN_KILL_MB", 50) * 1000 * 1000;
    QByteArray bytes(size, '\n');
    quint64 state = 0x9E3779B97F4A7C15ull;
    for (int k = 0; k < size; ++k) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        if (k % 80 != 79)
            bytes[k] = static_cast<char>('a' + state % 26);
    }
    return bytes;
}

int Victim(const QString &target)
{
    TWindowFixture f({target});
    TScintilla &editor = *f.W().sMain;
    const auto refused = [&f] {
        if (f.Prompts.BoxesSeen.empty())
            return false;
        std::fprintf(stderr, "%s\n", qPrintable(f.Prompts.BoxesSeen.back().Text));
        return true;
    };
    if (refused())
        return 3;
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    char line[64];
    for (int k = 0; std::fgets(line, sizeof line, stdin); ++k) {
        // The new bytes are the old ones behind one more or one fewer: every byte moves, so a
        // file that is part old and part new never passes for either.
        if (k % 2 == 0)
            editor.Send(QsciScintillaBase::SCI_INSERTTEXT, 0, reinterpret_cast<sptr_t>("+"));
        else
            editor.Send(QsciScintillaBase::SCI_DELETERANGE, 0, 1);
        f.W().aSaveExecute(nullptr);
        if (refused())
            return 3;
        std::fputs("saved\n", stdout);
        std::fflush(stdout);
    }
    return 0;
}

using TRoute = TFileWriter::TRoute;
using TReason = TFileWriter::TReason;

// The folder and file of one route, made ready and taken down again.
struct TScene {
    explicit TScene(TReason kind)
        : Kind(kind), Folder(QDir(Tmp.path()).canonicalPath() + "/f"),
          Temporary(QDir(Tmp.path()).canonicalPath() + "/tmp"),
          Runtime(QDir(Tmp.path()).canonicalPath() + "/run")
    {
        QDir().mkpath(Folder);
        QDir().mkpath(Temporary);
        QDir().mkpath(Runtime);
        QFile::setPermissions(Runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ~TScene()
    {
        if (AppendOnly)
            SetAppendOnly(Folder, false);
    }

    // Why the route cannot be made here, or empty.
    QString Prepare(const QByteArray &bytes)
    {
        WriteFileBytes(Path, bytes);
        switch (Kind) {
        case TReason::SingleFile:
            break;
        case TReason::HardLinked:
            Expected << "link.txt";
            if (::link(Native(Path).constData(), Native(Folder + "/link.txt").constData()) != 0)
                return QStringLiteral("cannot make a hard link");
            break;
        case TReason::MountPoint:
            Expected << "real.txt";
            WriteFileBytes(Folder + "/real.txt", bytes);
            Mount = std::make_unique<TMount>(Folder + "/real.txt", Path);
            if (!Mount->Ok)
                return QStringLiteral("cannot bind-mount here (needs root)");
            break;
        case TReason::AppendOnlyFolder:
            AppendOnly = SetAppendOnly(Folder, true);
            if (!AppendOnly)
                return QStringLiteral("cannot mark a folder append-only here (needs root and a "
                                      "file system with the attribute)");
            break;
        default:
            return QStringLiteral("no scene for this reason");
        }
        return {};
    }

    // What is left beyond the expected names, in the folder and in the victim's temporary
    // folder, as paths.
    QStringList Extras() const
    {
        QStringList extras;
        for (const QString &folder : {Folder, Temporary})
            for (const QString &name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
                if (folder != Folder || !Expected.contains(name))
                    extras << folder + "/" + name;
        return extras;
    }

    void Remove(const QStringList &extras)
    {
        if (AppendOnly)
            SetAppendOnly(Folder, false);
        for (const QString &path : extras)
            QFile::remove(path);
        if (AppendOnly)
            SetAppendOnly(Folder, true);
    }

    TReason Kind;
    QTemporaryDir Tmp;
    QString Folder;
    QString Temporary; // the victim's TMPDIR
    QString Runtime;   // and its XDG_RUNTIME_DIR, which Qt would otherwise make in TMPDIR
    QString Path = Folder + "/dump.txt";
    QStringList Expected{"dump.txt"};
    std::unique_ptr<TMount> Mount;
    bool AppendOnly = false;
};

// True once the temporary file that pid holds open in prefix (a folder with its slash), beside
// but other than target, has grown past zero bytes.
bool TemporaryGrown(const QByteArray &fdDir, const QByteArray &prefix, const QByteArray &target)
{
    DIR *dir = ::opendir(fdDir.constData());
    if (!dir)
        return false;
    bool grown = false;
    while (const dirent *entry = ::readdir(dir)) {
        char link[4096];
        const QByteArray fdPath = fdDir + "/" + entry->d_name;
        const ssize_t n = ::readlink(fdPath.constData(), link, sizeof link - 1);
        if (n <= 0)
            continue;
        const QByteArray name(link, static_cast<int>(n));
        struct stat st {};
        if (name.startsWith(prefix) && name != target && ::stat(fdPath.constData(), &st) == 0 &&
            S_ISREG(st.st_mode) && st.st_size > 0) {
            grown = true;
            break;
        }
    }
    ::closedir(dir);
    return grown;
}

struct TOutcome {
    int Old = 0, New = 0, CopyWhole = 0, Lost = 0, LeftAfterKill = 0, LeftAfterSave = 0;
    int Unaccounted = 0; // left by a kill, and neither removed nor named at the next opening
};

// Opens the file as the program's next start does: what the kill left is either gone after
// that (a copy of bytes the file still holds) or named to the user in a box. Counts the rest.
int UnaccountedAfterOpening(const TScene &scene)
{
    const TEnvironment temporary("TMPDIR", Native(scene.Temporary));
    TWindowFixture f({scene.Path});
    QString told;
    for (const TMessageBox &box : f.Prompts.BoxesSeen)
        told += box.Text + "\n";
    int unaccounted = 0;
    for (const QString &extra : scene.Extras())
        if (!told.contains("\"" + extra + "\"")) {
            ++unaccounted;
            qWarning("left by a kill and not accounted for: %s", qPrintable(extra));
        }
    return unaccounted;
}

QByteArray ReadLine(QProcess &process)
{
    while (!process.canReadLine() && process.state() != QProcess::NotRunning)
        process.waitForReadyRead(100);
    return process.readLine();
}

} // namespace

Q_DECLARE_METATYPE(TReason)
Q_DECLARE_METATYPE(TRoute)

class TestKillSave : public QObject {
    Q_OBJECT
private:
    // Waits until the victim's save has put its first new byte on the disk.
    static void WaitForFirstNewByte(QProcess &victim, const TScene &scene, char oldFirst)
    {
        const QByteArray target = Native(scene.Path);
        const QByteArray fdDir = "/proc/" + QByteArray::number(victim.processId()) + "/fd";
        const QByteArray prefix = Native(scene.Folder) + "/";
        struct stat before {};
        ::stat(target.constData(), &before);
        const int fd = ::open(target.constData(), O_RDONLY | O_CLOEXEC);
        QElapsedTimer clock;
        clock.start();
        for (long k = 0;; ++k) {
            if (scene.Kind == TReason::SingleFile) {
                struct stat now {};
                // Already renamed over the file: late, but the kill still comes.
                if ((::stat(target.constData(), &now) == 0 && now.st_ino != before.st_ino) ||
                    TemporaryGrown(fdDir, prefix, target))
                    break;
            } else {
                char first = 0;
                if (::pread(fd, &first, 1, 0) == 1 && first != oldFirst)
                    break;
            }
            if (k % 1000 == 999 && (victim.waitForFinished(0) || clock.elapsed() > 120000))
                qFatal("the victim's save never began: %s", victim.readAllStandardError().constData());
            ::usleep(50);
        }
        ::close(fd);
    }

    // Waits until the victim's in-place save has made its whole copy of the old bytes.
    static void WaitForWholeCopy(QProcess &victim, const TScene &scene, qint64 size)
    {
        QElapsedTimer clock;
        clock.start();
        for (long k = 0;; ++k) {
            for (const QString &extra : scene.Extras())
                if (QFileInfo(extra).size() == size)
                    return;
            if (k % 1000 == 999 && (victim.waitForFinished(0) || clock.elapsed() > 120000))
                qFatal("the victim never made its copy: %s", victim.readAllStandardError().constData());
            ::usleep(50);
        }
    }

    TOutcome KillDuringSaves(TScene &scene, const QByteArray &before, quint32 seed, bool early)
    {
        const int kills = Setting("QUARN_KILLS", 4);
        // The victim's first save makes "old" (the file the killed save replaces), its second
        // one "new".
        const QByteArray old = "+" + before;
        const QByteArray &fresh = before;
        QRandomGenerator rng(seed);
        TOutcome outcome;
        for (int k = 0; k < kills; ++k) {
            WriteFileBytes(scene.Path, before); // the same file: a hard link or a mount stays
            QProcess victim;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("TMPDIR"), scene.Temporary);
            environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), scene.Runtime);
            victim.setProcessEnvironment(environment);
            victim.setProcessChannelMode(QProcess::SeparateChannels);
            victim.start(QCoreApplication::applicationFilePath(), {"victim", scene.Path});
            if (ReadLine(victim) != "ready\n")
                qFatal("the victim did not start: %s", victim.readAllStandardError().constData());

            victim.write("save\n");
            victim.waitForBytesWritten(-1);
            if (ReadLine(victim) != "saved\n")
                qFatal("the victim could not save: %s", victim.readAllStandardError().constData());
            if (ReadFileBytes(scene.Path) != old)
                qFatal("a finished save did not leave the new bytes");
            QStringList extras = scene.Extras();
            if (!extras.isEmpty()) {
                ++outcome.LeftAfterSave;
                qWarning("left beside the file after a finished save: %s", qPrintable(extras.join(' ')));
                scene.Remove(extras);
            }

            victim.write("save\n");
            victim.waitForBytesWritten(-1);
            if (early) {
                WaitForWholeCopy(victim, scene, old.size());
            } else {
                WaitForFirstNewByte(victim, scene, old.at(0));
                ::usleep(rng.bounded(12001u));
            }
            ::kill(static_cast<pid_t>(victim.processId()), SIGKILL);
            victim.waitForFinished(-1);

            const QByteArray now = ReadFileBytes(scene.Path);
            extras = scene.Extras();
            bool copyWhole = false;
            for (const QString &extra : extras)
                copyWhole = copyWhole || (QFileInfo(extra).isFile() && ReadFileBytes(extra) == old);
            if (now == old)
                ++outcome.Old;
            else if (now == fresh)
                ++outcome.New;
            else if (copyWhole)
                ++outcome.CopyWhole;
            else {
                ++outcome.Lost;
                qWarning("kill %d lost the text: the file holds %lld bytes; beside it: %s", k,
                         static_cast<long long>(now.size()), qPrintable(extras.join(' ')));
            }
            if (!extras.isEmpty()) {
                ++outcome.LeftAfterKill;
                outcome.Unaccounted += UnaccountedAfterOpening(scene);
                scene.Remove(scene.Extras());
            }
        }
        return outcome;
    }

private slots:
    void KilledSaveNeverLosesTheText_data()
    {
        QTest::addColumn<TReason>("kind");
        QTest::addColumn<TRoute>("route");
        QTest::addColumn<bool>("early"); // killed once the copy is made, not in the overwrite
        QTest::newRow("Replace (SingleFile)") << TReason::SingleFile << TRoute::Replace << false;
        QTest::newRow("InPlace (HardLinked)") << TReason::HardLinked << TRoute::InPlace << false;
        QTest::newRow("InPlace (HardLinked), copy made")
            << TReason::HardLinked << TRoute::InPlace << true;
        QTest::newRow("InPlace (MountPoint)") << TReason::MountPoint << TRoute::InPlace << false;
        QTest::newRow("InPlaceCopyInTemporaryFolder (AppendOnlyFolder)")
            << TReason::AppendOnlyFolder << TRoute::InPlaceCopyInTemporaryFolder << false;
        QTest::newRow("InPlaceCopyInTemporaryFolder (AppendOnlyFolder), copy made")
            << TReason::AppendOnlyFolder << TRoute::InPlaceCopyInTemporaryFolder << true;
    }
    void KilledSaveNeverLosesTheText()
    {
        QFETCH(TReason, kind);
        QFETCH(TRoute, route);
        QFETCH(bool, early);
        const QByteArray before = Content();
        TScene scene(kind);
        const QString unavailable = scene.Prepare(before);
        if (!unavailable.isEmpty())
            QSKIP(qPrintable(unavailable));
        {
            // The scene is the route it names, as the writer decides it.
            const TFileWriter writer(scene.Path, before.size());
            QCOMPARE(writer.Route(), route);
            QCOMPARE(writer.Reason(), kind);
        }
        const TOutcome o = KillDuringSaves(scene, before, static_cast<quint32>(kind) + 1, early);
        qInfo("%-30s %3d kills: old whole %3d, new whole %3d, copy whole %3d, lost %d, "
              "left over after a kill %3d (not accounted for at the next opening %d), after a "
              "finished save %d",
              QTest::currentDataTag(), Setting("QUARN_KILLS", 4), o.Old, o.New, o.CopyWhole, o.Lost,
              o.LeftAfterKill, o.Unaccounted, o.LeftAfterSave);
        QCOMPARE(o.Lost, 0);
        QCOMPARE(o.LeftAfterSave, 0);
        QCOMPARE(o.Unaccounted, 0);
        if (route == TRoute::Replace) {
            // The file itself is never touched before the rename, and nothing stays beside it.
            QCOMPARE(o.CopyWhole, 0);
            QCOMPARE(o.LeftAfterKill, 0);
        }
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "victim") == 0)
        return Victim(QString::fromLocal8Bit(argv[2]));
    TestKillSave test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_killsave.moc"
