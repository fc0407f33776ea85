#include "core/model/DataBinding.h"

#include "core/base/Variants.h"
#include "core/text/TextUtils.h"

void DataBinding::clear()
{
    Names.clear();
    Values.clear();
}

int DataBinding::indexOfName(const QString& name) const
{
    for (qsizetype i = 0; i < Names.size(); ++i) {
        if (Names[i] == name)
            return int(i);
    }
    return -1;
}

void DataBinding::reserve(int count)
{
    Names.reserve(count);
    Values.reserve(count);
}

void DataBinding::setValue(const QString& name, const QVariant& value)
{
    const int index = indexOfName(name);
    if (index >= 0) {
        Values[index] = value;
    } else {
        Names.append(name);
        Values.append(value);
    }
}

QVariant DataBinding::getValue(const QString& name) const
{
    const int index = indexOfName(name);
    return index >= 0 ? Values[index] : QVariant();
}

int DataBinding::asInteger(const QString& name) const
{
    const int index = indexOfName(name);
    return index >= 0 ? Variants::toInt(Values[index]) : 0;
}

QString DataBinding::asString(const QString& name) const
{
    const int index = indexOfName(name);
    return index >= 0 ? Variants::toText(Values[index]) : QString();
}

double DataBinding::asDouble(const QString& name) const
{
    const int index = indexOfName(name);
    return index >= 0 ? Variants::toDouble(Values[index]) : 0.0;
}

bool DataBinding::isEmpty(const QString& name) const
{
    const int index = indexOfName(name);
    return index < 0 || !Values[index].isValid() || Variants::isNull(Values[index]);
}

void DataBinding::assign(const DataBinding* another)
{
    if (!another || another == this)
        return;
    if (Names.isEmpty()) {
        // Into an empty record the merge is a copy; the lists share their data until one side
        // changes.
        Names = another->Names;
        Values = another->Values;
        return;
    }
    for (qsizetype i = 0; i < another->Names.size(); ++i)
        setValue(another->Names[i], another->Values[i]);
}

QStringList DataBinding::getAsStrings() const
{
    QStringList lines;
    for (qsizetype i = 0; i < Names.size(); ++i) {
        const QString value = Variants::toText(Values[i]);
        if (!value.isEmpty())
            lines.append(Names[i] + QLatin1Char('=') + value);
    }
    return lines;
}

QString DataBinding::getAsReadableString(const QString& delim) const
{
    QString text;
    for (qsizetype i = 0; i < Names.size(); ++i) {
        if (i > 0)
            text += QLatin1String("\r\n");
        text += Names[i] + QLatin1Char('=') + Variants::toText(Values[i]);
    }
    return trimControls(text).replace(QLatin1String("\r\n"), delim);
}
