/*
 * Tests the codec layer: the chaos keystream, the text cipher, the Base64 and zlib filters, and
 * the blob cipher. Reference versions defined here run side by side with the library routines
 * applyChaos, decipherText and decipherBlob. These are ReferenceChaos (one byte at a time),
 * decipherByChain (built from the filter classes) and decipherBlobByBlocks (65,536-byte blocks
 * with plain zlib). Most data-driven tests compare results, or error messages, between the two.
 * Input builders such as encipherInCalls and blobByHand choose how the body is divided into
 * keystream calls, because each call restarts the indices while the permutation carries on.
 */
#include "ReferenceFilters.h"
#include "core/base/Random.h"
#include "core/base/ZarvicError.h"
#include "core/codec/ChaosCipher.h"
#include "core/codec/ContentCipher.h"
#include "core/codec/DataConverter.h"

#include <QBuffer>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <limits>
#include <zlib.h>

using namespace zarvic::core;

namespace {
// Enciphers zero bytes, so each output byte is the keystream itself; each entry of calls is one
// applyChaos call on a state that carries over.
QByteArray keystream(const QByteArray& key, const QList<int>& calls)
{
    ChaosState state;
    initChaos(key, state);
    QByteArray out;
    for (int n : calls) {
        QByteArray zeros(n, '\0');
        applyChaos(zeros, state);
        out += zeros;
    }
    return out;
}

// Enciphers `plain` with the text chain but with the body divided into calls as `calls` says.
QByteArray encipherInCalls(const QByteArray& compressed, const QByteArray& key,
                           const QByteArray& salt, const QList<int>& calls)
{
    // The salt is appended to the key before scheduling, and it is written in the clear ahead of
    // the body.
    ChaosState state;
    initChaos(key + salt, state);
    QByteArray body;
    int pos = 0;
    for (int n : calls) {
        // mid past the end gives fewer or no bytes, so call lengths that add up to more than the
        // input give a shorter body instead of failing.
        QByteArray piece = compressed.mid(pos, n);
        applyChaos(piece, state);
        body += piece;
        pos += n;
    }
    return (salt + body).toBase64();
}

QByteArray zlibOf(const QString& text)
{
    // The text is taken as raw UTF-16 code units in memory order, two bytes per unit.
    QByteArray utf16(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return qCompress(utf16).mid(4); // qCompress prefixes a 4-byte length to a zlib stream
}

// A blob written the documented way: salt, then the zlib stream in 65,536-byte calls.
QByteArray blobByHand(const QByteArray& plain, const QByteArray& prefix, qsizetype block)
{
    // A fixed salt keeps the blob the same on each run; its 11 bytes are what decipherBlobByBlocks
    // reads back as the salt.
    const QByteArray salt("SALTSALT123", 11);
    QByteArray stream = qCompress(plain).mid(4);
    ChaosState state;
    initChaos(prefix + salt, state);
    for (qsizetype pos = 0; pos < stream.size(); pos += block) {
        auto* p = reinterpret_cast<std::uint8_t*>(stream.data()) + pos;
        // Each block is one call at start offset 0, so the indices restart per block; a
        // 150,000-byte stream with block 65,536 gives calls of 65,536, 65,536 and 18,928.
        applyChaos(p, p, std::min<qsizetype>(block, stream.size() - pos), 0, state);
    }
    return salt + stream;
}

// The cipher as the format defines it, one byte at a time, for comparison with the library's
// routines.
struct ReferenceChaos
{
    std::uint8_t s[256];

    explicit ReferenceChaos(const QByteArray& key)
    {
        // Key length counts modulo 256, so a 256-byte key acts as empty and a 300-byte key uses
        // only its first 44 bytes.
        const int length = int(key.size() % 256);
        for (int i = 0; i < 256; ++i)
            s[i] = std::uint8_t(i);
        std::uint8_t j = 0;
        // The length > 0 guard skips the schedule for a zero-length (or multiple-of-256) key,
        // which leaves the identity permutation and avoids a modulo by zero.
        for (int i = 0; i < 256 && length > 0; ++i) {
            j = std::uint8_t(j + s[i] + std::uint8_t(key[i % length]));
            std::swap(s[i], s[j]);
        }
    }
    // One call: XORs `data` with the keystream, indices from 0.
    void apply(QByteArray& data)
    {
        // i and j are locals, so they restart at 0 on every call while s keeps its swaps; this is
        // why splitting a body into two calls changes the output.
        std::uint8_t i = 0, j = 0;
        for (qsizetype k = 0; k < data.size(); ++k) {
            i = std::uint8_t(i + 1);
            j = std::uint8_t(j + s[i]);
            std::swap(s[i], s[j]);
            // The output byte is s[i] + s[j] mod 256 itself, not the entry s[s[i] + s[j]] that
            // standard RC4 takes, which is why the known answer differs from the published RC4
            // vector.
            data[k] = char(std::uint8_t(data[k]) ^ std::uint8_t(s[i] + s[j]));
        }
    }
};

// decipherText by the filter chain the format is written in: Base64 -> chaos -> zlib -> memory.
// The error message when the chain throws.
QString decipherByChain(const QByteArray& data, const QByteArray& key, int chaosLength)
{
    try {
        // Empty input returns before any filter is built, so CSDecoder's length check never sees
        // it.
        if (data.isEmpty())
            return QString();
        MemoryStream result;
        ZLibDecompressor unzip(&result);
        CSDecoder cipher(&unzip, key, chaosLength);
        // Filters are built target-first because each constructor takes the stream it writes to;
        // data then flows base64, cipher, unzip, result.
        Base64Decoder base64(&cipher);
        base64.writeBytes(data);
        // Filters are finished from head to tail, so each one's buffered output reaches the next
        // before that one is finished.
        base64.finish();
        cipher.finish();
        unzip.finish();
        const QByteArray& bytes = result.data();
        QString text;
        // Bytes pair into UTF-16 units low byte first, and a trailing odd byte is dropped.
        for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
            text += QChar(char16_t(std::uint8_t(bytes[i]) | (std::uint8_t(bytes[i + 1]) << 8)));
        return text;
    } catch (const ZarvicError& e) {
        // Errors become a string so the test can compare the message with decipherOrError's.
        return QStringLiteral("error: ") + e.message();
    }
}

QString decipherOrError(const QByteArray& data, const QByteArray& key, int chaosLength)
{
    try {
        return decipherText(data, key, chaosLength);
    } catch (const ZarvicError& e) {
        return QStringLiteral("error: ") + e.message();
    }
}

// A blob source that fails every read from `failAt` on, as a damaged archive entry does.
class FailingDevice : public QIODevice
{
public:
    FailingDevice(const QByteArray& data, qint64 failAt) : m_data(data), m_failAt(failAt)
    {
        // Unbuffered makes every read reach readData, so the failure position is exact rather than
        // hidden behind the QIODevice read buffer.
        open(ReadOnly | Unbuffered);
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* out, qint64 max) override
    {
        // Once failAt is reached, this call and every later one fail with -1.
        if (m_pos >= m_failAt) {
            setErrorString(QStringLiteral("device fails"));
            return -1;
        }
        // Reads stop at failAt, so the call that reaches it still succeeds and only the next call
        // fails; at the end of the data n is 0, which reads as end of input. For example, with
        // failAt 5 and max 100, the first call returns 5 bytes and the second fails.
        const qint64 n = std::min({max, qint64(m_data.size()) - m_pos, m_failAt - m_pos});
        std::memcpy(out, m_data.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_failAt;
    qint64 m_pos = 0;
};

// A document target that refuses writes past `limit` bytes, as the extraction limit does.
class LimitedTarget : public QIODevice
{
public:
    LimitedTarget(QByteArray& out, qint64 limit) : m_out(out), m_limit(limit)
    {
        // Unbuffered, so the writer sees a refusal at the very call that crosses the limit.
        open(WriteOnly | Unbuffered);
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        // A write that would cross the limit is refused whole and nothing is appended, while one
        // that ends exactly at the limit passes; with limit 10 and 8 bytes held, 2 bytes pass and
        // 3 fail.
        if (m_out.size() + size > m_limit) {
            setErrorString(QStringLiteral("target full"));
            return -1;
        }
        m_out.append(data, size);
        return size;
    }

private:
    QByteArray& m_out;
    qint64 m_limit;
};

// decipherBlob as the format defines it, one block after the other: read 65,536 bytes,
// decipher them, inflate them, write. What it wrote and the error message it ended with.
QPair<QByteArray, QString> decipherBlobByBlocks(QIODevice& source, const QByteArray& prefix,
                                                qint64 writeLimit)
{
    QByteArray out;
    try {
        // The 11-byte salt is read first, and a short read counts as a file shorter than its
        // header.
        QByteArray salt(11, '\0');
        if (source.read(salt.data(), 11) != 11)
            throw ZarvicError(QStringLiteral("Файл документа поврежден: он короче заголовка"));
        // The key is the prefix and then the salt, scheduled as in blobByHand.
        ReferenceChaos chaos(prefix + salt);
        z_stream z{};
        inflateInit(&z);
        bool ended = false;
        // Output is drained through a 262,144-byte buffer, and each drain counts as one write
        // toward the limit; the data rows set limits around multiples of 262,144 for this reason.
        QByteArray plain(262144, Qt::Uninitialized);
        while (!ended) {
            QByteArray block;
            // Keeps reading until a full 65,536-byte block, since one read may return fewer bytes;
            // only end of input (0) leaves a short block, which is then the last.
            while (block.size() < 65536) {
                QByteArray piece(65536 - block.size(), Qt::Uninitialized);
                const qint64 n = source.read(piece.data(), piece.size());
                // A read error is raised even when part of the block is already read, and that
                // partial block is never inflated.
                if (n < 0) {
                    inflateEnd(&z);
                    throw ZarvicError(QStringLiteral("Не удалось прочитать файл документа: ") +
                                      source.errorString());
                }
                if (n == 0)
                    break;
                block += piece.left(n);
            }
            // No bytes at all means input ended on a block boundary, and the !ended check below
            // decides whether the stream was complete.
            if (block.isEmpty())
                break;
            // One chaos call per block, matching blobByHand, so the indices restart at each
            // 65,536-byte boundary.
            chaos.apply(block);
            z.next_in = reinterpret_cast<Bytef*>(block.data());
            z.avail_in = uInt(block.size());
            // Inflating stops at Z_STREAM_END even with input left, so bytes after the stream are
            // never looked at.
            while (z.avail_in > 0 && !ended) {
                z.next_out = reinterpret_cast<Bytef*>(plain.data());
                z.avail_out = uInt(plain.size());
                const int rc = inflate(&z, Z_NO_FLUSH);
                if (rc == Z_STREAM_END) {
                    ended = true;
                } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
                    const QString message = QString::fromLatin1(z.msg ? z.msg : "zlib");
                    inflateEnd(&z);
                    throw ZarvicError(
                        QStringLiteral("Файл документа поврежден: ошибка распаковки (%1)")
                            .arg(message));
                }
                const qint64 n = plain.size() - z.avail_out;
                // The limit is checked before appending, so out keeps only accepted drains, just
                // as LimitedTarget refuses a whole write.
                if (out.size() + n > writeLimit) {
                    inflateEnd(&z);
                    throw ZarvicError(
                        QStringLiteral("Не удалось записать файл документа: target full"));
                }
                out += plain.left(n);
            }
        }
        inflateEnd(&z);
        // Input ended without Z_STREAM_END, so the data was cut short.
        if (!ended)
            throw ZarvicError(QStringLiteral("Файл документа поврежден: данные обрываются"));
        return {out, QString()};
    } catch (const ZarvicError& e) {
        // What was written is returned with the message so the test can compare both.
        return {out, e.message()};
    }
}

QPair<QByteArray, QString> decipherBlobOf(QIODevice& source, const QByteArray& prefix,
                                          qint64 writeLimit)
{
    QByteArray out;
    // LimitedTarget appends into out, so out holds exactly the writes accepted before any error.
    LimitedTarget target(out, writeLimit);
    try {
        zarvic::core::decipherBlob(source, target, prefix);
        return {out, QString()};
    } catch (const ZarvicError& e) {
        return {out, e.message()};
    }
}

QByteArray decipherBlob(const QByteArray& blob, const QByteArray& prefix)
{
    // Copied because QBuffer wraps a non-const array.
    QByteArray in = blob, out;
    QBuffer src(&in), dst(&out);
    src.open(QIODevice::ReadOnly);
    dst.open(QIODevice::WriteOnly);
    zarvic::core::decipherBlob(src, dst, prefix);
    return out;
}
} // namespace

class TestCodec : public QObject
{
    Q_OBJECT
private slots:
    // A fixed seed makes every Random-built input the same on each run, so failures reproduce.
    void initTestCase() { Random::seed(20261213); }

    void keystreamKnownAnswer()
    {
        // Worked out by hand from the algorithm for the key "Key": the RC4 schedule, then
        // (S[i] + S[j]) mod 256 as the output byte.
        QCOMPARE(keystream("Key", {9}).toHex(), QByteArray("814ab1e980fa487aef"));
        // Standard RC4 output for the same key (the published "Key"/"Plaintext" vector) is
        // different.
        QVERIFY(keystream("Key", {9}).toHex() != QByteArray("eb9f7781b734ca72a7"));
        // Indices restart on every call while the permutation carries on.
        QCOMPARE(keystream("Key", {4, 5}).toHex(), QByteArray("814ab1e95986eb36a0"));
    }

    void applyChaosStartOffset()
    {
        ChaosState a, b;
        initChaos("Key", a);
        initChaos("Key", b);
        QByteArray data("0123456789");
        QByteArray out(7, '\0');
        // Start 3 of length 10 skips three input bytes and writes seven from the start of out; it
        // must equal a fresh call on the tail, which shows skipped bytes use no keystream.
        applyChaos(reinterpret_cast<const std::uint8_t*>(data.constData()),
                   reinterpret_cast<std::uint8_t*>(out.data()), 10, 3, a);
        QByteArray tail = data.mid(3);
        applyChaos(tail, b);
        QCOMPARE(out, tail);
        // Nothing when start >= len.
        applyChaos(reinterpret_cast<const std::uint8_t*>(data.constData()),
                   reinterpret_cast<std::uint8_t*>(out.data()), 3, 3, a);
        QCOMPARE(out, tail);
    }

    void keystreamMatchesDefinition_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QList<int>>("calls");
        QTest::newRow("short calls")
            << QByteArray("Offline#Content-18SALT") << QList<int>{1, 9, 100, 127};
        QTest::newRow("around 192")
            << QByteArray("Key") << QList<int>{127, 191, 192, 193, 255, 256, 257};
        QTest::newRow("long calls")
            << QByteArray("Blob/Key#2015SALTSALT12") << QList<int>{65536, 3, 70001};
        QTest::newRow("one-byte key") << QByteArray("K") << QList<int>{300};
        QTest::newRow("255-byte key") << QByteArray(255, 'k') << QList<int>{1000};
        // 256 mod 256 is 0, so the reference skips the schedule and initChaos must do the same.
        QTest::newRow("256-byte key counts as none") << QByteArray(256, 'k') << QList<int>{1000};
        // 300 mod 256 is 44, so only "0123...9" repeated up to 44 bytes shapes the schedule.
        QTest::newRow("300-byte key") << QByteArray("0123456789").repeated(30) << QList<int>{1000};
    }
    void keystreamMatchesDefinition()
    {
        QFETCH(QByteArray, key);
        QFETCH(QList<int>, calls);
        ReferenceChaos reference(key);
        ChaosState state, offsetState;
        initChaos(key, state);
        initChaos(key, offsetState);
        // The schedule is compared first, so an initChaos mismatch is told apart from an
        // applyChaos one.
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(state.s), 256),
                 QByteArray(reinterpret_cast<const char*>(reference.s), 256));
        // state, offsetState and reference all carry on across calls, so each row also checks that
        // the permutation persists between calls.
        for (int n : calls) {
            QByteArray data(n, Qt::Uninitialized);
            for (int i = 0; i < n; ++i)
                data[i] = char(Random::byte());
            QByteArray expected = data;
            reference.apply(expected);
            QByteArray inPlace = data;
            applyChaos(inPlace, state);
            QCOMPARE(inPlace, expected);
            // The same call on bytes that follow 11 others (the form that skips a salt).
            const QByteArray withSalt = QByteArray(11, 's') + data;
            QByteArray out(n, '\0');
            // The length counts the 11 skipped bytes too, so withSalt.size() with start 11 writes
            // n bytes.
            applyChaos(reinterpret_cast<const std::uint8_t*>(withSalt.constData()),
                       reinterpret_cast<std::uint8_t*>(out.data()), withSalt.size(), 11,
                       offsetState);
            QCOMPARE(out, expected);
        }
    }

    void decipherTextAgreesWithFilterChain_data()
    {
        QTest::addColumn<QByteArray>("data");
        const QByteArray key = "Offline#Content";
        const QByteArray salt("0123456789A", 11);
        // One call over the whole body, the only division the reader accepts.
        auto enciphered = [&](const QByteArray& compressed) {
            return encipherInCalls(compressed, key, salt, {int(compressed.size())});
        };
        auto lines = [](const QByteArray& base64, int width, const QByteArray& breakBytes) {
            QByteArray out;
            for (qsizetype pos = 0; pos < base64.size(); pos += width)
                out += base64.mid(pos, width) + breakBytes;
            return out;
        };
        const QString russian =
            QStringLiteral("Кто подписывает кредитный договор?\r\n1) Заемщик\r\n2) Банк");
        QString noisy;
        for (int i = 0; i < 6000; ++i)
            noisy += QChar(char16_t(0x410 + Random::below(64)));
        const QByteArray noisyZ = zlibOf(noisy);
        // The Russian text enciphered in one call with a fixed salt, so its Base64 can be reshaped
        // into lines below.
        const QByteArray field =
            encipherInCalls(zlibOf(russian), key, salt, {int(zlibOf(russian).size())});

        // The first three rows vary output size; 2,048 'x' characters are 4,096 UTF-16 bytes,
        // exactly one 4,096-byte read of the decompressor.
        QTest::newRow("field") << encipherField(russian, key, 11);
        QTest::newRow("several reads of output") << encipherField(noisy, key, 11);
        QTest::newRow("exactly one read")
            << encipherField(QString(2048, QLatin1Char('x')), key, 11);
        QTest::newRow("LF lines") << lines(field, 60, "\n");
        QTest::newRow("CR lines of 76") << lines(field, 76, "\r");
        QTest::newRow("no line breaks") << field;
        QTest::newRow("blank lines") << "\r\n\r\n" + lines(field, 60, "\r\n\r\n");
        // Not empty, so it gets past decipherByChain's empty check, and both sides must agree on
        // what Base64 with no characters gives.
        QTest::newRow("only line breaks") << QByteArray("\r\n\n\r");
        // Each line decoded on its own: padding in the middle and a line whose length is no
        // multiple of four.
        const QByteArray body = QByteArray::fromBase64(field);
        // Splits the body at byte 7; seven bytes encode to 12 characters ending in "==", so
        // padding lands mid-input.
        QTest::newRow("padded pieces") << body.left(7).toBase64() + "\r\n" + body.mid(7).toBase64();
        // Five characters before the break is no multiple of four, so a decoder must carry
        // characters across lines.
        QTest::newRow("odd line length") << field.left(5) + "\r\n" + field.mid(5);
        QByteArray outside = field;
        // Offset 20 is inside the Base64 text, and both paths must treat '*' the same.
        outside[20] = '*';
        QTest::newRow("character outside the alphabet") << outside;
        QTest::newRow("odd number of plain bytes")
            << enciphered(qCompress(QByteArray("abc")).mid(4));
        QTest::newRow("truncated stream") << enciphered(noisyZ.left(noisyZ.size() / 2));
        QByteArray corrupt = noisyZ;
        corrupt[corrupt.size() / 2] = char(corrupt[corrupt.size() / 2] ^ 0x55);
        QTest::newRow("corrupt mid-stream") << enciphered(corrupt);
        QByteArray badCheck = noisyZ;
        // Flipping the lowest bit of the last byte damages only the trailing Adler-32 checksum.
        badCheck[badCheck.size() - 1] = char(badCheck[badCheck.size() - 1] ^ 1);
        QTest::newRow("wrong checksum") << enciphered(badCheck);
        QTest::newRow("bytes after the stream") << enciphered(zlibOf(russian) + "trailing");
        QTest::newRow("wrong key") << encipherField(russian, "Other", 11);
        // Eleven bytes are only a salt with no body, so both sides should raise the chaos-length
        // error; 12 bytes is the shortest body past that check.
        QTest::newRow("body of chaos length") << QByteArray(11, 'x').toBase64();
        QTest::newRow("body one longer") << QByteArray(12, 'x').toBase64();
    }
    void decipherTextAgreesWithFilterChain()
    {
        QFETCH(QByteArray, data);
        const QByteArray key = "Offline#Content";
        // Chaos length 11 matches the salt length of encipherInCalls and of the encipherField
        // rows.
        QCOMPARE(decipherOrError(data, key, 11), decipherByChain(data, key, 11));
    }

    void base64Encoder_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<QList<int>>("lineLengths");
        QTest::newRow("empty") << 0 << QList<int>{};
        // 45 bytes make exactly one 60-character line; 46 need a second line of 4 characters, the
        // last 'A' padded to "QQ==".
        QTest::newRow("one piece") << 45 << QList<int>{60};
        QTest::newRow("46 bytes") << 46 << QList<int>{60, 4};
        QTest::newRow("90 bytes") << 90 << QList<int>{60, 60};
    }
    void base64Encoder()
    {
        QFETCH(int, bytes);
        QFETCH(QList<int>, lineLengths);
        MemoryStream out;
        Base64Encoder enc(&out);
        enc.writeBytes(QByteArray(bytes, 'A'));
        enc.finish();
        QList<int> got;
        // Lines end in CRLF, so splitting on LF leaves a CR at each line end and an empty last
        // piece, which is skipped.
        for (const QByteArray& line : out.data().split('\n')) {
            if (line.isEmpty())
                continue;
            QVERIFY(line.endsWith('\r'));
            got.append(int(line.size() - 1));
        }
        QCOMPARE(got, lineLengths);
        if (bytes == 46)
            QVERIFY(out.data().endsWith("QQ==\r\n"));
    }

    void base64DecoderLinesApart()
    {
        MemoryStream out;
        Base64Decoder dec(&out);
        // Each line is a complete padded group, so the decoder must carry on after padding on the
        // next line.
        dec.writeBytes("QQ==\r\nQg==\r\n");
        dec.finish();
        QCOMPARE(out.data(), QByteArray("AB"));
    }

    void filterErrors()
    {
        try {
            Base64Encoder enc(nullptr);
            QFAIL("no error for a missing target");
        } catch (const ZarvicError& e) {
            QCOMPARE(e.message(), QStringLiteral("DataFilter: not specified target stream"));
        }
        MemoryStream out;
        ZLibDecompressor dec(&out);
        char buf[4];
        try {
            dec.read(buf, 4);
            QFAIL("reading a filter must fail");
        } catch (const ZarvicError& e) {
            QCOMPARE(e.message(), QStringLiteral("DataFilter: reading not supported"));
        }
        // seek on a filter returns 0 rather than throwing as read does.
        QCOMPARE(dec.seek(10, 0), 0);
        dec.finish(); // fed nothing: writes nothing, raises nothing
        QVERIFY(out.data().isEmpty());
    }

    void writeStringUtf16()
    {
        MemoryStream out;
        out.writeString(QStringLiteral("ab"));
        // Code units are written low byte first.
        QCOMPARE(out.data(), QByteArray("a\0b\0", 4));
    }

    void decompressorCorruptDataStopsSilently()
    {
        QByteArray plain(20000, 'x');
        for (int i = 0; i < plain.size(); ++i)
            plain[i] = char(Random::byte()); // little to compress: the fault sits mid-output
        QByteArray z = qCompress(plain).mid(4);
        z[z.size() / 2] = char(z[z.size() / 2] ^ 0x55);
        MemoryStream out;
        ZLibDecompressor dec(&out);
        dec.writeBytes(z);
        dec.finish();
        // Whole reads of 4,096 bytes before the fault stay, and they are the right bytes.
        QVERIFY(out.data().size() % 4096 == 0);
        QVERIFY(out.data().size() < plain.size());
        QVERIFY(out.data().size() >= 4096);
        QCOMPARE(out.data().left(4096), plain.left(4096));
    }

    void textRoundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("russian") << QStringLiteral(
            "Кто подписывает договор?\r\n1) Заемщик\r\n2) Банк");
        QTest::newRow("short") << QStringLiteral("a");
        QTest::newRow("html") << QStringLiteral("<p>Слайд <img src=\"file:///_IMG_/1.gif\"></p>");
    }
    void textRoundTrip()
    {
        QFETCH(QString, text);
        const QByteArray key = "Tavro";
        // Chaos length 10 here, unlike the 11 elsewhere, on both sides of the round trip.
        const QByteArray b64 = encipherText(text, key, 10);
        QCOMPARE(decipherText(b64, key, 10), text);
        QCOMPARE(decipherText(encipherField(text, key, 10), key, 10), text);
        // The same text enciphered twice differs (a new salt each time).
        QVERIFY(encipherText(text, key, 10) != b64);
        QString out, error;
        // The checked form reports failure by returning false and filling error rather than
        // throwing.
        QVERIFY(!decipherTextChecked(b64, "Wrong", 10, out, error));
        QVERIFY(!error.isEmpty());
    }

    void oneCallVersusTwoCalls()
    {
        // The reader deciphers a value in one call; a body enciphered in two calls reads back
        // wrong.
        const QString text = QStringLiteral("Залог оформляется письменно. ").repeated(20);
        const QByteArray compressed = zlibOf(text);
        const QByteArray key = "Offline";
        const QByteArray salt("0123456789A", 11);
        // Same key, salt and body; only the division into calls differs, 10 bytes and then the
        // rest.
        const QByteArray oneCall = encipherInCalls(compressed, key, salt, {int(compressed.size())});
        const QByteArray twoCalls =
            encipherInCalls(compressed, key, salt, {10, int(compressed.size()) - 10});
        QVERIFY(oneCall != twoCalls);
        QCOMPARE(decipherText(oneCall, key, 11), text);
        QString out, error;
        // Past the first 10 bytes the two-call body deciphers to other bytes, so the checked call
        // reports failure.
        QVERIFY(!decipherTextChecked(twoCalls, key, 11, out, error));
        QVERIFY(out != text);
    }

    void bodyNotLongerThanChaosLength()
    {
        QString out, error;
        const QByteArray exactly11 = QByteArray(11, 'x').toBase64();
        try {
            decipherText(exactly11, "Key", 11);
            QFAIL("no error for an 11-byte body");
        } catch (const ZarvicError& e) {
            QCOMPARE(e.message(),
                     QStringLiteral("First portion of data is shorter then chaos length"));
        }
        QVERIFY(!decipherTextChecked(exactly11, "Key", 11, out, error));
        // Empty input gives an empty string, not the length error.
        QCOMPARE(decipherText(QByteArray(), "Key", 11), QString());
    }

    void largeTextsNeedOneCall()
    {
        // A text whose compressed form exceeds 65,536 bytes: the program's own chain enciphers it
        // in pieces and cannot read it back; an author's one-call field can.
        QString text;
        // 120,000 random characters from a 64-letter range are 240,000 UTF-16 bytes, which
        // compress past 65,536 as the next line checks.
        for (int i = 0; i < 120000; ++i)
            text += QChar(char16_t(0x410 + Random::below(64)));
        QVERIFY(zlibOf(text).size() > 65536);
        QVERIFY(decipherText(encipherText(text, "Key", 11), "Key", 11) != text);
        QCOMPARE(decipherText(encipherField(text, "Key", 11), "Key", 11), text);
    }

    void cipherStream()
    {
        CipherStream writer("Key");
        writer.write("secret bytes", 12);
        QVERIFY(writer.data() != QByteArray("secret bytes"));
        CipherStream reader("Key");
        reader.data() = writer.data(); // loading moves bytes unchanged
        char buf[12];
        QCOMPARE(reader.read(buf, 12), 12);
        QCOMPARE(QByteArray(buf, 12), QByteArray("secret bytes"));
    }

    void blobBlocks_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("small") << 100;
        QTest::newRow("several blocks") << 400000;
    }
    void blobBlocks()
    {
        QFETCH(int, size);
        QByteArray plain(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i)
            plain[i] = char(Random::byte()); // incompressible: the stream spans several blocks
        const QByteArray prefix = "Blob/Key";
        // 65,536-byte calls are the division decipherBlob reads.
        QCOMPARE(decipherBlob(blobByHand(plain, prefix, 65536), prefix), plain);
        if (size > 65536) {
            // Any other division of the stream does not read.
            QVERIFY_THROWS_EXCEPTION(ZarvicError,
                                     decipherBlob(blobByHand(plain, prefix, 65535), prefix));
        }
        // Our writer and reader agree.
        QByteArray in = plain, blob;
        QBuffer src(&in), dst(&blob);
        src.open(QIODevice::ReadOnly);
        dst.open(QIODevice::WriteOnly);
        // encipherBlob's own output must read back through decipherBlob.
        encipherBlob(src, dst, prefix);
        QCOMPARE(decipherBlob(blob, prefix), plain);
    }

    void blobReadAheadAgreesWithBlocks_data()
    {
        // Blobs of several blocks, inflated whole or (past a read error or damaged data) read
        // ahead of the inflating and written behind it: what is written and the error must be
        // what taking them one block after the other gives.
        QTest::addColumn<QByteArray>("blob");
        QTest::addColumn<qint64>("failAt");
        QTest::addColumn<qint64>("writeLimit");
        QByteArray text;
        for (int i = 0; i < 60000; ++i)
            text += QByteArray::number(Random::below(100000)) + (i % 12 ? " " : ".\n");
        QByteArray noise(300000, Qt::Uninitialized);
        for (char& c : noise)
            c = char(Random::byte());
        const QByteArray prefix = "Blob/Key";
        const QByteArray textBlob = blobByHand(text, prefix, 65536);
        const QByteArray noiseBlob = blobByHand(noise, prefix, 65536);
        // max as failAt never fails, and as writeLimit never refuses.
        const qint64 none = std::numeric_limits<qint64>::max();
        QTest::newRow("text") << textBlob << none << none;
        QTest::newRow("noise") << noiseBlob << none << none;
        // Salt plus exactly four whole blocks, so input ends on a block boundary before the stream
        // does.
        QTest::newRow("blocks exactly") << noiseBlob.left(11 + 4 * 65536) << none << none;
        QTest::newRow("cut in the third block")
            << textBlob.left(11 + 2 * 65536 + 100) << none << none;
        QTest::newRow("read error in the fourth block")
            << noiseBlob << qint64(11 + 3 * 65536 + 5) << none;
        QTest::newRow("read error at a block's start")
            << noiseBlob << qint64(11 + 2 * 65536) << none;
        QTest::newRow("read error after the stream")
            << textBlob + QByteArray(200000, 'j') << qint64(textBlob.size() + 70000) << none;
        QByteArray early = textBlob;
        // Bytes 70,000 to 70,400 lie in the second block, which spans 65,547 to 131,082 of the
        // blob, well before the read error near the end.
        for (int i = 70000; i < 70400; ++i)
            early[i] = char(early[i] ^ 0xFF);
        QTest::newRow("corrupt block before a read error")
            << early << qint64(textBlob.size() - 1000) << none;
        QByteArray late = noiseBlob;
        late[late.size() - 100] = char(late[late.size() - 100] ^ 1);
        QTest::newRow("corrupt end") << late << none << none;
        QTest::newRow("junk after the stream")
            << textBlob + QByteArray(300000, 'j') << none << none;
        // Documents of many pieces, written behind the inflating.
        QByteArray longText;
        for (int i = 0; i < 250000; ++i)
            longText += QByteArray::number(Random::below(100000)) + (i % 12 ? " " : ".\n");
        const QByteArray longBlob = blobByHand(longText, prefix, 65536);
        QTest::newRow("long text") << longBlob << none << none;
        // Four full drains fit under 4 × 262,144 + 1,000, so the fifth piece would cross the
        // limit.
        QTest::newRow("write refused in the fifth piece")
            << longBlob << none << qint64(4 * 262144 + 1000);
        QTest::newRow("write refused before a read error")
            << longBlob << qint64(longBlob.size() - 5000) << qint64(3 * 262144 + 7);
        QByteArray corruptLong = longBlob;
        for (qsizetype i = longBlob.size() - 20000; i < longBlob.size() - 19600; ++i)
            corruptLong[i] = char(corruptLong[i] ^ 0xFF);
        QTest::newRow("write refused before corrupt data")
            << corruptLong << none << qint64(2 * 262144 + 3);
        QTest::newRow("corrupt data, no refusal") << corruptLong << none << none;
        // The last write before a read error is refused: the refusal, which came first, wins.
        const qint64 readFails = longBlob.size() - 5000;
        FailingDevice probe(longBlob, readFails);
        // A probe run of the reference finds how much is written before the read error, and a
        // limit one byte below it refuses the last of those writes.
        const qint64 writtenBeforeReadError =
            decipherBlobByBlocks(probe, prefix, none).first.size();
        QTest::newRow("last write refused, then a read error")
            << longBlob << readFails << writtenBeforeReadError - 1;
    }
    void blobReadAheadAgreesWithBlocks()
    {
        QFETCH(QByteArray, blob);
        QFETCH(qint64, failAt);
        QFETCH(qint64, writeLimit);
        // Two devices, since each is used up by one pass.
        FailingDevice a(blob, failAt), b(blob, failAt);
        const auto expected = decipherBlobByBlocks(a, "Blob/Key", writeLimit);
        const auto actual = decipherBlobOf(b, "Blob/Key", writeLimit);
        // Messages must match exactly, so when several failures could occur both sides must report
        // the same first one.
        QCOMPARE(actual.second, expected.second);
        // A document inflated whole is written in one piece: a refused write leaves less of it.
        if (writeLimit == std::numeric_limits<qint64>::max())
            QCOMPARE(actual.first.size(), expected.first.size());
        // What decipherBlob wrote must be a leading part of the reference output, never different
        // bytes.
        QVERIFY(expected.first.startsWith(actual.first));
    }

    void brokenBlobs_data()
    {
        QTest::addColumn<QByteArray>("blob");
        QTest::addColumn<QByteArray>("prefix");
        const QByteArray good = blobByHand(QByteArray("Документ").repeated(50), "Key", 65536);
        // Five bytes, shorter than the 11-byte salt.
        QTest::newRow("shorter than salt") << good.left(5) << QByteArray("Key");
        // Drops the last 6 bytes, cutting off the stream's end.
        QTest::newRow("truncated") << good.left(good.size() - 6) << QByteArray("Key");
        QTest::newRow("wrong key") << good << QByteArray("Other");
        QByteArray corrupt = good;
        // Byte 20 is inside the enciphered stream, 9 bytes past the salt.
        corrupt[20] = char(corrupt[20] ^ 0xFF);
        QTest::newRow("corrupt") << corrupt << QByteArray("Key");
    }
    void brokenBlobs()
    {
        QFETCH(QByteArray, blob);
        QFETCH(QByteArray, prefix);
        // Each broken blob must raise ZarvicError.
        QVERIFY_THROWS_EXCEPTION(ZarvicError, decipherBlob(blob, prefix));
    }
};

QTEST_GUILESS_MAIN(TestCodec)
#include "tst_codec.moc"
