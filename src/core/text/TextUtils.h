#pragma once

#include <QDateTime>
#include <QString>

namespace zarvic::core {

// text, HTML, URL and date helpers shared by the pages and windows.

// "+" becomes a space; "%XY" becomes the character with that Latin-1 code (nothing for 0 or
// for non-hexadecimal digits; the three characters are consumed either way).
QString urlDecode(const QString& text);
// CR LF, lone LF and lone CR each become "<br>".
QString lineBreaksToHtml(const QString& text);
// The text, upper-cased, contains "</P>", "</UL>", "</DIV>" or "<BR>".
bool isHtmlText(const QString& text);
// Unchanged when isHtmlText, else lineBreaksToHtml.
QString textToHtml(const QString& text);
// Removes every "<...>" (a "<" without ">" is removed with the rest of the text), then "&amp;"
// -> "&" and "&nbsp;" -> " " in any letter case.
QString stripTags(const QString& text);
// A text as one line of a tree or a list: every run of blanks, tabs and line breaks becomes
// one space, the ends are trimmed, and a text longer than `maxChars` is cut there and ends
// in "…". Reads no further into `text` than the line needs.
constexpr qsizetype kLabelChars = 256;
QString oneLine(const QString& text, qsizetype maxChars = kLabelChars);
// Block ends into CR LF, entities into characters, then stripTags.
QString htmlToText(const QString& text);
// The text without the characters up to and including the blank (control characters too) at
// both ends.
QString trimControls(const QString& text);
// htmlToText on one line, trimmed.
QString htmlToLine(const QString& text);

// Day numbers: whole days since 30 December 1899 plus the time of day as a fraction.
double dateTimeToDays(const QDateTime& moment);
QDateTime daysToDateTime(double days);
double nowDays();
// "09:05" for the time of day of a day number.
QString timeToText(double moment);
// Empty for 0; the short date, a blank and timeToText; or only one of them when the other is 0.
QString dateTimeToText(double moment);
// The short date of the user's locale.
QString shortDate(const QDate& date);

struct UrlParts
{
    QString protocol;
    QString host;
    QString port;
    QString path;
    QString query;
    QString anchor;
};
// "p://h:80/a/b?x=1#y" -> p, h, 80, a/b, x=1, y. Without a "/" after "://" there is no host
// ("doc://15813" has the path 15813).
UrlParts splitUrl(const QString& url);

// The user's local data folder with a trailing "/" (empty when it cannot be found).
QString localDataFolder();

} // namespace zarvic::core
