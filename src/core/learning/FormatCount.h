#pragma once

#include <QString>

namespace zarvic::core {

// A number and the Russian form of a noun that goes with it: `one` after 1, 21, 101 (not 11),
// `few` after 2-4, 22-24 (not 12-14), `many` otherwise. Digits are grouped by the user's
// thousands separator (a full stop becomes a blank).
QString formatCount(int n, const QString& one, const QString& few, const QString& many);

} // namespace zarvic::core
