/*
 * Keeps each passage's text and item beside the Xapian index in two files. The records file holds
 * each passage as a fixed header followed by its title, path and text in UTF-8; the places file
 * holds fixed-size offset and size entries, entry n-1 for document id n. The writer appends a
 * record and its place for ids 1, 2, 3 in turn, tracking the records file's end itself, and
 * flush() pushes both files out before the index commits. The reader opens both files on first use
 * and unbuffered, finds a place by arithmetic, reads the record in one call and checks that its
 * sizes add up, returning false on anything short or inconsistent.
 */
#include "core/search/SearchPassages.h"

#include "core/base/ZarvicError.h"
#include "core/search/SearchSchema.h"

#include <QDir>
#include <cstring>

namespace zarvic::core {

namespace {
using SearchSchema::tr;

const char* const kRecordsName = "passages";
const char* const kPlacesName = "passages.places";

// A record: this header, then the title, the path and the text, in UTF-8.
struct RecordHeader
{
    // The header is written and read as raw bytes in the machine's own byte order and layout:
    // seven 4-byte fields, 28 bytes, with no conversion either way.
    qint32 kind;
    qint32 id;
    qint32 step;
    qint32 page;
    quint32 titleBytes;
    quint32 pathBytes;
    quint32 textBytes;
};

// Where record `docId` lies in the records file.
struct Place
{
    // Byte offset of the record in the records file; size covers header, title, path and text
    // together.
    quint64 offset;
    quint64 size;
};

// A record larger than this is damaged: a passage is a few thousand characters.
constexpr quint64 kMaxRecordBytes = 64 * 1024 * 1024;
} // namespace

// Both files are truncated, so passages of an older index cannot be read under the new ids.
PassageFileWriter::PassageFileWriter(const QString& folder)
    : m_records(QDir(folder).filePath(QLatin1String(kRecordsName))),
      m_places(QDir(folder).filePath(QLatin1String(kPlacesName)))
{
    for (QFile* file : {&m_records, &m_places}) {
        if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw ZarvicError(
                tr("Не удалось создать файл %1: %2")
                    .arg(QDir::toNativeSeparators(file->fileName()), file->errorString()));
    }
}

void PassageFileWriter::write(QFile& file, const char* data, qint64 size)
{
    if (file.write(data, size) != size)
        throw ZarvicError(tr("Не удалось пополнить поисковый индекс: %1").arg(file.errorString()));
}

void PassageFileWriter::append(unsigned docId, const SearchItem& item, int page,
                               const std::string& text)
{
    // Ids must come in order with no gap, because a reader finds an id's place by position alone:
    // after three passages only id 4 is accepted.
    if (docId != m_count + 1)
        throw ZarvicError(
            tr("Не удалось пополнить поисковый индекс: %1")
                .arg(QStringLiteral("документ %1 вместо %2").arg(docId).arg(m_count + 1)));
    const QByteArray title = item.title.toUtf8();
    const QByteArray path = item.path.toUtf8();
    const RecordHeader header{qint32(item.kind),   qint32(item.id),       qint32(item.step),
                              qint32(page),        quint32(title.size()), quint32(path.size()),
                              quint32(text.size())};
    // For a title of 10 bytes, a path of 20 and a text of 100, the size is 28 + 130 = 158, and the
    // next record starts 158 bytes further on.
    const Place place{quint64(m_end), sizeof header + quint64(title.size()) + quint64(path.size()) +
                                          quint64(text.size())};
    // The sizes in the header let the reader split the record without scanning it.
    write(m_records, reinterpret_cast<const char*>(&header), sizeof header);
    write(m_records, title.constData(), title.size());
    write(m_records, path.constData(), path.size());
    write(m_records, text.data(), qint64(text.size()));
    write(m_places, reinterpret_cast<const char*>(&place), sizeof place);
    // m_end is counted here rather than asked of the file; it is the next record's offset.
    m_end += qint64(place.size);
    ++m_count;
}

void PassageFileWriter::flush()
{
    // Both files are flushed, records first; a failure in either throws, so the caller does not go
    // on to commit the index.
    for (QFile* file : {&m_records, &m_places}) {
        if (!file->flush())
            throw ZarvicError(
                tr("Не удалось сохранить поисковый индекс: %1").arg(file->errorString()));
    }
}

// Only names the files; they are opened on the first read, so a reader may be made before the
// writer has created them.
PassageFileReader::PassageFileReader(const QString& folder)
    : m_records(QDir(folder).filePath(QLatin1String(kRecordsName))),
      m_places(QDir(folder).filePath(QLatin1String(kPlacesName)))
{
}

bool PassageFileReader::open()
{
    // Unbuffered: the files grow under the reader, and a buffer would keep their old end.
    for (QFile* file : {&m_records, &m_places}) {
        // A file that failed to open is tried again on the next read; one already open is kept.
        if (!file->isOpen() && !file->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            return false;
    }
    return true;
}

bool PassageFileReader::read(unsigned docId, StoredPassage& passage)
{
    // Id 0 has no place, as places are numbered from id 1.
    if (docId == 0 || !open())
        return false;
    Place place{};
    // Id 5 reads the 16-byte entry at offset 64; a short read means that entry is not written yet.
    if (!m_places.seek(qint64(docId - 1) * qint64(sizeof place)) ||
        m_places.read(reinterpret_cast<char*>(&place), sizeof place) != qint64(sizeof place))
        return false;
    RecordHeader header{};
    // Sizes below a header or above kMaxRecordBytes are rejected before reading, so a damaged
    // place cannot make the reader allocate an unbounded buffer.
    if (place.size < sizeof header || place.size > kMaxRecordBytes ||
        !m_records.seek(qint64(place.offset)))
        return false;
    const QByteArray record = m_records.read(qint64(place.size));
    if (record.size() != qint64(place.size))
        return false;
    std::memcpy(&header, record.constData(), sizeof header);
    const quint64 titleEnd = sizeof header + quint64(header.titleBytes);
    const quint64 pathEnd = titleEnd + quint64(header.pathBytes);
    // Title, path and text must fill the record exactly; any other sum marks it as damaged.
    if (pathEnd + quint64(header.textBytes) != place.size)
        return false;
    // Any kind other than Step reads back as Document.
    passage.item.kind = header.kind == SearchItem::Step ? SearchItem::Step : SearchItem::Document;
    passage.item.id = header.id;
    passage.item.step = header.step;
    passage.item.title = QString::fromUtf8(record.constData() + sizeof header, header.titleBytes);
    passage.item.path = QString::fromUtf8(record.constData() + titleEnd, header.pathBytes);
    passage.page = header.page;
    passage.text.assign(record.constData() + pathEnd, header.textBytes);
    return true;
}

} // namespace zarvic::core
