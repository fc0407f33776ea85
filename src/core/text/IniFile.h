#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

// An INI text (sections in brackets, name=value lines) kept as its lines, so an update changes
// only the values it sets. Section and value names ignore letter case, as the profile files of
// the format's home platform do. Written with CR LF line ends in UTF-8.
class IniFile
{
public:
    IniFile() = default;
    explicit IniFile(const QByteArray& bytes);
    // The file's text; an empty INI when the file is missing or unreadable.
    static IniFile load(const QString& path);

    // The value (trimmed), or an empty text when absent.
    QString value(const QString& section, const QString& key) const;
    bool contains(const QString& section, const QString& key) const
    {
        return find(section, key) >= 0;
    }
    // Replaces the value in place, or appends the line to the section (made at the end if absent).
    void setValue(const QString& section, const QString& key, const QString& value);
    // The names in the section, in file order.
    QStringList keys(const QString& section) const;
    QByteArray bytes() const;

    // One read-modify-write of `path` under a lock file, replacing the file atomically, so
    // concurrent updates lose nothing and a crash leaves the old or the new file. Creates the
    // folder when missing. Returns false with `error` set when it cannot be done.
    static bool update(const QString& path, const std::function<void(IniFile&)>& change,
                       QString* error = nullptr);

private:
    std::pair<int, int> section(const QString& name) const;
    int find(const QString& section, const QString& key) const;
    QStringList m_lines;
};
