// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <limits>
#include <string>
#include <vector>

// Clocks, medians and the one table that bench_perf prints.

constexpr long long MB = 1024LL * 1024;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Work done in this process is timed by default with the CPU time of the thread doing it: the
// machine is shared, and a wall clock would count the time other processes held the CPU. With
// --wall every figure is wall-clock time. Saves always are: they wait for the disk.
extern bool WallClock;

double WallNowMs();
// The clock the figures are taken with: thread CPU time, or the wall clock with WallClock.
double NowMs();

template <typename F> double TimeMs(F &&f)
{
    const double start = NowMs();
    f();
    return NowMs() - start;
}

template <typename F> double TimeWallMs(F &&f)
{
    const double start = WallNowMs();
    f();
    return WallNowMs() - start;
}

double Median(std::vector<double> v);
// Largest less smallest.
double Spread(const std::vector<double> &v);

std::string ReadTextFile(const char *path);
// A "Name:  1234 kB" field of /proc/self/status, in bytes.
long long StatusBytes(const char *field);
// Processors, CPU model, Qt version and load average.
std::string MachineNote();

// How a row's figure is judged.
enum class TTargetKind { None, RatioAtMost, FigureAtMost };

void AddRow(std::string name, double figure, double baseline, std::string unit,
            TTargetKind kind = TTargetKind::None, double limit = 0);
// A line printed under the table (and shown on stderr at once, as progress).
void Note(const std::string &text);
std::string Format(const char *format, double value);
int CountFailures();
void PrintTable(const std::string &machine, int failures);
