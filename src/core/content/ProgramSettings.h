#pragma once

#include <QString>

// Settings of the program that a publisher may change without a new build: an environment
// variable, else the settings file zarvic.cfg in the user's local data folder, else the default.
namespace ProgramSettings {
// The publisher's web site opened by the content-age warning (ZARVIC_PUBLISHER_SITE, [Publisher] Site).
QString publisherSite();
// The issuer's mail box for certificate requests (ZARVIC_ISSUER_MAIL, [Publisher] Mail).
QString issuerMailbox();
// The file the settings are read from.
QString fileName();
} // namespace ProgramSettings
