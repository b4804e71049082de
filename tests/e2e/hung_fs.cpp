// SPDX-License-Identifier: GPL-3.0-or-later
// A file system whose server stops answering, as a network or FUSE file system does when its
// server hangs. Mounted at the folder given on the command line (with the usual FUSE options
// after it), it holds one folder, slow/, which lists footer.php and log and answers every
// question about them (their size, their time), but never answers the opening of a file:
// whoever reads one waits forever. A second folder, stuck/, lists index.php but never answers
// a lookup of any name inside it, so that even asking whether a file there exists (stat,
// access) waits forever. Ending the server (SIGTERM) releases every waiting caller with an
// error and unmounts.
#define FUSE_USE_VERSION 34
#include <fuse_lowlevel.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace {

enum { RootIno = 1, SlowIno, FooterIno, LogIno, StuckIno, IndexIno };

struct Entry {
    fuse_ino_t Parent;
    const char *Name;
    fuse_ino_t Ino;
    int IsDir;
};

const Entry Entries[] = {
    {RootIno, "slow", SlowIno, 1},        {SlowIno, "footer.php", FooterIno, 0},
    {SlowIno, "log", LogIno, 0},          {RootIno, "stuck", StuckIno, 1},
    {StuckIno, "index.php", IndexIno, 0},
};
constexpr int EntryCount = sizeof Entries / sizeof Entries[0];

void Attributes(fuse_ino_t ino, struct stat *st)
{
    memset(st, 0, sizeof *st);
    st->st_ino = ino;
    int dir = ino == RootIno;
    for (int k = 0; k < EntryCount; ++k)
        if (Entries[k].Ino == ino)
            dir = Entries[k].IsDir;
    st->st_mode = dir ? (S_IFDIR | 0755) : (S_IFREG | 0644);
    st->st_nlink = dir ? 2 : 1;
    st->st_size = dir ? 0 : 4096;
}

void Lookup(fuse_req_t req, fuse_ino_t parent, const char *name)
{
    if (parent == StuckIno)
        return; // never answered
    for (int k = 0; k < EntryCount; ++k) {
        if (Entries[k].Parent == parent && strcmp(Entries[k].Name, name) == 0) {
            fuse_entry_param e;
            memset(&e, 0, sizeof e);
            e.ino = Entries[k].Ino;
            Attributes(e.ino, &e.attr);
            fuse_reply_entry(req, &e);
            return;
        }
    }
    fuse_reply_err(req, ENOENT);
}

void GetAttr(fuse_req_t req, fuse_ino_t ino, fuse_file_info *)
{
    struct stat st;
    Attributes(ino, &st);
    fuse_reply_attr(req, &st, 0);
}

void Open(fuse_req_t, fuse_ino_t, fuse_file_info *)
{
    // never answered
}

void ReadDir(fuse_req_t req, fuse_ino_t ino, size_t size, off_t off, fuse_file_info *)
{
    char buf[4096];
    size_t used = 0;
    if (size > sizeof buf)
        size = sizeof buf;
    off_t n = 0;
    const char *dots[] = {".", ".."};
    for (int k = 0; k < 2; ++k, ++n) {
        if (n < off)
            continue;
        struct stat st;
        Attributes(ino, &st);
        size_t need = fuse_add_direntry(req, buf + used, size - used, dots[k], &st, n + 1);
        if (need > size - used)
            break;
        used += need;
    }
    for (int k = 0; k < EntryCount; ++k) {
        if (Entries[k].Parent != ino)
            continue;
        if (n++ < off)
            continue;
        struct stat st;
        Attributes(Entries[k].Ino, &st);
        size_t need = fuse_add_direntry(req, buf + used, size - used, Entries[k].Name, &st, n);
        if (need > size - used)
            break;
        used += need;
    }
    fuse_reply_buf(req, buf, used);
}

} // namespace

int main(int argc, char *argv[])
{
    fuse_args args = FUSE_ARGS_INIT(argc, argv);
    fuse_cmdline_opts opts;
    if (fuse_parse_cmdline(&args, &opts) != 0 || !opts.mountpoint) {
        fprintf(stderr, "usage: %s MOUNTPOINT [FUSE OPTIONS]\n", argv[0]);
        return 2;
    }
    fuse_lowlevel_ops ops{};
    ops.lookup = Lookup;
    ops.getattr = GetAttr;
    ops.open = Open;
    ops.readdir = ReadDir;
    fuse_session *se = fuse_session_new(&args, &ops, sizeof ops, nullptr);
    if (!se)
        return 1;
    int rc = 1;
    if (fuse_set_signal_handlers(se) == 0) {
        if (fuse_session_mount(se, opts.mountpoint) == 0) {
            // Told the mount is ready: the caller waits for this line.
            printf("mounted\n");
            fflush(stdout);
            rc = fuse_session_loop(se) == 0 ? 0 : 1;
            fuse_session_unmount(se);
        }
        fuse_remove_signal_handlers(se);
    }
    fuse_session_destroy(se);
    std::free(opts.mountpoint);
    fuse_opt_free_args(&args);
    return rc;
}
