#include "AnswerOptions.h"

#include "TextUtils.h"

#include <QRegularExpression>

namespace {
// One line break convention for "^" and "$": CR, LF and CR LF all end a line.
QRegularExpression optionRegex(const QString& pattern, bool lazy)
{
    QRegularExpression::PatternOptions options = QRegularExpression::CaseInsensitiveOption |
                                                 QRegularExpression::DotMatchesEverythingOption |
                                                 QRegularExpression::MultilineOption;
    if (lazy)
        options |= QRegularExpression::InvertedGreedinessOption;
    return QRegularExpression(QStringLiteral("(*ANYCRLF)") + pattern, options);
}

QString trimmed(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 32)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}
} // namespace

QString OptionMarkerClass(int n)
{
    if (n < 1 || n > 6)
        return QString::number(n);
    static const QString cyrillic = QStringLiteral("абвгде");
    static const QString latin = QStringLiteral("abcdef");
    const QChar c = cyrillic[n - 1];
    const QChar l = latin[n - 1];
    return QLatin1Char('[') + QString::number(n) + c + c.toUpper() + l + l.toUpper() + QLatin1Char(']');
}

int CountOptions(const QString& text)
{
    for (int n = 6; n >= 1; --n) {
        const QRegularExpression re =
            optionRegex(QStringLiteral("^\\s*(") + OptionMarkerClass(n) + QStringLiteral(")\\)"), false);
        if (re.match(text).hasMatch())
            return n;
    }
    return 0;
}

QString QuestionStem(const QString& text)
{
    const QRegularExpression re = optionRegex(QStringLiteral("^(.+)^") + OptionMarkerClass(1) + QStringLiteral("\\)"), false);
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() ? trimmed(m.captured(1)) : QString();
}

QString ExtractOption(const QString& text, int n)
{
    const QRegularExpression re =
        optionRegex(QStringLiteral("^\\s*(") + OptionMarkerClass(n) + QStringLiteral("\\)(.+))$"), true);
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() ? m.captured(0) : QString();
}

QString TagOption(const QString& text, int n, const QString& tag)
{
    const QRegularExpression re =
        optionRegex(QStringLiteral("^\\s*(") + OptionMarkerClass(n) + QStringLiteral("\\)(.+))$"), true);
    QString result;
    qsizetype from = 0;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        result += text.mid(from, m.capturedStart() - from);
        result += QLatin1Char('<') + tag + QLatin1Char('>') + m.captured(1) + QStringLiteral("</") + tag + QLatin1Char('>');
        from = m.capturedEnd();
    }
    result += text.mid(from);
    return LineBreaksToHtml(trimmed(result));
}
