// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/LanguageDefinition.h"

// The three language definitions, row for row and word for word in their design order. A style
// row sets only the columns below; font, size, case, visibility, changeability, hotspot and
// character set stay unset, so every style has the base style's font.

namespace {

// Row takes three bool arguments side by side, so the compiler accepts them in any order and a
// swapped pair only shows on screen. The order is bold, italic, EOL filled: "Yes, No, Yes" on
// style 41 means bold, upright and filled to the edge.
constexpr bool Yes = true;
// Unlike a colour, a bool column has no unset state. No stores a plain false, the same value a new
// TSciStyle already holds.
constexpr bool No = false;
// A colour the definition leaves alone: it is not sent and the style keeps the base style's.
const std::optional<TSciColor> Default;
// Only the role is stored here; the palette is not read. SciColorValue looks the colour up when it
// is asked for the engine's integer, so this constant can exist before the application object
// does. Passed to Row it becomes a filled optional, so unlike Default it counts as a set colour.
const TSciColor ButtonFace = Sys(TSysColor::ButtonFace);

// One style row: style number, name, foreground, background, bold, italic, EOL filled.
TSciStyle Row(int styleNumber, const char *name, std::optional<TSciColor> foreColor,
              std::optional<TSciColor> backColor, bool bold, bool italic, bool eolFilled)
{
    // Fields that are not assigned below keep the initialisers of TSciStyle: an empty FontName,
    // FontSize 0 and CharSet -1 are the values that stand for "not set". A new column needs a
    // parameter, an assignment here and a value in every row of the three tables.
    TSciStyle style;
    // The number ties a row to what the lexer or the engine draws, so it must be unique within its
    // table. Nothing here checks for a repeated or an out-of-range number.
    style.StyleNumber = styleNumber;
    // The pointer is stored, not the text, so the name must outlive the style. The tables pass
    // string literals, which last as long as the program; a pointer into a temporary string would
    // dangle.
    style.Name = name;
    // An empty optional stays empty here, which is what separates Default from black. In the CSS
    // table style 5 has Default and follows the base style's text colour, while style 6 has
    // Rgb(0x000000) and is black whatever the base style says.
    style.ForeColor = foreColor;
    // Most rows leave this empty, so a change of the base background carries through to them. A
    // row with its own value, such as 0xC0C0C0 on style 36, keeps that value.
    style.BackColor = backColor;
    style.Bold = bold;
    style.Italic = italic;
    // EOL filled carries the style's background from the end of the line's text to the right edge
    // of the window. On style 51, with background 0x202020, it turns the rest of the line into a
    // dark band instead of stopping at the last character.
    style.EOLFilled = eolFilled;
    return style;
}

// The tables keep their columns aligned, as they are read against the design.
// clang-format off

// Definition "null": lexer "null", 5 style bits.
std::vector<TSciStyle> NullStyles()
{
    // The "null" lexer does not divide text into styles, so there is no row for ordinary text and
    // it looks like the base style. What remains are the numbers 33 to 37, which the engine itself
    // uses for line numbers, matched and unmatched braces, control characters and indent guides.
    // Colours are written 0xRRGGBB: 0xFFFF00 is red 255 and green 255, and goes to the engine as
    // 255 + 256 * 255 = 65535.
    return {
        Row(33, "LineNumbers",   Rgb(0x000080), ButtonFace,    No,  No, No),
        Row(34, "Ok Braces",     Rgb(0xFFFF00), Default,       Yes, No, No),
        Row(35, "Bad Braces",    Rgb(0xFF0000), Default,       Yes, No, No),
        Row(36, "Control Chars", Rgb(0x000000), Rgb(0xC0C0C0), No,  No, No),
        Row(37, "Indent Guide",  Rgb(0x808080), Default,       No,  No, No),
    };
}

// Definition "CSS": lexer "css", 5 style bits.
std::vector<TSciStyle> CssStyles()
{
    // Numbers 0 to 16 are the ones the CSS lexer assigns to text, and they fit the definition's 5
    // style bits, which hold 0 to 31. Rows 33 to 37 are drawn by the engine and lie outside that
    // range. They are repeated in each definition because nothing is inherited from another table:
    // here the line numbers are black, in "null" they are 0x000080. A number without a row, such
    // as 17, gets nothing from this table and stays as the base style.
    return {
        Row(0,  "Default",              Rgb(0x0080C0), Default,       No,  No, No),
        Row(1,  "CSS1 Tag",             Rgb(0x008000), Default,       No,  No, No),
        Row(2,  "Class",                Rgb(0x008000), Default,       No,  No, No),
        Row(3,  "Pseudo Class",         Rgb(0x0080C0), Default,       No,  No, No),
        Row(4,  "Unknown Pseudo Class", Rgb(0x800000), Default,       No,  No, No),
        Row(5,  "Operator",             Default,       Default,       No,  No, No),
        Row(6,  "Identifiers",          Rgb(0x000000), Default,       No,  No, No),
        Row(7,  "Unknown Identifiers",  Rgb(0x800000), Default,       No,  No, No),
        Row(8,  "Value",                Rgb(0x0080C0), Default,       No,  No, No),
        Row(9,  "Comment",              Rgb(0xFF8000), Default,       No,  No, No),
        Row(10, "ID",                   Rgb(0x000080), Default,       No,  No, No),
        Row(11, "Important",            Rgb(0xFFFFFF), Default,       No,  No, No),
        Row(12, "Directive",            Rgb(0xFFAA44), Default,       No,  No, No),
        Row(13, "Double quoted string", Rgb(0xB70000), Default,       No,  No, No),
        Row(14, "Single quoted string", Rgb(0xB70000), Default,       No,  No, No),
        Row(15, "CSS2 Tag",             Rgb(0x008000), Default,       No,  No, No),
        Row(16, "Attribute",            Rgb(0x008000), Default,       No,  No, No),
        Row(33, "LineNumbers",          Rgb(0x000000), ButtonFace,    No,  No, No),
        Row(34, "Ok Braces",            Rgb(0x000080), Default,       Yes, No, No),
        Row(35, "Bad Braces",           Rgb(0x800000), Default,       Yes, No, No),
        Row(36, "Control Chars",        Rgb(0x000000), Rgb(0xC0C0C0), No,  No, No),
        Row(37, "Indent Guide",         Rgb(0x808080), Default,       No,  No, No),
    };
}

// The list number, not the list name, tells the lexer what the words mean. A property name found
// in list 0 gets style 6, one found in list 2 gets style 15, and one found in neither gets style
// 7. Names after a colon are looked up in list 1 and get style 3 when found, 4 when not. So
// "color" is drawn as style 6 and a misspelt "colr" as style 7. Moving a word to another list
// therefore changes its colour.
std::vector<TSciKeywords> CssKeywords()
{
    // The same word may stand in two lists. "left" is a pseudo class in list 1 and a property in
    // list 2, and both entries are needed. "border-color" is in lists 0 and 2; the lexer tries
    // list 0 first, so it gets style 6. Keep the comma after each word: two adjacent literals
    // without one are joined by the compiler into a single word, without an error, and neither of
    // the two is recognised any more.
    return {
        {0, "Keywords", {
             "color", "background-color", "background-image", "background-repeat",
             "background-attachment", "background-position", "background", "font-family",
             "font-style", "font-variant", "font-weight", "font-size", "font", "word-spacing",
             "letter-spacing", "text-decoration", "vertical-align", "text-transform", "text-align",
             "text-indent", "line-height", "margin-top", "margin-right", "margin-bottom",
             "margin-left", "margin", "padding-top", "padding-right", "padding-bottom",
             "padding-left", "padding", "border-top-width", "border-right-width",
             "border-bottom-width", "border-left-width", "border-width", "border-top",
             "border-right", "border-bottom", "border-left", "border", "border-color",
             "border-style", "width", "height", "float", "clear", "display", "white-space",
             "list-style-type", "list-style-image", "list-style-position", "list-style",
             "scrollbar-3dlight-color", "scrollbar-arrow-color", "scrollbar-base-color",
             "scrollbar-darkshadow-color", "scrollbar-face-color", "scrollbar-highlight-color",
             "scrollbar-shadow-color", "scrollbar-track-color",
         }},
        {1, "Pseudo Classes", {
             "first-letter", "first-line", "link", "active", "visited", "first-child", "focus",
             "hover", "lang", "before", "after", "left", "right", "first",
         }},
        {2, "CSS2 Keywords", {
             "border-top-color", "border-right-color", "border-bottom-color", "border-left-color",
             "border-color", "border-top-style", "border-right-style", "border-bottom-style",
             "border-left-style", "border-style", "top", "right", "bottom", "left", "position",
             "z-index", "direction", "unicode-bidi", "min-width", "max-width", "min-height",
             "max-height", "overflow", "clip", "visibility", "content", "quotes", "counter-reset",
             "counter-increment", "marker-offset", "size", "marks", "page-break-before",
             "page-break-after", "page-break-inside", "page", "orphans", "widows", "font-stretch",
             "font-size-adjust", "unicode-range", "units-per-em", "src", "panose-1", "stemv",
             "stemh", "slope", "cap-height", "x-height", "ascent", "descent", "widths", "bbox",
             "definition-src", "baseline", "centerline", "mathline", "topline", "text-shadow",
             "caption-side", "table-layout", "border-collapse", "border-spacing", "empty-cells",
             "speak-header", "cursor", "outline", "outline-width", "outline-style",
             "outline-color", "volume", "speak", "pause-before", "pause-after", "pause",
             "cue-before", "cue-after", "cue", "play-during", "azimuth", "elevation",
             "speech-rate", "voice-family", "pitch", "pitch-range", "stress", "richness",
             "speak-punctuation", "speak-numeral",
         }},
    };
}

// Definition "PHP": lexer "hypertext", 7 style bits.
std::vector<TSciStyle> PhpStyles()
{
    // The lexer switches between languages inside one document and gives each its own band of
    // numbers: markup and SGML up to 31, JavaScript from 40, VBScript from 71, Python from 90, PHP
    // at 104 and from 118. That is why the definition needs 7 style bits: they hold 0 to 127, and
    // the last row is exactly 127. With 5 bits, 118 would be cut to 118 - 96 = 22 and PHP text
    // would take on the SGML command style. The band 32 to 39 is left to the engine, so rows 33 to
    // 37 are not lexer output.
    return {
        Row(33,  "LineNumbers",                               Rgb(0x000000), ButtonFace,    No,  No,  No),
        Row(34,  "Ok Braces",                                 Rgb(0x000000), Default,       Yes, No,  No),
        Row(35,  "Bad Braces",                                Rgb(0xFF0000), Default,       Yes, No,  No),
        Row(36,  "Control Chars",                             Rgb(0x000000), Rgb(0xC0C0C0), No,  No,  No),
        Row(37,  "Indent Guide",                              Rgb(0xC0DCC0), Default,       No,  No,  No),
        Row(0,   "Text",                                      Rgb(0x000000), Default,       No,  No,  No),
        Row(1,   "Tags",                                      Rgb(0x008000), Default,       No,  No,  No),
        Row(2,   "Unknown Tags",                              Rgb(0x800000), Default,       No,  No,  No),
        Row(3,   "Attributes",                                Rgb(0x000080), Default,       No,  No,  No),
        Row(4,   "Unknown Attributes",                        Rgb(0x800000), Default,       No,  No,  No),
        Row(5,   "Numbers",                                   Rgb(0x0080C0), Default,       No,  No,  No),
        Row(6,   "Double quoted strings",                     Rgb(0xCF1B16), Default,       No,  No,  No),
        Row(7,   "Single quoted strings",                     Rgb(0xCF1B16), Default,       No,  No,  No),
        Row(8,   "Other inside tag",                          Default,       Default,       No,  No,  No),
        Row(9,   "Comment",                                   Rgb(0xFF8000), Default,       No,  No,  No),
        Row(10,  "Entities",                                  Rgb(0xA0A0A0), Default,       Yes, No,  No),
        Row(11,  "XML style tag ends",                        Rgb(0x008000), Default,       No,  No,  No),
        Row(12,  "XML identifier start",                      Rgb(0x008000), Default,       No,  No,  No),
        Row(13,  "XML identifier end",                        Rgb(0x008000), Default,       No,  No,  No),
        Row(14,  "SCRIPT",                                    Rgb(0x000A0A), Default,       No,  No,  No),
        Row(17,  "CDATA",                                     Rgb(0x0080C0), Default,       No,  No,  No),
        Row(18,  "PHP",                                       Rgb(0x000080), Default,       No,  No,  No),
        Row(19,  "Unquoted values",                           Rgb(0x800000), Default,       No,  No,  No),
        Row(20,  "XC Comment",                                Rgb(0xFF8000), Default,       No,  No,  No),
        Row(21,  "SGML tags <! ... >",                        Rgb(0x008000), Default,       No,  No,  No),
        Row(22,  "SGML command",                              Rgb(0x008000), Default,       Yes, No,  No),
        Row(23,  "SGML 1st param",                            Rgb(0x000080), Default,       No,  No,  No),
        Row(24,  "SGML double string",                        Rgb(0xDF2020), Default,       No,  No,  No),
        Row(25,  "SGML single string",                        Rgb(0xDF2020), Default,       No,  No,  No),
        Row(26,  "SGML error",                                Rgb(0x800000), Default,       No,  No,  No),
        Row(27,  "SGML special",                              Rgb(0x3366FF), Default,       No,  No,  No),
        Row(28,  "SGML entity",                               Default,       Default,       No,  No,  No),
        Row(29,  "SGML comment",                              Rgb(0x909090), Default,       No,  No,  No),
        Row(31,  "SGML block",                                Rgb(0x0000FF), Default,       No,  No,  No),
        Row(40,  "JS Start",                                  Rgb(0x000080), Default,       No,  No,  No),
        Row(41,  "JS Default",                                Rgb(0x000080), Default,       Yes, No,  Yes),
        Row(42,  "JS Comment",                                Rgb(0xFF8000), Default,       No,  No,  Yes),
        Row(43,  "JS Line Comment",                           Rgb(0xFF8000), Default,       No,  No,  No),
        Row(44,  "JS Doc Comment",                            Rgb(0xFF8000), Default,       Yes, No,  Yes),
        Row(45,  "JS Number",                                 Rgb(0x0080C0), Default,       No,  No,  No),
        Row(46,  "JS Word",                                   Rgb(0x000080), Default,       No,  No,  No),
        Row(47,  "JS Keyword",                                Rgb(0x008000), Default,       No,  No,  No),
        Row(48,  "JS Double quoted string",                   Rgb(0xDD2222), Default,       No,  No,  No),
        Row(49,  "JS Single quoted string",                   Rgb(0xDD2222), Default,       No,  No,  No),
        Row(50,  "JS Symbols",                                Default,       Default,       No,  No,  No),
        Row(51,  "JS EOL",                                    Rgb(0xFFFFFF), Rgb(0x202020), No,  No,  Yes),
        Row(52,  "JS Regex",                                  Rgb(0x800000), Default,       No,  No,  No),
        Row(71,  "VBS Default",                               Default,       Default,       No,  No,  Yes),
        Row(72,  "VBS Comment",                               Rgb(0x909090), Default,       No,  No,  Yes),
        Row(73,  "VBS Number",                                Rgb(0xE00000), Default,       No,  No,  Yes),
        Row(74,  "VBS KeyWord",                               Rgb(0x808000), Default,       Yes, No,  Yes),
        Row(75,  "VBS String",                                Rgb(0x00FF00), Default,       No,  No,  Yes),
        Row(76,  "VBS Identifier",                            Default,       Default,       No,  No,  Yes),
        Row(77,  "VBS Unterminated string",                   Rgb(0xFFFFFF), Rgb(0x202020), No,  No,  Yes),
        Row(90,  "Python Start",                              Rgb(0x808080), Default,       No,  No,  No),
        Row(91,  "Python Default",                            Rgb(0x808080), Default,       No,  No,  Yes),
        Row(92,  "Python Comment",                            Rgb(0x909090), Default,       No,  No,  Yes),
        Row(93,  "Python Number",                             Rgb(0xE00000), Default,       No,  No,  Yes),
        Row(94,  "Python String",                             Rgb(0x00FF00), Default,       No,  No,  Yes),
        Row(95,  "Python Single quoted string",               Rgb(0x00FF00), Default,       No,  No,  Yes),
        Row(96,  "Python Keyword",                            Rgb(0x808000), Default,       Yes, No,  Yes),
        Row(97,  "Python Triple quotes",                      Rgb(0x7F0000), Rgb(0xEFFFEF), No,  No,  Yes),
        Row(98,  "Python Triple double quotes",               Rgb(0x7F0000), Rgb(0xEFFFEF), No,  No,  Yes),
        Row(99,  "Python Class name definition",              Rgb(0x0000FF), Rgb(0xEFFFEF), Yes, No,  Yes),
        Row(100, "Python function or method name definition", Rgb(0x007F7F), Rgb(0xEFFFEF), Yes, No,  Yes),
        Row(101, "Python function or method name definition", Default,       Rgb(0xEFFFEF), Yes, No,  Yes),
        Row(102, "Python Identifiers",                        Default,       Rgb(0xEFFFEF), No,  No,  Yes),
        Row(104, "PHP Complex Variable",                      Rgb(0x000080), Default,       No,  Yes, No),
        Row(118, "PHP Default",                               Rgb(0x0080C0), Default,       No,  No,  Yes),
        Row(119, "PHP Double quoted string",                  Rgb(0xCC3333), Default,       No,  No,  No),
        Row(120, "PHP Single quoted string",                  Rgb(0xCC3333), Default,       No,  No,  No),
        Row(121, "PHP Keyword",                               Rgb(0x008000), Default,       No,  No,  No),
        Row(122, "PHP Number",                                Rgb(0x0080C0), Default,       No,  No,  No),
        Row(123, "PHP Variable",                              Rgb(0x000000), Default,       No,  No,  No),
        Row(124, "PHP Comment",                               Rgb(0xFF8000), Default,       No,  No,  No),
        Row(125, "PHP One line Comment",                      Rgb(0xFF8000), Default,       No,  No,  No),
        Row(126, "PHP Variable in double quoted string",      Rgb(0x800000), Default,       No,  Yes, No),
        Row(127, "PHP operator",                              Default,       Default,       No,  No,  No),
    };
}

// Each list serves one language of the hypertext lexer, chosen by its number, so the numbers must
// stay with their words. List 0 is used for tags and attributes alike: a tag found there gets
// style 1, otherwise 2; an attribute gets 3, otherwise 4. So <body> is drawn as style 1 and <bodi>
// as style 2. In script code a word from list 1 gets style 47 and another word 46; in PHP code a
// word from list 4 gets style 121.
std::vector<TSciKeywords> PhpKeywords()
{
    // Words such as "class" and "for" recur across the lists because each language looks only in
    // its own. Within list 0 "title" and "label" occur twice, once as a tag and once as an
    // attribute; the lookup asks whether a word is present, so the second copy changes nothing.
    // Letter case matters: Python's "None" and the DTD words must be spelt as they appear in the
    // text, while tags are lowered before the lookup, so an upper-case entry in list 0 would not
    // match.
    return {
        {0, "HyperText", {
             "a", "abbr", "acronym", "address", "applet", "area", "b", "base", "basefont", "bdo",
             "big", "blockquote", "body", "br", "button", "caption", "center", "cite", "code",
             "col", "colgroup", "dd", "del", "dfn", "dir", "div", "dl", "dt", "em", "fieldset",
             "font", "form", "frame", "frameset", "h1", "h2", "h3", "h4", "h5", "h6", "head", "hr",
             "html", "i", "iframe", "img", "input", "ins", "isindex", "kbd", "label", "legend",
             "li", "link", "map", "menu", "meta", "noframes", "noscript", "object", "ol",
             "optgroup", "option", "p", "param", "pre", "q", "s", "samp", "script", "select",
             "small", "span", "strike", "strong", "style", "sub", "sup", "table", "tbody", "td",
             "textarea", "tfoot", "th", "thead", "title", "tr", "tt", "u", "ul", "var", "xml",
             "xmlns", "abbr", "accept-charset", "accept", "accesskey", "action", "align", "alink",
             "alt", "archive", "axis", "background", "bgcolor", "border", "cellpadding",
             "cellspacing", "char", "charoff", "charset", "checked", "cite", "class", "classid",
             "clear", "codebase", "codetype", "color", "cols", "colspan", "compact", "content",
             "coords", "data", "datafld", "dataformatas", "datapagesize", "datasrc", "datetime",
             "declare", "defer", "dir", "disabled", "enctype", "event", "face", "for", "frame",
             "frameborder", "headers", "height", "href", "hreflang", "hspace", "http-equiv", "id",
             "ismap", "label", "lang", "language", "leftmargin", "link", "longdesc", "marginwidth",
             "marginheight", "maxlength", "media", "method", "multiple", "name", "nohref",
             "noresize", "noshade", "nowrap", "object", "onblur", "onchange", "onclick",
             "ondblclick", "onfocus", "onkeydown", "onkeypress", "onkeyup", "onload",
             "onmousedown", "onmousemove", "onmouseover", "onmouseout", "onmouseup", "onreset",
             "onselect", "onsubmit", "onunload", "profile", "prompt", "readonly", "rel", "rev",
             "rows", "rowspan", "rules", "scheme", "scope", "selected", "shape", "size", "span",
             "src", "standby", "start", "style", "summary", "tabindex", "target", "text", "title",
             "topmargin", "type", "usemap", "valign", "value", "valuetype", "version", "vlink",
             "vspace", "width", "text", "password", "checkbox", "radio", "submit", "reset", "file",
             "hidden", "image", "framespacing", "scrolling", "allowtransparency", "bordercolor",
         }},
        {1, "JavaScript", {
             "abstract", "boolean", "break", "byte", "case", "catch", "char", "class", "const",
             "continue", "debugger", "default", "delete", "do", "double", "else", "enum", "export",
             "extends", "final", "finally", "float", "for", "function", "goto", "if", "implements",
             "import", "in", "instanceof", "int", "interface", "long", "native", "new", "package",
             "private", "protected", "public", "return", "short", "static", "super", "switch",
             "synchronized", "this", "throw", "throws", "transient", "try", "typeof", "var",
             "void", "volatile", "while", "with",
         }},
        {2, "VBScript", {
             "and", "begin", "case", "call", "class", "continue", "do", "each", "else", "elseif",
             "end", "erase", "error", "event", "exit", "false", "for", "function", "get", "gosub",
             "goto", "if", "implement", "in", "load", "loop", "lset", "me", "mid", "new", "next",
             "not", "nothing", "on", "or", "property", "raiseevent", "rem", "resume", "return",
             "rset", "select", "set", "stop", "sub", "then", "to", "true", "unload", "until",
             "wend", "while", "with", "withevents", "attribute", "alias", "as", "boolean", "byref",
             "byte", "byval", "const", "compare", "currency", "date", "declare", "dim", "double",
             "enum", "explicit", "friend", "global", "integer", "let", "lib", "long", "module",
             "object", "option", "optional", "preserve", "private", "public", "redim", "single",
             "static", "string", "type", "variant",
         }},
        {3, "Python", {
             "and", "assert", "break", "class", "continue", "def", "del", "elif", "else", "except",
             "exec", "finally", "for", "from", "global", "if", "import", "in", "is", "lambda",
             "None", "not", "or", "pass", "print", "raise", "return", "try", "while", "yield",
         }},
        {4, "PHP", {
             "and", "array", "as", "bool", "boolean", "break", "case", "cfunction", "class",
             "const", "continue", "declare", "default", "die", "directory", "do", "double", "echo",
             "else", "elseif", "empty", "enddeclare", "endfor", "endforeach", "endif", "endswitch",
             "endwhile", "eval", "exit", "extends", "false", "float", "for", "foreach", "function",
             "global", "if", "include", "include_once", "int", "integer", "isset", "list", "new",
             "null", "object", "old_function", "or", "parent", "print", "real", "require",
             "require_once", "resource", "return", "static", "stdclass", "string", "switch",
             "true", "unset", "use", "var", "while", "xor", "abstract", "catch", "clone",
             "exception", "final", "implements", "interface", "php_user_filter", "private",
             "protected", "public", "this", "throw", "try", "__class__", "__file__",
             "__function__", "__line__", "__method__", "__sleep", "__wakeup",
         }},
        {5, "DTD Keywords", {
             "ELEMENT", "DOCTYPE", "ATTLIST", "ENTITY", "NOTATION",
         }},
    };
}

// clang-format on

std::vector<TSciLangItem> MakeLanguages()
{
    return {
        {LanguageName::Plain, "null", 5, NullStyles(), {}, {}, "txt", "*.txt"},
        {LanguageName::Css, "css", 5, CssStyles(), CssKeywords(), {}, "css", "*.css"},
        // Tags in any case are known tags: <BODY> is coloured as <body>.
        {LanguageName::Php,
         "hypertext",
         7,
         PhpStyles(),
         PhpKeywords(),
         {{"html.tags.case.sensitive", "0"}},
         "php",
         "*.php"},
    };
}

} // namespace

// Hands out a reference to one shared table, not a copy. The table is const and does not grow or
// move once built, so pointers to its rows, such as those FindLanguage returns, stay valid until
// the program shuts down.
const std::vector<TSciLangItem> &DesignLanguageList()
{
    // The table is built on the first call and kept; later calls do not run MakeLanguages again.
    // C++ guarantees that two threads arriving together still build it once. Being local to the
    // function, it is also ready for a caller that runs during the start-up of another source
    // file, which a global table would not be. The colour constants it reads are set at compile
    // time, so they are ready by then as well.
    static const std::vector<TSciLangItem> list = MakeLanguages();
    return list;
}

// The row returned belongs to the table and must not be deleted. The text "null" is an ordinary
// name here: it yields the plain text row, whereas a null pointer means that no row matched.
const TSciLangItem *FindLanguage(const QString &name)
{
    // The loop variable has to be a reference, as its address is returned: with a copy, the
    // pointer would dangle as soon as the function ends. The comparison is case-sensitive, so
    // "PHP" finds its row and "php" does not. Passing a lexer name such as "css" therefore fails
    // too.
    for (const TSciLangItem &item : DesignLanguageList())
        if (name == QLatin1String(item.Name))
            return &item;
    // Reached for an unknown name and also for an empty one, since no row has an empty name. There
    // is no fallback to plain text here, so the caller has to test the result before using it.
    return nullptr;
}
