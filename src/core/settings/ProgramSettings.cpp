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
// A limit in bytes from whole megabytes: the environment, else [Limits] `key`, else `fallback`.
qint64 limitSetting(const char* env, const QString& key, qint64 fallback)
{
    // Megabytes up to a petabyte: anything larger is a typing error, not a limit.
    auto megabytes = [](const QString& text) {
        bool ok = false;
        const qint64 mb = text.trimmed().toLongLong(&ok);
        return ok && mb > 0 && mb <= (qint64(1) << 30) ? mb : 0;
    };
    qint64 mb = megabytes(qEnvironmentVariable(env));
    if (mb == 0)
        mb = megabytes(
            IniFile::load(ProgramSettings::fileName()).value(QStringLiteral("Limits"), key));
    return (mb > 0 ? mb : fallback) * 1024 * 1024;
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
    return limitSetting("ZARVIC_EXTRACT_LIMIT_MB", QStringLiteral("ExtractMB"),
                        kDefaultExtractLimitMB);
}

qint64 fieldTextLimit()
{
    return limitSetting("ZARVIC_FIELD_LIMIT_MB", QStringLiteral("FieldMB"), kDefaultFieldLimitMB);
}

qint64 packageTextLimit()
{
    return limitSetting("ZARVIC_TEXT_LIMIT_MB", QStringLiteral("TextMB"), kDefaultTextLimitMB);
}

QString issuerMailbox()
{
    return setting("ZARVIC_ISSUER_MAIL", QStringLiteral("Mail"),
                   QStringLiteral("sertifikat@kestrin-agency.example"));
}
} // namespace ProgramSettings
