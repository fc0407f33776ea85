/*
 * Converts between plain text, HTML fragments and single display lines, decodes URL escapes,
 * splits URLs into their parts, and turns date-times into day numbers and back. The functions keep
 * no state and each works only on its arguments. The HTML helpers build on one another: htmlToLine
 * calls htmlToText, which ends in stripTags. The date texts go through daysToDateTime and the
 * locale chosen in shortDate.
 */
#include "core/text/TextUtils.h"

#include <QDir>
#include <QLocale>
#include <QStandardPaths>
#include <algorithm>
#include <cmath>

namespace zarvic::core {

QString urlDecode(const QString& text)
{
    QString in = text;
    // Plus signs are turned into spaces before the escapes are read, so an escaped "%2B" still
    // comes out as a literal "+".
    in.replace(QLatin1Char('+'), QLatin1Char(' '));
    QString out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] != QLatin1Char('%')) {
            out += in[i];
            continue;
        }
        const QString hex = in.mid(i + 1, 2);
        auto digit = [](QChar c) {
            const char16_t u = c.unicode();
            return (u >= '0' && u <= '9')   ? int(u - '0')
                   : (u >= 'a' && u <= 'f') ? int(u - 'a' + 10)
                   : (u >= 'A' && u <= 'F') ? int(u - 'A' + 10)
                                            : -1;
        };
        // Both characters after "%" must be hexadecimal digits; for example "a%41b" gives "a",
        // then code 65 ("A"), then "b".
        if (hex.size() == 2 && digit(hex[0]) >= 0 && digit(hex[1]) >= 0) {
            const int code = digit(hex[0]) * 16 + digit(hex[1]);
            // A "%00" escape adds nothing, so the result never holds a NUL character.
            if (code >= 1)
                out += QChar(char16_t(code));
        }
        // Skips the two characters after "%" whether they were valid or not, and fewer at the end
        // of the text: for "%4" at the end only the "4" is skipped. The loop's ++i then steps past
        // the last of them.
        i += std::min<qsizetype>(2, in.size() - i - 1);
    }
    return out;
}

QString lineBreaksToHtml(const QString& text)
{
    QString s = text;
    // Each CR LF pair is first folded into one CR so that it gives a single "<br>"; lone LFs are
    // then turned into CR, and every CR becomes the tag.
    s.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    s.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    s.replace(QLatin1Char('\r'), QLatin1String("<br>"));
    return s;
}

bool isHtmlText(const QString& text)
{
    // Upper-casing a copy lets the tags match in any letter case.
    const QString upper = text.toUpper();
    return upper.contains(QLatin1String("</P>")) || upper.contains(QLatin1String("</UL>")) ||
           upper.contains(QLatin1String("</DIV>")) || upper.contains(QLatin1String("<BR>"));
}

QString textToHtml(const QString& text)
{
    return isHtmlText(text) ? text : lineBreaksToHtml(text);
}

QString stripTags(const QString& text)
{
    // One pass: what lies outside the tags is copied once, however many tags there are.
    QString s;
    s.reserve(text.size());
    qsizetype from = 0;
    for (;;) {
        const qsizetype open = text.indexOf(QLatin1Char('<'), from);
        if (open < 0) {
            s.append(QStringView(text).mid(from));
            break;
        }
        s.append(QStringView(text).mid(from, open - from));
        const qsizetype close = text.indexOf(QLatin1Char('>'), open + 1);
        // An unclosed "<" ends the copy, so everything from it on is dropped.
        if (close < 0)
            break;
        from = close + 1;
    }
    // The entities are replaced only after the tags are gone, so a "<" or ">" that an entity
    // produces is never taken for part of a tag.
    s.replace(QLatin1String("&amp;"), QLatin1String("&"), Qt::CaseInsensitive);
    s.replace(QLatin1String("&nbsp;"), QLatin1String(" "), Qt::CaseInsensitive);
    return s;
}

QString oneLine(const QString& text, qsizetype maxChars)
{
    QString line;
    line.reserve(std::min(text.size(), maxChars));
    // Set when a run of whitespace follows visible text; one space is written only when the next
    // visible character comes, so leading and trailing blanks never reach the line.
    bool blank = false;
    for (const QChar c : text) {
        if (c.isSpace()) {
            blank = !line.isEmpty();
            continue;
        }
        // Checks whether the character, plus the pending space if there is one, would exceed the
        // limit. For example, "ab  cdefg" with maxChars 5 builds "ab cd", and at "e" it is cut to
        // "ab c" and gets "…" added, which gives 5 characters.
        if (line.size() + (blank ? 2 : 1) > maxChars) {
            line.truncate(std::max<qsizetype>(0, std::min(line.size(), maxChars - 1)));
            // Drops a trailing space so that "…" follows a word. It also drops a lone high
            // surrogate so that a surrogate pair is never split.
            while (!line.isEmpty() &&
                   (line.back() == QLatin1Char(' ') || line.back().isHighSurrogate()))
                line.chop(1);
            line.append(QChar(0x2026));
            break;
        }
        if (blank)
            line.append(QLatin1Char(' '));
        blank = false;
        line.append(c);
    }
    return line;
}

QString htmlToText(const QString& text)
{
    QString s = text;
    // Source line breaks count as blanks, as they do in HTML, so only the block-ending tags below
    // produce CR LF.
    s.replace(QLatin1String("\r\n"), QLatin1String(" "));
    s.replace(QLatin1String("&nbsp;"), QLatin1String(" "), Qt::CaseInsensitive);
    s.replace(QLatin1String("&amp;"), QLatin1String("&"), Qt::CaseInsensitive);
    for (const char* tag : {"<br>", "</p>", "</tr>", "</div>", "</li>"})
        s.replace(QLatin1String(tag), QLatin1String("\r\n"), Qt::CaseInsensitive);
    return stripTags(s);
}

QString trimControls(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Every code up to 32 (the space and all C0 controls) is trimmed from both ends.
    while (begin < end && text[begin].unicode() <= 32)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

QString htmlToLine(const QString& text)
{
    QString s = htmlToText(text);
    // The CR LF pairs made from block-ending tags become spaces, so the whole fragment ends up on
    // one line.
    s.replace(QLatin1String("\r\n"), QLatin1String(" "));
    return trimControls(s);
}

namespace {
const QDateTime& epoch()
{
    // Day 0 is midnight of 30 December 1899, local time; 1 January 1900 at noon gives 2.5.
    static const QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
    return base;
}
} // namespace

double dateTimeToDays(const QDateTime& moment)
{
    // The date and time are rebuilt without the moment's time zone, so its wall-clock reading is
    // measured against the local epoch.
    const QDateTime local(moment.date(), moment.time());
    return double(epoch().msecsTo(local)) / 86400000.0;
}

QDateTime daysToDateTime(double days)
{
    // Rounds to the nearest millisecond, so that fractions which carry floating-point error still
    // land on whole milliseconds.
    return epoch().addMSecs(qint64(std::llround(days * 86400000.0)));
}

double nowDays()
{
    return dateTimeToDays(QDateTime::currentDateTime());
}

QString timeToText(double moment)
{
    return daysToDateTime(moment).time().toString(QStringLiteral("HH:mm"));
}

QString shortDate(const QDate& date)
{
    // The program speaks Russian: without a locale of the user's own, dates are written the Russian
    // way.
    QLocale locale = QLocale::system();
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::Russian, QLocale::Russia);
    return locale.toString(date, QLocale::ShortFormat);
}

QString dateTimeToText(double moment)
{
    if (moment == 0.0)
        return QString();
    const double whole = std::floor(moment);
    // A time part under half a second counts as none, so a day number rounded near midnight shows
    // only its date.
    const bool hasTime = std::fabs(moment - whole) * 86400.0 >= 0.5;
    const QString date = shortDate(daysToDateTime(moment).date());
    if (!hasTime)
        return date;
    // Day numbers under 1 are treated as a bare time of day: 0.25 gives "06:00".
    if (whole == 0.0)
        return timeToText(moment);
    return date + QLatin1Char(' ') + timeToText(moment);
}

UrlParts splitUrl(const QString& url)
{
    UrlParts parts;
    QString rest = url;
    const qsizetype scheme = rest.indexOf(QLatin1String("://"));
    if (scheme >= 0) {
        parts.protocol = rest.left(scheme);
        rest = rest.mid(scheme + 3);
        const qsizetype slash = rest.indexOf(QLatin1Char('/'));
        if (slash >= 0) {
            parts.host = rest.left(slash);
            rest = rest.mid(slash + 1);
            // The port is split off only when a host was found after "://".
            const qsizetype colon = parts.host.indexOf(QLatin1Char(':'));
            if (colon >= 0) {
                parts.port = parts.host.mid(colon + 1);
                parts.host = parts.host.left(colon);
            }
        }
    }
    // The anchor is cut first, so a "?" after "#" stays inside it: "a#b?c" has path "a" and anchor
    // "b?c".
    const qsizetype hash = rest.indexOf(QLatin1Char('#'));
    if (hash >= 0) {
        parts.anchor = rest.mid(hash + 1);
        rest = rest.left(hash);
    }
    const qsizetype question = rest.indexOf(QLatin1Char('?'));
    if (question >= 0) {
        parts.query = rest.mid(question + 1);
        rest = rest.left(question);
    }
    parts.path = rest;
    return parts;
}

QString localDataFolder()
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (path.isEmpty())
        return QString();
    // The trailing "/" lets callers append file names directly.
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

} // namespace zarvic::core
