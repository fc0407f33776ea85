#pragma once

#include <QString>

namespace zarvic::core {

// Settings of the program that a publisher may change without a new build: an environment
// variable, else the settings file zarvic.cfg in the user's local data folder, else the default.
namespace ProgramSettings {
// The publisher's web site opened by the content-age warning (ZARVIC_PUBLISHER_SITE, [Publisher]
// Site).
QString publisherSite();
// The issuer's mail box for certificate requests (ZARVIC_ISSUER_MAIL, [Publisher] Mail).
QString issuerMailbox();
// The most a package may make the player write when it is unpacked, in bytes: the images of
// a package together, and any one document opened from it (ZARVIC_EXTRACT_LIMIT_MB,
// [Limits] ExtractMB, in whole megabytes; default kDefaultExtractLimitMB). A value that is not
// a positive whole number is passed over for the next source. read afresh on every call.
constexpr qint64 kDefaultExtractLimitMB = 2048;
qint64 extractLimit();
// The most deciphered text, in bytes of UTF-16 (two a character), that one enciphered value of
// a package may hold (ZARVIC_FIELD_LIMIT_MB, [Limits] FieldMB; default kDefaultFieldLimitMB),
// and that all the values of a package together may hold (ZARVIC_TEXT_LIMIT_MB, [Limits]
// TextMB; default kDefaultTextLimitMB). Read like extractLimit.
constexpr qint64 kDefaultFieldLimitMB = 64;
constexpr qint64 kDefaultTextLimitMB = 1024;
qint64 fieldTextLimit();
qint64 packageTextLimit();
// Where a limit is set, for messages: "параметром ExtractMB в разделе [Limits] файла
// …/zarvic.cfg или переменной окружения ZARVIC_EXTRACT_LIMIT_MB".
enum class Limit
{
    Extract,
    Field,
    Text
};
QString limitSource(Limit limit);
// The file the settings are read from.
QString fileName();
} // namespace ProgramSettings

} // namespace zarvic::core
