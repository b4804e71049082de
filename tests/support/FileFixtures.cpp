// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileFixtures.h"

#include "documents/TDocumentTabSync.h"
#include "documents/TFileCommands.h"
#include "editor/TScintilla.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

QByteArray Native(const QString &path)
{
    return QFile::encodeName(path);
}

unsigned ModeOf(const QString &path)
{
    // A failed stat gives all bits set, which no real mode can equal once masked to 07777.
    struct stat st = {};
    if (::stat(Native(path).constData(), &st) != 0)
        return ~0u;
    return st.st_mode & 07777;
}

TEdited::TEdited(const QString &path) : Path(path)
{
    F.W().FileCommands().OpenDocument(path);
    QTest::keyClicks(F.W().sMain, "x");
}

QString TEdited::LastError() const
{
    return F.Prompts.LastBoxText();
}

// A failed check returns from this function only: the later checks are skipped, but the calling
// test runs on with the failure recorded.
void TEdited::CheckUnsaved(const QByteArray &onDisk)
{
    QCOMPARE(W().OpenFiles()[0].FileName, Path);
    QVERIFY(W().OpenFiles()[0].Modified);
    QCOMPARE(W().windowTitle(), QFileInfo(Path).fileName() + " - quarn");
    QCOMPARE(ReadFileBytes(Path), onDisk);
}

TMount::TMount(const QString &where, const char *type, const char *options)
    : Where(Native(where)), Type(type)
{
    // The type also stands in as the mount's source, which suits file systems without a device,
    // such as tmpfs.
    Ok = QDir().mkpath(where) && ::mount(type, Where.constData(), type, 0, options) == 0;
}

TMount::TMount(const QString &source, const QString &where) : Where(Native(where))
{
    Ok = ::mount(Native(source).constData(), Where.constData(), nullptr, MS_BIND, nullptr) == 0;
}

TMount::~TMount()
{
    // Unmounting after a failed mount could detach something else mounted there. MNT_DETACH works
    // even while files in it are still open.
    if (Ok)
        ::umount2(Where.constData(), MNT_DETACH);
}

bool TMount::Remount(const char *options)
{
    return ::mount(Type.constData(), Where.constData(), Type.constData(), MS_REMOUNT, options) == 0;
}

bool SetAppendOnly(const QString &folder, bool on)
{
    const int fd = ::open(Native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    // The present flags are read first so that only the append-only bit changes and the folder's
    // others are kept.
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL;
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}
