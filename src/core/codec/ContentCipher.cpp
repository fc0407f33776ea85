#include "core/codec/ContentCipher.h"

#include "core/base/Random.h"
#include "core/base/TempFiles.h"
#include "core/base/ZarvicError.h"
#include "core/codec/ChaosCipher.h"
#include "core/codec/DataConverter.h"
#include "core/settings/ContentKeys.h"

#include <QCoreApplication>
#include <QFile>
#include <QIODevice>
#include <QLocale>
#include <QVarLengthArray>
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <libdeflate.h>
#include <memory>
#include <mutex>
#include <thread>
#include <zlib.h>

namespace zarvic::core {

namespace {
constexpr qint64 kBlobBlock = 65536;
constexpr int kBlobSalt = 11;

QString tr(const char* text)
{
    return QCoreApplication::translate("ContentCipher", text);
}

// UTF-16LE bytes as text; an odd last byte is dropped.
QString textFromUtf16(const char* bytes, qsizetype size)
{
    const qsizetype chars = size / 2;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    return QString(reinterpret_cast<const QChar*>(bytes), chars);
#else
    QString text(chars, Qt::Uninitialized);
    const auto* p = reinterpret_cast<const uchar*>(bytes);
    QChar* out = text.data();
    for (qsizetype i = 0; i < chars; ++i)
        out[i] = QChar(char16_t(p[2 * i] | (p[2 * i + 1] << 8)));
    return text;
#endif
}

// Collects the compressed output in memory, so it can be enciphered in one call.
class Collector : public MemoryStream
{
};

void writeAll(QIODevice& target, const char* data, qint64 size)
{
    if (target.write(data, size) != size)
        throw ZarvicError(tr("Не удалось записать файл документа: %1").arg(target.errorString()));
}

// Reads up to `size` bytes, repeating short reads until the end of the device.
qint64 readFull(QIODevice& source, char* data, qint64 size)
{
    qint64 got = 0;
    while (got < size) {
        const qint64 n = source.read(data + got, size - got);
        if (n < 0)
            throw ZarvicError(
                tr("Не удалось прочитать файл документа: %1").arg(source.errorString()));
        if (n == 0)
            break;
        got += n;
    }
    return got;
}
} // namespace

QByteArray encipherText(const QString& text, const QByteArray& key, int chaosLength)
{
    MemoryStream result;
    Base64Encoder base64(&result);
    CSEncoder cipher(&base64, key, chaosLength);
    ZLibCompressor zip(&cipher);
    zip.writeString(text);
    zip.finish();
    cipher.finish();
    base64.finish();
    return result.data();
}

namespace {
// decipherText does in one pass what the filter chain Base64 -> chaos -> zlib -> memory does,
// with the chain's results in every case (tst_codec compares the two): Base64 lines decoded one
// by one, the body deciphered in one keystream call, inflated in reads of 4,096 bytes of which a
// read that fails is dropped. Opening a package deciphers tens of thousands of values, and the
// chain's copies and allocations were most of the cost.
//
// One inflater per thread, reset for each text, with an output buffer that grows as needed
// and is given back after a large text.
//
// A whole value is inflated by libdeflate in one call, which sets up far less per stream than
// zlib; when that does not succeed (corrupt or cut data, a text longer than the largest buffer
// tried) zlib inflates it as described above, so what comes out is the same either way.
struct Inflater
{
    z_stream z{};
    bool ready = false;
    libdeflate_decompressor* whole = nullptr;
    QByteArray out;
    ~Inflater()
    {
        if (ready)
            inflateEnd(&z);
        if (whole)
            libdeflate_free_decompressor(whole);
    }
};
thread_local Inflater t_inflater;
constexpr qsizetype kKeptBuffer = 1 << 20;
// The largest text libdeflate is given a buffer for; longer ones are left to zlib.
constexpr qsizetype kWholeTextBound = 64 << 20;

// libdeflate's inflate of the whole stream into `out`: the size of the text, or -1 when it
// did not succeed within min(limit, kWholeTextBound) + 1 bytes of buffer.
qsizetype inflateWhole(Inflater& inflater, const std::uint8_t* data, qsizetype size,
                       qsizetype limit)
{
    // Only a stream with zlib's usual 32 KB window: zlib refuses a distance beyond a smaller
    // window a header declares, which libdeflate does not check.
    if (size < 2 || data[0] != 0x78)
        return -1;
    if (!inflater.whole)
        inflater.whole = libdeflate_alloc_decompressor();
    if (!inflater.whole)
        return -1;
    const qsizetype cap = std::min(limit, kWholeTextBound) + 1;
    QByteArray& out = inflater.out;
    // Texts compress three to eight times; the buffer kept from earlier texts often fits.
    qsizetype room = std::min(cap, std::max<qsizetype>(out.size(), 8 * size + 256));
    for (;;) {
        if (out.size() < room)
            out.resize(room);
        size_t used = 0;
        size_t got = 0;
        const libdeflate_result rc = libdeflate_zlib_decompress_ex(
            inflater.whole, data, size_t(size), out.data(), size_t(room), &used, &got);
        if (rc == LIBDEFLATE_SUCCESS)
            return qsizetype(got);
        if (rc != LIBDEFLATE_INSUFFICIENT_SPACE || room >= cap)
            return -1;
        room = std::min(cap, 2 * room);
    }
}

// The text's UTF-16LE bytes (`produced` of them) in this thread's buffer, valid until the next
// call on the thread; null when decipherText gives the null text. `problem`, when given, is
// left empty when the compressed data came through whole and otherwise says what was wrong.
const char* decipherBytes(const char* data, qsizetype dataSize, const QByteArray& key,
                          int chaosLength, qsizetype limit, qsizetype& produced,
                          QString* problem = nullptr)
{
    produced = 0;
    if (dataSize == 0)
        return nullptr;
    QVarLengthArray<std::uint8_t, 4096> body(dataSize / 4 * 3 + 3);
    const qsizetype size = base64DecodeLines(data, dataSize, body.data());
    if (size == 0)
        return nullptr; // nothing reached the cipher
    if (size <= chaosLength)
        throw ZarvicError(QStringLiteral("First portion of data is shorter then chaos length"));

    ChaosState state;
    {
        QVarLengthArray<char, 300> fullKey(key.size() + chaosLength);
        std::memcpy(fullKey.data(), key.constData(), size_t(key.size()));
        std::memcpy(fullKey.data() + key.size(), body.data(), size_t(chaosLength));
        initChaos(fullKey.data(), int(fullKey.size()), state);
    }
    std::uint8_t* cipher = body.data() + chaosLength;
    const qsizetype cipherSize = size - chaosLength;
    applyChaos(cipher, cipher, cipherSize, 0, state);

    Inflater& inflater = t_inflater;
    if (const qsizetype whole = inflateWhole(inflater, cipher, cipherSize, limit); whole >= 0) {
        if (whole > limit) {
            inflater.out = QByteArray();
            throw TextTooLongError(limit);
        }
        produced = whole;
        if (problem)
            problem->clear();
        return inflater.out.constData();
    }
    z_stream& z = inflater.z;
    if (!inflater.ready) {
        if (inflateInit(&z) != Z_OK) {
            if (problem)
                *problem = QStringLiteral("zlib");
            return nullptr;
        }
        inflater.ready = true;
    } else if (inflateReset(&z) != Z_OK) {
        if (problem)
            *problem = QStringLiteral("zlib");
        return nullptr;
    }
    constexpr qsizetype kRead = 4096;
    QByteArray& out = inflater.out;
    z.next_in = cipher;
    z.avail_in = uInt(cipherSize);
    int last = Z_OK;
    for (;;) {
        if (out.size() < produced + kRead)
            out.resize(std::max(std::min(2 * out.size(), limit), produced) + kRead);
        z.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        z.avail_out = uInt(kRead);
        int rc = Z_OK;
        while (z.avail_out > 0) {
            rc = inflate(&z, Z_NO_FLUSH);
            if (rc != Z_OK)
                break;
        }
        last = rc;
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
            break; // corrupt data: this read failed, what came before stays
        const qsizetype got = kRead - qsizetype(z.avail_out);
        produced += got;
        if (produced > limit) {
            produced = 0;
            out = QByteArray();
            throw TextTooLongError(limit);
        }
        if (got < kRead)
            break;
    }
    if (problem) {
        if (last == Z_STREAM_END)
            problem->clear();
        else if (last == Z_BUF_ERROR)
            *problem = tr("сжатые данные обрываются");
        else
            *problem =
                tr("сжатые данные повреждены (%1)").arg(QString::fromLatin1(z.msg ? z.msg : ""));
    }
    return out.constData();
}

void releaseLargeBuffer()
{
    if (t_inflater.out.size() > kKeptBuffer)
        t_inflater.out = QByteArray();
}
} // namespace

TextTooLongError::TextTooLongError(qsizetype limit)
    : ZarvicError(tr("текст длиннее %1 МБ")
                      .arg(QLocale::c().toString(double(limit) / (1024 * 1024), 'g', 6)))
{
}

QString decipherText(const QByteArray& data, const QByteArray& key, int chaosLength,
                     qsizetype limit)
{
    qsizetype produced = 0;
    const char* bytes =
        decipherBytes(data.constData(), data.size(), key, chaosLength, limit, produced);
    if (!bytes)
        return QString();
    QString text = textFromUtf16(bytes, produced);
    releaseLargeBuffer();
    return text;
}

qsizetype decipherTextTo(const char* data, qsizetype size, const QByteArray& key, int chaosLength,
                         std::vector<char16_t>& out, bool& isNull, qsizetype limit)
{
    qsizetype produced = 0;
    const char* bytes = decipherBytes(data, size, key, chaosLength, limit, produced);
    isNull = bytes == nullptr;
    const qsizetype chars = produced / 2;
    const size_t at = out.size();
    out.resize(at + size_t(chars));
    const auto* p = reinterpret_cast<const uchar*>(bytes);
    for (qsizetype i = 0; i < chars; ++i)
        out[at + size_t(i)] = char16_t(p[2 * i] | (p[2 * i + 1] << 8));
    releaseLargeBuffer();
    return chars;
}

QString decipherField(const QString& text, qsizetype limit)
{
    if (text.isEmpty())
        return QString();
    return decipherText(text.toLatin1(), ContentKeys::content(), ContentKeys::kContentChaos, limit);
}

QByteArray encipherField(const QString& text, const QByteArray& key, int chaosLength)
{
    Collector compressed;
    {
        ZLibCompressor zip(&compressed);
        zip.writeString(text);
        zip.finish();
    }
    QByteArray body = compressed.data();
    QByteArray salt(chaosLength, Qt::Uninitialized);
    for (int i = 0; i < chaosLength; ++i)
        salt[i] = char(Random::byte());
    ChaosState state;
    initChaos(key + salt, state);
    applyChaos(body, state);
    MemoryStream result;
    Base64Encoder base64(&result);
    base64.writeBytes(salt + body);
    base64.finish();
    return result.data();
}

namespace {
// The deciphered blocks of a blob, in order. From the second block on, a worker thread reads
// and deciphers up to kSlots blocks ahead while the caller inflates and writes, so reading and
// the keystream run beside inflating. The worker reads exactly as the caller would, up to the
// end of the source; a read error is raised by next() where the caller would have met it, and
// nothing read beyond the end of the compressed stream is ever looked at.
class BlockReader
{
public:
    BlockReader(QIODevice& source, ChaosState& state) : m_source(source), m_state(state) {}
    ~BlockReader()
    {
        if (m_worker.joinable()) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_stop = true;
            }
            m_changed.notify_all();
            m_worker.join();
        }
    }

    // The next block (`size` bytes, 0 at the end of the source), valid until the next call.
    const std::uint8_t* next(qint64& size)
    {
        if (!m_worker.joinable()) {
            size = readBlock(m_first);
            // A full first block: the blob goes on, and the rest is read ahead.
            if (m_taken++ == 0 && size == kBlobBlock && std::thread::hardware_concurrency() > 1)
                m_worker = std::thread([this] { run(); });
            return reinterpret_cast<const std::uint8_t*>(m_first.constData());
        }
        std::unique_lock<std::mutex> lock(m_mutex);
        m_released = m_taken; // the caller is done with the block it had
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_produced > m_taken || m_finished; });
        if (m_produced > m_taken) {
            const qint64 slot = (m_taken - 1) % kSlots; // blocks after the first go round the slots
            size = m_sizes[slot];
            ++m_taken;
            return reinterpret_cast<const std::uint8_t*>(m_slots[slot].constData());
        }
        if (m_error)
            std::rethrow_exception(m_error);
        size = 0;
        return nullptr;
    }

private:
    static constexpr int kSlots = 4;

    qint64 readBlock(QByteArray& buffer)
    {
        if (buffer.size() != kBlobBlock)
            buffer.resize(kBlobBlock);
        const qint64 got = readFull(m_source, buffer.data(), kBlobBlock);
        auto* data = reinterpret_cast<std::uint8_t*>(buffer.data());
        applyChaos(data, data, got, 0, m_state);
        return got;
    }

    void run()
    {
        for (;;) {
            qint64 slot;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait(lock, [&] { return m_stop || m_produced - m_released < kSlots; });
                if (m_stop)
                    return;
                slot = (m_produced - 1) % kSlots; // the first block was the caller's own
            }
            qint64 got = 0;
            std::exception_ptr error;
            try {
                got = readBlock(m_slots[slot]);
            } catch (...) {
                error = std::current_exception();
            }
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (got > 0) {
                    m_sizes[slot] = got;
                    ++m_produced;
                } else {
                    m_error = error;
                    m_finished = true;
                }
            }
            m_changed.notify_all();
            if (got == 0)
                return;
        }
    }

    QIODevice& m_source;
    ChaosState& m_state;
    QByteArray m_first;
    QByteArray m_slots[kSlots];
    qint64 m_sizes[kSlots] = {};
    // Blocks counted from the first (the caller's own): produced by the worker or the caller,
    // taken by the caller, released by it.
    qint64 m_produced = 1;
    qint64 m_taken = 0;
    qint64 m_released = 0;
    bool m_finished = false;
    bool m_stop = false;
    std::exception_ptr m_error;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::thread m_worker;
};
} // namespace

namespace {
// The plain document's pieces, written in order. After the first two pieces, a worker thread
// writes them while the caller inflates the next ones into another of kSlots buffers. The
// writes are the caller's would-be writes, in the same order; after a failed one nothing more
// is written, and the caller meets the failure at the latest when it finishes.
class BlockWriter
{
public:
    explicit BlockWriter(QIODevice& target) : m_target(target) { m_slots[0].resize(kPiece); }
    ~BlockWriter() { stop(); }

    // A buffer of kPiece bytes to fill; waits while every buffer is queued.
    char* buffer()
    {
        if (!m_worker.joinable())
            return m_slots[0].data();
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_queued - m_written < kSlots || m_failed; });
        return m_slots[m_queued % kSlots].data();
    }

    // Queues the first `size` bytes of the buffer last given. Throws the write error when a
    // write has failed.
    void submit(qint64 size)
    {
        if (!m_worker.joinable()) {
            writeAll(m_target, m_slots[0].constData(), size);
            // A document that goes on beyond two pieces is written on the worker from here.
            if (++m_pieces == 2 && std::thread::hardware_concurrency() > 1) {
                for (QByteArray& slot : m_slots)
                    slot.resize(kPiece);
                m_worker = std::thread([this] { run(); });
            }
            return;
        }
        bool failed;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            failed = m_failed;
            if (!failed) {
                m_sizes[m_queued % kSlots] = size;
                ++m_queued;
            }
        }
        m_changed.notify_all();
        if (failed)
            finish();
    }

    // Waits until every queued piece is written; throws the error of a write that failed.
    void finish()
    {
        if (!m_worker.joinable())
            return;
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_written == m_queued || m_failed; });
        if (m_error)
            std::rethrow_exception(m_error);
    }

private:
    static constexpr int kSlots = 4;

    void stop()
    {
        if (!m_worker.joinable())
            return;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_worker.join();
    }

    void run()
    {
        for (;;) {
            qint64 piece;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait(lock, [&] { return m_written < m_queued || m_stop; });
                if (m_written == m_queued)
                    return; // stopped with nothing left to write
                piece = m_written;
            }
            std::exception_ptr error;
            try {
                writeAll(m_target, m_slots[piece % kSlots].constData(), m_sizes[piece % kSlots]);
            } catch (...) {
                error = std::current_exception();
            }
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (error) {
                    m_error = error;
                    m_failed = true;
                } else {
                    ++m_written;
                }
            }
            m_changed.notify_all();
            if (error)
                return;
        }
    }

    QIODevice& m_target;
    QByteArray m_slots[kSlots];
    qint64 m_sizes[kSlots] = {};
    int m_pieces = 0;
    // Pieces queued by the caller and written by the worker, counted from the worker's start.
    qint64 m_queued = 0;
    qint64 m_written = 0;
    bool m_failed = false;
    bool m_stop = false;
    std::exception_ptr m_error;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::thread m_worker;

public:
    static constexpr qint64 kPiece = 4 * kBlobBlock;
};
} // namespace

namespace {
// A blob up to kWholeDocumentBound bytes is read whole, deciphered and inflated by libdeflate
// in one call, and written in one piece, when it inflates within that bound too. Otherwise
// (larger, corrupt or cut data, a read error) the blob streams through zlib from its start, so
// what is written and the error are as before.
constexpr qint64 kWholeDocumentBound = 64 << 20;

// Inflates the deciphered stream whole and writes it; false when libdeflate cannot.
bool inflateBlobWhole(const QByteArray& stream, QIODevice& target)
{
    const auto* data = reinterpret_cast<const std::uint8_t*>(stream.constData());
    if (stream.size() < 2 || data[0] != 0x78)
        return false; // see inflateWhole
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    if (!d)
        return false;
    struct Release
    {
        libdeflate_decompressor* d;
        ~Release() { libdeflate_free_decompressor(d); }
    } release{d};
    // Documents compress two to twenty times. The first buffer is large enough for most, since
    // one that proves too small costs an inflate from the start, and it stays well within
    // 32 MB: the C library keeps freed blocks up to that size for later allocations, so a later
    // open reuses the pages; past it every buffer is fresh memory, whose first touch costs
    // about as much as inflating into it. Then it grows until the bound.
    qint64 room = std::min(std::min(kWholeDocumentBound, qint64(24) << 20),
                           std::max<qint64>(16 * stream.size(), 1 << 20));
    for (;;) {
        // Not filled in advance: pages the inflater does not reach stay unused.
        std::unique_ptr<char[]> plain(new char[size_t(room)]);
        size_t used = 0;
        size_t produced = 0;
        const libdeflate_result rc = libdeflate_zlib_decompress_ex(
            d, data, size_t(stream.size()), plain.get(), size_t(room), &used, &produced);
        if (rc == LIBDEFLATE_SUCCESS) {
            writeAll(target, plain.get(), qint64(produced));
            return true;
        }
        if (rc != LIBDEFLATE_INSUFFICIENT_SPACE || room >= kWholeDocumentBound)
            return false;
        room = std::min(kWholeDocumentBound, 2 * room);
    }
}

// Reads the rest of the blob into `held` (up to the bound) and inflates it whole. False when
// the blob is to stream; `held` then holds the enciphered bytes taken from `source`.
bool decipherBlobWhole(QIODevice& source, QIODevice& target, const ChaosState& start,
                       QByteArray& held)
{
    constexpr qint64 kRead = 1 << 20;
    for (;;) {
        const qint64 want = std::min(kRead, kWholeDocumentBound - held.size());
        if (want <= 0)
            return false; // larger than the bound
        const qsizetype at = held.size();
        if (held.capacity() < at + want)
            held.reserve(std::max<qsizetype>(2 * held.capacity(), at + want));
        held.resize(at + want);
        const qint64 n = source.read(held.data() + at, want);
        held.resize(at + std::max<qint64>(n, 0));
        if (n < 0)
            return false; // the streaming path meets the error where it lies
        if (n == 0)
            break;
    }
    ChaosState state = start;
    auto* data = reinterpret_cast<std::uint8_t*>(held.data());
    for (qint64 pos = 0; pos < held.size(); pos += kBlobBlock)
        applyChaos(data + pos, data + pos, std::min(kBlobBlock, held.size() - pos), 0, state);
    if (inflateBlobWhole(held, target)) {
        held.clear();
        return true;
    }
    // The keystream is its own inverse: the bytes go back to what the source gave.
    state = start;
    for (qint64 pos = 0; pos < held.size(); pos += kBlobBlock)
        applyChaos(data + pos, data + pos, std::min(kBlobBlock, held.size() - pos), 0, state);
    return false;
}

// What the streaming path reads when the whole one gave up: the bytes it held, then the rest
// of the source, with the source's errors.
class HeldThenSource : public QIODevice
{
public:
    HeldThenSource(const QByteArray& held, QIODevice& source) : m_held(held), m_source(source)
    {
        open(ReadOnly | Unbuffered);
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (m_pos < m_held.size()) {
            const qint64 n = std::min(maxSize, qint64(m_held.size()) - m_pos);
            std::memcpy(data, m_held.constData() + m_pos, size_t(n));
            m_pos += n;
            return n;
        }
        const qint64 n = m_source.read(data, maxSize);
        if (n < 0)
            setErrorString(m_source.errorString());
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    const QByteArray& m_held;
    QIODevice& m_source;
    qint64 m_pos = 0;
};

// The blob's compressed stream deciphered block by block and inflated by zlib as it comes.
void streamBlob(QIODevice& source, QIODevice& target, ChaosState& state)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        throw ZarvicError(tr("Недостаточно памяти для распаковки документа"));
    struct Guard
    {
        z_stream* z;
        ~Guard() { inflateEnd(z); }
    } guard{&z};

    BlockReader blocks(source, state);
    BlockWriter plain(target);
    bool ended = false;
    try {
        while (!ended) {
            qint64 got = 0;
            const std::uint8_t* block = blocks.next(got);
            if (got == 0)
                break;
            z.next_in = const_cast<Bytef*>(block);
            z.avail_in = uInt(got);
            while (z.avail_in > 0 && !ended) {
                z.next_out = reinterpret_cast<Bytef*>(plain.buffer());
                z.avail_out = uInt(BlockWriter::kPiece);
                const int rc = inflate(&z, Z_NO_FLUSH);
                if (rc == Z_STREAM_END)
                    ended = true;
                else if (rc != Z_OK && rc != Z_BUF_ERROR)
                    throw ZarvicError(tr("Файл документа поврежден: ошибка распаковки (%1)")
                                          .arg(QString::fromLatin1(z.msg ? z.msg : "zlib")));
                plain.submit(BlockWriter::kPiece - z.avail_out);
            }
        }
    } catch (const ZarvicError&) {
        // A write that failed came before whatever stopped the reading or the inflating.
        plain.finish();
        throw;
    }
    plain.finish();
    if (!ended)
        throw ZarvicError(tr("Файл документа поврежден: данные обрываются"));
}
} // namespace

void decipherBlob(QIODevice& source, QIODevice& target, const QByteArray& keyPrefix)
{
    char salt[kBlobSalt];
    if (readFull(source, salt, kBlobSalt) != kBlobSalt)
        throw ZarvicError(tr("Файл документа поврежден: он короче заголовка"));
    ChaosState state;
    initChaos(keyPrefix + QByteArray(salt, kBlobSalt), state);
    QByteArray held;
    if (decipherBlobWhole(source, target, state, held))
        return;
    HeldThenSource rest(held, source);
    streamBlob(rest, target, state);
}

void decipherBlob(const QString& sourceFile, const QString& targetFile, const QByteArray& keyPrefix)
{
    QFile source(sourceFile);
    if (!source.open(QIODevice::ReadOnly))
        throw ZarvicError(tr("Не удалось открыть файл %1").arg(sourceFile));
    QFile target;
    if (!TempFiles::createFile(targetFile, target, true))
        throw ZarvicError(tr("Не удалось создать файл %1").arg(targetFile));
    decipherBlob(source, target, keyPrefix);
}

void encipherBlob(QIODevice& source, QIODevice& target, const QByteArray& keyPrefix)
{
    QByteArray salt(kBlobSalt, Qt::Uninitialized);
    for (int i = 0; i < kBlobSalt; ++i)
        salt[i] = char(Random::byte());
    writeAll(target, salt.constData(), salt.size());
    ChaosState state;
    initChaos(keyPrefix + salt, state);

    // The compressed stream is cut into blocks of 65,536 bytes, each its own keystream call.
    QByteArray pending;
    auto emitBlocks = [&](bool last) {
        qsizetype pos = 0;
        while (pending.size() - pos >= kBlobBlock || (last && pos < pending.size())) {
            QByteArray chunk = pending.mid(pos, kBlobBlock);
            applyChaos(chunk, state);
            writeAll(target, chunk.constData(), chunk.size());
            pos += chunk.size();
        }
        pending.remove(0, pos);
    };
    z_stream z{};
    if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK)
        throw ZarvicError(tr("Недостаточно памяти для сжатия документа"));
    QByteArray in(kBlobBlock, Qt::Uninitialized);
    QByteArray out(kBlobBlock, Qt::Uninitialized);
    bool eof = false;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        if (z.avail_in == 0 && !eof) {
            const qint64 n = readFull(source, in.data(), in.size());
            eof = n < in.size();
            z.next_in = reinterpret_cast<Bytef*>(in.data());
            z.avail_in = uInt(n);
        }
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = uInt(out.size());
        rc = deflate(&z, eof ? Z_FINISH : Z_NO_FLUSH);
        pending.append(out.constData(), out.size() - z.avail_out);
        emitBlocks(false);
    }
    deflateEnd(&z);
    emitBlocks(true);
}

bool decipherTextChecked(const QByteArray& data, const QByteArray& key, int chaosLength,
                         QString& text, QString& error, qsizetype limit)
{
    text.clear();
    QString problem;
    try {
        qsizetype produced = 0;
        const char* bytes = decipherBytes(data.constData(), data.size(), key, chaosLength, limit,
                                          produced, &problem);
        if (bytes)
            text = textFromUtf16(bytes, produced);
        releaseLargeBuffer();
    } catch (const ZarvicError& e) {
        text.clear();
        error = e.message();
        return false;
    }
    if (problem.isEmpty())
        return true;
    error = problem;
    return false;
}

} // namespace zarvic::core
