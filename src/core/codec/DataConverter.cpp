/*
 * Implements write-only byte filters and a growable in-memory sink. Each filter transforms what is
 * written to it and passes the result to a target Stream. The caching filters collect every write
 * in m_cache and transform it in one piece at finish: a plain copy, Base64 encoding in CR LF
 * lines, or Base64 decoding. ZLibCompressor deflates as data arrives and sends 65,536-byte pieces
 * onward. CSEncoder writes a random salt once, then enciphers each write at once.
 */
#include "core/codec/DataConverter.h"

#include "core/base/Random.h"
#include "core/base/ZarvicError.h"

#include <QtEndian>
#include <cstring>
#include <zlib.h>

namespace zarvic::core {

qint64 Stream::read(char*, qint64)
{
    return 0;
}

// Each QChar is one UTF-16 code unit, so two characters give four bytes, all sent in one
// writeBytes call.
qint64 Stream::writeString(const QString& text)
{
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        qToLittleEndian<quint16>(text[i].unicode(), bytes.data() + 2 * i);
    return writeBytes(bytes);
}

// Writes at the current position, overwriting and growing as needed: 10 bytes at position 4 of a
// 6-byte buffer give size 14 and position 14. A count of zero or less writes nothing and returns
// 0.
qint64 MemoryStream::write(const char* buffer, qint64 count)
{
    if (count <= 0)
        return 0;
    const qint64 end = m_position + count;
    if (end > m_data.size())
        m_data.resize(end);
    std::memcpy(m_data.data() + m_position, buffer, size_t(count));
    m_position = end;
    return count;
}

qint64 MemoryStream::read(char* buffer, qint64 count)
{
    // Clamped to what is left after the position, and to zero when the position is at or past the
    // end; the position moves by exactly what was copied.
    const qint64 n = std::max<qint64>(0, std::min<qint64>(count, m_data.size() - m_position));
    if (n > 0)
        std::memcpy(buffer, m_data.constData() + m_position, size_t(n));
    m_position += n;
    return n;
}

DataConverter::DataConverter(Stream* target) : m_target(target)
{
    if (!target)
        throw ZarvicError(QStringLiteral("DataFilter: not specified target stream"));
}

qint64 DataConverter::write(const char* buffer, qint64 count)
{
    return m_target->write(buffer, count);
}

qint64 DataConverter::read(char*, qint64)
{
    throw ZarvicError(QStringLiteral("DataFilter: reading not supported"));
}

qint64 DataConverter::seek(qint64, int)
{
    return 0;
}

qint64 CachingDataConverter::write(const char* buffer, qint64 count)
{
    if (count > 0)
        m_cache.append(buffer, count);
    return count;
}

void CachingDataConverter::finish()
{
    flush(m_cache, m_target);
    m_cache.clear();
}

void CachingDataConverter::flush(QByteArray& cache, Stream* target)
{
    if (!cache.isEmpty())
        target->writeBytes(cache);
}

// --- Base64 -------------------------------------------------------------------------------

namespace {
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

struct DecodeTable
{
    std::uint8_t v[256];
    DecodeTable()
    {
        std::memset(v, 0, sizeof v);
        for (int i = 0; i < 64; ++i)
            v[std::uint8_t(kAlphabet[i])] = std::uint8_t(i);
    }
};
const DecodeTable kDecode;

// Decodes one line of `n` characters (trailing '=' already removed) into floor(3n/4) bytes at
// `dst`; returns that count.
qsizetype decodeLine(const std::uint8_t* in, qsizetype n, std::uint8_t* dst)
{
    qsizetype o = 0;
    qsizetype i = 0;
    for (; i + 4 <= n; i += 4) {
        const std::uint32_t x = (std::uint32_t(kDecode.v[in[i]]) << 18) |
                                (std::uint32_t(kDecode.v[in[i + 1]]) << 12) |
                                (std::uint32_t(kDecode.v[in[i + 2]]) << 6) | kDecode.v[in[i + 3]];
        dst[o++] = std::uint8_t(x >> 16);
        dst[o++] = std::uint8_t(x >> 8);
        dst[o++] = std::uint8_t(x);
    }
    // The tail takes six bits per character and emits a byte whenever eight are held, dropping
    // leftover bits. For n = 7 the group loop gives 3 bytes and the 3-character tail (18 bits)
    // gives 2, so 5 = floor(21/4).
    std::uint32_t x = 0;
    int bits = 0;
    for (; i < n; ++i) {
        x = (x << 6) | kDecode.v[in[i]];
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            dst[o++] = std::uint8_t(x >> bits);
        }
    }
    return o;
}
} // namespace

void Base64Encoder::flush(QByteArray& cache, Stream* target)
{
    if (cache.isEmpty())
        return;
    QByteArray out;
    // Each line is 60 characters plus CR LF, 62 bytes. 100 input bytes make lines of 45, 45 and 10
    // bytes and reserve (2 + 1) * 62 = 186.
    out.reserve((cache.size() / 45 + 1) * 62);
    for (qsizetype pos = 0; pos < cache.size(); pos += 45) {
        out += QByteArray::fromRawData(cache.constData() + pos,
                                       std::min<qsizetype>(45, cache.size() - pos))
                   .toBase64();
        out += "\r\n";
    }
    target->writeBytes(out);
}

qsizetype base64DecodeLines(const char* text, qsizetype size, std::uint8_t* out)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(text);
    qsizetype written = 0;
    qsizetype start = 0;
    while (start < size) {
        // CR and LF each end a line, so CR LF leaves an empty line that n == 0 skips; a last line
        // without a terminator is still decoded.
        qsizetype end = start;
        while (end < size && p[end] != '\r' && p[end] != '\n')
            ++end;
        qsizetype n = end - start;
        while (n > 0 && p[start + n - 1] == '=')
            --n;
        if (n > 0)
            written += decodeLine(p + start, n, out + written);
        start = end + 1;
    }
    return written;
}

void Base64Decoder::flush(QByteArray& cache, Stream* target)
{
    // Each line gives floor(3n/4) bytes, at most 3 * size / 4 in all, which size / 4 * 3 + 3
    // covers. For size 10 the buffer holds 9 and at most 7 are written before the truncate.
    QByteArray decoded(cache.size() / 4 * 3 + 3, Qt::Uninitialized);
    decoded.truncate(base64DecodeLines(cache.constData(), cache.size(),
                                       reinterpret_cast<std::uint8_t*>(decoded.data())));
    cache.clear();
    if (!decoded.isEmpty())
        target->writeBytes(decoded);
}

// --- zlib ---------------------------------------------------------------------------------

struct ZLibCompressor::Impl
{
    z_stream z{};
    QByteArray out;
    bool finished = false;
};

static constexpr qsizetype kCompressorPiece = 65536;

ZLibCompressor::ZLibCompressor(Stream* target) : DataConverter(target), m_impl(new Impl)
{
    if (deflateInit(&m_impl->z, Z_DEFAULT_COMPRESSION) != Z_OK) {
        delete m_impl;
        throw ZarvicError(QStringLiteral("zlib: deflateInit failed"));
    }
    m_impl->out.resize(kCompressorPiece);
}

ZLibCompressor::~ZLibCompressor()
{
    deflateEnd(&m_impl->z);
    delete m_impl;
}

void ZLibCompressor::deflateChunk(const char* data, qint64 count, int flush)
{
    z_stream& z = m_impl->z;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    z.avail_in = uInt(count);
    for (;;) {
        // A full piece goes out and the buffer is reused from its start. On the first call
        // next_out is still null and avail_out 0, so this step only sets the buffer up.
        if (z.avail_out == 0) {
            if (z.next_out) // a full piece goes to the target
                m_target->writeBytes(m_impl->out);
            z.next_out = reinterpret_cast<Bytef*>(m_impl->out.data());
            z.avail_out = uInt(kCompressorPiece);
        }
        const int rc = deflate(&z, flush);
        if (rc == Z_STREAM_END)
            return;
        // Z_BUF_ERROR only means no progress was possible with the buffers given, so the loop goes
        // on. Under Z_NO_FLUSH the loop ends once all input is taken; under Z_FINISH it ends only
        // at Z_STREAM_END.
        if (rc != Z_OK && rc != Z_BUF_ERROR)
            throw ZarvicError(QStringLiteral("zlib: deflate failed"));
        if (flush == Z_NO_FLUSH && z.avail_in == 0)
            return;
    }
}

qint64 ZLibCompressor::write(const char* buffer, qint64 count)
{
    qint64 done = 0;
    while (done < count) {
        // Chunks of at most 2^30 bytes keep each count within the uInt of avail_in.
        const qint64 n = std::min<qint64>(count - done, 1 << 30);
        deflateChunk(buffer + done, n, Z_NO_FLUSH);
        done += n;
    }
    return count;
}

void ZLibCompressor::finish()
{
    if (m_impl->finished)
        return;
    m_impl->finished = true;
    deflateChunk(nullptr, 0, Z_FINISH);
    // After the full pieces have gone out, only the filled part of the current piece is left. For
    // example, 70,000 compressed bytes reach the target as one 65,536-byte write and a final
    // 4,464-byte write.
    const qsizetype used = kCompressorPiece - m_impl->z.avail_out;
    if (m_impl->z.next_out && used > 0)
        m_target->write(m_impl->out.constData(), used);
}

// --- chaos cipher filters -----------------------------------------------------------------

CSEncoder::CSEncoder(Stream* target, const QByteArray& key, int chaosFactor) : DataConverter(target)
{
    // The salt is written at construction, before any enciphered byte; a chaosFactor of 0 keys the
    // keystream with the key alone.
    QByteArray salt(chaosFactor, Qt::Uninitialized);
    for (int i = 0; i < chaosFactor; ++i)
        salt[i] = char(Random::byte());
    initChaos(key + salt, m_state);
    m_target->writeBytes(salt);
}

qint64 CSEncoder::write(const char* buffer, qint64 count)
{
    // Each call enciphers into a fresh buffer of the same size, with offset 0 and the shared
    // m_state, and returns what the target accepted.
    QByteArray out(count, Qt::Uninitialized);
    applyChaos(reinterpret_cast<const std::uint8_t*>(buffer),
               reinterpret_cast<std::uint8_t*>(out.data()), count, 0, m_state);
    return m_target->writeBytes(out);
}

} // namespace zarvic::core
