// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/Appearance.h"

#include "editor/AppearanceTable.h"
#include "editor/FoldProperties.h"
#include "editor/TSciLanguageManager.h"
#include "editor/TScintilla.h"

#include <optional>

using S = QsciScintillaBase;

namespace {

// Sends one design value; a style setting names its style first. System colours are read now.
void SendSetting(TScintilla &editor, const TSciSetting &setting,
                 std::optional<int> style = std::nullopt)
{
    // Text goes out through SendText, since its second argument is a pointer; a text setting
    // without a style sends 0 as the first argument.
    const TSciValue &value = setting.Value;
    if (value.Kind == TSciValue::TKind::Text) {
        editor.SendText(setting.Message, static_cast<uptr_t>(style.value_or(0)), value.Text);
        return;
    }
    // The value takes the first free argument: the number 10 with style 3 is sent as (3, 10),
    // without a style as (10, 0).
    sptr_t args[2] = {0, 0};
    int next = 0;
    if (style)
        args[next++] = *style;
    switch (value.Kind) {
    case TSciValue::TKind::Number:
        args[next] = value.Number;
        break;
    case TSciValue::TKind::Color:
        args[next] = SciColorValue(*value.Color);
        break;
    case TSciValue::TKind::FlaggedColor:
        // Never a style setting: the flag and the colour take both arguments.
        args[0] = value.Color.has_value();
        // A colour that is present is sent as 1 and its value, an absent one as (0, 0), so the
        // flag tells "no colour" from black.
        args[1] = value.Color ? SciColorValue(*value.Color) : 0;
        break;
    // Not reached, as text returned above.
    case TSciValue::TKind::Text:
        break;
    }
    editor.Send(setting.Message, static_cast<uptr_t>(args[0]), args[1]);
}

// Takes the table by reference, so its length is deduced, and sends the rows in table order
// without a style.
template <std::size_t N> void SendSettings(TScintilla &editor, const TSciSetting (&settings)[N])
{
    for (const TSciSetting &setting : settings)
        SendSetting(editor, setting);
}

void DefineMarker(TScintilla &editor, int marker, int symbol, const TSciColor &fore,
                  const TSciColor &back)
{
    const uptr_t n = static_cast<uptr_t>(marker);
    editor.Send(S::SCI_MARKERDEFINE, n, symbol);
    editor.Send(S::SCI_MARKERSETFORE, n, SciColorValue(fore));
    editor.Send(S::SCI_MARKERSETBACK, n, SciColorValue(back));
}

// SCI_STYLECLEARALL overwrites every other style with the default one, so styles set before this
// call are lost; that is why the language is applied last.
void ApplyBaseStyle(TScintilla &editor)
{
    using namespace Appearance;
    for (const TSciSetting &setting : BaseFont)
        SendSetting(editor, setting, BaseStyle);
    editor.Send(S::SCI_STYLECLEARALL);
    SendSetting(editor, BaseBackground, BaseStyle);
    // The background was set after the first clear, so only a second one can carry it to the other
    // styles.
    editor.Send(S::SCI_STYLECLEARALL);
    // Every language definition builds on the base style, so the selected one goes on top
    // again (while the editor takes its design values this waits and runs once at the end).
    editor.LanguageManager().Apply();
}

void ApplyMargins(TScintilla &editor)
{
    using namespace Appearance;
    for (const TSciMargin &margin : Margins) {
        const uptr_t n = static_cast<uptr_t>(margin.Margin);
        editor.Send(S::SCI_SETMARGINWIDTHN, n, margin.Width);
        editor.Send(S::SCI_SETMARGINTYPEN, n, margin.Type);
        editor.Send(S::SCI_SETMARGINSENSITIVEN, n, margin.Sensitive);
    }
    editor.Send(S::SCI_SETMARGINLEFT, 0, MarginLeft);
    editor.Send(S::SCI_SETMARGINRIGHT, 0, MarginRight);
}

// Runs after ApplyMargins, so the width and sensitivity sent here are the ones that hold for
// FoldMargin.
void ApplyFolding(TScintilla &editor)
{
    using namespace Appearance;
    editor.Send(S::SCI_SETMARGINWIDTHN, FoldMargin, FoldMarginRow.Width);
    editor.Send(S::SCI_SETMARGINSENSITIVEN, FoldMargin, FoldMarginRow.Sensitive);
    for (const TSciProperty &property : FoldProperties)
        editor.SendText(S::SCI_SETPROPERTY, property.Key, property.Value);
    // Bit n of the mask lets marker n show in this margin.
    editor.Send(S::SCI_SETMARGINMASKN, FoldMargin, static_cast<sptr_t>(FoldMarginMask));
    // The fold events are added to the mask already set: 3 with 8 added becomes 11, and
    // notifications enabled earlier keep coming.
    const sptr_t mask = editor.Send(S::SCI_GETMODEVENTMASK);
    editor.Send(S::SCI_SETMODEVENTMASK, static_cast<uptr_t>(mask | FoldModEvents));

    SendSettings(editor, FoldDrawing);
    for (const TSciMarkerSymbol &marker : FoldMarkers)
        DefineMarker(editor, marker.Marker, marker.Symbol, FoldMarkerFore, FoldMarkerBack);
}

void ApplyBookmark(TScintilla &editor)
{
    using namespace Appearance;
    DefineMarker(editor, Bookmark.Marker, Bookmark.Symbol, Bookmark.Fore, Bookmark.Back);
    // The alpha counts where the marker is drawn over the text rather than in a margin.
    editor.Send(S::SCI_MARKERSETALPHA, static_cast<uptr_t>(Bookmark.Marker), Bookmark.Alpha);
}

} // namespace

// The base style comes first because it resets all styles; margins come before folding, which
// adjusts one of them.
void ApplyAppearance(TScintilla &editor)
{
    ApplyBaseStyle(editor);
    SendSettings(editor, Appearance::Caret);
    SendSettings(editor, Appearance::SelectionAndHotSpots);
    ApplyMargins(editor);
    ApplyFolding(editor);
    ApplyBookmark(editor);
    SendSettings(editor, Appearance::ViewOptions);
}
