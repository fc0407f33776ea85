#pragma once

#include <QByteArray>
#include <QString>

namespace zarvic::core {

// "The ANSI code page" of the content is Windows-1251 on every platform.
namespace AnsiCodec {
// Each byte becomes its Windows-1251 character (the unassigned 0x98 becomes U+0098).
QString toUnicode(const QByteArray& bytes);
// Each character becomes its Windows-1251 byte; characters without one become '?'.
QByteArray fromUnicode(const QString& text);
} // namespace AnsiCodec

} // namespace zarvic::core
