// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sys/stat.h>

class TFileWriter;

// What a document knows of the file it was last loaded from or saved to: enough to tell, at the
// next save, whether another program has written the file since, so that its bytes are never
// overwritten without a word.
//
// Most programs save by writing a new file and renaming it over the old one (another inode);
// some write in place (another size or time); a few put the old modification time back, but
// none can put back the change time. Where only the times or the inode differ and the size is
// the same, the bytes decide: a file only touched, or rewritten with the same bytes, is still
// the one the document holds.
struct TFileIdentity {
    bool Known = false;
    dev_t Device = 0;
    ino_t Inode = 0;
    std::int64_t Size = 0;
    timespec Modified{};
    timespec Changed{};
    std::uint64_t Hash = 0;    // of the bytes as they passed through the load or the save
    bool CompareBytes = false; // the times were too recent to tell a later write

    // The identity of the file st describes, as loaded now.
    static TFileIdentity Of(const struct stat &st, std::uint64_t hash);
    // The identity of a file this program has just written. Its times are the file system's
    // own "now", whatever the machine's clock says (a file server's clock may lag behind): a
    // write by another program within the same tick would leave the same times, so the bytes
    // are compared at the next save.
    static TFileIdentity OfSaved(const struct stat &st, std::uint64_t hash);
    bool SameFile(const struct stat &st) const
    {
        return Known && st.st_dev == Device && st.st_ino == Inode;
    }
};

// A 64-bit hash of a stream of bytes, taken chunk by chunk as they pass (XXH3).
class TContentHash {
public:
    TContentHash();
    ~TContentHash();
    TContentHash(const TContentHash &) = delete;
    TContentHash &operator=(const TContentHash &) = delete;

    void Add(const char *data, std::size_t size);
    std::uint64_t Value() const;

private:
    struct TState;
    std::unique_ptr<TState> FState;
};

// The hash of the bytes read from fd to its end; false when a read fails.
bool HashOfOpenFile(int fd, std::uint64_t &hash);

// Whether the file at path is no longer the one remembered: another inode, size or time, and
// where only the inode or the times differ, or the times were not to be trusted, other bytes.
// False when nothing is remembered and when the file is gone (saving then writes it anew, no
// one's bytes are lost), and for anything that is not a regular file (the save refuses that
// itself). A file that cannot be read for the comparison counts as changed: the user decides.
// A name that cannot be looked at (a folder we may not search, a link the system refuses to
// follow) raises EFileError with the system's reason: nothing there is known to be safe.
bool ChangedOnDisk(const QString &path, const TFileIdentity &remembered);
// The same for the file a save has found (the writer's own look, before its first byte): the
// bytes compared are read by the writer from that file (TFileWriter::HashFound).
bool ChangedOnDisk(TFileWriter &found, const TFileIdentity &remembered);

// Whether path now leads to the file remembered (same device and inode). Where it cannot be
// looked at, false.
bool NameReaches(const QString &path, const TFileIdentity &remembered);
