#pragma once

#include <QByteArray>

namespace zarvic::core {

// The keys of the content format. They ship as the authoring system's values and can be
// overridden without rebuilding: an environment variable (ZARVIC_CONTENT_KEY,
// ZARVIC_DESCRIPTOR_KEY, ZARVIC_BLOB_KEY, ZARVIC_CERT_KEY) or the [Keys] section of the
// settings file zarvic.cfg in the user's local data folder (Content, Descriptor, Blob,
// Certificate). A value is text, taken in Windows-1251, or "hex:" and hexadecimal digits.
// The environment wins over the file; values are read once per process.
namespace ContentKeys {
constexpr int kContentChaos = 11;
constexpr int kDescriptorChaos = 10;
constexpr int kBlobSalt = 11;
constexpr int kCertificateChaos = 11;

QByteArray content();
QByteArray descriptor();
QByteArray blobPrefix();
QByteArray certificate();

// Drops the values read so far, so the next call reads the environment and file again.
void reload();
} // namespace ContentKeys

} // namespace zarvic::core
