// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/files/Posix.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <sys/stat.h>

// Writes a file so that a failure never leaves a damaged file behind a success, a crash never
// loses both the old and the new bytes, a save never changes who owns the file or who may read
// it, and nothing new is readable by anyone else before the save is done.
//
// The file is found as the system finds it for any program: the name is opened, links are
// followed by the system (so its protections apply: a link another user planted in a shared
// folder is refused, as it would be to any program), and everything after that works from the
// descriptors of the file and of its folder, never from a path resolved here. Only a regular
// file is written: a device, a FIFO or a socket is refused before a byte goes anywhere (a
// device would take the bytes and give nothing back; a FIFO with no reader would block).
//
// The route is decided once, by a pure function of the facts gathered when the file is found
// (Decide, below, where each route's reasons are told):
// - Replace, the usual route. The bytes go to a temporary file in the same folder: unnamed
//   while it fills where the file system allows (and the system can name it afterwards), else
//   named, hidden and readable by us alone. Once its bytes are written and flushed it takes the
//   old file's owner, group, extended attributes (ACLs included), flags (chattr's d, A, S, c)
//   and mode, gets a name if it had none, and is exchanged with the file (renamed over it where
//   the file system cannot exchange); the old file goes only once the name is seen to hold the
//   new one, so that a file another user renamed over the temporary name never stands as the
//   file. A new file never replaces a name that appeared after the look. A crash before the
//   exchange leaves the old file whole (and, with an unnamed temporary file, nothing else).
// - In place, where a replace would change the file for others or cannot be done. The old
//   bytes are first copied to a hidden file beside it, readable by us alone, and flushed; the
//   new length is reserved, so that a full disk is reported before a byte changes; the file is
//   overwritten without being cut, flushed, and cut to its new length only then; the copy goes
//   last. A crash leaves the file whole, old or new, or the copy whole; a failure after the
//   overwrite began says where the copy is, and so does the next opening of the file after a
//   crash (AccountForLeftCopies). The copy is locked while the save may need it.
// - In place with the copy in the system's temporary folder: as above, where the file's folder
//   could not take a copy that could be removed again.
// - A file of the kernel's (/proc, /sys and their kind): written as it stands, where it stands,
//   with no temporary file, copy, reservation or cut, none of which means anything there; what
//   the kernel answers to the write is what the user is told.
// - Refused: root, and another user's file in a shared sticky folder, where the kernel refuses
//   root's cat > (fs.protected_regular): the save fails with the kernel's reason, as it would.
// What no look can tell beforehand is met on the way and becomes a fact of its own, decided
// again by the same function: a folder that refuses the temporary file, and a replace the
// target refuses (a rename refused, old owner or attributes the new file cannot take). A
// refused replace rewrites the file in place from the temporary file, whose name is removed
// first so that a crash during the rewrite leaves no copy behind.
//
// The system's /proc is not needed: where it is missing (a chroot, a container) the file is
// reopened by its name in its folder and checked to be the same file.
//
// Every failure raises EFileError with the text the user sees. A save that is done but left
// something behind (a copy of the old bytes that could not be removed) is a success with a
// warning (Warning).
class TFileWriter {
public:
    // Refused: not written at all (the system would refuse the same write by any program).
    enum class TRoute { Replace, InPlace, InPlaceCopyInTemporaryFolder, KernelFile, Refused };

    // Why the route was taken.
    enum class TReason {
        NewFile,          // Replace: nothing there yet
        SingleFile,       // Replace: a file of one name in a folder we may write to
        AppendOnlyFolder, // copy in the temporary folder: nothing made there could go again
        LinkToNoFile,     // InPlace: a link naming no file yet; the file is made where it points
        KernelFile,       // KernelFile: /proc, /sys
        HardLinked,       // InPlace: its other names must see the new bytes
        MountPoint,       // InPlace: a bind-mounted file cannot be renamed over
        FolderUnknown,    // InPlace: the folder cannot be looked at
        ProtectedInStickyFolder,  // Refused: the kernel refuses root's cat > there
                                  // (fs.protected_regular)
        OthersFileInStickyFolder, // InPlace: only its owner may replace it
        FolderNotWritable,        // copy in the temporary folder
        OwnerNotTakeable,         // InPlace: a new file could not take its owner or group
        TemporaryRefused, // copy in the temporary folder: the folder refused the temporary file
        ReplaceRefused,   // InPlace: the rename or the old owner, attributes or mode refused
    };

    // What the route depends on, gathered once when the file is found; the last two are learned
    // on the way.
    struct TFacts {
        bool Exists = false;
        bool ThroughLink = false;      // a link naming no file yet
        bool FolderAppendOnly = false; // append-only or immutable
        bool KernelFile = false;
        bool HardLinked = false;
        bool MountPoint = false;
        bool FolderKnown = true;
        bool OthersFileInStickyFolder = false;
        // root, and another user's file in a shared sticky folder, where the kernel
        // (fs.protected_regular) refuses root's opening it to write with O_CREAT: cat > is refused.
        bool ProtectedInStickyFolder = false;
        bool FolderWritable = true;
        bool OwnerTakeable = true;
        bool TemporaryRefused = false;
        bool ReplaceRefused = false;
    };

    struct TDecision {
        TRoute Route;
        TReason Reason;
    };
    static TDecision Decide(const TFacts &facts);

    // The copies of the old bytes of path that a save killed on an in-place route left, beside
    // the file or in the system's temporary folder (named after the file, ours, for us alone).
    // A copy whose bytes are the file's (killed before the file changed) has nothing to tell
    // and is removed; the paths of the others are returned, for the user to be told.
    static QStringList AccountForLeftCopies(const QString &path);

    // size: how many bytes Write will be given, for the in-place reservation. Finds the file
    // and decides the route; nothing is made or changed before Begin.
    TFileWriter(const QString &path, std::int64_t size);
    ~TFileWriter();
    TFileWriter(const TFileWriter &) = delete;
    TFileWriter &operator=(const TFileWriter &) = delete;

    // The file found, as it was when found; st_nlink 0 when there is none yet.
    const struct stat &Found() const { return FPlace.Stat; }
    bool Exists() const { return FPlace.File.Get() >= 0; }
    // The hash of the file found's bytes (TContentHash), for the comparison with what a
    // document knew; false where they cannot be read to the end. On the in-place routes the
    // bytes are read once: into the copy of the old bytes those routes make anyway, which
    // Begin then uses while the file's size is still the same.
    bool HashFound(std::uint64_t &hash);

    TRoute Route() const { return FDecision.Route; }
    TReason Reason() const { return FDecision.Reason; }

    // Opens what the bytes go to (the temporary file, or the file with its old bytes kept).
    void Begin();
    void Write(const char *data, std::size_t size);
    void Commit();

    // The written file as the save left it (after Commit).
    const struct stat &Final() const { return FFinal; }
    // Empty, or what a successful save left behind and where (after Commit).
    const QString &Warning() const { return FWarning; }

private:
    // Where the bytes go: the folder holding the file's entry, and the entry's name. Through a
    // link, these are the folder and name of the file the link leads to.
    struct TPlace {
        TFd Folder;            // opened for path lookups only
        QByteArray FolderText; // for messages, and the named copy's path
        QByteArray Name;
        TFd File; // the existing file, for lookups only; none for a new one
        struct stat Stat = {};
        bool ThroughLink = false; // a link naming no file yet: creating follows it
    };

    void Locate();
    void FollowToFile();
    TFacts GatherFacts() const;
    void Redecide();
    void OpenTemporary();
    void OpenInPlace();
    int OpenFoundForReading() const;
    void KeepOldBytes(class TContentHash *hash);
    void DropCopy();
    void UseTemporaryFolderForCopy();
    int CopyFolder() const;
    void CopyOldBytes(int from, int to, class TContentHash *hash);
    void Reserve();
    void CommitReplace();
    void FinishReplace(bool checked);
    void CheckStillOurs(const QByteArray &name);
    bool NameHoldsOurs(const QByteArray &name) const;
    bool TakeOverMetadata();
    bool TakeOverFlags();
    void FallBackInPlace();
    void CommitInPlace();
    void RewriteInPlaceFrom(int source);
    void RemoveCopy();
    void CloseChecked();
    void RemoveUnfinished();
    [[noreturn]] void Fail(const char *format, int error);

    QString CopyText() const;
    int Reopen(int fd, int flags) const;

    QString FPath; // as the user gave it, for messages
    TPlace FPlace;
    TFacts FFacts;
    TDecision FDecision{TRoute::Replace, TReason::NewFile};
    std::int64_t FSize = 0;
    std::int64_t FWritten = 0;
    std::int64_t FOldSize = 0;
    std::int64_t FKeptSize = -1; // in place: the size of the old bytes the copy already holds
    TFd FFd;                     // the descriptor the bytes are written to
    bool FUnnamed = false;       // replace: the temporary file has no name yet
    QByteArray FTemp;            // replace: the temporary file's name in the folder, once named
    bool FCopyInTemporaryFolder = false; // in place: the copy is not beside the file
    TFd FTemporaryFolder;                // the system's temporary folder, once it is needed
    QByteArray FTemporaryFolderText;
    QByteArray FCopy;      // in place: the copy's name in its folder, once it has one
    TFd FCopyHeld;         // in place: the copy, locked while this save may still need it
    bool FTouched = false; // in place: bytes of the file have changed
    bool FCommitted = false;
    struct stat FFinal = {};
    QString FWarning;
};
