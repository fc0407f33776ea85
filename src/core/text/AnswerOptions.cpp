#include "AnswerOptions.h"

#include <QRegularExpression>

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
    static const QRegularExpression::PatternOptions options = QRegularExpression::CaseInsensitiveOption |
                                                              QRegularExpression::DotMatchesEverythingOption |
                                                              QRegularExpression::MultilineOption;
    for (int n = 6; n >= 1; --n) {
        const QRegularExpression re(QStringLiteral("(*ANYCRLF)^\\s*(") + OptionMarkerClass(n) + QStringLiteral(")\\)"), options);
        if (re.match(text).hasMatch())
            return n;
    }
    return 0;
}
