// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

// What a generated file holds.
enum class TWebFileKind {
    // A PHP page: HTML with attributes around PHP classes, nested functions, closures, arrays,
    // strings and comments, with <script> and <style> blocks in between.
    Php,
    // A style sheet: rules, selectors, at-rules and comments.
    Css,
    // Prose in paragraphs, nothing for a lexer to find.
    PlainText,
};

// Where a PHP page stops.
enum class TWebFileEnd {
    // After </html> and a last line break, as a finished page does.
    Closed,
    // Inside a PHP function body, on an indented statement line with no line break after it:
    // a key typed at the end lands in PHP code, and Enter there indents.
    InsidePhp,
};

// Makes a file of exactly size bytes with CR LF line ends. The same arguments give the same
// bytes on every run and every machine.
QByteArray GenerateWebFile(qint64 size, TWebFileKind kind = TWebFileKind::Php,
                           TWebFileEnd end = TWebFileEnd::Closed);
