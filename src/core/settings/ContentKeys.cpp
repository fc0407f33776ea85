/*
 * Gives the keys that content is deciphered with, each looked up once and kept until reload(). A
 * key comes from its environment variable when that is set, otherwise from the Keys section of the
 * program's settings file, otherwise from a built-in value. Text beginning "hex:" is read as
 * hexadecimal digits; other text is encoded in the ANSI code page. The cache is a global array
 * filled on first use.
 */
#include "core/settings/ContentKeys.h"

#include "core/settings/ProgramSettings.h"
#include "core/text/AnsiCodec.h"
#include "core/text/IniFile.h"

#include <QString>
#include <optional>

namespace zarvic::core {

namespace {
struct Key
{
    // Name of the environment variable, which wins over the settings file.
    const char* env;
    // Name of the key in the settings file's Keys section.
    const char* setting;
    // Empty until first looked up, and again after reload().
    std::optional<QByteArray> value;
};

Key g_keys[] = {
    {"ZARVIC_CONTENT_KEY", "Content", {}},
    {"ZARVIC_DESCRIPTOR_KEY", "Descriptor", {}},
    {"ZARVIC_BLOB_KEY", "Blob", {}},
    {"ZARVIC_CERT_KEY", "Certificate", {}},
};

QByteArray decodeSetting(const QString& text)
{
    // "hex:4142" gives the two bytes 0x41 and 0x42.
    if (text.startsWith(QLatin1String("hex:")))
        return QByteArray::fromHex(text.mid(4).toLatin1());
    return AnsiCodec::fromUnicode(text);
}

// The built-in value by position in g_keys; any index from 3 on gives the last one.
QByteArray defaultValue(int index)
{
    switch (index) {
    case 0:
        return AnsiCodec::fromUnicode(QStringLiteral("Offline#Content-18Экзамен"));
    case 1:
        return QByteArrayLiteral("Tavro");
    case 2:
        return QByteArrayLiteral("Zarvic.Library.Blob/Key#2015-v1.\x07\x1b");
    default:
        return QByteArrayLiteral("Kestrin/Certificate/Request#2015!*");
    }
}

const QByteArray& keyAt(int index)
{
    Key& key = g_keys[index];
    if (!key.value) {
        const QByteArray env = qgetenv(key.env);
        // An empty variable counts as unset, so the settings file is read instead.
        if (!env.isEmpty()) {
            key.value = decodeSetting(QString::fromLocal8Bit(env));
        } else {
            // The settings file as every other setting reads it; a value in double quotes is
            // the text between them.
            QString text = IniFile::load(ProgramSettings::fileName())
                               .value(QStringLiteral("Keys"), QLatin1String(key.setting));
            if (text.size() >= 2 && text.startsWith(QLatin1Char('"')) &&
                text.endsWith(QLatin1Char('"')))
                text = text.mid(1, text.size() - 2);
            // A blank setting, including "" in quotes, falls back to the built-in value.
            key.value = text.isEmpty() ? defaultValue(index) : decodeSetting(text);
        }
    }
    // The reference stays valid until reload() resets the value; the accessors below return copies
    // of it.
    return *key.value;
}
} // namespace

namespace ContentKeys {
QByteArray content()
{
    return keyAt(0);
}
QByteArray descriptor()
{
    return keyAt(1);
}
QByteArray blobPrefix()
{
    return keyAt(2);
}
QByteArray certificate()
{
    return keyAt(3);
}

// Drops every cached key, so the next access reads the environment and the settings file again.
void reload()
{
    for (Key& key : g_keys)
        key.value.reset();
}
} // namespace ContentKeys

} // namespace zarvic::core
