/*
 * Reads a ZIP package through libzip, either a whole file or a byte range inside one, so that a
 * package appended to another file can be opened in place. ZipArchive::open builds a
 * case-insensitive name index, and entries are then read by index in three ways: extract() streams
 * into a device, openEntry() hands out a ZipEntryStream, and read() fills a byte array. read()
 * first tries readWhole(), a single libdeflate inflate, and falls back to libzip's streaming read.
 * Each path refuses data beyond the size the archive states or beyond the caller's limit, and
 * keeps a translated message in m_error or the stream's error string.
 */
#include "core/archive/ZipArchive.h"

#include "core/archive/ZipEntryStream.h"

#include <QCoreApplication>
#include <QFile>
#include <QIODevice>
#include <algorithm>
#include <iterator>
#include <libdeflate.h>
#include <zip.h>

namespace zarvic::core {

namespace {
// The error of an entry that inflates to more than the archive states (a hostile or damaged
// package): reading stops there rather than filling the disk or the memory.
QString beyondStatedSize(qint64 stated)
{
    return QCoreApplication::translate(
               "ZipArchive", "распакованные данные длиннее размера, указанного в архиве (%1 байт)")
        .arg(stated);
}

// What went wrong in the archive library, in the program's words (the library's own texts are
// English).
QString zipErrorText(zip_error_t* error)
{
    // Indexed by libzip's error code, so the order must follow libzip's ZIP_ER_* numbering; a code
    // outside the table gets the generic message with its number.
    static const char* const texts[] = {
        "нет ошибки",
        "многотомные архивы не поддерживаются",
        "не удалось переименовать временный файл",
        "не удалось закрыть архив",
        "ошибка перемещения по файлу",
        "ошибка чтения файла",
        "ошибка записи файла",
        "контрольная сумма (CRC) не совпадает",
        "архив уже закрыт",
        "файл не найден",
        "файл уже существует",
        "не удалось открыть файл",
        "не удалось создать временный файл",
        "ошибка распаковки",
        "недостаточно памяти",
        "элемент архива изменен",
        "метод сжатия не поддерживается",
        "файл неожиданно кончается",
        "недопустимый аргумент",
        "файл не является ZIP-архивом",
        "внутренняя ошибка библиотеки ZIP",
        "архив поврежден: его данные противоречат друг другу",
        "не удалось удалить файл",
        "элемент архива удален",
        "метод шифрования не поддерживается",
        "архив открыт только для чтения",
        "нужен пароль",
        "неверный пароль",
        "операция не поддерживается",
        "ресурс занят",
        "ошибка определения позиции в файле",
        "сжатые данные повреждены",
        "операция отменена",
    };
    const int code = zip_error_code_zip(error);
    if (code >= 0 && code < int(std::size(texts)))
        return QCoreApplication::translate("ZipArchive", texts[code]);
    return QCoreApplication::translate("ZipArchive", "ошибка архива ZIP %1").arg(code);
}

// Goes through zipErrorText so that a mismatch found by ZipEntryStream reads the same as one
// libzip reports.
QString crcMismatch()
{
    zip_error_t error;
    zip_error_init_with_code(&error, ZIP_ER_CRC);
    const QString text = zipErrorText(&error);
    zip_error_fini(&error);
    return text;
}

QString beyondLimit(qint64 limit)
{
    return QCoreApplication::translate("ZipArchive",
                                       "элемент архива больше допустимого размера (%1 байт)")
        .arg(limit);
}
} // namespace

ZipEntryStream::ZipEntryStream(zip_file* file, qint64 stated, qint64 limit)
    : m_file(file), m_stated(stated), m_limit(limit)
{
    // Opened unbuffered at construction, so each read reaches readData and every byte is counted
    // against the bounds.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

ZipEntryStream::ZipEntryStream(zip_file* file, qint64 stated, qint64 limit, quint32 crc)
    : ZipEntryStream(file, stated, limit)
{
    m_checkCrc = true;
    m_statedCrc = crc;
}

// The stream owns the zip_file handle and closes it here.
ZipEntryStream::~ZipEntryStream()
{
    zip_fclose(m_file);
}

qint64 ZipEntryStream::fail(const QString& error)
{
    m_failed = true;
    setErrorString(error);
    return -1;
}

// Once a read has failed, every later read fails too. The bounds are checked after the read, so a
// read that crosses them is refused whole. Example: stated 100 with 60 already given, a read of 50
// makes m_total 110 and returns -1, handing on none of those 50 bytes.
qint64 ZipEntryStream::readData(char* data, qint64 maxSize)
{
    if (m_failed)
        return -1;
    const zip_int64_t n = zip_fread(m_file, data, zip_uint64_t(maxSize));
    if (n < 0)
        return fail(zipErrorText(zip_file_get_error(m_file)));
    m_total += n;
    if (m_stated >= 0 && m_total > m_stated)
        return fail(beyondStatedSize(m_stated));
    if (m_limit >= 0 && m_total > m_limit)
        return fail(beyondLimit(m_limit));
    if (m_checkCrc) {
        // The CRC runs over each chunk as it passes; it is compared only on the zero-byte read
        // that marks the end, so a caller that stops reading early never gets a mismatch.
        m_crc = quint32(libdeflate_crc32(m_crc, data, size_t(n)));
        // As libzip does: a mismatch fails the read that finds the end.
        if (n == 0 && m_crc != m_statedCrc)
            return fail(crcMismatch());
    }
    return n;
}

ZipArchive::~ZipArchive()
{
    close();
}

// zip_discard closes without writing anything. Clearing the count and the name index keeps count()
// and indexOfLower() consistent with a closed archive.
void ZipArchive::close()
{
    if (m_zip)
        zip_discard(m_zip);
    m_zip = nullptr;
    m_count = 0;
    m_lowerNames.clear();
}

bool ZipArchive::open(const QString& path, qint64 offset, qint64 length)
{
    // A previous archive is dropped first, so a failed open leaves the object closed, with m_error
    // set.
    close();
    zip_error_t error;
    zip_error_init(&error);
    const QByteArray native = QFile::encodeName(path);
    // offset and length select the byte range libzip treats as the whole archive.
    zip_source_t* source = zip_source_file_create(native.constData(), zip_uint64_t(offset),
                                                  zip_int64_t(length), &error);
    if (!source) {
        m_error = zipErrorText(&error);
        zip_error_fini(&error);
        return false;
    }
    m_zip = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!m_zip) {
        m_error = zipErrorText(&error);
        // When opening fails, the source still belongs to the caller and must be freed here; on
        // success the archive takes it over.
        zip_source_free(source);
        zip_error_fini(&error);
        return false;
    }
    zip_error_fini(&error);
    const zip_int64_t n = zip_get_num_entries(m_zip, 0);
    // A negative (error) or implausibly large entry count gives 0 entries, which keeps every index
    // within int.
    m_count = n > 0 && n < (1 << 30) ? int(n) : 0;
    for (int i = 0; i < m_count; ++i) {
        const QString lower = name(i).toLower();
        // Of names that differ only in case, only the first in archive order is indexed.
        if (!m_lowerNames.contains(lower))
            m_lowerNames.insert(lower, i);
    }
    return true;
}

QString ZipArchive::name(int index) const
{
    // With ZIP_FL_ENC_GUESS libzip returns names it has converted to UTF-8, which is why they are
    // decoded as UTF-8.
    const char* raw = zip_get_name(m_zip, zip_uint64_t(index), ZIP_FL_ENC_GUESS);
    return raw ? QString::fromUtf8(raw) : QString();
}

qint64 ZipArchive::statedSize(int index) const
{
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(m_zip, zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        return -1;
    return qint64(st.size);
}

int ZipArchive::indexOfLower(const QString& lowerName) const
{
    return m_lowerNames.value(lowerName, -1);
}

bool ZipArchive::statForRawRead(int index, struct zip_stat& st) const
{
    zip_stat_init(&st);
    constexpr zip_uint64_t kNeeded =
        ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
    return zip_stat_index(m_zip, zip_uint64_t(index), 0, &st) == 0 &&
           (st.valid & kNeeded) == kNeeded &&
           (!(st.valid & ZIP_STAT_ENCRYPTION_METHOD) || st.encryption_method == ZIP_EM_NONE);
}

std::unique_ptr<ZipEntryStream> ZipArchive::openEntry(int index, qint64 limit)
{
    // Documents are stored: read raw, with the stream checking the CRC.
    zip_stat_t st;
    // Only a stored entry whose compressed and stated sizes agree is opened raw, with the stream
    // checking the CRC. If the raw open fails, the ordinary open below is tried.
    if (statForRawRead(index, st) && st.comp_method == ZIP_CM_STORE && st.comp_size == st.size) {
        if (zip_file_t* raw = zip_fopen_index(m_zip, zip_uint64_t(index), ZIP_FL_COMPRESSED))
            return std::make_unique<ZipEntryStream>(raw, qint64(st.size), limit, st.crc);
    }
    zip_file_t* file = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
    if (!file) {
        m_error = zipErrorText(zip_get_error(m_zip));
        return nullptr;
    }
    // statedSize may be -1 here, and then only the limit bounds the stream.
    return std::make_unique<ZipEntryStream>(file, statedSize(index), limit);
}

bool ZipArchive::extract(int index, QIODevice& target, qint64 limit)
{
    zip_file_t* file = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
    if (!file) {
        m_error = zipErrorText(zip_get_error(m_zip));
        return false;
    }
    // The bounds are checked before each write, so a chunk that would cross them is not written;
    // at most the stated size, or the limit, reaches the target.
    const qint64 stated = statedSize(index);
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    qint64 total = 0;
    bool ok = true;
    for (;;) {
        const zip_int64_t n = zip_fread(file, buffer.data(), zip_uint64_t(buffer.size()));
        if (n < 0) {
            m_error = zipErrorText(zip_file_get_error(file));
            ok = false;
            break;
        }
        if (n == 0)
            break;
        total += n;
        if (stated >= 0 && total > stated) {
            m_error = beyondStatedSize(stated);
            ok = false;
            break;
        }
        if (limit >= 0 && total > limit) {
            m_error = beyondLimit(limit);
            ok = false;
            break;
        }
        if (target.write(buffer.constData(), n) != n) {
            m_error = target.errorString();
            ok = false;
            break;
        }
    }
    // The handle is closed on every way out of the loop, success or failure.
    zip_fclose(file);
    return ok;
}

namespace {
// Entries up to this size are inflated in one call when they can be.
constexpr qint64 kWholeEntryBound = qint64(512) << 20;
} // namespace

bool ZipArchive::readWhole(int index, QByteArray& out, qint64 limit)
{
    // The package's index is read this way at every open: libdeflate inflates a whole buffer
    // about three times as fast as zlib's streaming, and its CRC-32 is faster too. Anything out
    // of the ordinary (not deflated, encrypted, sizes not stated, data that do not inflate to
    // the stated size or do not match the stated CRC) is left to libzip's own read, so every
    // error reads as it always did.
    zip_stat_t st;
    // An entry outside these bounds goes to read()'s streaming path. The 512 MiB bound caps both
    // buffers, and the caller's limit is applied before anything is allocated.
    if (!statForRawRead(index, st) || st.comp_method != ZIP_CM_DEFLATE || st.size == 0 ||
        qint64(st.size) > kWholeEntryBound || (limit >= 0 && qint64(st.size) > limit) ||
        qint64(st.comp_size) > kWholeEntryBound)
        return false;
    zip_file_t* file = zip_fopen_index(m_zip, zip_uint64_t(index), ZIP_FL_COMPRESSED);
    if (!file)
        return false;
    QByteArray compressed(qsizetype(st.comp_size), Qt::Uninitialized);
    // The raw deflate data are taken in one read; a short read hands the entry back to the caller.
    const zip_int64_t n = zip_fread(file, compressed.data(), st.comp_size);
    zip_fclose(file);
    if (n != zip_int64_t(st.comp_size))
        return false;
    libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    if (!inflater)
        return false;
    // The output is sized to exactly the stated size, and produced must match it, so data that
    // inflate short, fail to inflate, or do not match the CRC all fall back to libzip.
    out.resize(qsizetype(st.size));
    size_t produced = 0;
    const libdeflate_result rc = libdeflate_deflate_decompress(
        inflater, compressed.constData(), compressed.size(), out.data(), out.size(), &produced);
    libdeflate_free_decompressor(inflater);
    if (rc != LIBDEFLATE_SUCCESS || produced != st.size ||
        libdeflate_crc32(0, out.constData(), produced) != st.crc) {
        // out is cleared so that read() starts its fallback from an empty array.
        out.clear();
        return false;
    }
    return true;
}

bool ZipArchive::read(int index, QByteArray& out, qint64 limit)
{
    out.clear();
    if (readWhole(index, out, limit))
        return true;
    const qint64 stated = statedSize(index);
    // Room is reserved only for a stated size under 2 GiB and within the limit, so a stated size
    // alone cannot force a huge allocation.
    if (stated > 0 && stated < (qint64(1) << 31) && (limit < 0 || stated <= limit))
        out.reserve(stated);
    zip_file_t* file = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
    if (!file) {
        m_error = zipErrorText(zip_get_error(m_zip));
        return false;
    }
    // Reads go straight into the room reserved for the stated size; past it (no stated size, or
    // an entry that goes on) through a small buffer, so that the checks below see every byte.
    constexpr qint64 kPiece = 256 * 1024;
    char small[4096];
    bool ok = true;
    for (;;) {
        const qsizetype kept = out.size();
        // room is the reserved capacity still free, at most 256 KiB per read. Example: a stated
        // size of 600 KiB with a capacity of exactly 600 KiB takes reads of 256, 256 and 88 KiB
        // straight into out; room is then 0 and the final zero-byte read goes into small.
        const qint64 room = std::min<qint64>(out.capacity() - kept, kPiece);
        char* into = small;
        qint64 want = qint64(sizeof small);
        if (room > 0) {
            out.resize(kept + room);
            into = out.data() + kept;
            want = room;
        }
        const zip_int64_t n = zip_fread(file, into, zip_uint64_t(want));
        if (n < 0) {
            m_error = zipErrorText(zip_file_get_error(file));
            ok = false;
        } else if (n > 0 && stated >= 0 && kept + n > stated) {
            m_error = beyondStatedSize(stated);
            ok = false;
        } else if (n > 0 &&
                   ((limit >= 0 && kept + n > limit) || kept + n > (qint64(1) << 31) - 1024)) {
            m_error = beyondLimit(limit >= 0 ? limit : (qint64(1) << 31) - 1024);
            ok = false;
        }
        // On failure nothing from this read is kept, and the resize trims the speculative growth
        // back to the kept bytes.
        const qint64 got = ok ? std::max<zip_int64_t>(n, 0) : 0;
        if (room > 0)
            out.resize(kept + got);
        else if (got > 0)
            out.append(small, got);
        if (!ok || n == 0)
            break;
    }
    zip_fclose(file);
    return ok;
}

} // namespace zarvic::core
