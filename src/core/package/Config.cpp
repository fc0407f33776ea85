#include "core/package/Config.h"

#include "core/base/Variants.h"
#include "core/base/ZarvicError.h"
#include "core/codec/ContentCipher.h"
#include "core/settings/ContentKeys.h"

#include "core/text/TextUtils.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>

void Config::mergeText(const QString& text)
{
    static const QRegularExpression lineBreaks(QStringLiteral("[\r\n]"));
    const QStringList lines = trimControls(text).split(lineBreaks, Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 1)
            continue;
        setValue(line.left(eq), line.mid(eq + 1));
    }
}

void Config::setAsString(const QByteArray& data, const QByteArray& key)
{
    mergeText(decipherText(data, key, ContentKeys::kDescriptorChaos));
}

QByteArray Config::getAsString(const QByteArray& key) const
{
    QStringList lines;
    for (int i = 0; i < count(); ++i)
        lines.append(QStringLiteral("%1=%2").arg(nameAt(i), Variants::toText(valueAt(i))));
    return encipherText(trimControls(lines.join(QLatin1String("\r\n"))), key,
                        ContentKeys::kDescriptorChaos);
}

void Config::loadFromFile(const QString& fileName, const QByteArray& key)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw ZarvicError(
            QCoreApplication::translate("Config", "Не удалось открыть файл %1").arg(fileName));
    setAsString(file.readAll().trimmed(), key);
}

void Config::saveToFile(const QString& fileName, const QByteArray& key) const
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(getAsString(key)) < 0)
        throw ZarvicError(
            QCoreApplication::translate("Config", "Не удалось записать файл %1").arg(fileName));
}
