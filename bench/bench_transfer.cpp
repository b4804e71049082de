// SPDX-License-Identifier: GPL-3.0-or-later
// Load and save throughput through the editor, against a plain read and a plain write with
// fsync of the same file, and against a bare engine handed the whole file in one call.
//
//   bench_transfer [directory]     (files are made in a temporary directory by default)
#include "editor/TSciStreamDefault.h"
#include "editor/TScintilla.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

using S = QsciScintillaBase;

namespace {

constexpr int Runs = 5;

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

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <typename F> double TimeMs(F &&f)
{
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed() / 1e6;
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

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir temp;
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();

    std::printf("%-6s %10s %10s %10s %7s %7s %10s %10s %7s\n", "size", "load ms", "bare ms",
                "read ms", "ld/bare", "ld/read", "save ms", "write ms", "sv/wr");
    for (const int mb : {1, 10, 50}) {
        const QByteArray content = MakeContent(qint64(mb) * 1024 * 1024);
        const QString path = dir + QStringLiteral("/bench-%1.php").arg(mb);
        const QByteArray native = QFile::encodeName(path);
        PlainWrite(native, content);
        const QByteArray out = QFile::encodeName(dir + QStringLiteral("/out-%1.php").arg(mb));

        std::vector<double> load, bare, read, save, write;
        std::vector<char> buffer(TSciStreamDefault::ChunkSize);
        for (int run = 0; run < Runs; ++run) {
            TScintilla editor;
            editor.SetStreamer(std::make_unique<TSciStreamDefault>());
            load.push_back(TimeMs([&] { editor.LoadDocumentFile(path); }));
            save.push_back(TimeMs([&] { editor.SaveDocumentFile(QFile::decodeName(out)); }));

            QsciScintillaBase engine;
            engine.SendScintilla(S::SCI_SETMODEVENTMASK, 0UL);
            bare.push_back(TimeMs([&] {
                engine.SendScintilla(S::SCI_ALLOCATE, static_cast<unsigned long>(content.size() + 1));
                engine.SendScintilla(S::SCI_ADDTEXT, static_cast<unsigned long>(content.size()),
                                     content.constData());
            }));
            read.push_back(TimeMs([&] { PlainRead(native, buffer); }));
            write.push_back(TimeMs([&] { PlainWrite(out, content); }));
        }
        const double l = Median(load), b = Median(bare), r = Median(read), s = Median(save),
                     w = Median(write);
        std::printf("%3d MB %10.1f %10.1f %10.1f %7.2f %7.2f %10.1f %10.1f %7.2f\n", mb, l, b, r,
                    l / b, l / r, s, w, s / w);
        QFile::remove(path);
        QFile::remove(QFile::decodeName(out));
    }
    return 0;
}
