// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/DocumentSettings.h"
#include "editor/SciColor.h"

#include <Qsci/qsciscintillabase.h>

#include <cstdint>
#include <optional>

// A design value in the form its engine message takes it.
struct TSciValue {
    enum class TKind { Number, Color, FlaggedColor, Text };
    TKind Kind = TKind::Number;
    int Number = 0;
    std::optional<TSciColor> Color;
    const char *Text = nullptr;

    static constexpr TSciValue Of(int number) { return {TKind::Number, number, {}, nullptr}; }
    static constexpr TSciValue Of(TSciColor color) { return {TKind::Color, 0, color, nullptr}; }
    static constexpr TSciValue Of(const char *text) { return {TKind::Text, 0, {}, text}; }
    // A colour the engine takes behind a "use it" flag: flag 1 and the colour.
    static constexpr TSciValue Flagged(TSciColor color)
    {
        return {TKind::FlaggedColor, 0, color, nullptr};
    }
    // The same message for a colour left at default: flag 0, so the engine keeps its own.
    static constexpr TSciValue FlaggedDefault() { return {TKind::FlaggedColor, 0, {}, nullptr}; }
};

// One design value of the editor and the message that gives it to the engine.
struct TSciSetting {
    const char *Property;
    TSciValue Value;
    unsigned Message;
};

struct TSciMargin {
    int Margin;
    const char *Property;
    int Type;
    int Width; // pixels
    bool Sensitive;
};

struct TSciMarkerSymbol {
    int Marker;
    const char *Property;
    int Symbol;
};

struct TSciMarkerDefinition {
    int Marker;
    const char *Property;
    int Symbol;
    TSciColor Fore;
    TSciColor Back;
    int Alpha;
};

// The editor's look, table by table in the order it is given to the engine.
namespace Appearance {

using S = QsciScintillaBase;
using V = TSciValue;

// Style 32, on which every language definition builds. The font goes first, the background
// second; after each, every style is cleared to a copy of it.
inline constexpr int BaseStyle = S::STYLE_DEFAULT;

inline constexpr TSciSetting BaseFont[] = {
    {"Font.Name", V::Of("Courier New"), S::SCI_STYLESETFONT},
    {"Font.Size", V::Of(10), S::SCI_STYLESETSIZE},
    {"Font.Charset", V::Of(S::SC_CHARSET_DEFAULT), S::SCI_STYLESETCHARACTERSET},
    {"Font.Italic", V::Of(0), S::SCI_STYLESETITALIC},
    {"Font.Bold", V::Of(0), S::SCI_STYLESETBOLD},
    {"Font.Underline", V::Of(0), S::SCI_STYLESETUNDERLINE},
    {"Font.Color", V::Of(Rgb(0x000000)), S::SCI_STYLESETFORE},
};

inline constexpr TSciSetting BaseBackground = {"Color", V::Of(Sys(TSysColor::WindowBackground)),
                                               S::SCI_STYLESETBACK};

inline constexpr TSciSetting Caret[] = {
    {"Caret.ForeColor", V::Of(Rgb(0x000000)), S::SCI_SETCARETFORE},
    {"Caret.Width", V::Of(3), S::SCI_SETCARETWIDTH},
    {"Caret.Period", V::Of(500), S::SCI_SETCARETPERIOD},
    {"Caret.LineVisible", V::Of(1), S::SCI_SETCARETLINEVISIBLE},
    {"Caret.LineBackColor", V::Of(Rgb(0xC0DCC0)), S::SCI_SETCARETLINEBACK},
    {"Caret.LineBackAlpha", V::Of(60), S::SCI_SETCARETLINEBACKALPHA},
};

// White space is never shown and no style is a hotspot, so these colours only matter if either
// is switched on.
inline constexpr TSciSetting SelectionAndHotSpots[] = {
    {"Colors.SelFore", V::Flagged(Sys(TSysColor::SelectionText)), S::SCI_SETSELFORE},
    {"Colors.SelBack", V::Flagged(Sys(TSysColor::SelectionBackground)), S::SCI_SETSELBACK},
    {"HideSelect", V::Of(0), S::SCI_HIDESELECTION},
    {"Colors.WhiteSpaceFore", V::Flagged(Rgb(0xFFFF00)), S::SCI_SETWHITESPACEFORE},
    {"Colors.WhiteSpaceBack", V::FlaggedDefault(), S::SCI_SETWHITESPACEBACK},
    {"ActiveHotSpot.ForeColor", V::Flagged(Rgb(0x00FFFF)), S::SCI_SETHOTSPOTACTIVEFORE},
    {"ActiveHotSpot.BackColor", V::FlaggedDefault(), S::SCI_SETHOTSPOTACTIVEBACK},
    {"ActiveHotSpot.Underlined", V::Of(1), S::SCI_SETHOTSPOTACTIVEUNDERLINE},
    {"ActiveHotSpot.SingleLine", V::Of(1), S::SCI_SETHOTSPOTSINGLELINE},
};

// The fold margin: its row of the margins below, which the folding set-up sends again.
inline constexpr TSciMargin FoldMarginRow = {2, "Gutter2", S::SC_MARGIN_SYMBOL, 14, true};

// Left to right. The marker masks stay the engine's (none on the line numbers, every marker
// but the fold markers on margin 1), except the fold margin's, which the folding set-up gives.
inline constexpr TSciMargin Margins[] = {
    {0, "Gutter0", S::SC_MARGIN_NUMBER, 32, false},
    {1, "Gutter1", S::SC_MARGIN_SYMBOL, 16, false},
    FoldMarginRow,
    {3, "Gutter3", S::SC_MARGIN_SYMBOL, 0, false},
    {4, "Gutter4", S::SC_MARGIN_SYMBOL, 0, false},
};

// Blank strips between the margins and the text, and after the text.
inline constexpr int MarginLeft = 1;
inline constexpr int MarginRight = 1;

// Folding: the fold margin, the "fold" properties (editor/FoldProperties.h), the fold markers
// alone on the fold margin, and fold-level changes notified for fold repair.
inline constexpr int FoldMargin = FoldMarginRow.Margin;
inline constexpr unsigned FoldMarginMask = S::SC_MASK_FOLDERS;
inline constexpr int FoldModEvents = S::SC_MOD_CHANGEFOLD;

inline constexpr TSciSetting FoldDrawing[] = {
    // A line under a folded header.
    {"FoldDrawFlags", V::Of(S::SC_FOLDFLAG_LINEAFTER_CONTRACTED), S::SCI_SETFOLDFLAGS},
    // The fold margin's background is a checkerboard of these two.
    {"Colors.FoldLo", V::Flagged(Sys(TSysColor::ButtonFace)), S::SCI_SETFOLDMARGINCOLOUR},
    {"Colors.FoldHi", V::Flagged(Rgb(0xFFFFFF)), S::SCI_SETFOLDMARGINHICOLOUR},
};

// The circle style.
inline constexpr TSciMarkerSymbol FoldMarkers[] = {
    {S::SC_MARKNUM_FOLDEROPEN, "FoldOpen", S::SC_MARK_CIRCLEMINUS},
    {S::SC_MARKNUM_FOLDER, "FoldClosed", S::SC_MARK_CIRCLEPLUS},
    {S::SC_MARKNUM_FOLDERSUB, "FoldSub", S::SC_MARK_VLINE},
    {S::SC_MARKNUM_FOLDERTAIL, "FoldTail", S::SC_MARK_LCORNERCURVE},
    {S::SC_MARKNUM_FOLDEREND, "FoldEnd", S::SC_MARK_CIRCLEPLUSCONNECTED},
    {S::SC_MARKNUM_FOLDEROPENMID, "FoldOpenMid", S::SC_MARK_CIRCLEMINUSCONNECTED},
    {S::SC_MARKNUM_FOLDERMIDTAIL, "FoldMidTail", S::SC_MARK_TCORNERCURVE},
};
inline constexpr TSciColor FoldMarkerFore = Sys(TSysColor::ButtonFace);
inline constexpr TSciColor FoldMarkerBack = Sys(TSysColor::ButtonShadow);

// The bookmark's own colours are default, so it takes the editor's marker colours
// (Colors.MarkerFore, Colors.MarkerBack). No command places it; margin 1 would show it.
inline constexpr TSciMarkerDefinition Bookmark = {
    1, "Bookmark", S::SC_MARK_CIRCLE, Rgb(0xFF6600), Rgb(0x993300), S::SC_ALPHA_NOALPHA};

inline constexpr TSciSetting ViewOptions[] = {
    {"DivOptions.ViewWSpace", V::Of(S::SCWS_INVISIBLE), S::SCI_SETVIEWWS},
    {"DivOptions.ViewEOL", V::Of(0), S::SCI_SETVIEWEOL},
    {"DivOptions.OverType", V::Of(0), S::SCI_SETOVERTYPE},
    {"DivOptions.EndAtLastLine", V::Of(1), S::SCI_SETENDATLASTLINE},
    {"DivOptions.ScrollBarH", V::Of(1), S::SCI_SETHSCROLLBAR},
    {"DivOptions.ScrollBarV", V::Of(1), S::SCI_SETVSCROLLBAR},
    // DivOptions.UsePalette (off) has nothing to send: this engine always draws in true colour
    // and has no palette message any more.
    {"WordWrap", V::Of(S::SC_WRAP_NONE), S::SCI_SETWRAPMODE},
    {"WordWrapVisualFlags", V::Of(S::SC_WRAPVISUALFLAG_NONE), S::SCI_SETWRAPVISUALFLAGS},
    {"WordWrapVisualFlagsLocation", V::Of(S::SC_WRAPVISUALFLAGLOC_DEFAULT),
     S::SCI_SETWRAPVISUALFLAGSLOCATION},
    {"LayoutCache", V::Of(S::SC_CACHE_CARET), S::SCI_SETLAYOUTCACHE},
    {"EdgeMode", V::Of(S::EDGE_LINE), S::SCI_SETEDGEMODE},
    {"EdgeColumn", V::Of(80), S::SCI_SETEDGECOLUMN},
    {"EdgeColor", V::Of(Rgb(0xC0DCC0)), S::SCI_SETEDGECOLOUR},
    // Control characters are drawn as their mnemonics, in style 36.
    {"ControlCharSymbol", V::Of(0), S::SCI_SETCONTROLCHARSYMBOL},
    {"Indentation.IndentationGuides",
     V::Of(IndentationGuidesView(DesignIndentation.IndentationGuides)),
     S::SCI_SETINDENTATIONGUIDES},
};

} // namespace Appearance
