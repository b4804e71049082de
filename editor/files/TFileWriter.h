// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <sys/stat.h>

// Writes a file so that a failure never leaves a damaged file behind a success, a crash never
// loses both the old and the new bytes, and a save never changes who owns the file or who may
// read it. Only regular files are written: a device, a FIFO or a socket is refused before a byte
// goes anywhere (a device would take the bytes and give nothing back; a FIFO with no reader
// would block the program).
//
// The usual route replaces the file atomically: the bytes go to an unnamed temporary file in the
// same folder (a named one where the file system has no unnamed ones), which takes the old
// file's owner, group, extended attributes (ACLs included) and mode before a byte is written,
// is flushed to disk and renamed over the file. A crash before the rename leaves the old file
// whole and, with an unnamed temporary file, nothing else.
//
// Where the replace would change the file for others or cannot be done, the file is written in
// place instead. The route is chosen up front wherever that can be known: a hard-linked file
// (the other names must see the new bytes), a link that names no file yet, a folder we may not
// write to, an append-only folder (its entries can be added but never removed or renamed), a
// bind-mounted file (a mount point cannot be renamed over), another user's file in a sticky
// folder, and a temporary file that cannot be given the owner or an attribute of the file.
// A rename the target still refuses falls back to writing in place from the temporary file,
// whose name is removed first, so that a crash during the rewrite leaves no copy behind.
//
// In place, the old bytes are first copied to a hidden file beside the target (in the system's
// temporary folder where the target's folder cannot take one that could be removed again) and
// flushed; the new length is reserved so that a full disk is reported before a byte changes;
// the old bytes are overwritten without truncating, and the file is cut to its new length only
// once every byte is written and flushed. The copy goes last. A crash thus leaves the file whole,
// old or new, or the copy whole; a failure after the overwrite began says where the copy is.
//
// A symbolic link is followed: the file it points to gets the bytes, the link stays a link.
// Every failure raises EFileError.
class TFileWriter {
public:
    enum class TRoute { Replace, InPlace };

    // size: how many bytes Write will be given, for the in-place reservation.
    TFileWriter(const QString &path, std::int64_t size);
    ~TFileWriter();
    TFileWriter(const TFileWriter &) = delete;
    TFileWriter &operator=(const TFileWriter &) = delete;

    void Write(const char *data, std::size_t size);
    void Commit();

    TRoute Route() const { return FRoute; }
    // The written file as the save left it (after Commit).
    const struct stat &Final() const { return FFinal; }

private:
    void Open();
    void Release();
    [[noreturn]] void Fail(const char *format, int error);
    bool ReplaceRefused();
    bool OpenTemporary();
    bool TakeOverMetadata();
    void OpenInPlace();
    void KeepOldBytes();
    void CopyOldBytes(int from, int to);
    QByteArray GiveName(int fd, const std::function<QByteArray()> &makeName);
    void Reserve();
    void CommitReplace();
    void CommitInPlace();
    void RewriteInPlaceFrom(int source);
    void RemoveCopy();
    void CloseChecked();

    QString FPath;        // as the user gave it, for messages
    QByteArray FTarget;   // the file that receives the bytes, links resolved
    QByteArray FFolder;   // the folder of FTarget
    QByteArray FTemp;     // the named temporary file of a replace, once it has a name
    QByteArray FCopy;     // in place: the copy of the old bytes, once made
    std::int64_t FSize = 0;
    std::int64_t FWritten = 0;
    std::int64_t FOldSize = 0;
    int FFd = -1;
    TRoute FRoute = TRoute::Replace;
    bool FUnnamed = false;     // the temporary file has no name yet
    bool FExists = false;
    bool FCopyBeside = true;   // the folder can take the copy and remove it again
    bool FTouched = false;     // in place: bytes of the file have changed
    bool FCommitted = false;
    struct stat FStat {};
    struct stat FFinal {};
};
