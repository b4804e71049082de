// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TPathProbe.h"

#include <QFile>

#include <atomic>
#include <condition_variable>
#include <dirent.h>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// The first entries of a listed folder that are asked about: a folder that answers them is
// taken to answer the rest.
constexpr int EntriesAsked = 3;
// Questions left waiting on a server that does not answer each keep a thread. Past this many,
// further questions are not asked and count as unanswered.
constexpr int MostWaiting = 16;
std::atomic<int> Waiting{0};

struct TShared {
    std::mutex Lock;
    std::condition_variable Done;
    bool Finished = false;
    std::string Folder; // what the question being asked is about
};

void SetFolder(TShared &shared, const std::string &folder)
{
    const std::lock_guard<std::mutex> hold(shared.Lock);
    shared.Folder = folder;
}

struct TStat {
    std::string Path;
    std::string Folder;
};

void Ask(TShared &shared, const std::vector<TStat> &stats, const std::string &listed)
{
    struct stat st;
    for (const TStat &s : stats) {
        SetFolder(shared, s.Folder);
        ::stat(s.Path.c_str(), &st);
    }
    if (listed.empty())
        return;
    SetFolder(shared, listed);
    DIR *dir = ::opendir(listed.c_str());
    if (!dir)
        return;
    int asked = 0;
    while (asked < EntriesAsked) {
        const dirent *entry = ::readdir(dir);
        if (!entry)
            break;
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        ::fstatat(::dirfd(dir), entry->d_name, &st, 0);
        ++asked;
    }
    ::closedir(dir);
}

} // namespace

TProbeResult AskWithin(const TPathProbe &probe, std::chrono::milliseconds deadline)
{
    std::vector<TStat> stats;
    for (const TPathProbe::TStat &s : probe.Stat)
        stats.push_back(
            {QFile::encodeName(s.Path).toStdString(), QFile::encodeName(s.Folder).toStdString()});
    const std::string listed = QFile::encodeName(probe.Listed).toStdString();
    auto shared = std::make_shared<TShared>();
    if (Waiting.fetch_add(1) >= MostWaiting) {
        Waiting.fetch_sub(1);
        return {false, probe.Stat.isEmpty() ? probe.Listed : probe.Stat.first().Folder};
    }
    try {
        std::thread([shared, stats, listed] {
            Ask(*shared, stats, listed);
            {
                const std::lock_guard<std::mutex> hold(shared->Lock);
                shared->Finished = true;
            }
            shared->Done.notify_all();
            Waiting.fetch_sub(1);
        }).detach();
    } catch (const std::system_error &) {
        // No thread to ask on: the question is left to the dialog, as it was before.
        Waiting.fetch_sub(1);
        return {};
    }
    std::unique_lock<std::mutex> hold(shared->Lock);
    if (shared->Done.wait_for(hold, deadline, [&] { return shared->Finished; }))
        return {};
    return {false, QFile::decodeName(QByteArray::fromStdString(shared->Folder))};
}
