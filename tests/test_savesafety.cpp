// SPDX-License-Identifier: GPL-3.0-or-later
// Saving never damages, misplaces or silently replaces a file: paths kept absolute and exact,
// the question before replacing another file, and what a save keeps of the file (links, owner,
// mode, attributes, ACLs) or leaves to the in-place route. Faults such as a full disk are in
// test_faults.
#include "FileFixtures.h"

#include "documents/TDocumentTabSync.h"
#include "documents/TFileCommands.h"
#include "editor/TSciDocumentTabControl.h"
#include "editor/TScintilla.h"
#include "editor/files/Files.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <cstdlib>
#include <cstring>
#include <climits>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

struct stat StatOf(const QString &path)
{
    struct stat st {};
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

} // namespace

class TestSaveSafety : public QObject {
    Q_OBJECT
private slots:
    // Relative start-up paths are resolved once, as the system resolves them; the dialog, Save
    // and Save As then reach that file and nothing in the working directory.
    void RelativeStartupPathStaysWithItsFile_data()
    {
        QTest::addColumn<QString>("cwd");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("expected");
        QTest::newRow("parent folder") << "other" << "../site/index.php" << "site/index.php";
        QTest::newRow("dot segments") << "other" << "./../site/./index.php" << "site/index.php";
        // ".." after a symbolic link goes to the link target's parent, not back to "other".
        QTest::newRow("link then parent") << "other" << "link/../site/index.php" << "deep/site/index.php";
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
        const QString refusal = QStringLiteral("\". The name on disk is not valid UTF-8 (caf\\xE9.php); "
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
            QCOMPARE(box.Text, QStringLiteral("The file \"keep.php\" already exists. Would you like to replace it?"));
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
                     const int fd = ::open(Native(planted).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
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
                           const int fd = ::open(Native(fresh).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
                           ::_exit(fd >= 0 && ::write(fd, "theirs", 6) == 6 ? 0 : 1);
                       }) == 0;
            });
        } catch (const EFileError &e) {
            refused = QString::fromStdString(e.what()).startsWith(QStringLiteral("Cannot create file \"%1\".").arg(fresh));
        }
        QVERIFY(refused);
        QCOMPARE(ReadFileBytes(fresh), QByteArray("theirs"));
        QCOMPARE(QDir(shared).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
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
        const bool trusted = ::geteuid() == 0 &&
                             ::setxattr(Native(path).constData(), "trusted.origin", "root", 4, 0) == 0;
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
                         const bool saved = f.Prompts.LastBoxText().isEmpty() &&
                                            !f.W().OpenFiles()[0].Modified;
                         _exit(saved ? 0 : 1);
                     }),
                     0);
            QCOMPARE(ReadFileBytes(path), QByteArray("xroot"));
            QCOMPARE(StatOf(path).st_uid, uid_t(0));
            QCOMPARE(StatOf(path).st_mode & 07777, mode_t(0666));
            QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1);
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
        QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2);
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
        const QString mkfs = QStandardPaths::findExecutable(QStringLiteral("mkfs.vfat"), {"/usr/sbin", "/sbin"});
        if (::geteuid() != 0 || mkfs.isEmpty())
            QSKIP("needs root and mkfs.vfat");
        QTemporaryDir tmp;
        const QString image = tmp.filePath("stick.img"), mount = tmp.filePath("stick");
        QVERIFY(QDir().mkpath(mount));
        QFile img(image);
        QVERIFY(img.open(QIODevice::WriteOnly) && img.resize(8 << 20));
        img.close();
        QCOMPARE(QProcess::execute(mkfs, {image}), 0);
        bool mounted = QProcess::execute(QStringLiteral("mount"), {"-t", "vfat", "-o", "loop", image, mount}) == 0;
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
        const QStringList entries = QDir(mount).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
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
        QVERIFY2(f.Prompts.LastBoxText().startsWith(QStringLiteral("Cannot %1 file \"%2\". %3")
                                                   .arg(::geteuid() == 0 ? "write" : "create", version, reason)),
                 qPrintable(f.Prompts.LastBoxText()));
        QCOMPARE(f.W().OpenFiles()[0].FileName, page);
        QCOMPARE(ReadFileBytes(QStringLiteral("/proc/version")), before);
        QVERIFY(QDir(tmp.path()).entryList({QStringLiteral(".*quarn*")}, QDir::Files | QDir::Hidden | QDir::System).isEmpty());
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
        QCOMPARE(QDir(temporary.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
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
};

QTEST_MAIN(TestSaveSafety)
#include "test_savesafety.moc"
