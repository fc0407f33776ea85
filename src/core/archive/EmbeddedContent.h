#pragma once

#include <QString>

namespace zarvic::core {

// A player can carry its content: the package appended to a copy of the executable, followed by
// a 16-byte trailer, "CONTENT1" and the package's length as a little-endian 64-bit number.
namespace EmbeddedContent {
// Packages of at most this size count as no content (the placeholder of a plain build).
constexpr qint64 kPlaceholderSize = 256;

struct Location
{
    qint64 offset = 0;
    qint64 length = 0;
};

// Where the package carried by `file` lies; false when it carries none (no trailer, a trailer
// over a placeholder of at most 256 bytes, or a length that does not fit the file).
bool find(const QString& file, Location& where);
// Writes `outFile`: a copy of `player` with `package` appended and the trailer, executable.
// Throws ZarvicError naming the file at fault.
void write(const QString& player, const QString& package, const QString& outFile);
} // namespace EmbeddedContent

} // namespace zarvic::core
