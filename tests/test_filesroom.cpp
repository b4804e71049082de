// SPDX-License-Identifier: GPL-3.0-or-later
// The files room: what a save does to the file on disk. It never damages, misplaces or silently
// replaces a file: paths kept absolute and exact, the question before replacing another file,
// what a save keeps of the file (links, owner, mode, attributes, ACLs) or leaves to the in-place
// route; file-system faults, each ending with an error box naming the path and the reason and
// the file as it was; and saves killed in the middle, which never lose the old text.
#include "FileFixtures.h"

#include "documents/TDocumentTabSync.h"
#include "documents/TFileCommands.h"
#include "editor/TSciDocumentTabControl.h"
#include "editor/TScintilla.h"
#include "editor/files/Files.h"
#include "editor/files/TFileWriter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QtTest>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <memory>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

struct stat StatOf(const QString &path)
{
    struct stat st = {};
    if (::stat(Native(path).constData(), &st) != 0)
        st.st_ino = 0;
    return st;
}

QByteArray Attribute(const QString &path, const char *name)
{
    char value[4096];
    const ssize_t n = ::getxattr(Native(path).constData(), name, value, sizeof value);
    return n < 0 ? QByteArray() : QByteArray(value, static_cast<int>(n));
}

// The working directory for one test.
struct TCurrentDir {
    explicit TCurrentDir(const QString &path) : Old(QDir::currentPath()) { QDir::setCurrent(path); }
    ~TCurrentDir() { QDir::setCurrent(Old); }
    QString Old;
};

void AddText(TfMain &w, const QByteArray &text)
{
    w.sMain->Send(QsciScintillaBase::SCI_ADDTEXT, static_cast<uptr_t>(text.size()),
                  reinterpret_cast<sptr_t>(text.constData()));
}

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
// The same executable is the program under test: "test_filesroom victim FILE" opens FILE in the
// main window and, for each line it reads, saves it once more, one character longer and shorter
// in turn, and answers "saved".
// QUARN_KILLS (default 4) kills per route, QUARN_KILL_MB (default 50) the file's size.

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
            for (const QString &name :
                 QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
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
        struct stat st = {};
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

class TestFilesRoom : public QObject {
    Q_OBJECT
private slots:
    // Relative start-up paths are resolved once, as the system resolves them; the dialog, Save
    // and Save As then reach that file and nothing in the working directory.
    void RelativeStartupPathStaysWithItsFile_data()
    {
        QTest::addColumn<QString>("cwd");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("expected");
        QTest::newRow("parent folder") << "other"
                                       << "../site/index.php"
                                       << "site/index.php";
        QTest::newRow("dot segments") << "other"
                                      << "./../site/./index.php"
                                      << "site/index.php";
        // ".." after a symbolic link goes to the link target's parent, not back to "other".
        QTest::newRow("link then parent") << "other"
                                          << "link/../site/index.php"
                                          << "deep/site/index.php";
    }
    void RelativeStartupPathStaysWithItsFile()
    {
        QFETCH(QString, cwd);
        QFETCH(QString, argument);
        QFETCH(QString, expected);
        QTemporaryDir tmp;
        const QString root = QDir(tmp.path()).canonicalPath();
        for (const char *folder : {"other", "site", "deep/inner", "deep/site", "other/site"})
            QVERIFY(QDir().mkpath(root + "/" + folder));
        WriteFileBytes(root + "/site/index.php", "site");
        WriteFileBytes(root + "/deep/site/index.php", "deep");
        WriteFileBytes(root + "/other/site/index.php", "other");
        QVERIFY(QFile::link(root + "/deep/inner", root + "/other/link"));
        const QString path = root + "/" + expected;
        const QByteArray before = ReadFileBytes(path);

        TCurrentDir in(root + "/" + cwd);
        TWindowFixture f({argument});
        QCOMPARE(f.W().OpenFiles()[0].FileName, path);
        QCOMPARE(f.W().windowTitle(), QStringLiteral("index.php - quarn"));
        QCOMPARE(f.W().sMain->Text(), before);
        QTest::keyClicks(f.W().sMain, "x");
        f.Prompts.FileAnswers.push_back(std::nullopt);
        f.W().aSaveAsExecute(nullptr);
        QCOMPARE(f.Prompts.DialogsSeen.back().FileName, path); // where the dialog opens
        f.Prompts.FileAnswers.push_back(f.Prompts.DialogsSeen.back().FileName); // Return
        f.W().aSaveAsExecute(nullptr);
        QCOMPARE(f.Prompts.BoxesSeen.size(), size_t(0)); // its own file: no question
        QCOMPARE(ReadFileBytes(path), "x" + before);
        QTest::keyClicks(f.W().sMain, "y");
        f.W().aSaveExecute(nullptr);
        QCOMPARE(ReadFileBytes(path), f.W().sMain->Text());
        QCOMPARE(QDir(root + "/other").entryList(QDir::Files).size(), 0);
        QCOMPARE(ReadFileBytes(root + "/other/site/index.php"), QByteArray("other"));
    }

    // A name that is not valid UTF-8 cannot be carried through the program's text: it is
    // refused by name, and the file that the text would reach instead is never touched. Where a
    // file of the very name the text gives exists (valid UTF-8 holding U+FFFD), that file is
    // meant: it opens and saves, whatever stands beside it.
    void InvalidUtf8NameNeverReachesAnotherFile()
    {
        QTemporaryDir tmp;
        const QByteArray raw = Native(tmp.path()) + "/caf\xe9.php";
        const QString text = QFile::decodeName(raw);
        QVERIFY(text.contains(QChar(0xFFFD)));
        const QString other = tmp.path() + "/caf" + QChar(0xFFFD) + ".php";
        QCOMPARE(other, text);
        const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "orig", 4), ssize_t(4));
        ::close(fd);
        const QString refusal =
            QStringLiteral("\". The name on disk is not valid UTF-8 (caf\\xE9.php); "
                           "rename it to use it here.");
        {
            TWindowFixture f({text});
            QCOMPARE(f.Prompts.LastBoxText(), "Cannot open file \"" + text + refusal);
            QVERIFY(f.W().OpenFiles()[0].IsUntitled);
            QCOMPARE(f.W().sMain->TextLength(), 0);
            f.Prompts.FileAnswers.push_back(text);
            f.W().aOpenExecute(nullptr);
            QCOMPARE(f.Prompts.LastBoxText(), "Cannot open file \"" + text + refusal);
            QTest::keyClicks(f.W().sMain, "new");
            f.Prompts.FileAnswers.push_back(text);
            f.Prompts.BoxAnswers.push_back(TMsgAnswer::Yes);
            f.W().aSaveAsExecute(nullptr);
            QCOMPARE(f.Prompts.LastBoxText(), "Cannot create file \"" + text + refusal);
            QVERIFY(f.W().OpenFiles()[0].Modified);
            QVERIFY(!QFile::exists(other));
        }
        {
            WriteFileBytes(other, "other");
            TWindowFixture f({text});
            QVERIFY(f.Prompts.BoxesSeen.empty());
            QCOMPARE(f.W().OpenFiles()[0].FileName, other);
            QCOMPARE(f.W().sMain->Text(), QByteArray("other"));
            QTest::keyClicks(f.W().sMain, "new");
            f.W().aSaveExecute(nullptr);
            QVERIFY(f.Prompts.BoxesSeen.empty());
            QCOMPARE(ReadFileBytes(other), QByteArray("newother"));
        }
        const int rfd = ::open(raw.constData(), O_RDONLY);
        char buffer[16];
        QCOMPARE(::read(rfd, buffer, sizeof buffer), ssize_t(4));
        ::close(rfd);
        QCOMPARE(QByteArray(buffer, 4), QByteArray("orig"));
        ::unlink(raw.constData()); // a name the temporary folder's own clean-up cannot reach
    }

    // Save As onto an existing file other than the document's own asks first; only Yes
    // replaces it, anything else goes back to the dialog with nothing changed.
    void SaveAsAsksBeforeReplacingAnotherFile()
    {
        QTemporaryDir tmp;
        const QString keep = tmp.filePath("keep.php");
        TWindowFixture f;
        QTest::keyClicks(f.W().sMain, "first");
        f.Prompts.FileAnswers.push_back(keep);
        f.W().aSaveExecute(nullptr); // a new file: no question
        QCOMPARE(f.Prompts.BoxesSeen.size(), size_t(0));
        QCOMPARE(ReadFileBytes(keep), QByteArray("first"));

        // Ctrl+N, type, Save: the dialog still holds keep.php, and Return would replace it.
        f.W().aNewExecute(nullptr);
        QTest::keyClicks(f.W().sMain, "second");
        for (const TMsgAnswer answer : {TMsgAnswer::No, TMsgAnswer::Other}) {
            f.Prompts.FileAnswers = {keep, std::nullopt};
            f.Prompts.BoxAnswers = {answer};
            f.W().aSaveExecute(nullptr);
            QCOMPARE(f.Prompts.DialogsSeen.back().FileName, keep); // back in the dialog
            const TMessageBox &box = f.Prompts.BoxesSeen.back();
            QCOMPARE(box.Title, QStringLiteral("Confirm"));
            QCOMPARE(box.Text,
                     QStringLiteral(
                         "The file \"keep.php\" already exists. Would you like to replace it?"));
            QCOMPARE(box.Icon, TMsgIcon::Question);
            QCOMPARE(box.Buttons, TMsgButtons::YesNo);
            QCOMPARE(ReadFileBytes(keep), QByteArray("first"));
            QVERIFY(f.W().Documents().Current().IsUntitled);
            QVERIFY(f.W().Documents().Current().Modified);
        }
        f.Prompts.FileAnswers = {keep};
        f.Prompts.BoxAnswers = {TMsgAnswer::Yes};
        f.W().aSaveExecute(nullptr);
        QCOMPARE(ReadFileBytes(keep), QByteArray("second"));
        QCOMPARE(f.W().Documents().Current().FileName, keep);

        // Its own file, by its name or through a link to it, asks nothing.
        const QString link = tmp.filePath("link.php");
        QVERIFY(QFile::link(keep, link));
        const size_t boxes = f.Prompts.BoxesSeen.size();
        for (const QString &target : {keep, link}) {
            QTest::keyClicks(f.W().sMain, "+");
            f.Prompts.FileAnswers = {target};
            f.W().aSaveAsExecute(nullptr);
            QCOMPARE(f.Prompts.BoxesSeen.size(), boxes);
            QCOMPARE(ReadFileBytes(keep), f.W().sMain->Text());
        }
    }

    // A save writes through a symbolic link to its target, and keeps the file's mode and its
    // other names (a hard-linked file is written in place, any other replaced).
    void SaveKeepsLinksAndModes_data()
    {
        QTest::addColumn<QString>("opened"); // the name the document is opened under
        QTest::addColumn<bool>("hardLinked");
        QTest::newRow("the file itself") << "real.php" << false;
        QTest::newRow("a symbolic link to it") << "link.php" << false;
        QTest::newRow("one of two hard links") << "real.php" << true;
    }
    void SaveKeepsLinksAndModes()
    {
        QFETCH(QString, opened);
        QFETCH(bool, hardLinked);
        QTemporaryDir dir;
        const QString target = dir.filePath("real.php"), link = dir.filePath("link.php");
        WriteFileBytes(target, "abc");
        QCOMPARE(::chmod(Native(target).constData(), 0750), 0);
        QVERIFY(QFile::link(target, link));
        QStringList names{target};
        if (hardLinked) {
            names << dir.filePath("other.php");
            QCOMPARE(::link(Native(target).constData(), Native(names.back()).constData()), 0);
        }
        {
            TEdited e(dir.filePath(opened));
            e.W().aSaveExecute(nullptr);
            QCOMPARE(e.LastError(), QString());
        }
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(QFileInfo(link).symLinkTarget(), target);
        for (const QString &name : names)
            QCOMPARE(ReadFileBytes(name), QByteArray("xabc"));
        QCOMPARE(ModeOf(target), 0750u);
        QCOMPARE(StatOf(target).st_nlink, nlink_t(names.size()));
    }

    // The replace gives the new file everything the old one had.
    void ReplaceKeepsOwnerModeAttributesAndAcl()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to give the file another owner");
        const QString setfacl = QStandardPaths::findExecutable(QStringLiteral("setfacl"));
        if (setfacl.isEmpty())
            QSKIP("setfacl is not installed");
        QTemporaryDir tmp;
        const QString path = tmp.filePath("owned.php");
        WriteFileBytes(path, "abc");
        QCOMPARE(::chown(Native(path).constData(), 65534, 65534), 0);
        QCOMPARE(::chmod(Native(path).constData(), 0640), 0);
        QCOMPARE(::setxattr(Native(path).constData(), "user.origin", "mail", 4, 0), 0);
        // A named user with write access and a mask narrower than it: -rw-r-----+
        QCOMPARE(QProcess::execute(setfacl, {"-m", "u:daemon:rw,m:r", path}), 0);
        const struct stat before = StatOf(path);
        const QByteArray acl = Attribute(path, "system.posix_acl_access");
        QVERIFY(!acl.isEmpty());
        {
            TEdited e(path);
            e.W().aSaveExecute(nullptr);
            QCOMPARE(e.F.Prompts.LastBoxText(), QString());
        }
        const struct stat after = StatOf(path);
        QCOMPARE(ReadFileBytes(path), QByteArray("xabc"));
        QVERIFY(after.st_ino != before.st_ino); // replaced, not written over
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(after.st_gid, before.st_gid);
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(Attribute(path, "user.origin"), QByteArray("mail"));
        QCOMPARE(Attribute(path, "system.posix_acl_access"), acl);
    }

    // Another user's file that the user may write: written in place, owner kept, in an open
    // folder and in a sticky one.
    // With fs.protected_regular=2 the kernel refuses root's cat > into another user's file in
    // a shared sticky folder. Save As there, answered Yes to "already exists", is refused with
    // the kernel's reason; and a name another user makes between the look and the write is
    // never replaced.
    void ProtectedFileInSharedFolderIsRefused()
    {
        if (::geteuid() != 0)
            QSKIP("needs root, and a second user");
        const QString setting = QStringLiteral("/proc/sys/fs/protected_regular");
        const QByteArray old = ReadFileBytes(setting).trimmed();
        QFile write(setting);
        if (old.isEmpty() || !write.open(QIODevice::WriteOnly) || write.write("2\n") != 2)
            QSKIP("cannot set fs.protected_regular here");
        write.close();
        struct TRestore {
            QString Setting;
            QByteArray Old;
            ~TRestore() { WriteFileBytes(Setting, Old + "\n"); }
        } restore{setting, old};
        QTemporaryDir tmp;
        QCOMPARE(::chmod(Native(tmp.path()).constData(), 0755), 0);
        const QString shared = tmp.filePath("shared");
        QVERIFY(QDir().mkdir(shared));
        QCOMPARE(::chmod(Native(shared).constData(), 01777), 0);
        const QString planted = shared + "/report.php";
        QCOMPARE(InChildAsNobody([&] {
                     const int fd =
                         ::open(Native(planted).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
                     ::_exit(fd >= 0 && ::write(fd, "theirs", 6) == 6 ? 0 : 1);
                 }),
                 0);

        TWindowFixture f;
        QTest::keyClicks(f.W().sMain, "root's secret");
        f.Prompts.FileAnswers = {planted};
        f.Prompts.BoxAnswers = {TMsgAnswer::Yes};
        f.W().aSaveAsExecute(nullptr);
        QCOMPARE(f.Prompts.LastBoxText(), FileErrorText(FileErrorFormat::Create, planted, EACCES));
        QCOMPARE(ReadFileBytes(planted), QByteArray("theirs"));
        QVERIFY(f.W().OpenFiles()[0].IsUntitled);

        // Another user makes the name after the look, before the write.
        const QString fresh = shared + "/late.php";
        bool refused = false;
        try {
            f.W().sMain->SaveDocumentFile(fresh, [&](TFileWriter &) {
                return InChildAsNobody([&] {
                           const int fd =
                               ::open(Native(fresh).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
                           ::_exit(fd >= 0 && ::write(fd, "theirs", 6) == 6 ? 0 : 1);
                       }) == 0;
            });
        } catch (const EFileError &e) {
            refused = QString::fromStdString(e.what()).startsWith(
                QStringLiteral("Cannot create file \"%1\".").arg(fresh));
        }
        QVERIFY(refused);
        QCOMPARE(ReadFileBytes(fresh), QByteArray("theirs"));
        QCOMPARE(QDir(shared).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                        QDir::NoDotAndDotDot),
                 QStringList({"late.php", "report.php"}));
    }

    // The flags a write in place keeps (chattr +d +A: no dump, no access times) the replace
    // keeps too; so does root's trusted.* attribute.
    void ReplaceKeepsFlagsAndTrustedAttributes()
    {
        QTemporaryDir tmp;
        const QString path = tmp.filePath("flagged.php");
        WriteFileBytes(path, "abc");
        const int fd = ::open(Native(path).constData(), O_RDONLY | O_CLOEXEC);
        int flags = 0;
        QVERIFY(fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0);
        flags |= FS_NODUMP_FL | FS_NOATIME_FL;
        const bool set = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        if (!set)
            QSKIP("the file system here has no file flags");
        const bool trusted = ::geteuid() == 0 && ::setxattr(Native(path).constData(),
                                                            "trusted.origin", "root", 4, 0) == 0;
        const struct stat before = StatOf(path);
        {
            TEdited e(path);
            e.W().aSaveExecute(nullptr);
            QCOMPARE(e.F.Prompts.LastBoxText(), QString());
        }
        QCOMPARE(ReadFileBytes(path), QByteArray("xabc"));
        QVERIFY(StatOf(path).st_ino != before.st_ino); // replaced, not written over
        const int again = ::open(Native(path).constData(), O_RDONLY | O_CLOEXEC);
        int now = 0;
        QVERIFY(again >= 0 && ::ioctl(again, FS_IOC_GETFLAGS, &now) == 0);
        ::close(again);
        QCOMPARE(now & (FS_NODUMP_FL | FS_NOATIME_FL), FS_NODUMP_FL | FS_NOATIME_FL);
        if (trusted)
            QCOMPARE(Attribute(path, "trusted.origin"), QByteArray("root"));
    }

    void OtherUsersFileKeepsItsOwner()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to drop privileges in a child");
        QTemporaryDir tmp;
        QCOMPARE(::chmod(Native(tmp.path()).constData(), 0755), 0);
        for (const mode_t folderMode : {mode_t(0777), mode_t(01777)}) {
            const QString folder = tmp.filePath(QString::number(folderMode, 8));
            QVERIFY(QDir().mkpath(folder));
            QCOMPARE(::chmod(Native(folder).constData(), folderMode), 0);
            const QString path = folder + "/shared.php";
            WriteFileBytes(path, "root");
            QCOMPARE(::chmod(Native(path).constData(), 0666), 0);
            QCOMPARE(InChildAsNobody([&] {
                         TWindowFixture f({path});
                         QTest::keyClicks(f.W().sMain, "x");
                         f.W().aSaveExecute(nullptr);
                         const bool saved =
                             f.Prompts.LastBoxText().isEmpty() && !f.W().OpenFiles()[0].Modified;
                         _exit(saved ? 0 : 1);
                     }),
                     0);
            QCOMPARE(ReadFileBytes(path), QByteArray("xroot"));
            QCOMPARE(StatOf(path).st_uid, uid_t(0));
            QCOMPARE(StatOf(path).st_mode & 07777, mode_t(0666));
            QCOMPARE(QDir(folder)
                         .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                         .size(),
                     1);
        }
    }

    void BindMountedFileSaves()
    {
        QTemporaryDir tmp;
        const QString real = tmp.filePath("real.php"), conf = tmp.filePath("conf.php");
        WriteFileBytes(real, "real");
        WriteFileBytes(conf, "");
        {
            const TMount bind(real, conf);
            if (!bind.Ok)
                QSKIP("cannot bind-mount here");
            TEdited e(conf);
            e.W().aSaveExecute(nullptr);
            QCOMPARE(e.F.Prompts.LastBoxText(), QString());
            QVERIFY(!e.W().OpenFiles()[0].Modified);
        }
        QCOMPARE(ReadFileBytes(real), QByteArray("xreal"));
        QCOMPARE(QDir(tmp.path())
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                     .size(),
                 2);
    }

    // The temporary file's name fits wherever the file's own does.
    void LongestNameSaves()
    {
        QTemporaryDir tmp;
        const QString existing = tmp.filePath(QString(251, 'a') + ".php");
        const QString fresh = tmp.filePath(QString(251, 'b') + ".php");
        WriteFileBytes(existing, "abc");
        TEdited e(existing);
        e.W().aSaveExecute(nullptr);
        QCOMPARE(e.F.Prompts.LastBoxText(), QString());
        QCOMPARE(ReadFileBytes(existing), QByteArray("xabc"));
        e.F.Prompts.FileAnswers.push_back(fresh);
        e.W().aSaveAsExecute(nullptr);
        QCOMPARE(e.F.Prompts.LastBoxText(), QString());
        QCOMPARE(ReadFileBytes(fresh), QByteArray("xabc"));
    }

    // FAT has no owners, modes or unnamed temporary files; saving there still works. The
    // kernel's own FAT driver where it has one, the FUSE driver otherwise.
    void VfatSaves()
    {
        const QString mkfs =
            QStandardPaths::findExecutable(QStringLiteral("mkfs.vfat"), {"/usr/sbin", "/sbin"});
        if (::geteuid() != 0 || mkfs.isEmpty())
            QSKIP("needs root and mkfs.vfat");
        QTemporaryDir tmp;
        const QString image = tmp.filePath("stick.img"), mount = tmp.filePath("stick");
        QVERIFY(QDir().mkpath(mount));
        QFile img(image);
        QVERIFY(img.open(QIODevice::WriteOnly) && img.resize(8 << 20));
        img.close();
        QCOMPARE(QProcess::execute(mkfs, {image}), 0);
        bool mounted = QProcess::execute(QStringLiteral("mount"),
                                         {"-t", "vfat", "-o", "loop", image, mount}) == 0;
        const QString fusefat = QStandardPaths::findExecutable(QStringLiteral("fusefat"));
        if (!mounted && !fusefat.isEmpty())
            mounted = QProcess::execute(fusefat, {"-o", "rw+", image, mount}) == 0;
        if (!mounted)
            QSKIP("cannot mount a FAT file system here");
        const QString path = mount + "/page.php";
        {
            TWindowFixture f;
            QTest::keyClicks(f.W().sMain, "fat");
            f.Prompts.FileAnswers.push_back(path);
            f.W().aSaveAsExecute(nullptr);
            QCOMPARE(f.Prompts.LastBoxText(), QString());
            QTest::keyClicks(f.W().sMain, "!");
            f.W().aSaveExecute(nullptr); // over an existing file
            QCOMPARE(f.Prompts.LastBoxText(), QString());
            QCOMPARE(ReadFileBytes(path), f.W().sMain->Text());
        }
        const QStringList entries =
            QDir(mount).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QProcess::execute(QStringLiteral("umount"), {mount});
        QVERIFY(entries.contains("page.php"));
        QVERIFY2(entries.filter(".quarn-").isEmpty(), qPrintable(entries.join(' ')));
    }

    // Only regular files are written: a FIFO is refused at once instead of blocking the
    // program, and a device, named directly, through a link or made with mknod, before a byte
    // reaches it. The document keeps its name and stays modified.
    void FifoAndDeviceTargets()
    {
        QTemporaryDir tmp;
        const QString fifo = tmp.filePath("pipe.php"), full = tmp.filePath("full.php");
        const QString node = tmp.filePath("null.php"), page = tmp.filePath("page.php");
        QCOMPARE(::mkfifo(Native(fifo).constData(), 0644), 0);
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), full));
        QStringList targets{fifo, full, QStringLiteral("/dev/null")};
        if (::mknod(Native(node).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0)
            targets << node;
        else
            qInfo("mknod is not permitted here: no device node of our own");
        WriteFileBytes(page, "page");
        TWindowFixture f({page});
        QTest::keyClicks(f.W().sMain, "text");
        for (const QString &target : targets) {
            QElapsedTimer clock;
            clock.start();
            f.Prompts.FileAnswers.push_back(target);
            f.W().aSaveAsExecute(nullptr);
            QVERIFY(clock.elapsed() < 1000);
            QCOMPARE(f.Prompts.LastBoxText(),
                     QStringLiteral("Cannot create file \"%1\". Not a regular file").arg(target));
            QCOMPARE(f.W().OpenFiles()[0].FileName, page);
            QVERIFY(f.W().OpenFiles()[0].Modified);
            QCOMPARE(f.W().windowTitle(), QStringLiteral("page.php - quarn"));
        }
        QCOMPARE(ReadFileBytes(page), QByteArray("page"));

        // A file of the kernel's looks regular: what it says to the write is the reason given.
        const QString version = tmp.filePath("version.php");
        QVERIFY(QFile::link(QStringLiteral("/proc/version"), version));
        const QByteArray before = ReadFileBytes(QStringLiteral("/proc/version"));
        f.Prompts.FileAnswers.push_back(version);
        f.Prompts.BoxAnswers.push_back(TMsgAnswer::Yes); // it exists: replace it
        f.W().aSaveAsExecute(nullptr);
        const QString reason = ::geteuid() == 0 ? QString::fromLocal8Bit(std::strerror(EIO))
                                                : QString::fromLocal8Bit(std::strerror(EACCES));
        QVERIFY2(f.Prompts.LastBoxText().startsWith(
                     QStringLiteral("Cannot %1 file \"%2\". %3")
                         .arg(::geteuid() == 0 ? "write" : "create", version, reason)),
                 qPrintable(f.Prompts.LastBoxText()));
        QCOMPARE(f.W().OpenFiles()[0].FileName, page);
        QCOMPARE(ReadFileBytes(QStringLiteral("/proc/version")), before);
        QVERIFY(
            QDir(tmp.path())
                .entryList({QStringLiteral(".*quarn*")}, QDir::Files | QDir::Hidden | QDir::System)
                .isEmpty());
    }

    // In an append-only folder entries can be added but never removed or renamed: saving
    // writes in place and leaves nothing behind, there or in the temporary folder.
    void AppendOnlyFolderLeavesNothingBehind()
    {
        QTemporaryDir tmp, temporary;
        const QString folder = tmp.filePath("log");
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + "/a.php";
        WriteFileBytes(path, "<?php 1; ?>");
        const int fd = ::open(Native(folder).constData(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        QVERIFY(fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0);
        flags |= FS_APPEND_FL;
        if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0) {
            ::close(fd);
            QSKIP("cannot make a folder append-only here");
        }
        const TEnvironment guard("TMPDIR", Native(temporary.path()));
        {
            TWindowFixture f({path});
            for (const char *typed : {"x", "yy"}) {
                QTest::keyClicks(f.W().sMain, typed);
                f.W().aSaveExecute(nullptr);
                QCOMPARE(f.Prompts.LastBoxText(), QString());
                QCOMPARE(ReadFileBytes(path), f.W().sMain->Text());
            }
            f.Prompts.FileAnswers.push_back(folder + "/b.php"); // a new file there
            f.W().aSaveAsExecute(nullptr);
            QCOMPARE(ReadFileBytes(folder + "/b.php"), f.W().sMain->Text());
        }
        flags &= ~FS_APPEND_FL;
        QCOMPARE(::ioctl(fd, FS_IOC_SETFLAGS, &flags), 0);
        ::close(fd);
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList({"a.php", "b.php"}));
        QCOMPARE(QDir(temporary.path())
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    }

    // A relative start-up name in a folder whose absolute path is longer than the system takes
    // in one piece opens and saves relative to the working directory.
    void RelativeNameInVeryDeepFolderOpens()
    {
        QTemporaryDir tmp;
        const TCurrentDir back(tmp.path());
        const QString part = QString(200, QLatin1Char('d'));
        for (int depth = 0; depth < 22; ++depth) {
            QVERIFY(QDir().mkdir(part));
            QVERIFY(QDir::setCurrent(part));
        }
        char *cwd = ::getcwd(nullptr, 0);
        QVERIFY(cwd && std::strlen(cwd) > PATH_MAX);
        std::free(cwd);
        WriteFileBytes(QStringLiteral("deep.php"), "deep");
        TWindowFixture f({QStringLiteral("deep.php")});
        QVERIFY2(f.Prompts.BoxesSeen.empty(), qPrintable(f.Prompts.LastBoxText()));
        QCOMPARE(f.W().sMain->Text(), QByteArray("deep"));
        QTest::keyClicks(f.W().sMain, "x");
        f.W().aSaveExecute(nullptr);
        QCOMPARE(f.Prompts.LastBoxText(), QString());
        QCOMPARE(ReadFileBytes(QStringLiteral("deep.php")), QByteArray("xdeep"));
        // Too deep for a removal by full path: undone step by step.
        QVERIFY(QFile::remove(QStringLiteral("deep.php")));
        for (int depth = 0; depth < 22; ++depth) {
            QVERIFY(QDir::setCurrent(QStringLiteral("..")));
            QVERIFY(QDir().rmdir(part));
        }
    }

    // File-system faults through the real commands: each ends with an error box naming the path
    // and the system's reason, the document still modified under its old name, and the file on
    // disk as it was; once the fault is gone, a retry writes the document's bytes. Both save
    // routes meet each fault: the replace, and the writing in place that a hard-linked file
    // takes.
    void FullDiskUnderFileSizeLimit()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("page.php");
        const QByteArray original(300 * KiB, 'o');
        WriteFileBytes(path, original);
        TEdited e(path);
        e.W().sMain->Send(QsciScintillaBase::SCI_DOCUMENTEND);
        AddText(e.W(), QByteArray(600 * KiB, 'm'));
        QVERIFY(InChildWithFileSizeLimit(512 * KiB, [&] {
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
        const QByteArray old(300 * KiB, 'o');
        WriteFileBytes(path, old);
        QCOMPARE(::link(Native(path).constData(), Native(second).constData()), 0);
        TEdited e(path);
        AddText(e.W(), QByteArray(600 * KiB, 'm'));
        QVERIFY(InChildWithFileSizeLimit(512 * KiB, [&] {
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
        const QByteArray original = QByteArray("<?php echo 1; ?>\n").repeated(12 * KiB);
        WriteFileBytes(path, original);
        if (hardLinked) {
            names << tmp.filePath("small/b.php");
            QCOMPARE(::link(Native(path).constData(), Native(names.back()).constData()), 0);
        }
        TEdited e(path);
        AddText(e.W(), QByteArray(400 * KiB, 'm'));
        e.W().aSaveExecute(nullptr);
        QCOMPARE(e.LastError(),
                 QStringLiteral("Cannot write file \"%1\". No space left on device").arg(path));
        e.CheckUnsaved(original);
        for (const QString &name : names)
            QCOMPARE(ReadFileBytes(name), original);
        // Nothing is left behind: no temporary file, no copy of the old bytes.
        QCOMPARE(QDir(tmp.filePath("small"))
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                     .size(),
                 names.size());

        QVERIFY(small.Remount("size=4m"));
        e.W().aSaveExecute(nullptr);
        for (const QString &name : names)
            QCOMPARE(ReadFileBytes(name), e.W().sMain->Text());
        QVERIFY(!e.W().OpenFiles()[0].Modified);
        struct stat st = {};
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
        // target: in the test's folder, which also holds "sub"; empty: the folder itself.
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing folder") << "gone/b.txt"
                                        << "No such file or directory";
        QTest::newRow("missing folders") << "no/such/dir/b.txt"
                                         << "No such file or directory";
        QTest::newRow("folder as name") << ""
                                        << "Is a directory";
        QTest::newRow("subfolder as name") << "sub"
                                           << "Is a directory";
    }
    void CreateFailuresChangeNothing()
    {
        QFETCH(QString, target);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath("a.txt");
        WriteFileBytes(path, "abc");
        QVERIFY(QDir().mkdir(dir.filePath("sub")));
        TEdited e(path);
        const QString name = target.isEmpty() ? dir.path() : dir.filePath(target);
        e.F.Prompts.FileAnswers.push_back(name);
        e.W().aSaveAsExecute(nullptr);
        QCOMPARE(e.LastError(), QStringLiteral("Cannot create file \"%1\". %2").arg(name, reason));
        e.CheckUnsaved("abc");
        QVERIFY(!e.W().OpenFiles()[0].IsUntitled);
        QCOMPARE(e.W().sdtMain->TabBar()->tabText(0), QStringLiteral("&1 a.txt"));
        QVERIFY(e.W().sMain->Send(QsciScintillaBase::SCI_GETMODIFY));
        // Nothing made, nothing left behind, and a folder named stays a folder.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{"a.txt", "sub"}));
        QVERIFY(QDir(dir.filePath("sub")).isEmpty());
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

    // Saves killed in the middle (the helpers above the class say how and what counts).
private:
    // Waits until the victim's save has put its first new byte on the disk.
    static void WaitForFirstNewByte(QProcess &victim, const TScene &scene, char oldFirst)
    {
        const QByteArray target = Native(scene.Path);
        const QByteArray fdDir = "/proc/" + QByteArray::number(victim.processId()) + "/fd";
        const QByteArray prefix = Native(scene.Folder) + "/";
        struct stat before = {};
        ::stat(target.constData(), &before);
        const int fd = ::open(target.constData(), O_RDONLY | O_CLOEXEC);
        QElapsedTimer clock;
        clock.start();
        for (long k = 0;; ++k) {
            if (scene.Kind == TReason::SingleFile) {
                struct stat now = {};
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
                qFatal("the victim's save never began: %s",
                       victim.readAllStandardError().constData());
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
                qFatal("the victim never made its copy: %s",
                       victim.readAllStandardError().constData());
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
                qWarning("left beside the file after a finished save: %s",
                         qPrintable(extras.join(' ')));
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
    TestFilesRoom test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_filesroom.moc"
