// SPDX-License-Identifier: GPL-3.0-or-later
// Times what the Open dialog adds to each key in its name field: the questions about the text
// asked on a thread of their own, with the window waiting for the answer. Run by hand:
// bench_pathprobe [folder]   (default /usr/lib, a large local folder)
#include "app/TPathProbe.h"

#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using TClock = std::chrono::steady_clock;

namespace {

void Time(const char *what, const TPathProbe &probe)
{
    constexpr int rounds = 2000;
    std::vector<double> samples;
    samples.reserve(rounds);
    for (int i = 0; i < rounds; ++i) {
        const TClock::time_point start = TClock::now();
        if (!AskWithin(probe, std::chrono::milliseconds(500)).Answered)
            std::printf("%s: no answer\n", what);
        samples.push_back(std::chrono::duration<double, std::micro>(TClock::now() - start).count());
    }
    std::sort(samples.begin(), samples.end());
    std::printf("%-40s median %8.1f us   p99 %8.1f us   max %8.1f us\n", what, samples[rounds / 2],
                samples[rounds * 99 / 100], samples.back());
}

} // namespace

int main(int argc, char **argv)
{
    const QString folder = QString::fromLocal8Bit(argc > 1 ? argv[1] : "/usr/lib");
    TPathProbe typed;
    typed.Stat = {{folder + QStringLiteral("/x86_64-linux-gnu"), folder},
                  {folder + QStringLiteral("//usr/lib/x86_64-linux-gnu"), folder}};
    Time("a typed name (two lookups)", typed);
    TPathProbe entering = typed;
    entering.Listed = folder;
    Time("entering the folder (and listing it)", entering);
    return 0;
}
