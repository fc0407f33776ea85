#pragma once

#include "core/codec/ChaosCipher.h"

#include <QByteArray>
#include <QString>

namespace zarvic::core {

// A write-only byte stream: the sink of a filter chain.
class Stream
{
public:
    virtual ~Stream() = default;
    // Takes `count` bytes; returns the number the stream accepted.
    virtual qint64 write(const char* buffer, qint64 count) = 0;
    // Reads up to `count` bytes; filters throw, plain streams return what they hold.
    virtual qint64 read(char* buffer, qint64 count);

    qint64 writeBytes(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }
    // 8-bit text: its bytes.
    qint64 writeString(const QByteArray& text) { return writeBytes(text); }
    // UTF-16 text: its code units as little-endian byte pairs, no byte-order mark.
    qint64 writeString(const QString& text);
};

// A growable in-memory stream with a position.
class MemoryStream : public Stream
{
public:
    qint64 write(const char* buffer, qint64 count) override;
    qint64 read(char* buffer, qint64 count) override;
    const QByteArray& data() const { return m_data; }
    QByteArray& data() { return m_data; }
    qint64 position() const { return m_position; }
    void setPosition(qint64 position) { m_position = position; }

protected:
    QByteArray m_data;
    qint64 m_position = 0;
};

// Base of the filter family: transforms what is written to it and writes the result to its
// target, which it never owns. Filters are finished in chain order (the one written to first
// is finished first), so each one flushes into a target that is finished after it.
class DataConverter : public Stream
{
public:
    // Throws ZarvicError "DataFilter: not specified target stream" when `target` is null.
    explicit DataConverter(Stream* target);
    qint64 write(const char* buffer, qint64 count) override;
    // Always throws ZarvicError "DataFilter: reading not supported".
    qint64 read(char* buffer, qint64 count) override;
    // Does nothing and returns 0.
    qint64 seek(qint64 offset, int origin);
    // Completes the filter's output; what a destructor did in the original chains.
    virtual void finish() {}

protected:
    Stream* m_target;
};

// A filter that collects everything written and transforms it in one piece at finish.
class CachingDataConverter : public DataConverter
{
public:
    using DataConverter::DataConverter;
    // Appends to the cache; returns `count`.
    qint64 write(const char* buffer, qint64 count) override;
    void finish() override;

protected:
    // Base form: copies the whole cache to the target.
    virtual void flush(QByteArray& cache, Stream* target);
    QByteArray m_cache;
};

// Base64 lines of 45 input bytes (60 characters), each followed by CR LF.
class Base64Encoder : public CachingDataConverter
{
public:
    using CachingDataConverter::CachingDataConverter;

protected:
    void flush(QByteArray& cache, Stream* target) override;
};

// Decodes every line on its own and hands all bytes to the target in a single write.
// Characters outside the alphabet are not rejected (they count as zero bits).
class Base64Decoder : public CachingDataConverter
{
public:
    using CachingDataConverter::CachingDataConverter;

protected:
    void flush(QByteArray& cache, Stream* target) override;
};

// The decoding Base64Decoder does, on a buffer: each line (ended by CR or LF) decoded on its
// own after its trailing '=' are dropped, characters outside the alphabet counting as zero
// bits. Writes at most size / 4 * 3 + 3 bytes to `out` and returns how many it wrote.
qsizetype base64DecodeLines(const char* text, qsizetype size, std::uint8_t* out);

// zlib (RFC 1950) at the default level. The compressed output reaches the target in pieces of
// 65,536 bytes as they fill, and the remainder in one last write at finish.
class ZLibCompressor : public DataConverter
{
public:
    explicit ZLibCompressor(Stream* target);
    ~ZLibCompressor() override;
    qint64 write(const char* buffer, qint64 count) override;
    void finish() override;

private:
    void deflateChunk(const char* data, qint64 count, int flush);
    struct Impl;
    Impl* m_impl;
};

// Enciphers: writes `chaosFactor` random salt bytes first, then each write in one keystream
// call keyed by the key followed by the salt.
class CSEncoder : public DataConverter
{
public:
    CSEncoder(Stream* target, const QByteArray& key, int chaosFactor);
    qint64 write(const char* buffer, qint64 count) override;

private:
    ChaosState m_state;
};

} // namespace zarvic::core
