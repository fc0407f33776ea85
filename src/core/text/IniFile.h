#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace zarvic::core {

// An INI text (sections in brackets, name=value lines) kept as its lines, so an update changes
// only the values it sets. Section and value names ignore letter case, as the profile files of
// the format's home platform do; where a section or a name occurs twice, the first counts.
// Lookups and updates go through an index by name, so reading or updating a file is linear in
// its size. Read in UTF-16 (with a byte-order mark), UTF-8 (with or without one) or, when the
// bytes are not valid UTF-8, Windows-1251; written in UTF-8 with CR LF line ends.
class IniFile
{
public:
    IniFile() = default;
    explicit IniFile(const QByteArray& bytes);
    // The text of an INI file's bytes, in the encodings named above, without byte-order marks.
    static QString decode(const QByteArray& bytes);
    // The file's text; an empty INI when the file is missing, unreadable or not a regular file.
    static IniFile load(const QString& path);
    // Like load(), but tells a missing file (true, an empty INI) from one that is there and
    // cannot be read (false, `error` set to the reason, `ini` left unchanged).
    static bool read(const QString& path, IniFile& ini, QString* error = nullptr);

    // The value (trimmed), or an empty text when absent.
    QString value(const QString& section, const QString& key) const;
    bool contains(const QString& section, const QString& key) const;
    // Replaces the value in place, or appends the line to the section (made at the end if absent).
    void setValue(const QString& section, const QString& key, const QString& value);
    // The names in the section, in file order.
    QStringList keys(const QString& section) const;
    // Calls `visit` with the name and the value (both trimmed) of each name=value line of the
    // section in file order, a name that occurs twice each time; one pass, nothing copied.
    void forEachValue(const QString& section,
                      const std::function<void(QStringView name, QStringView value)>& visit) const;
    // Whether two names are one to an INI file: equal but for letter case.
    static bool sameName(QStringView a, QStringView b);
    QByteArray bytes() const;

    // One read-modify-write of `path` under a lock file (`path` + ".lock"), replacing the file
    // atomically, so concurrent updates lose nothing and a crash leaves the old or the new file.
    // Creates the folder when missing. Never writes through a symbolic link, and never replaces
    // a file it cannot read (its content would be lost), a folder or a special file. Returns
    // false with `error` set to the reason, and the file untouched, when it cannot be done; an
    // obstacle that will not go away by waiting (the lock path taken by a folder, no right to
    // write in the folder) is reported at once.
    // `alongside`, when given, runs under the same lock before the file is replaced (a file kept
    // beside this one and written with it); when it returns false with its reason, the file is
    // left as it was.
    static bool update(const QString& path, const std::function<void(IniFile&)>& change,
                       QString* error = nullptr,
                       const std::function<bool(QString* error)>& alongside = {});

private:
    // The lines of a block by name: open addressing over line indices, so an index costs no
    // copy of the names and reading a large file allocates little beyond its lines.
    class NameIndex
    {
    public:
        // The index of the first line named `name` (letter case ignored), or -1.
        qsizetype find(const QStringList& lines, QStringView name) const;
        // Adds `line` under its name unless that name is indexed already.
        void add(const QStringList& lines, qsizetype line);

    private:
        struct Slot
        {
            size_t hash = 0;
            qsizetype line = -1;
        };
        qsizetype slotOf(const QStringList& lines, QStringView name, size_t hash) const;
        std::vector<Slot> m_slots;
        qsizetype m_used = 0;
    };
    // The lines from one section header up to the next; the first block holds the lines before
    // any header and has none.
    struct Block
    {
        QString header;
        QStringList lines;
        NameIndex names;
    };
    const Block* block(const QString& section) const;

    std::vector<Block> m_blocks;
    // folded section name -> 1 + index in m_blocks of its first block
    QHash<QString, qsizetype> m_sections;
};

} // namespace zarvic::core
