// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/TScintilla.h"

#include <QByteArray>
#include <QString>

#include <vector>

// One engine message as the editor sent it through its sending path.
struct TSent {
    unsigned Msg = 0;
    uptr_t W = 0;
    sptr_t L = 0;
    QByteArray Key;  // SCI_SETPROPERTY: the property's name
    QByteArray Text; // the string argument, if the message has one
};

// Equal messages: the same message with the same arguments, strings compared by their text
// (their addresses say nothing) and numbers as the engine reads them, 32 bits wide.
bool operator==(const TSent &a, const TSent &b);
QString Describe(const TSent &sent);

TSent Msg(unsigned msg, uptr_t w = 0, sptr_t l = 0);
TSent Text(unsigned msg, uptr_t w, const QByteArray &text);
TSent Property(const char *key, const char *value);

// The first difference between two message sequences, or an empty text.
QString Difference(const std::vector<TSent> &actual, const std::vector<TSent> &expected);

// Records every message the editor sends for as long as it lives.
class TMessageLog {
public:
    explicit TMessageLog(TScintilla &editor);
    ~TMessageLog();
    TMessageLog(const TMessageLog &) = delete;
    TMessageLog &operator=(const TMessageLog &) = delete;

    std::vector<TSent> Sent;

    // Every message msg, in order.
    std::vector<TSent> Of(unsigned msg) const;
    // Where run starts as an unbroken stretch of the log; -1 if it is not there.
    int Find(const std::vector<TSent> &run) const;
    bool EndsWith(const std::vector<TSent> &run) const;

private:
    TScintilla &FEditor;
};
