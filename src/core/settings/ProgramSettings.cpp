#include "core/settings/ProgramSettings.h"

#include "core/text/IniFile.h"
#include "core/text/TextUtils.h"

namespace {
QString setting(const char* env, const QString& key, const QString& fallback)
{
    const QString fromEnv = qEnvironmentVariable(env);
    if (!fromEnv.isEmpty())
        return fromEnv;
    const QString fromFile =
        IniFile::load(ProgramSettings::fileName()).value(QStringLiteral("Publisher"), key);
    return fromFile.isEmpty() ? fallback : fromFile;
}
} // namespace

namespace ProgramSettings {
QString fileName()
{
    return localDataFolder() + QStringLiteral("zarvic.cfg");
}

QString publisherSite()
{
    return setting("ZARVIC_PUBLISHER_SITE", QStringLiteral("Site"),
                   QStringLiteral("https://kestrin-agency.example/obnovlenie"));
}

qint64 extractLimit()
{
    // Megabytes up to a petabyte: anything larger is a typing error, not a limit.
    auto megabytes = [](const QString& text) {
        bool ok = false;
        const qint64 mb = text.trimmed().toLongLong(&ok);
        return ok && mb > 0 && mb <= (qint64(1) << 30) ? mb : 0;
    };
    qint64 mb = megabytes(qEnvironmentVariable("ZARVIC_EXTRACT_LIMIT_MB"));
    if (mb == 0)
        mb = megabytes(
            IniFile::load(fileName()).value(QStringLiteral("Limits"), QStringLiteral("ExtractMB")));
    return (mb > 0 ? mb : kDefaultExtractLimitMB) * 1024 * 1024;
}

QString issuerMailbox()
{
    return setting("ZARVIC_ISSUER_MAIL", QStringLiteral("Mail"),
                   QStringLiteral("sertifikat@kestrin-agency.example"));
}
} // namespace ProgramSettings
