#include "editor/Appearance.h"

#include "editor/TScintilla.h"

void ApplyAppearance(TScintilla &) {}
