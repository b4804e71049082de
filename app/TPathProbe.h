// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

#include <chrono>

// Asks the file system about paths on a thread of its own and waits a short while for the
// answers. On a network or FUSE file system whose server has stopped answering, every question
// about a name there (even whether it exists) waits until the server comes back, and the
// window's thread must never be the one waiting.
struct TPathProbe {
    struct TStat {
        QString Path;
        QString Folder; // named where the answer does not come
    };
    // Asked in turn: the status of each of Stat, then, where Listed is a folder, the status of
    // its first few entries (what listing it needs first). Any answer counts, "no such file"
    // too.
    QList<TStat> Stat;
    QString Listed;
};

struct TProbeResult {
    bool Answered = true;
    // Where the answer did not come: the folder the question was about.
    QString Folder;
};

TProbeResult AskWithin(const TPathProbe &probe, std::chrono::milliseconds deadline);
