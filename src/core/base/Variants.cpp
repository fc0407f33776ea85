/*
 * Converts loosely typed QVariant values by sorting them into unassigned, null, list, numeric and
 * other kinds. Unassigned, null and list values give zero or empty text, and numeric kinds convert
 * directly. Anything else goes through its text, parsed as an integer, then as a C-locale number,
 * then as a number in the user's locale. Booleans count as numbers, except that toInt gives -1 for
 * true.
 */
#include "core/base/Variants.h"

#include <QDateTime>
#include <QLocale>
#include <cmath>
#include <limits>

namespace zarvic::core {

namespace {
bool isNumeric(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    // Bool counts as numeric, so equal(true, 1) holds through the double comparison.
    case QMetaType::Bool:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

bool parseNumber(const QString& text, double& out)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    // Integers are tried first. "3.5" falls through to the C-locale double, and "3,5" to the
    // system locale when its decimal mark is a comma; infinities and NaN are refused.
    const qlonglong i = t.toLongLong(&ok);
    if (ok) {
        out = double(i);
        return true;
    }
    out = t.toDouble(&ok);
    if (ok)
        return std::isfinite(out);
    out = QLocale::system().toDouble(t, &ok);
    return ok && std::isfinite(out);
}
} // namespace

namespace Variants {
QVariant null()
{
    return QVariant::fromValue(nullptr);
}

bool isNull(const QVariant& value)
{
    // A default QVariant is invalid and therefore not null; only a value holding nullptr, as made
    // by null(), is.
    return value.isValid() && value.typeId() == QMetaType::Nullptr;
}

bool isEmptyLike(const QVariant& value)
{
    if (!value.isValid() || isNull(value))
        return true;
    const int t = value.typeId();
    return t == QMetaType::QVariantList || t == QMetaType::QStringList ||
           t == QMetaType::QByteArrayList;
}

qint64 roundHalfEven(double value)
{
    if (!std::isfinite(value))
        return 0;
    // Beyond the 64-bit range the conversion is undefined: such values stop at its ends.
    constexpr double kLimit = 9223372036854775808.0; // 2^63
    // 2^63 itself lies above the largest qint64, so >= is needed here, while -2^63 is
    // representable and only values below it clamp. Example: -2.5 rounds to -2.
    if (value >= kLimit)
        return std::numeric_limits<qint64>::max();
    if (value < -kLimit)
        return std::numeric_limits<qint64>::min();
    return qint64(std::nearbyint(value)); // the default rounding mode is to nearest, ties to even
}

double toDouble(const QVariant& value)
{
    if (isEmptyLike(value))
        return 0.0;
    if (isNumeric(value))
        return value.toDouble();
    if (value.typeId() == QMetaType::QDateTime) {
        // Date-times count days from 1899-12-30, with the time as a fraction: 1900-01-01 12:00
        // gives 2.5.
        const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
        return double(epoch.msecsTo(value.toDateTime())) / 86400000.0;
    }
    double d = 0.0;
    return parseNumber(value.toString(), d) ? d : 0.0;
}

int toInt(const QVariant& value)
{
    if (isEmptyLike(value))
        return 0;
    const int t = value.typeId();
    if (t == QMetaType::Int)
        return value.toInt();
    if (t == QMetaType::Bool)
        return value.toBool() ? -1 : 0;
    double d = 0.0;
    if (isNumeric(value))
        d = value.toDouble();
    else if (!parseNumber(value.toString(), d))
        return 0;
    const qint64 r = roundHalfEven(d);
    // Results outside the int range give 0 rather than the nearest end: 3e9 gives 0, and "2.5"
    // gives 2.
    if (r < std::numeric_limits<int>::min() || r > std::numeric_limits<int>::max())
        return 0;
    return int(r);
}

QString toText(const QVariant& value)
{
    if (isEmptyLike(value))
        return QString();
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        // Fifteen significant digits hide binary noise: 0.1 + 0.2 prints as "0.3".
        return QString::number(value.toDouble(), 'g', 15);
    default:
        return value.toString();
    }
}

bool equal(const QVariant& a, const QVariant& b)
{
    if (!a.isValid() || !b.isValid())
        return !a.isValid() && !b.isValid();
    if (isNull(a) || isNull(b))
        return isNull(a) && isNull(b);
    if (a.typeId() == QMetaType::Int && b.typeId() == QMetaType::Int)
        return a.toInt() == b.toInt();
    if (isNumeric(a) && isNumeric(b))
        return a.toDouble() == b.toDouble();
    if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString)
        return a.toString() == b.toString();
    if (isNumeric(a) || isNumeric(b)) {
        double x = 0, y = 0;
        // A number compared with text parses the text, so 5 equals " 5 ". Text that is no number
        // compares unequal, as do two values that are neither numeric nor text.
        const bool okA = isNumeric(a) ? (x = a.toDouble(), true) : parseNumber(a.toString(), x);
        const bool okB = isNumeric(b) ? (y = b.toDouble(), true) : parseNumber(b.toString(), y);
        return okA && okB && x == y;
    }
    return false;
}
} // namespace Variants

} // namespace zarvic::core
