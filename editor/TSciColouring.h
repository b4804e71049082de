// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <unordered_set>

class TScintilla;

// Colours a document whose language was just applied, from its start to its end, without
// holding up the window: the text in view is coloured before it is painted, the rest in short
// slices between the events the window handles. Whatever reads colours or fold levels further
// on than the colouring got asks for them first (CompleteTo), and gets exactly what colouring
// the whole document at once gives.
//
// Progress is the engine document's own (its end of styling), so each document keeps it while
// another is shown; only the current document is ever coloured, and its colouring goes on when
// it is shown again.
class TSciColouring : public QObject {
    Q_OBJECT
public:
    explicit TSciColouring(TScintilla &editor);

    // The current document's styling was just cleared for a new language, whose lexer is named:
    // colour it all again.
    void Restart(const QByteArray &lexer);
    // The editor now shows another document: its colouring goes on if it was unfinished.
    void Resume();
    // A document released for good: it is never coloured again.
    void Forget(intptr_t document);
    // True when the current document has no colouring outstanding.
    bool Finished() const;
    // Colours the current document now, up to the end of the line holding position (to the end
    // of the document for -1). Nothing happens when that part is coloured already.
    void CompleteTo(intptr_t position);
    // Colours what the view shows now (before it is painted).
    void CompleteView();

    // Called whenever a document's colouring reaches its end.
    std::function<void()> OnFinished;

private:
    void Slice();
    void ColourTo(intptr_t end);
    void CheckFinished();
    intptr_t Current() const;
    intptr_t LastLineShown() const;

    TScintilla &FEditor;
    QTimer FTimer;
    std::unordered_set<intptr_t> FPending; // engine documents whose colouring is outstanding
    intptr_t FChunk;                       // bytes one slice colours, adapted to the lexer
};
