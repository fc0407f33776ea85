/*
 * Resolves each publisher setting in turn from an environment variable, then the [Publisher]
 * section of the settings file, then a built-in default.
 */
#include "ProgramSettings.h"

#include "text/TIniFile.h"
#include "text/TextUtils.h"

namespace {
// An empty variable counts as unset, and the settings file is loaded anew on every call.
QString setting(const char* env, const QString& key, const QString& fallback)
{
    const QString fromEnv = qEnvironmentVariable(env);
    if (!fromEnv.isEmpty())
        return fromEnv;
    const QString fromFile = TIniFile::load(ProgramSettings::fileName()).value(QStringLiteral("Publisher"), key);
    return fromFile.isEmpty() ? fallback : fromFile;
}
} // namespace

namespace ProgramSettings {
QString fileName()
{
    return LocalDataFolder() + QStringLiteral("zarvic.cfg");
}

QString publisherSite()
{
    return setting("ZARVIC_PUBLISHER_SITE", QStringLiteral("Site"), QStringLiteral("https://kestrin-agency.example/obnovlenie"));
}

QString issuerMailbox()
{
    return setting("ZARVIC_ISSUER_MAIL", QStringLiteral("Mail"), QStringLiteral("sertifikat@kestrin-agency.example"));
}
} // namespace ProgramSettings
