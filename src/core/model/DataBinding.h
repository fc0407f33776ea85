#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// A content record: an ordered list of named variant values. Names are unique and compared
// exactly (letter case counts); entries keep the order in which names were first added.
class DataBinding
{
public:
    DataBinding() = default;
    virtual ~DataBinding() = default;

    void Clear();
    int Count() const { return int(Names.size()); }
    // Position of `name`, or -1.
    int IndexOfName(const QString& name) const;

    // Room for `count` entries in all, so that adding up to that many does not reallocate.
    void Reserve(int count);
    // Replaces the value of an existing name (keeping its position), else appends the pair.
    void SetValue(const QString& name, const QVariant& value);
    // Unassigned (invalid) when absent.
    QVariant GetValue(const QString& name) const;
    // By position, 0 <= index < Count().
    const QVariant& ValueAt(int index) const { return Values.at(index); }
    const QString& NameAt(int index) const { return Names.at(index); }

    int AsInteger(const QString& name) const;
    QString AsString(const QString& name) const;
    double AsDouble(const QString& name) const;
    // True when absent, unassigned or null.
    bool IsEmpty(const QString& name) const;

    // Merges: SetValue for each entry of `another` in its order; entries it lacks remain.
    void Assign(const DataBinding* another);
    void Assign(const DataBinding& another) { Assign(&another); }

    // "name=value" lines in entry order; entries whose text is empty give no line.
    QStringList GetAsStrings() const;
    // All entries as "name=value" lines joined with CR LF, trimmed of white space and control
    // characters at both ends, then every CR LF replaced by `delim`.
    QString GetAsReadableString(const QString& delim) const;

protected:
    QStringList Names;
    QList<QVariant> Values;
};
