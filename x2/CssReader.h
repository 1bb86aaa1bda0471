#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// CSS read as a browser's tokenizer reads it: where its strings, comments, escapes, names and
// url() end. Every reader of CSS in the toolkit (the url finder, the content filter's judge and
// splitter, the rule parser) asks here, so that none of them sees a string or comment end where
// another does not.

// Letters, digits, "-", "_" and anything beyond ASCII: what a name is made of, besides escapes.
bool IsCssNameCharacter(QChar c);

// Where the comment that opens ("/*") at the position ends: after its "*/", else at the end of
// the text.
qsizetype CssCommentEnd(const QString& css, qsizetype at);

// Where the "<!--" or "-->" that starts at the position ends, as a reader's tokenizer takes them
// for tokens of their own (CDO and CDC), which a sheet's top level skips: old pages hid their
// sheets from browsers without CSS inside them. The position itself when neither starts there.
qsizetype CssCdoCdcEnd(const QString& css, qsizetype at);

// Where the string whose quote stands at the position ends: after its closing quote; or, unclosed,
// at an unescaped line break or the end of the text. An escape belongs to the string, an escaped
// line break continues it. When text is given, the string's characters are appended to it, escapes
// decoded. Closed tells whether the closing quote came.
qsizetype CssStringEnd(const QString& css, qsizetype at, QString* text = nullptr, bool* closed = nullptr);

// Reads the escape whose "\" stands at the position: one to six hex digits and one blank after
// them name a code point (one that cannot stand in a text gives U+FFFD), any other character
// stands for itself. Appends the character and returns the position after the escape; a "\"
// that ends the text is taken as itself.
qsizetype ReadCssEscape(const QString& css, qsizetype at, QString& out);

// Where the run of name characters and escapes that starts at the position ends; the run, escapes
// decoded, goes to name.
qsizetype CssNameEnd(const QString& css, qsizetype at, QString& name);

// Reads the address of a url() whose "(" ends before the position; returns where the url() ends
// (after its ")"). A reader ignores the whole url() when a bare address holds a quote, a "(" or a
// blank before its end, or when anything but blanks follows a quoted one: address stays empty
// then.
qsizetype CssUrlEnd(const QString& css, qsizetype at, QString& address);

// The items of a comma-separated value ("url(a.woff2) format('woff2'), local(Quay)") as a reader
// parts them: a comma inside a string, parentheses or after a "\" parts nothing. Each item as
// written, its blanks included.
QStringList SplitCssCommaList(const QString& value);

// Where the ")" that closes the "(" at the position stands, parentheses nested inside counted;
// -1 when the text ends first.
qsizetype CssClosingParenthesis(const QString& css, qsizetype open);

// A component of a value as blanks part it ("bold", "12px/1.4", "'Trebuchet MS',"): where it
// starts and its text; a blank inside a string or parentheses parts nothing.
struct CssComponent
{
    qsizetype start;
    QString text;
};
std::vector<CssComponent> CssComponents(const QString& value);
