#include "editor/TSciBehaviours.h"

#include "editor/TScintilla.h"

TSciBehaviours::TSciBehaviours(TScintilla &editor) : FEditor(editor) {}

void TSciBehaviours::CharAdded(int) {}

void TSciBehaviours::UpdateUI() {}

void TSciBehaviours::MarginClick(int, int, int) {}

void TSciBehaviours::FoldChanged(int, int, int) {}
