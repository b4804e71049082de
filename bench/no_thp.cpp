// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a program with transparent huge pages switched off for its process (inherited across
// exec): what huge pages cost or save, where the system gives them, is the difference of two
// starts, one through this launcher. The process keeps its id, so a benchmark watching it sees the
// program itself.
//   no_thp PROGRAM [ARGUMENT...]
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    if (argc < 2) {
        std::fputs("usage: no_thp PROGRAM [ARGUMENT...]\n", stderr);
        return 2;
    }
    if (prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0) != 0) {
        std::fprintf(stderr, "no_thp: %s\n", std::strerror(errno));
        return 1;
    }
    execvp(argv[1], argv + 1);
    std::fprintf(stderr, "no_thp: %s: %s\n", argv[1], std::strerror(errno));
    return 127;
}
