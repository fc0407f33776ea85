/*
 * Stream filters for the tests. A zlib inflater turns its cached bytes into output in one flush. A
 * decoder seeds its state on the first write from the key plus the first chaosFactor bytes. A
 * memory stream passes each write and read through its state.
 */
#include "ReferenceFilters.h"

#include "core/base/ZarvicError.h"

#include <zlib.h>

using namespace zarvic::core;

void ZLibDecompressor::flush(QByteArray& cache, Stream* target)
{
    if (cache.isEmpty())
        return;
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return;
    z.next_in = reinterpret_cast<Bytef*>(cache.data());
    z.avail_in = uInt(cache.size());
    char chunk[4096];
    for (;;) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        int rc = Z_OK;
        // Inflates until the 4096-byte chunk is full or zlib stops; Z_BUF_ERROR only means no
        // progress was possible and is treated as an end, not as corrupt data.
        while (z.avail_out > 0) {
            rc = inflate(&z, Z_NO_FLUSH);
            if (rc != Z_OK)
                break;
        }
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
            break; // corrupt data: this read failed, what came before stays
        const qint64 got = qint64(sizeof chunk - z.avail_out);
        if (got > 0)
            target->write(chunk, got);
        // A chunk that is not filled ends the loop, because the input is used up or the stream
        // ended.
        if (got < qint64(sizeof chunk))
            break;
    }
    inflateEnd(&z);
    cache.clear();
}

CSDecoder::CSDecoder(Stream* target, const QByteArray& key, int chaosFactor)
    : DataConverter(target), m_keyBegins(key), m_chaosLength(chaosFactor)
{
}

qint64 CSDecoder::write(const char* buffer, qint64 count)
{
    const auto* in = reinterpret_cast<const std::uint8_t*>(buffer);
    if (!m_tablesInitialized) {
        // The first write must hold more than chaosFactor bytes; those bytes only seed the state
        // and are not written out.
        if (count <= m_chaosLength)
            throw ZarvicError(QStringLiteral("First portion of data is shorter then chaos length"));
        initChaos(m_keyBegins + QByteArray(buffer, m_chaosLength), m_state);
        m_tablesInitialized = true;
        QByteArray out(count - m_chaosLength, Qt::Uninitialized);
        applyChaos(in, reinterpret_cast<std::uint8_t*>(out.data()), count, m_chaosLength, m_state);
        // Adds back the seed bytes so the caller sees its whole buffer taken; e.g. a chaos length
        // of 16 and a count of 100 write 84 bytes and return 100 when the target takes them all.
        return m_target->writeBytes(out) + m_chaosLength;
    }
    QByteArray out(count, Qt::Uninitialized);
    applyChaos(in, reinterpret_cast<std::uint8_t*>(out.data()), count, 0, m_state);
    return m_target->writeBytes(out);
}

CipherStream::CipherStream(const QByteArray& key)
{
    initChaos(key, m_state);
}

qint64 CipherStream::write(const char* buffer, qint64 count)
{
    QByteArray copy(buffer, count);
    applyChaos(copy, m_state);
    return MemoryStream::write(copy.constData(), copy.size());
}

qint64 CipherStream::read(char* buffer, qint64 count)
{
    const qint64 n = MemoryStream::read(buffer, count);
    auto* p = reinterpret_cast<std::uint8_t*>(buffer);
    applyChaos(p, p, count, 0, m_state);
    return n;
}
