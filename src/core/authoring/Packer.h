#pragma once

#include <QString>

namespace zarvic::core {

// Builds a package from a source folder, the way the authoring system writes one:
//   index.xml   the index, with the enciphered values (LOCATION's text; INTRO and OUTRO of
//               COURSETHEME; QUESTION, SLIDE, SLIDE_HINT and SOLUTION of QUESTION) in plain text
//   docs/<DOC_ID>.<ext>   the document files
//   Image/...   the images
// The package gets "index.xml" with the values enciphered (each in one keystream call), line
// breaks as CR LF and every control character written as "&#N;"; "./Image/..." members; and
// one "./Blob/XXXXXXXX.blb" member per document, stored without ZIP compression.
namespace Packer {
// Throws ZarvicError with a message naming the file at fault.
void pack(const QString& sourceDir, const QString& outFile);
} // namespace Packer

} // namespace zarvic::core
