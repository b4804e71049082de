// SPDX-License-Identifier: GPL-3.0-or-later
// Load and save throughput through the editor, against a plain read and a plain write with
// fsync of the same file, and against a bare engine handed the whole file in one call. Then
// what remembering the file on disk costs:
// - the hash of the bytes, taken as they pass through the load and the save, cannot be
//   switched off: it is timed on its own as the transfer takes it, chunk by chunk on a buffer
//   just filled, and set against the load and the save without it (their time less its own),
//   and against File › Open, which colours the text as well;
// - File › Save through the file commands (the check against the file on disk on its fast
//   path: nothing changed since the last save) beside SaveDocumentFile alone, each onto a file
//   of its own of the same size in the same folder, alternating, so that both meet the same
//   disk; "today" sets it against SaveDocumentFile less the hash, the save before the check
//   existed; and the check on its slow path, a file only touched since (same size, other
//   time: the file is read and hashed).
//
// Work in this process (loads, reads, the hash, File › Open) is timed in the thread's CPU time,
// as bench_perf does, so that other processes on a shared machine do not count; saves and
// writes, which wait for the disk, and the checks, which ask it, in wall-clock time.
//
//   bench_transfer [directory]     (files are made in a temporary directory by default)
#include "documents/TDocumentTabSync.h"
#include "documents/TFileCommands.h"
#include "editor/TSciStreamDefault.h"
#include "editor/TScintilla.h"
#include "editor/files/TFileIdentity.h"
#include "perf_report.h"
#include "perf_subjects.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using S = QsciScintillaBase;

namespace {

constexpr int Runs = 5;
// Saves end in fsync, whose time varies more from one run to the next.
constexpr int SaveRuns = 9;
constexpr int Sizes[] = {1, 10, 50};

QByteArray MakeContent(qint64 size)
{
    static const char line[] =
        "<?php function render($items) { foreach ($items as $k => $v) { echo \"<li>$v</li>\"; } }"
        " // a comment with some words ?>\r\n";
    QByteArray bytes;
    bytes.reserve(size);
    while (bytes.size() < size)
        bytes.append(line, sizeof(line) - 1);
    bytes.truncate(size);
    return bytes;
}

void PlainRead(const QByteArray &path, std::vector<char> &buffer)
{
    const int fd = ::open(path.constData(), O_RDONLY);
    while (::read(fd, buffer.data(), buffer.size()) > 0) {
    }
    ::close(fd);
}

void PlainWrite(const QByteArray &path, const QByteArray &bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (::write(fd, bytes.constData(), bytes.size()) != bytes.size())
        std::perror("write");
    ::fsync(fd);
    ::close(fd);
}

// The hash's own time as the transfer takes it: on each chunk right after it was copied into
// the transfer's buffer (by the read on loading, by the engine on saving).
double HashAsTransferredMs(const QByteArray &bytes, std::vector<char> &buffer)
{
    TContentHash hash;
    double ms = 0;
    for (qsizetype at = 0; at < bytes.size(); at += qsizetype(buffer.size())) {
        const auto n = static_cast<std::size_t>(
            std::min<qsizetype>(qsizetype(buffer.size()), bytes.size() - at));
        std::memcpy(buffer.data(), bytes.constData() + at, n);
        ms += TimeMs([&] { hash.Add(buffer.data(), n); });
    }
    volatile std::uint64_t sink = hash.Value();
    (void)sink;
    return ms;
}

// Gives path a modification time one second later than it has: the bytes stay.
void Touch(const QByteArray &path)
{
    struct stat st = {};
    ::stat(path.constData(), &st);
    st.st_mtim.tv_sec += 1;
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ::utimensat(AT_FDCWD, path.constData(), times, 0);
}

// The hash's time per size, for the second table.
std::vector<double> LoadTable(const QString &dir)
{
    std::printf("%-6s %10s %10s %10s %7s %7s %10s %10s %7s %8s %8s %8s\n", "size", "load ms",
                "bare ms", "read ms", "ld/bare", "ld/read", "save ms", "write ms", "sv/wr",
                "hash ms", "+hash ld", "+hash sv");
    std::vector<double> hashes;
    for (const int mb : Sizes) {
        const QByteArray content = MakeContent(qint64(mb) * 1024 * 1024);
        const QString path = dir + QStringLiteral("/bench-%1.php").arg(mb);
        const QByteArray native = QFile::encodeName(path);
        PlainWrite(native, content);
        const QByteArray out = QFile::encodeName(dir + QStringLiteral("/out-%1.php").arg(mb));

        std::vector<double> load, bare, read, save, write, hash;
        std::vector<char> buffer(TransferChunkSize);
        for (int run = 0; run < Runs; ++run) {
            TScintilla editor;
            editor.SetStreamer(std::make_unique<TSciStreamDefault>());
            load.push_back(TimeMs([&] { editor.LoadDocumentFile(path); }));
            save.push_back(TimeWallMs([&] { editor.SaveDocumentFile(QFile::decodeName(out)); }));

            QsciScintillaBase engine;
            engine.SendScintilla(S::SCI_SETMODEVENTMASK, 0UL);
            bare.push_back(TimeMs([&] {
                engine.SendScintilla(S::SCI_ALLOCATE,
                                     static_cast<unsigned long>(content.size() + 1));
                engine.SendScintilla(S::SCI_ADDTEXT, static_cast<unsigned long>(content.size()),
                                     content.constData());
            }));
            read.push_back(TimeMs([&] { PlainRead(native, buffer); }));
            write.push_back(TimeWallMs([&] { PlainWrite(out, content); }));
            hash.push_back(HashAsTransferredMs(content, buffer));
        }
        const double l = Median(load), b = Median(bare), r = Median(read), s = Median(save),
                     w = Median(write), h = Median(hash);
        hashes.push_back(h);
        std::printf(
            "%3d MB %10.1f %10.1f %10.1f %7.2f %7.2f %10.1f %10.1f %7.2f %8.2f %7.1f%% %7.1f%%\n",
            mb, l, b, r, l / b, l / r, s, w, s / w, h, 100 * h / (l - h), 100 * h / (s - h));
        QFile::remove(path);
        QFile::remove(QFile::decodeName(out));
    }
    return hashes;
}

void OpenAndSaveTable(const QString &dir, const std::vector<double> &hashes)
{
    std::printf("\n%-6s %10s %7s %10s %10s %8s %8s %10s %12s\n", "size", "Open ms", "+hash",
                "Save ms", "plain ms", "Sv/plain", "Sv/today", "check ms", "touched ms");
    TProgram program;
    for (std::size_t k = 0; k < std::size(Sizes); ++k) {
        const int mb = Sizes[k];
        const double h = hashes[k];
        const QByteArray content = MakeContent(qint64(mb) * 1024 * 1024);
        const QString path = dir + QStringLiteral("/saved-%1.php").arg(mb);
        const QString other = dir + QStringLiteral("/plain-%1.php").arg(mb);
        PlainWrite(QFile::encodeName(path), content);

        // File › Open, the PHP highlighter colouring the whole text included.
        std::vector<double> open;
        for (int run = 0; run < Runs; ++run) {
            open.push_back(program.Open(path));
            if (run + 1 < Runs)
                program.W().FileCommands().Close();
        }
        TDocumentTabSync &documents = program.W().Documents();

        std::vector<double> command, plain, check, touched;
        for (int run = 0; run < SaveRuns; ++run) {
            const auto viaCommand = [&] {
                command.push_back(TimeWallMs([&] { program.W().aSaveExecute(nullptr); }));
                program.Check("saving");
            };
            TFileIdentity otherIdentity;
            const auto direct = [&] {
                plain.push_back(
                    TimeWallMs([&] { otherIdentity = program.Editor().SaveDocumentFile(other); }));
            };
            if (run % 2 == 0) {
                viaCommand();
                direct();
            } else {
                direct();
                viaCommand();
            }
            volatile bool changed = false;
            check.push_back(
                TimeWallMs([&] { changed = ChangedOnDisk(path, documents.Current().Disk); }));
            Touch(QFile::encodeName(other));
            touched.push_back(
                TimeWallMs([&] { changed = changed || ChangedOnDisk(other, otherIdentity); }));
            if (changed) {
                std::fprintf(stderr, "bench_transfer: an unchanged file counts as changed\n");
                std::exit(2);
            }
        }
        const double o = Median(open), c = Median(command), p = Median(plain);
        std::printf("%3d MB %10.1f %6.1f%% %10.1f %10.1f %8.3f %8.3f %10.3f %12.1f\n", mb, o,
                    100 * h / (o - h), c, p, c / p, c / (p - h), Median(check), Median(touched));
        program.W().FileCommands().Close();
        program.Check("closing");
        QFile::remove(path);
        QFile::remove(other);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler(QuietMessages);
    QTemporaryDir temp;
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    OpenAndSaveTable(dir, LoadTable(dir));
    return 0;
}
