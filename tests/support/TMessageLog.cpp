// SPDX-License-Identifier: GPL-3.0-or-later
#include "TMessageLog.h"

#include <QtGlobal>

#include <algorithm>

using S = QsciScintillaBase;

// Key and Text are compared for every message; what W and L add depends on whether they hold
// numbers or addresses.
bool operator==(const TSent &a, const TSent &b)
{
    if (a.Msg != b.Msg || a.Key != b.Key || a.Text != b.Text)
        return false;
    if (a.Msg == S::SCI_SETPROPERTY)
        return true; // both arguments are strings
    // With a string argument, L is its address, so only W is left to compare.
    if (!a.Text.isNull() || !b.Text.isNull())
        return a.W == b.W;
    // Cutting L to 32 bits makes -1 equal to 4294967295, whichever way the caller widened it.
    return a.W == b.W && static_cast<quint32>(a.L) == static_cast<quint32>(b.L);
}

QString Describe(const TSent &sent)
{
    QString text = QStringLiteral("msg %1 w %2").arg(sent.Msg).arg(sent.W);
    if (!sent.Key.isNull())
        text += QStringLiteral(" key \"%1\"").arg(QString::fromLatin1(sent.Key));
    if (!sent.Text.isNull())
        text += QStringLiteral(" text \"%1\"").arg(QString::fromLatin1(sent.Text.left(40)));
    else
        text += QStringLiteral(" l %1").arg(sent.L);
    return text;
}

// Key and Text stay null, not merely empty: that is how comparison and description know that L is
// a number.
TSent Msg(unsigned msg, uptr_t w, sptr_t l)
{
    return TSent{msg, w, l, {}, {}};
}

TSent Text(unsigned msg, uptr_t w, const QByteArray &text)
{
    return TSent{msg, w, 0, {}, text};
}

// W and L can stay 0, since the comparison ignores both for this message.
TSent Property(const char *key, const char *value)
{
    return TSent{S::SCI_SETPROPERTY, 0, 0, QByteArray(key), QByteArray(value)};
}

QString Difference(const std::vector<TSent> &actual, const std::vector<TSent> &expected)
{
    // The common part is compared first, so a differing message is reported before a difference in
    // count.
    const size_t n = std::min(actual.size(), expected.size());
    for (size_t i = 0; i < n; ++i) {
        if (actual[i] == expected[i])
            continue;
        QString text = QStringLiteral("message %1: sent %2, expected %3")
                           .arg(i)
                           .arg(Describe(actual[i]), Describe(expected[i]));
        // Long texts (keyword lists) differ where the description no longer shows them.
        const QByteArray &a = actual[i].Text, &b = expected[i].Text;
        if (a != b) {
            // Stops at the first differing byte or at the end of the shorter text: "if else"
            // against "if elsif" parts at byte 6, quoted as "e" and "if".
            int at = 0;
            while (at < a.size() && at < b.size() && a[at] == b[at])
                ++at;
            text +=
                QStringLiteral("; the texts part at byte %1: \"%2\" against \"%3\"")
                    .arg(at)
                    .arg(QString::fromLatin1(a.mid(at, 20)), QString::fromLatin1(b.mid(at, 20)));
        }
        return text;
    }
    if (actual.size() != expected.size())
        return QStringLiteral("%1 messages sent, %2 expected")
            .arg(actual.size())
            .arg(expected.size());
    return QString();
}

TMessageLog::TMessageLog(TScintilla &editor) : FEditor(editor)
{
    // The callback holds this log's address, and the editor has one Recorder: a second log on the
    // same editor would replace the first, and the end of either stops the recording. The editor
    // must outlive the log.
    FEditor.Recorder = [this](unsigned msg, uptr_t w, sptr_t l, const char *text) {
        TSent sent{msg, w, l, {}, {}};
        // The engine's interface passes the property's name as a pointer in wParam.
        if (msg == S::SCI_SETPROPERTY)
            // NOLINTNEXTLINE(performance-no-int-to-ptr)
            sent.Key = QByteArray(reinterpret_cast<const char *>(w));
        // The text is copied now, as the sender's string need not live beyond the call. An empty
        // string still gives a non-null Text, so it counts as a string argument.
        if (text)
            sent.Text = QByteArray(text);
        Sent.push_back(sent);
    };
}

TMessageLog::~TMessageLog()
{
    FEditor.Recorder = nullptr;
}

std::vector<TSent> TMessageLog::Of(unsigned msg) const
{
    std::vector<TSent> result;
    for (const TSent &sent : Sent)
        if (sent.Msg == msg)
            result.push_back(sent);
    return result;
}

// Tries each start in turn and gives the first match: in A A B, the run A B fails at 0 and is
// found at 1. An empty run is found at 0, even in an empty log.
int TMessageLog::Find(const std::vector<TSent> &run) const
{
    if (run.size() > Sent.size())
        return -1;
    for (size_t start = 0; start + run.size() <= Sent.size(); ++start) {
        size_t i = 0;
        while (i < run.size() && Sent[start + i] == run[i])
            ++i;
        if (i == run.size())
            return static_cast<int>(start);
    }
    return -1;
}

bool TMessageLog::EndsWith(const std::vector<TSent> &run) const
{
    // Without this check the unsigned subtraction below would wrap round for a run longer than the
    // log.
    if (run.size() > Sent.size())
        return false;
    const size_t start = Sent.size() - run.size();
    for (size_t i = 0; i < run.size(); ++i)
        if (!(Sent[start + i] == run[i]))
            return false;
    return true;
}
