#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <sys/stat.h>

// Writes a file so that a failure never leaves a damaged file behind a success.
//
// A regular file with one name in a writable directory is replaced atomically: the bytes go to a
// temporary file beside it, which is flushed to disk, given the old file's mode and owner, and
// renamed over it. A hard-linked file, a file in a directory we may not write to, or anything
// that is not a regular file is written in place, every write and the final flush checked.
// A symbolic link is followed: the file it points to gets the bytes, the link stays a link.
//
// Every failure raises EFileError; until Commit returns, the original file is as it was
// (except for an in-place write, which has no other choice).
class TFileWriter {
public:
    explicit TFileWriter(const QString &path);
    ~TFileWriter();
    TFileWriter(const TFileWriter &) = delete;
    TFileWriter &operator=(const TFileWriter &) = delete;

    void Write(const char *data, std::size_t size);
    void Commit();

    bool InPlace() const { return FInPlace; }

private:
    [[noreturn]] void Fail(const char *format, int error);
    void OpenInPlace();

    QString FPath;        // as the user gave it, for messages
    QByteArray FTarget;   // the file that receives the bytes, links resolved
    QByteArray FTemp;     // the temporary file of an atomic replace
    int FFd = -1;
    bool FInPlace = false;
    bool FExists = false;
    bool FCommitted = false;
    struct stat FStat {};
};
