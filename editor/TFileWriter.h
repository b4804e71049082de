// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <sys/stat.h>

// Writes a file so that a failure never leaves a damaged file behind a success, and never
// changes who owns the file or who may read it.
//
// The usual route replaces the file atomically: the bytes go to an unnamed temporary file in the
// same folder (a named one where the file system has no unnamed ones), which takes the old
// file's owner, group, extended attributes (ACLs included) and mode before a byte is written,
// is flushed to disk and renamed over the file. A crash before the rename leaves the old file
// whole and, with an unnamed temporary file, nothing else.
//
// Where the replace would change the file for others, the file is written in place instead: a
// hard-linked file (the other names must see the new bytes), a folder we may not write to, a
// temporary file that cannot be given the owner or an attribute of the file, and a rename the
// target refuses (a bind-mounted file, another user's file in a sticky folder). In place, the
// new length is reserved first so that a full disk is reported before a byte changes, the old
// bytes are overwritten without truncating, and the file is cut to its new length only once
// every byte is written and flushed.
//
// A character or block device is written as it is; a FIFO or a socket is refused (opening a
// FIFO with no reader would block the program). A symbolic link is followed: the file it points
// to gets the bytes, the link stays a link. Every failure raises EFileError.
class TFileWriter {
public:
    enum class TRoute { Replace, InPlace, Device };

    // size: how many bytes Write will be given, for the in-place reservation.
    TFileWriter(const QString &path, std::int64_t size);
    ~TFileWriter();
    TFileWriter(const TFileWriter &) = delete;
    TFileWriter &operator=(const TFileWriter &) = delete;

    void Write(const char *data, std::size_t size);
    void Commit();

    TRoute Route() const { return FRoute; }

private:
    [[noreturn]] void Fail(const char *format, int error);
    bool OpenTemporary();
    bool TakeOverMetadata();
    void OpenInPlace();
    void Reserve();
    void CommitReplace();
    void CommitInPlace();
    void RewriteInPlaceFromTemporary();
    void CloseChecked();

    QString FPath;        // as the user gave it, for messages
    QByteArray FTarget;   // the file that receives the bytes, links resolved
    QByteArray FFolder;   // the folder of FTarget
    QByteArray FTemp;     // the named temporary file of a replace, once it has a name
    std::int64_t FSize = 0;
    std::int64_t FWritten = 0;
    std::int64_t FOldSize = 0;
    int FFd = -1;
    TRoute FRoute = TRoute::Replace;
    bool FUnnamed = false;     // the temporary file has no name yet
    bool FExists = false;
    bool FTouched = false;     // in place: bytes of the file have changed
    bool FCommitted = false;
    struct stat FStat {};
};
