#include "core/text/AnswerOptions.h"

#include "core/text/TextUtils.h"

#include "core/text/TextUtils.h"

#include <QRegularExpression>
#include <vector>

namespace zarvic::core {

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

// The compiled patterns of options 1 to 6, made once: compiling a pattern (with PCRE's JIT)
// costs far more than matching it, and assembling a test counts the options of every question.
enum PatternKind
{
    kMarker,
    kOptionLine,
    kPatternKinds
};

// kMarker: a line that starts with the marker of option n; kOptionLine: such a line, whole.
QString patternOf(PatternKind kind, int n)
{
    if (kind == kMarker)
        return QStringLiteral("^\\s*(") + optionMarkerClass(n) + QStringLiteral(")\\)");
    return QStringLiteral("^\\s*(") + optionMarkerClass(n) + QStringLiteral("\\)(.+))$");
}

// The pattern for option n: from the cache for 1 to 6, else compiled into `scratch`.
const QRegularExpression& optionPattern(PatternKind kind, int n, QRegularExpression& scratch)
{
    static const std::vector<QRegularExpression> cache = [] {
        std::vector<QRegularExpression> patterns;
        for (int k = 0; k < kPatternKinds; ++k) {
            for (int i = 1; i <= 6; ++i)
                patterns.push_back(optionRegex(patternOf(PatternKind(k), i), k == kOptionLine));
        }
        return patterns;
    }();
    if (n >= 1 && n <= 6)
        return cache[size_t(kind * 6 + n - 1)];
    scratch = optionRegex(patternOf(kind, n), kind == kOptionLine);
    return scratch;
}

} // namespace

QString optionMarkerClass(int n)
{
    if (n < 1 || n > 6)
        return QString::number(n);
    static const QString cyrillic = QStringLiteral("абвгде");
    static const QString latin = QStringLiteral("abcdef");
    const QChar c = cyrillic[n - 1];
    const QChar l = latin[n - 1];
    return QLatin1Char('[') + QString::number(n) + c + c.toUpper() + l + l.toUpper() +
           QLatin1Char(']');
}

int countOptions(const QString& text)
{
    QRegularExpression scratch;
    for (int n = 6; n >= 1; --n) {
        if (optionPattern(kMarker, n, scratch).match(text).hasMatch())
            return n;
    }
    return 0;
}

QString questionStem(const QString& text)
{
    static const QRegularExpression re =
        optionRegex(QStringLiteral("^(.+)^") + optionMarkerClass(1) + QStringLiteral("\\)"), false);
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() ? trimControls(m.captured(1)) : QString();
}

QString extractOption(const QString& text, int n)
{
    QRegularExpression scratch;
    const QRegularExpressionMatch m = optionPattern(kOptionLine, n, scratch).match(text);
    return m.hasMatch() ? m.captured(0) : QString();
}

QString tagOption(const QString& text, int n, const QString& tag)
{
    QRegularExpression scratch;
    const QRegularExpression& re = optionPattern(kOptionLine, n, scratch);
    QString result;
    qsizetype from = 0;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        result += text.mid(from, m.capturedStart() - from);
        result += QLatin1Char('<') + tag + QLatin1Char('>') + m.captured(1) + QStringLiteral("</") +
                  tag + QLatin1Char('>');
        from = m.capturedEnd();
    }
    result += text.mid(from);
    return lineBreaksToHtml(trimControls(result));
}

} // namespace zarvic::core
