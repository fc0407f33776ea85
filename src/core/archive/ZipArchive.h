#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <memory>

class QIODevice;

struct zip;
struct zip_stat;

namespace zarvic::core {

class ZipEntryStream;

// A read-only ZIP archive (libzip) that stays open. Entry names come back exactly as stored
// ("./Image/x.gif" keeps its "./"); callers check them before using them as paths.
class ZipArchive
{
public:
    ZipArchive() = default;
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Opens `path` as ZIP whatever its extension, or the `length` bytes at `offset` inside it
    // (length -1: to the end). Returns false with errorString() set on failure.
    bool open(const QString& path, qint64 offset = 0, qint64 length = -1);
    void close();
    bool isOpen() const { return m_zip != nullptr; }
    QString errorString() const { return m_error; }

    int count() const { return m_count; }
    // Entry names in archive order, as stored (UTF-8 or guessed from the legacy code page).
    QString name(int index) const;
    // Uncompressed size as the archive states it, or -1.
    qint64 statedSize(int index) const;
    // The first entry, in archive order, whose lower-cased name equals `lowerName`; -1 if none.
    int indexOfLower(const QString& lowerName) const;

    // Streams the entry into `target`, at most `limit` bytes (-1: no limit). Returns false with
    // errorString() set on a read or write failure or when the entry exceeds the limit. An entry
    // never yields more than its stated size: one that inflates beyond it fails as soon as it
    // does, with at most the stated size written.
    bool extract(int index, QIODevice& target, qint64 limit = -1);
    // The entry as a stream, with the same limits as extract(); null with errorString() set
    // when it cannot be opened.
    std::unique_ptr<ZipEntryStream> openEntry(int index, qint64 limit = -1);
    // Reads the whole entry into memory, with the same limits; false with errorString() on failure.
    bool read(int index, QByteArray& out, qint64 limit = -1);

private:
    // The entry's stated sizes, method and CRC, when all are stated and it is not encrypted:
    // then it can be read raw, with the CRC checked by us.
    bool statForRawRead(int index, struct zip_stat& st) const;
    // read() in one libdeflate call; false (out empty) when the entry is left to libzip.
    bool readWhole(int index, QByteArray& out, qint64 limit);

    zip* m_zip = nullptr;
    int m_count = 0;
    QString m_error;
    QHash<QString, int> m_lowerNames;
};

} // namespace zarvic::core
