// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/gen_webfile.h"

#include <cstdint>
#include <stdexcept>

namespace {

// Every choice comes from this one sequence (splitmix64), so a size and a kind always give the
// same file.
class TRandom {
public:
    // The seed is the whole starting state: two instances with the same seed give the same
    // sequence of numbers.
    explicit TRandom(uint64_t seed) : FState(seed) {}

    // The state only ever moves on by a fixed step. The shifts and multiplications work on a copy,
    // so mixing never feeds back into the sequence. Unsigned arithmetic wraps on overflow by
    // definition, which the method relies on.
    uint64_t Next()
    {
        uint64_t z = (FState += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1, and n must be at least 1, since 0 would divide by zero. Each call uses up
    // one number of the sequence, so adding or dropping a single call changes everything generated
    // after it.
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
    // Chance(40) is true for the draws 0 to 39 out of 0 to 99. A percentage of 0 is never true,
    // and 100 always is.
    bool Chance(int percent) { return Below(100) < percent; }
    // The array is taken by reference so that its length is deduced: a table can grow without a
    // count to keep in step. A longer table still changes the generated text, because the length
    // is the divisor in Below.
    template <size_t N> const char *Pick(const char *const (&words)[N])
    {
        return words[Below(static_cast<int>(N))];
    }

private:
    uint64_t FState;
};

// Each entry has to begin with a lower-case ASCII letter, because Name and PhpClass capitalise it
// by arithmetic on the first byte. The words also go unescaped into variable names, quoted array
// keys, links and CSS selectors, so quotes or spaces would break those.
const char *const Nouns[] = {
    "order",   "item",    "user",     "account",  "price",   "total",    "page",
    "row",     "record",  "invoice",  "customer", "product", "basket",   "session",
    "token",   "config",  "entry",    "result",   "report",  "payment",  "address",
    "message", "comment", "category", "stock",    "tax",     "discount", "label",
};
const char *const Verbs[] = {
    "load",  "save",  "find",   "render", "build", "parse", "format",  "check",  "update", "remove",
    "fetch", "count", "filter", "sort",   "apply", "merge", "resolve", "export", "import", "map",
};
// The entries outside ASCII take more than one byte per character in UTF-8 (the euro sign takes
// three), so lengths taken from these words are bytes, not characters. None holds a quote or a
// comment end: Sentence puts them unescaped into strings, attributes and comments.
const char *const Words[] = {
    "the",    "shop",    "shows",     "every",    "order", "with",   "its",
    "items",  "and",     "a",         "short",    "note",  "for",    "customers",
    "who",    "pay",     "later",     "delivery", "takes", "two",    "days",
    "prices", "include", "tax",       "café",     "Grüße", "naïve",  "€",
    "ready",  "when",    "stock",     "is",       "low",   "please", "contact",
    "us",     "before",  "returning", "goods",    "new",   "offers", "weekly",
};
// PhpExpression passes two arguments to whichever function comes up and PhpStatements passes one,
// so a call has the shape of PHP without having to make sense.
const char *const PhpFunctions[] = {
    "count",       "strlen",       "sprintf",       "htmlspecialchars",
    "array_map",   "array_filter", "implode",       "explode",
    "str_replace", "trim",         "isset",         "in_array",
    "array_keys",  "json_encode",  "number_format", "strtolower",
    "substr",      "intval",       "date",          "preg_match",
};
// The spaces belong to the entries, as PhpExpression joins its operands without adding any.
const char *const Operators[] = {" + ", " - ", " * ", " . ", " / ", " % "};
const char *const Comparisons[] = {" > ", " < ", " >= ", " <= ", " === ", " !== ", " == "};
const char *const HtmlTags[] = {"span", "strong", "em", "small", "code", "b", "i"};
struct TCssProperty {
    const char *Name;
    // CssRule picks with Below(3), so every property needs exactly three values: a missing one
    // would be a null pointer.
    const char *Values[3];
};
const TCssProperty CssProperties[] = {
    {"color", {"#3a5f0b", "#fff", "rgba(0, 0, 0, 0.5)"}},
    {"background-color", {"#f4f4f4", "transparent", "#c0c0c0"}},
    {"margin", {"0 4px 2em 1px", "0 auto", "10px"}},
    {"padding", {"2px 4px", "0", "1em 2em"}},
    {"border", {"1px solid #ccc", "none", "2px dashed #a00"}},
    {"font-size", {"12px", "1.2em", "small"}},
    {"line-height", {"1.4em", "18px", "normal"}},
    {"display", {"block", "none", "inline-block"}},
    {"width", {"100%", "auto", "320px"}},
    {"text-align", {"center", "left", "justify"}},
    {"font-weight", {"bold", "normal", "600"}},
    {"border-radius", {"4px", "50%", "0 0 3px 3px"}},
    {"opacity", {"0.85", "1", "0"}},
};
const char *const CssPseudo[] = {"", "", "", ":hover", ":first-child", "::before", ":focus"};

// Builds text in Out from small pieces. The block methods (PhpClass, HtmlBlock, ScriptBlock,
// StyleBlock, CssRule, Paragraph) write whole lines through Line, Open and Close, while the
// methods returning a QByteArray only make fragments for those lines. All of them draw from the
// one FRandom, and every block leaves FIndent as it found it, so blocks can follow each other in
// any order.
class TWebFileWriter {
public:
    explicit TWebFileWriter(uint64_t seed) : FRandom(seed) {}

    // Public because GenerateWebFile measures it after each block and cuts it back when a block
    // does not fit.
    QByteArray Out;

    // Appends one line at the current indentation.
    void Line(const QByteArray &text)
    {
        // An empty line gets no tabs, only its line break.
        if (!text.isEmpty())
            Out.append(FIndent, '\t');
        Out.append(text);
        Out.append("\r\n");
    }
    // The opening line stands at the current level and what follows goes one deeper. At level 1
    // the line gets one tab and its body two.
    void Open(const QByteArray &text)
    {
        Line(text);
        ++FIndent;
    }
    // Steps back before writing, so the closing line lines up with the one Open wrote. Each Open
    // needs one Close or one --FIndent.
    void Close(const QByteArray &text)
    {
        --FIndent;
        Line(text);
    }
    void SetIndent(int indent) { FIndent = indent; }

    // Makes names such as loadOrder or, in 40 of 100 cases, loadOrder42. Names can repeat within a
    // file, as nothing remembers those already used.
    QByteArray Name(const char *prefix = "")
    {
        QByteArray name = prefix;
        name += FRandom.Pick(Verbs);
        // A copy of the table's word, so capitalising it leaves the table alone. For "order", 'o'
        // - 'a' + 'A' is 'O'.
        QByteArray noun = FRandom.Pick(Nouns);
        noun[0] = static_cast<char>(noun[0] - 'a' + 'A');
        name += noun;
        if (FRandom.Chance(40))
            name += QByteArray::number(FRandom.Below(100));
        return name;
    }
    QByteArray Variable() { return QByteArray("$") + FRandom.Pick(Nouns); }
    // Joins the words with single spaces, none at either end. A count of 0 gives an empty array.
    QByteArray Sentence(int words)
    {
        QByteArray s;
        for (int i = 0; i < words; ++i) {
            if (i)
                s += ' ';
            s += FRandom.Pick(Words);
        }
        return s;
    }
    // 0 to 999 in decimal, without leading zeros. The blocks also use it for their ids, so two
    // blocks may share one.
    QByteArray Number() { return QByteArray::number(FRandom.Below(1000)); }

    // A PHP expression: variables, calls, strings with variables inside, numbers.
    QByteArray PhpExpression(int depth = 0)
    {
        // The first four cases do not call this method again, and from depth 2 on only they can be
        // drawn, which ends the recursion. Starting at 0, an expression nests at most twice and
        // has at most four innermost operands. Callers that pass 1 get at most two.
        switch (FRandom.Below(depth > 1 ? 4 : 7)) {
        case 0:
            return Variable();
        case 1:
            return Number();
        case 2:
            return "'" + Sentence(1 + FRandom.Below(3)) + "'";
        // Holds both ways PHP puts a variable in a string: an array element in braces and a bare
        // name, as in "the shop {$user['order']} $item".
        case 3:
            return "\"" + Sentence(1 + FRandom.Below(2)) + " {" + Variable() + "['" +
                   FRandom.Pick(Nouns) + "']} " + Variable() + "\"";
        case 4:
            return QByteArray(FRandom.Pick(PhpFunctions)) + "(" + PhpExpression(depth + 1) + ", " +
                   PhpExpression(depth + 1) + ")";
        case 5:
            return "(" + PhpExpression(depth + 1) + FRandom.Pick(Operators) +
                   PhpExpression(depth + 1) + ")";
        default:
            return "$this->" + Name() + "(" + Variable() + ")";
        }
    }

    QByteArray PhpCondition()
    {
        // Starting the expression at depth 1 keeps conditions shorter than assigned values.
        QByteArray c = Variable() + FRandom.Pick(Comparisons) + PhpExpression(1);
        if (FRandom.Chance(30))
            c += " && isset(" + Variable() + "['" + FRandom.Pick(Nouns) + "'])";
        return c;
    }

    void PhpArray()
    {
        // Drawn once and kept, because the closing bracket has to match the opening one.
        const bool shortForm = FRandom.Chance(50);
        Open(Variable() + " = " + (shortForm ? "[" : "array("));
        // Between 2 and 6 entries.
        const int n = 2 + FRandom.Below(5);
        for (int i = 0; i < n; ++i) {
            QByteArray entry = "'" + QByteArray(FRandom.Pick(Nouns)) + "' => ";
            if (FRandom.Chance(20))
                entry += "array(" + Number() + ", '" + FRandom.Pick(Words) + "', null)";
            else
                entry += PhpExpression(1);
            Line(entry + ",");
        }
        Close(shortForm ? "];" : ");");
    }

    // A run of statements, nesting blocks (and now and then a function) down to depth 0.
    void PhpStatements(int depth, int count)
    {
        for (int i = 0; i < count; ++i) {
            // Kinds 0 to 4 open no nested statements, and at depth 0 only they can be drawn. Kinds
            // 5 to 10 call this method with a smaller depth, so the recursion ends. From depth 3,
            // an if inside an if inside an if has plain statements in its innermost body.
            const int kind = FRandom.Below(depth > 0 ? 11 : 5);
            switch (kind) {
            case 0:
                Line(Variable() + " = " + PhpExpression() + ";");
                break;
            case 1:
                // The doubled backslash puts the two characters \n into the file as a PHP escape.
                // Real line breaks come from Line.
                Line("echo " + PhpExpression() + " . \"<br />\\n\";");
                break;
            case 2:
                Line("// " + Sentence(3 + FRandom.Below(6)));
                break;
            case 3:
                Line(Variable() + "[] = " + FRandom.Pick(PhpFunctions) + "(" + Variable() + ");");
                break;
            case 4:
                PhpArray();
                break;
            case 5:
            case 6:
                Open("if (" + PhpCondition() + ") {");
                PhpStatements(depth - 1, 1 + FRandom.Below(3));
                if (FRandom.Chance(40)) {
                    Close("} elseif (" + PhpCondition() + ") {");
                    // Close has stepped back to write the line, but that line opens a body too.
                    // Without this step the body would stand one tab too far left, and so would
                    // everything after the final Close.
                    ++FIndent;
                    PhpStatements(depth - 1, 1 + FRandom.Below(2));
                }
                if (FRandom.Chance(50)) {
                    Close("} else {");
                    ++FIndent;
                    PhpStatements(depth - 1, 1 + FRandom.Below(2));
                }
                Close("}");
                break;
            case 7:
                Open("foreach (" + Variable() + " as $key => $value) {");
                PhpStatements(depth - 1, 1 + FRandom.Below(3));
                Close("}");
                break;
            case 8:
                Open("for ($i = 0; $i < count(" + Variable() + "); $i++) {");
                PhpStatements(depth - 1, 1 + FRandom.Below(2));
                Close("}");
                break;
            case 9:
                Open("switch (" + Variable() + ") {");
                for (int c = 0, n = 2 + FRandom.Below(2); c < n; ++c) {
                    Open("case '" + QByteArray(FRandom.Pick(Nouns)) + "':");
                    // Depth 0 keeps blocks out of a case: it holds one plain statement or one
                    // array.
                    PhpStatements(0, 1);
                    Line("break;");
                    // A case has no closing line, so the level Open added is taken back by hand,
                    // here and after the default below.
                    --FIndent;
                }
                Open("default:");
                Line("return null;");
                --FIndent;
                Close("}");
                break;
            default:
                if (FRandom.Chance(50)) {
                    // A function declared inside a function: PHP defines it when this runs.
                    const QByteArray name = Name("inner_");
                    // The name is kept in a variable so that the test and the declaration agree.
                    // PHP stops with an error when a function is declared twice, which the test
                    // prevents when the enclosing code runs again.
                    Open("if (!function_exists('" + name + "')) {");
                    Line("function " + name + "($value, $depth = 0)");
                    Open("{");
                    PhpStatements(depth - 1, 1 + FRandom.Below(3));
                    Line("return $value;");
                    Close("}");
                    Close("}");
                } else {
                    // The closing line is "};" because the closure is the right side of an
                    // assignment, which needs its semicolon.
                    Open(Variable() + " = function ($value) use (" + Variable() + ") {");
                    PhpStatements(depth - 1, 1 + FRandom.Below(2));
                    Line("return " + PhpExpression() + ";");
                    Close("};");
                }
                break;
            }
        }
    }

    // Writes a complete PHP section from the opening to the closing tag, so what follows it is
    // HTML again. GenerateWebFile can therefore put any other block after it.
    void PhpClass()
    {
        Line("<?php");
        Line("/**");
        Line(" * " + Sentence(6));
        Line(" *");
        Line(" * @package " + QByteArray(FRandom.Pick(Nouns)));
        Line(" */");
        QByteArray noun = FRandom.Pick(Nouns);
        noun[0] = static_cast<char>(noun[0] - 'a' + 'A');
        const QByteArray className = noun + "Repository" + Number();
        Line("class " + className + (FRandom.Chance(50) ? " extends BaseRepository" : ""));
        Open("{");
        Line("const TABLE = '" + QByteArray(FRandom.Pick(Nouns)) + "_" + Number() + "';");
        Line("private $" + QByteArray(FRandom.Pick(Nouns)) + " = array('id' => " + Number() +
             ", 'name' => \"" + FRandom.Pick(Words) + "\", 'tags' => array('a', 'b'));");
        Line("protected static $cache = [];");
        Line("");
        for (int m = 0, n = 1 + FRandom.Below(3); m < n; ++m) {
            Line("/* " + Sentence(4 + FRandom.Below(4)) + " */");
            Line(QByteArray(FRandom.Chance(70) ? "public" : "private") + " function " + Name() +
                 "(" + Variable() + ", " + Variable() + " = " + Number() + ")");
            Open("{");
            // Between 3 and 6 statements, starting at depth 3, the deepest nesting a page gets
            // from here.
            PhpStatements(3, 3 + FRandom.Below(4));
            Line("return " + PhpExpression() + ";");
            Close("}");
            Line("");
        }
        Close("}");
        Line("?>");
    }

    void HtmlBlock()
    {
        // Drawn once and reused, so the class, the ids, the link and the form's field and label of
        // one block belong together.
        const QByteArray id = Number();
        Open("<div class=\"panel panel-" + id + "\" id=\"section-" + id + "\" data-index=\"" + id +
             "\">");
        Line("<h2 title=\"" + Sentence(2) + "\">" + Sentence(3 + FRandom.Below(3)) + "</h2>");
        for (int p = 0, n = 1 + FRandom.Below(3); p < n; ++p) {
            // Kept so that the opening and the closing tag are the same.
            const char *tag = FRandom.Pick(HtmlTags);
            Line("<p>" + Sentence(5 + FRandom.Below(8)) + " <a href=\"/" + FRandom.Pick(Nouns) +
                 "/" + id + "?page=" + Number() + "&amp;sort=" + FRandom.Pick(Nouns) +
                 "\" target=\"_blank\">" + Sentence(2) + "</a> <" + tag + ">" + Sentence(2) + "</" +
                 tag + ">.</p>");
        }
        Open("<ul class=\"list\">");
        // Each item holds a short PHP section of its own, so the language changes twice within one
        // line.
        for (int i = 0, n = 2 + FRandom.Below(4); i < n; ++i)
            Line("<li class=\"item\"><?php echo htmlspecialchars(" + Variable() + "['" +
                 FRandom.Pick(Nouns) + "']); ?></li>");
        Close("</ul>");
        if (FRandom.Chance(50)) {
            Open("<form action=\"/" + QByteArray(FRandom.Pick(Verbs)) +
                 ".php\" method=\"post\" name=\"form" + id + "\">");
            Line("<label for=\"field" + id + "\">" + Sentence(2) + "</label>");
            Line("<input type=\"text\" id=\"field" + id + "\" name=\"" + FRandom.Pick(Nouns) +
                 "\" value=\"<?php echo " + Variable() + "; ?>\" maxlength=\"40\" />");
            Open("<select name=\"choice" + id + "\">");
            Line("<option value=\"1\" selected=\"selected\">" + Sentence(1) + "</option>");
            Line("<option value=\"2\">" + Sentence(1) + "</option>");
            Close("</select>");
            Line("<input type=\"submit\" value=\"Send\" onclick=\"return check" + id +
                 "(this.form);\" />");
            Close("</form>");
        } else {
            Open("<table border=\"0\" cellpadding=\"2\" cellspacing=\"0\" width=\"100%\">");
            for (int r = 0, n = 1 + FRandom.Below(3); r < n; ++r)
                Line("<tr><td align=\"left\">" + Sentence(2) + "</td><td>" + Number() +
                     "</td></tr>");
            Close("</table>");
        }
        Line("<!-- " + Sentence(4) + " -->");
        Close("</div>");
    }

    // Writes a script element with one function in it. The number in id ties the config variable
    // to the loop that reads it; the section the script looks up has the same number but need not
    // exist in the page.
    void ScriptBlock()
    {
        const QByteArray id = Number();
        Line("<script type=\"text/javascript\">");
        Line("// " + Sentence(5));
        Line("var config" + id + " = { name: \"" + FRandom.Pick(Nouns) + "\", items: [" + Number() +
             ", " + Number() + ", " + Number() + "], enabled: true };");
        Open("function " + Name() + "(event, target) {");
        Line("var i, total = 0, text = '" + Sentence(2) + "';");
        Open("for (i = 0; i < config" + id + ".items.length; i++) {");
        Open("if (config" + id + ".items[i] > " + Number() + ") {");
        Line("total += config" + id + ".items[i] * " + Number() + ";");
        Close("} else {");
        // As in PhpStatements, the else line has closed one level and opens another.
        ++FIndent;
        Line("text = text.replace(/[a-z]+/g, \"x\");");
        Close("}");
        Close("}");
        Line("/* " + Sentence(4) + " */");
        Line("document.getElementById('section-" + id + "').innerHTML = '<b>' + total + '</b>';");
        Line("return total;");
        Close("}");
        Line("</script>");
    }

    // Serves both a style sheet, one call per block, and StyleBlock inside a page. It writes at
    // the current level, so the rules are indented only within a style element.
    void CssRule()
    {
        const QByteArray id = Number();
        Line(".panel-" + id + " > h2, #section-" + id + " a" + FRandom.Pick(CssPseudo) + ", ." +
             FRandom.Pick(Nouns) + "-" + FRandom.Pick(Nouns) + " {");
        ++FIndent;
        // Between 2 and 6 declarations. The same property can come up more than once in a rule.
        for (int p = 0, n = 2 + FRandom.Below(5); p < n; ++p) {
            // The bound comes from the table's own size, so a new property needs no change here.
            const TCssProperty &property = CssProperties[FRandom.Below(
                static_cast<int>(sizeof CssProperties / sizeof CssProperties[0]))];
            Line(QByteArray(property.Name) + ": " + property.Values[FRandom.Below(3)] +
                 (FRandom.Chance(5) ? " !important;" : ";"));
        }
        if (FRandom.Chance(20))
            Line("font-family: \"Helvetica Neue\", Arial, sans-serif;");
        Close("}");
        if (FRandom.Chance(10)) {
            Open("@media screen and (max-width: " + Number() + "px) {");
            Line("." + QByteArray(FRandom.Pick(Nouns)) + " { display: none; }");
            Close("}");
        }
        if (FRandom.Chance(15))
            Line("/* " + Sentence(5) + " */");
    }

    void StyleBlock()
    {
        Line("<style type=\"text/css\">");
        ++FIndent;
        for (int r = 0, n = 1 + FRandom.Below(3); r < n; ++r)
            CssRule();
        --FIndent;
        Line("</style>");
    }

    void Paragraph()
    {
        // Between 2 and 7 lines of 8 to 15 words each, so line is never empty when its first byte
        // is read below.
        for (int l = 0, n = 2 + FRandom.Below(6); l < n; ++l) {
            QByteArray line = Sentence(8 + FRandom.Below(8));
            // Only the bytes 'a' to 'z' are changed, and 32 less is their capital. The first byte
            // of a word outside ASCII is out of that range and stays, as changing it would break
            // the UTF-8 sequence.
            line[0] = static_cast<char>(line[0] >= 'a' && line[0] <= 'z' ? line[0] - 32 : line[0]);
            Line(line + (FRandom.Chance(70) ? "." : ","));
        }
        Line("");
    }

    // Fills up to exactly bytes more bytes inside a comment of the kind's own syntax (or with
    // words for plain text), in lines of ordinary length.
    void Filler(qint64 bytes, const QByteArray &open, const QByteArray &close)
    {
        const QByteArray eol = "\r\n";
        // Too little room for even an empty comment, so spaces make up the size. For CSS the least
        // is 2 + 3 + 2 = 7 bytes: 6 give six spaces, 7 give a comment without words. With 0
        // nothing is added.
        if (bytes < open.size() + close.size() + eol.size()) {
            Out.append(QByteArray(bytes, ' '));
            return;
        }
        // From here on, positions are sizes of Out as a whole, not counts from the start of the
        // filler.
        const qint64 target = Out.size() + bytes;
        Out += open;
        // The comment's end and the last line break are kept back, so the words may fill up to
        // here and no further.
        const qint64 bodyEnd = target - close.size() - eol.size();
        int column = 0;
        // Each pass adds at least one byte and none goes past bodyEnd, so the loop ends exactly on
        // it. The word is drawn before the branch is chosen, so a pass that breaks the line uses
        // up a word it does not write.
        while (Out.size() < bodyEnd) {
            const QByteArray word = FRandom.Pick(Words);
            if (column > 70 && Out.size() + eol.size() <= bodyEnd) {
                Out += eol;
                column = 0;
            } else if (Out.size() + 1 + word.size() <= bodyEnd) {
                Out += ' ' + word;
                column += 1 + static_cast<int>(word.size());
            } else {
                // Neither a break nor the next word fits, and spaces take the rest. With 4 bytes
                // left, "shop" would need 5 with its space, so four spaces are written and the
                // loop is done.
                Out.append(QByteArray(bodyEnd - Out.size(), ' '));
            }
        }
        Out += close;
        Out += eol;
    }

    // Lets GenerateWebFile choose its blocks from the same sequence that fills them.
    int Random(int n) { return FRandom.Below(n); }

private:
    TRandom FRandom;
    int FIndent = 0;
};

QByteArray PhpHeader()
{
    return "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
           "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\r\n"
           "<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\r\n"
           "<head>\r\n"
           "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />\r\n"
           "<title><?php echo $title; ?></title>\r\n"
           "<link rel=\"stylesheet\" type=\"text/css\" href=\"/css/site.css\" />\r\n"
           "</head>\r\n"
           "<body class=\"page\">\r\n";
}

// The end matters for PHP pages alone. The unfinished form leaves the function and its loop open
// and stops right after a semicolon, two tabs deep.
QByteArray PhpTail(TWebFileEnd end)
{
    if (end == TWebFileEnd::Closed)
        return "</body>\r\n</html>\r\n";
    return "<?php\r\n"
           "function summary($rows, $limit = 10)\r\n"
           "{\r\n"
           "\tforeach ($rows as $key => $row) {\r\n"
           "\t\t$total = count($rows) * $limit;";
}

} // namespace

// Puts a file together from a fixed header, random blocks, a filler and a fixed tail. The first
// two and the tail have the sizes they happen to have, and the filler takes up the difference,
// which is what makes the total exact.
QByteArray GenerateWebFile(qint64 size, TWebFileKind kind, TWebFileEnd end)
{
    if (size < 0)
        throw std::invalid_argument("negative size");
    // The size is not part of the seed, so files of one kind begin with the same blocks and a
    // larger one simply goes on for longer.
    TWebFileWriter w(0x5EED0000u + static_cast<uint64_t>(kind));
    // The extra 64 KB gives room for the last block, which is written in full before it is found
    // not to fit.
    w.Out.reserve(size + qint64{64} * 1024);

    // For plain text all four stay empty, so the filler there is bare words with a line break at
    // the end.
    QByteArray header, tail, open, close;
    switch (kind) {
    case TWebFileKind::Php:
        header = PhpHeader();
        tail = PhpTail(end);
        open = "<!--";
        close = " -->";
        break;
    case TWebFileKind::Css:
        header = "@charset \"utf-8\";\r\n/* Site styles */\r\n";
        open = "/*";
        close = " */";
        break;
    case TWebFileKind::PlainText:
        break;
    }
    // No room for the fixed parts, so the file is only spaces of the right length. The CSS header
    // has 38 bytes: a size of 37 gives spaces, and 38 gives just the header.
    if (header.size() + tail.size() > size)
        return QByteArray(size, ' ');
    w.Out += header;

    // Whole blocks while they fit; the one that does not is taken back, and a comment fills the
    // rest.
    const qint64 blocksEnd = size - tail.size();
    for (;;) {
        // Where this block begins, and where Out is cut if the block proves too long.
        const qsizetype mark = w.Out.size();
        switch (kind) {
        case TWebFileKind::Php: {
            // Of 100 draws, 40 give a PHP class, 32 HTML, 14 a script and 14 a style element.
            const int r = w.Random(100);
            if (r < 40)
                w.PhpClass();
            else if (r < 72)
                w.HtmlBlock();
            else if (r < 86)
                w.ScriptBlock();
            else
                w.StyleBlock();
            break;
        }
        case TWebFileKind::Css:
            w.CssRule();
            break;
        case TWebFileKind::PlainText:
            w.Paragraph();
            break;
        }
        // A block that ends exactly at the limit stays. The next one then overshoots and is taken
        // back, which leaves the filler 0 bytes.
        if (w.Out.size() > blocksEnd) {
            w.Out.truncate(mark);
            break;
        }
    }
    // Never negative, since the loop leaves Out no longer than blocksEnd. With a size of 10000 and
    // the closed tail of 18 bytes, blocks that end at 9700 leave 282 bytes to fill.
    w.Filler(size - tail.size() - w.Out.size(), open, close);
    w.Out += tail;
    return w.Out;
}
