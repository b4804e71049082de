#pragma once

class TScintilla;

// The editing behaviours the editor adds to the engine, each switched by its design value.
class TSciBehaviours {
public:
    explicit TSciBehaviours(TScintilla &editor);

    bool KeepIndent = true;
    bool AutoCloseBraces = true;
    bool AutoCloseQuotes = true;
    bool BraceHilite = true;
    bool Folding = true;

    void CharAdded(int ch);
    void UpdateUI();
    void MarginClick(int position, int modifiers, int margin);
    void FoldChanged(int line, int foldLevelNow, int foldLevelPrev);

private:
    TScintilla &FEditor;
};
