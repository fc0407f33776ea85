#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace zarvic::core {

// A content record: an ordered list of named variant values. m_names are unique and compared
// exactly (letter case counts); entries keep the order in which names were first added.
class DataBinding
{
public:
    DataBinding() = default;
    virtual ~DataBinding() = default;

    void clear();
    int count() const { return int(m_names.size()); }
    // position of `name`, or -1.
    int indexOfName(const QString& name) const;

    // Room for `count` entries in all, so that adding up to that many does not reallocate.
    void reserve(int count);
    // Replaces the value of an existing name (keeping its position), else appends the pair.
    void setValue(const QString& name, const QVariant& value);
    // Unassigned (invalid) when absent.
    QVariant getValue(const QString& name) const;
    // By position, 0 <= index < count().
    const QVariant& valueAt(int index) const { return m_values.at(index); }
    const QString& nameAt(int index) const { return m_names.at(index); }

    int asInteger(const QString& name) const;
    QString asString(const QString& name) const;
    double asDouble(const QString& name) const;
    // True when absent, unassigned or null.
    bool isEmpty(const QString& name) const;

    // Merges: setValue for each entry of `another` in its order; entries it lacks remain.
    void assign(const DataBinding* another);
    void assign(const DataBinding& another) { assign(&another); }

    // "name=value" lines in entry order; entries whose text is empty give no line.
    QStringList getAsStrings() const;
    // All entries as "name=value" lines joined with CR LF, trimmed of white space and control
    // characters at both ends, then every CR LF replaced by `delim`.
    QString getAsReadableString(const QString& delim) const;

protected:
    QStringList m_names;
    QList<QVariant> m_values;
};

} // namespace zarvic::core
