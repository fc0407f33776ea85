#pragma once

#include "core/codec/ChaosCipher.h"
#include "core/codec/DataConverter.h"

#include <QByteArray>

namespace zarvic::core {

// The filter chain that reads enciphered texts the slow way, one filter per step
// (Base64 -> CSDecoder -> ZLibDecompressor -> memory). The program deciphers in one pass
// (decipherText); the tests and the fuzzer hold that pass to the results of this chain.

// Inflates the cache in reads of 4,096 bytes. Corrupt data ends the output silently: the
// reads completed before the fault stay, the rest is lost. Nothing written gives nothing.
class ZLibDecompressor : public CachingDataConverter
{
public:
    using CachingDataConverter::CachingDataConverter;

protected:
    void flush(QByteArray& cache, Stream* target) override;
};

// Deciphers: the first write must be longer than the chaos length (else ZarvicError "First
// portion of data is shorter then chaos length"); its first bytes are the salt. Every write
// is one keystream call.
class CSDecoder : public DataConverter
{
public:
    CSDecoder(Stream* target, const QByteArray& key, int chaosFactor);
    qint64 write(const char* buffer, qint64 count) override;

private:
    ChaosState m_state;
    QByteArray m_keyBegins;
    int m_chaosLength;
    bool m_tablesInitialized = false;
};

// A memory stream that enciphers on write and deciphers on read, one keystream call each.
// Loading raw bytes (data(), setPosition) moves them unchanged.
class CipherStream : public MemoryStream
{
public:
    explicit CipherStream(const QByteArray& key);
    qint64 write(const char* buffer, qint64 count) override;
    // Reads up to `count` bytes, then deciphers `count` bytes of `buffer` in one call (the
    // requested count, even when fewer were available). Returns the bytes read.
    qint64 read(char* buffer, qint64 count) override;

private:
    ChaosState m_state;
};

} // namespace zarvic::core
