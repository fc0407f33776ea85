#pragma once

#include <QString>
#include <QVariant>

namespace zarvic::core {

// Conversions of the loosely typed values of content records. None of them throws.
namespace Variants {
// A null value (distinct from an unassigned, invalid QVariant).
QVariant null();
bool isNull(const QVariant& value);
// Unassigned, null or a list/array.
bool isEmptyLike(const QVariant& value);
// 0 for unassigned, null, arrays and values that do not convert; numeric text is parsed
// (C or the user's locale); fractional numbers go to the nearest integer, halves to even.
int toInt(const QVariant& value);
double toDouble(const QVariant& value);
// Empty for unassigned, null and arrays; integers in decimal; booleans True/False.
QString toText(const QVariant& value);
// Equality of ids: unassigned equals only unassigned, null only null; numbers compare by
// value, texts exactly; a comparison that does not apply counts as unequal.
bool equal(const QVariant& a, const QVariant& b);
// Rounds to the nearest integer, halves to the even neighbour (62.5 -> 62, 87.5 -> 88).
// Not a number gives 0; values beyond the 64-bit range give its nearest end.
qint64 roundHalfEven(double value);
} // namespace Variants

} // namespace zarvic::core
