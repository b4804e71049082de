// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/perf_report.h"

#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

using TClock = std::chrono::steady_clock;

// Supplies the clocks and statistics for timing, reads facts about the process and machine from
// /proc, and gathers results into one table. Rows and notes pile up in two file-local lists until
// they are printed, so rows must be added before PrintTable or CountFailures is called. A NaN
// figure, such as the median of no samples, prints as a dash and misses any target it has. Settle
// WallClock before timing starts, because a change between two NowMs calls would subtract unlike
// clocks.
bool WallClock = false;

// The steady clock counts from an arbitrary start, so only the difference of two values means
// anything.
double WallNowMs()
{
    return std::chrono::duration<double, std::milli>(TClock::now().time_since_epoch()).count();
}

double NowMs()
{
    if (WallClock)
        return WallNowMs();
    // Counts the CPU time of the calling thread alone: time asleep and work handed to other
    // threads are left out.
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Takes its own copy because sorting reorders it. An even count averages the middle two: 4, 1, 3,
// 2 sorts to 1, 2, 3, 4 and gives 2.5.
double Median(std::vector<double> v)
{
    if (v.empty())
        return NaN;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double Spread(const std::vector<double> &v)
{
    if (v.empty())
        return NaN;
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    return *hi - *lo;
}

std::string ReadTextFile(const char *path)
{
    std::string text;
    if (FILE *f = std::fopen(path, "r")) {
        char buffer[4096];
        size_t n;
        // Read until nothing more comes, since files under /proc report a size of zero and can't
        // be measured beforehand.
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

long long StatusBytes(const char *field)
{
    const std::string status = ReadTextFile("/proc/self/status");
    const size_t at = status.find(std::string(field) + ":");
    if (at == std::string::npos)
        return -1;
    // The parse skips the blanks after the colon and stops before the unit: 1234 kB gives 1234 *
    // 1024 = 1263616.
    return std::atoll(status.c_str() + at + std::strlen(field) + 1) * 1024;
}

std::string MachineNote()
{
    const std::string cpuinfo = ReadTextFile("/proc/cpuinfo");
    std::string model = "unknown CPU";
    const size_t at = cpuinfo.find("model name");
    if (at != std::string::npos) {
        const size_t colon = cpuinfo.find(':', at);
        model = cpuinfo.substr(colon + 2, cpuinfo.find('\n', colon) - colon - 2);
    }
    std::string load = ReadTextFile("/proc/loadavg");
    // Cut at the third space, which keeps the three averages: "0.10 0.20 0.30 1/200 999" becomes
    // "0.10 0.20 0.30".
    load = load.substr(0, load.find(' ', load.find(' ', load.find(' ') + 1) + 1));
    return "nproc " + std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) + ", " + model + ", Qt " +
           qVersion() + ", load average " + load;
}

// ---------------------------------------------------------------------------------------------
// The table.

namespace {

struct TRow {
    std::string Name;
    double Figure;
    double Baseline;
    std::string Unit;
    TTargetKind Kind;
    // A multiple of the baseline for RatioAtMost, an amount in Unit for FigureAtMost, unread for
    // None.
    double Limit;
};

std::vector<TRow> Rows;
std::vector<std::string> Notes;

} // namespace

void AddRow(std::string name, double figure, double baseline, std::string unit, TTargetKind kind,
            double limit)
{
    Rows.push_back({std::move(name), figure, baseline, std::move(unit), kind, limit});
}

void Note(const std::string &text)
{
    Notes.push_back(text);
    std::fprintf(stderr, "  %s\n", text.c_str());
}

std::string Format(const char *format, double value)
{
    if (std::isnan(value))
        return "-";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

namespace {

std::string Figure(double value, const std::string &unit)
{
    if (std::isnan(value))
        return "-";
    // Keeps about three significant digits: 123.4 shows as 123, 12.34 as 12.3 and 0.1234 as 0.123.
    const char *format = std::fabs(value) >= 100  ? "%.0f"
                         : std::fabs(value) >= 10 ? "%.1f"
                         : std::fabs(value) >= 1  ? "%.2f"
                                                  : "%.3f";
    return Format(format, value) + " " + unit;
}

} // namespace

void PrintTable(const std::string &machine, int failures)
{
    std::printf("\n%-44s %13s %13s %8s %12s %6s\n", "measurement", "figure", "baseline", "ratio",
                "target", "result");
    // The column widths add up to 96, and the five spaces between them make 101; change them
    // together.
    std::printf("%s\n", std::string(101, '-').c_str());
    for (const TRow &row : Rows) {
        const double ratio = row.Figure / row.Baseline;
        std::string target = "-", result = "-";
        if (row.Kind == TTargetKind::RatioAtMost) {
            target = "<= " + Format("%.2f", row.Limit) + "x";
            result = ratio <= row.Limit ? "pass" : "FAIL";
        } else if (row.Kind == TTargetKind::FigureAtMost) {
            target = "<= " + Figure(row.Limit, row.Unit);
            result = row.Figure <= row.Limit ? "pass" : "FAIL";
        }
        std::printf("%-44s %13s %13s %8s %12s %6s\n", row.Name.c_str(),
                    Figure(row.Figure, row.Unit).c_str(), Figure(row.Baseline, row.Unit).c_str(),
                    Format("%.2fx", ratio).c_str(), target.c_str(), result.c_str());
    }
    std::printf("%s\n", std::string(101, '-').c_str());
    std::printf("machine: %s\n", machine.c_str());
    std::printf("%d target(s) missed\n", failures);
    if (!Notes.empty()) {
        std::printf("\nnotes:\n");
        for (const std::string &note : Notes)
            std::printf("  %s\n", note.c_str());
    }
}

int CountFailures()
{
    int failures = 0;
    for (const TRow &row : Rows) {
        const double ratio = row.Figure / row.Baseline;
        // The negated <= makes a NaN count as a miss, matching the FAIL that PrintTable shows; a
        // plain > would let it through.
        if ((row.Kind == TTargetKind::RatioAtMost && !(ratio <= row.Limit)) ||
            (row.Kind == TTargetKind::FigureAtMost && !(row.Figure <= row.Limit)))
            ++failures;
    }
    return failures;
}
