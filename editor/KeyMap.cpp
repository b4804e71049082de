#include "editor/KeyMap.h"

#include "editor/TScintilla.h"

void InstallKeyMap(TScintilla &) {}

bool HandleEditorKey(TScintilla &, QKeyEvent *)
{
    return false;
}
