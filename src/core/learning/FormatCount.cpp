/*
 * Formats a count with the noun form chosen by the last two digits of its absolute value, after
 * rendering the number with the system locale's digit grouping.
 */
#include "core/learning/FormatCount.h"

#include <QLocale>
#include <cstdlib>

namespace zarvic::core {

QString formatCount(int n, const QString& one, const QString& few, const QString& many)
{
    // Zero bypasses the locale and is always written as "0".
    QString number = QStringLiteral("0");
    if (n != 0) {
        QLocale locale = QLocale::system();
        locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
        number = locale.toString(qlonglong(n)).replace(QLatin1Char('.'), QLatin1Char(' '));
    }
    // Widening to long long before llabs keeps the most negative int from overflowing.
    const long long a = std::llabs(static_cast<long long>(n));
    int d = int(a % 10);
    const int t = int((a % 100) / 10);
    // Teens take `many`: for 12, t is 1, so d is reset to 0.
    if (t == 1)
        d = 0;
    const QString& noun = d == 1 ? one : (d >= 2 && d <= 4 ? few : many);
    return number + QLatin1Char(' ') + noun;
}

} // namespace zarvic::core
