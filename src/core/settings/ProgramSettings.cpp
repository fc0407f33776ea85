/*
 * Resolves each publisher and limit setting from an environment variable first, then the settings
 * file in the local data folder, then a built-in default. Nothing is cached: every call reads the
 * environment again and reloads the file through IniFile. The limits share one lookup path through
 * a table indexed by the Limit enum.
 */
#include "core/settings/ProgramSettings.h"

#include "core/text/IniFile.h"
#include "core/text/TextUtils.h"

#include <QCoreApplication>

namespace zarvic::core {

namespace {
QString setting(const char* env, const QString& key, const QString& fallback)
{
    // An empty variable counts as unset, so setting it to nothing does not blank the value.
    const QString fromEnv = qEnvironmentVariable(env);
    if (!fromEnv.isEmpty())
        return fromEnv;
    // An empty value in the file falls back to the default, just as a missing key does.
    const QString fromFile =
        IniFile::load(ProgramSettings::fileName()).value(QStringLiteral("Publisher"), key);
    return fromFile.isEmpty() ? fallback : fromFile;
}
// Each limit: its environment variable, its name in [Limits], its default in megabytes.
struct LimitSpec
{
    const char* env;
    const char* key;
    qint64 fallback;
};
const LimitSpec& specOf(ProgramSettings::Limit limit)
{
    // Rows follow the order of the Limit enum (Extract, Field, Text), because specOf indexes by
    // int(limit); a new enumerator needs a row here in the same place.
    static const LimitSpec specs[] = {
        {"ZARVIC_EXTRACT_LIMIT_MB", "ExtractMB", ProgramSettings::kDefaultExtractLimitMB},
        {"ZARVIC_FIELD_LIMIT_MB", "FieldMB", ProgramSettings::kDefaultFieldLimitMB},
        {"ZARVIC_TEXT_LIMIT_MB", "TextMB", ProgramSettings::kDefaultTextLimitMB},
    };
    return specs[int(limit)];
}

// A limit in bytes from whole megabytes: the environment, else [Limits], else the default.
qint64 limitSetting(ProgramSettings::Limit limit)
{
    const LimitSpec& spec = specOf(limit);
    // Megabytes up to a petabyte: anything larger is a typing error, not a limit.
    auto megabytes = [](const QString& text) {
        bool ok = false;
        const qint64 mb = text.trimmed().toLongLong(&ok);
        // Zero, negative, non-numeric or too-large text gives 0, which means "not set" and sends
        // the lookup to the next source: " 512 " gives 512, while "-1" or "abc" gives 0.
        return ok && mb > 0 && mb <= (qint64(1) << 30) ? mb : 0;
    };
    qint64 mb = megabytes(qEnvironmentVariable(spec.env));
    if (mb == 0)
        mb = megabytes(IniFile::load(ProgramSettings::fileName())
                           .value(QStringLiteral("Limits"), QLatin1String(spec.key)));
    // For example, the Field default of 64 becomes 64 × 1024 × 1024 = 67108864 bytes; the largest
    // accepted value, 2^30 MB, is 2^50 bytes and fits in qint64.
    return (mb > 0 ? mb : spec.fallback) * 1024 * 1024;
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
    return limitSetting(Limit::Extract);
}

qint64 fieldTextLimit()
{
    return limitSetting(Limit::Field);
}

qint64 packageTextLimit()
{
    return limitSetting(Limit::Text);
}

QString limitSource(Limit limit)
{
    const LimitSpec& spec = specOf(limit);
    // %1 takes the key name, %2 the settings file path and %3 the environment variable.
    return QCoreApplication::translate("ProgramSettings",
                                       "параметром %1 в разделе [Limits] файла %2 или переменной "
                                       "окружения %3")
        .arg(QLatin1String(spec.key), fileName(), QLatin1String(spec.env));
}

QString issuerMailbox()
{
    return setting("ZARVIC_ISSUER_MAIL", QStringLiteral("Mail"),
                   QStringLiteral("sertifikat@kestrin-agency.example"));
}
} // namespace ProgramSettings

} // namespace zarvic::core
