#pragma once

#include <QString>

namespace zarvic::core {

// answer options are lines of a question's text that start with a marker and ")": option n
// (1..6) is marked by the digit n, the n-th letter of "абвгде" or of "abcdef", in either case.

// "[1аАaA]" for 1 .. "[6еЕfF]" for 6; any other n gives n in decimal.
QString optionMarkerClass(int n);
// The highest n (6 down to 1) for which a line starts, after white space, with its marker and
// ")"; 0 when none does.
int countOptions(const QString& text);
// The question without its answer lines: the text before the last line that starts with the
// marker of option 1 and ")", trimmed; empty when there is no such line.
QString questionStem(const QString& text);
// The first line of option n, with the white space before its marker; empty when none.
QString extractOption(const QString& text, int n);
// Every line of option n wrapped in <tag>...</tag> (marker and text, without the white space
// before it); the result trimmed and its line breaks turned into "<br>".
QString tagOption(const QString& text, int n, const QString& tag);

} // namespace zarvic::core
