// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>

#include <cstdlib>

// One offscreen application for the whole fuzzing run.
inline void StartFuzzApplication()
{
    // QApplication keeps references to argc and argv rather than copies, so all three are static
    // and last as long as the application.
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    // Has to come before the constructor below, which chooses the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
}

// Unlike assert, still checks when NDEBUG is defined; the do-while makes it one statement, usable
// in an unbraced if.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__);    \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)
