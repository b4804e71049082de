// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Fixtures of the file-safety tests: a window with an edited file, mounts, paths and modes.

#include "TestSupport.h"

#include <QByteArray>
#include <QString>

// An environment variable set for one test.
struct TEnvironment {
    TEnvironment(const char *name, const QByteArray &value)
        : Name(name), Old(qgetenv(name)), Had(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value);
    }
    ~TEnvironment()
    {
        if (Had)
            qputenv(Name, Old);
        else
            qunsetenv(Name);
    }
    const char *Name;
    QByteArray Old;
    bool Had;
};

// Sets or clears a folder's append-only flag; false where it cannot (needs root and a file
// system with the flag).
bool SetAppendOnly(const QString &folder, bool on);

// A path as the system takes it.
QByteArray Native(const QString &path);
// The file's permission bits (those chmod sets).
unsigned ModeOf(const QString &path);

// A window holding path, opened and edited (one character typed at its start).
struct TEdited {
    explicit TEdited(const QString &path);
    TWindowFixture F;
    QString Path;
    TfMain &W() { return F.W(); }
    // The text of the last message box, or an empty text.
    QString LastError() const;
    // The document is still modified under its old name, and the file on disk holds onDisk.
    void CheckUnsaved(const QByteArray &onDisk);
};

// A file system mounted at where (made if missing) for one test, and gone with it; Ok says
// whether the mount worked (it needs root).
struct TMount {
    TMount(const QString &where, const char *type, const char *options);
    // A bind mount of source (a file or a folder) over where, which must exist.
    TMount(const QString &source, const QString &where);
    ~TMount();
    TMount(const TMount &) = delete;
    TMount &operator=(const TMount &) = delete;
    // Mounts it again with other options (a tmpfs with another size).
    bool Remount(const char *options);
    QByteArray Where;
    QByteArray Type;
    bool Ok = false;
};
