/*
 * Deciphers index values on worker threads while the walk reads records. Fields are cut into
 * chunks of kChunk, and each chunk carries an atomic state that goes from free to taken to done.
 * Whoever takes a chunk first, a worker in run or the walk in ensureDone, deciphers all its fields
 * into the chunk's one UTF-16 buffer and stores each field's offset and length in m_results.
 * m_walkChunk tells the workers how far the walk has got, so they skip chunks it has passed and
 * wait when they are more than kAhead ahead. take must be called in ascending record order, and
 * finish must return before the fields' bytes are freed.
 */
#include "core/package/FieldDecipherer.h"

#include "core/codec/ContentCipher.h"
#include "core/package/IndexValues.h"

#include <climits>
#include <cstring>

namespace zarvic::core {

namespace {
// Fields per unit of work, and how many units the workers may run ahead of the walk.
constexpr int kChunk = 64;
constexpr int kAhead = 8;
} // namespace

FieldDecipherer::FieldDecipherer(std::vector<Field> fields, const QByteArray& key, int chaosLength,
                                 int workers, qsizetype fieldLimit, qint64 totalLimit)
    : m_fields(std::move(fields)), m_results(m_fields.size()), m_key(key),
      m_chaosLength(chaosLength), m_fieldLimit(fieldLimit), m_totalLimit(totalLimit)
{
    // Rounded up: 130 fields make 3 chunks, and the last one holds 2 fields.
    m_chunkCount = int((m_fields.size() + kChunk - 1) / kChunk);
    m_chunks = std::make_unique<Chunk[]>(size_t(m_chunkCount));
    // With one chunk or none, no worker starts and the walk deciphers everything on take.
    for (int i = 0; i < workers && m_chunkCount > 1; ++i)
        m_workers.emplace_back([this] { run(); });
}

FieldDecipherer::~FieldDecipherer()
{
    finish();
}

void FieldDecipherer::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    m_stop.store(true);
    // Setting the walk mark beyond every chunk makes each worker skip the rest of its loop, and
    // the notify wakes any worker waiting on the mark. Half of INT_MAX leaves room for walk +
    // kAhead without overflow.
    m_walkChunk.store(INT_MAX / 2);
    m_walkChunk.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
    m_workers.clear();
}

void FieldDecipherer::run()
{
    for (int c = 0; c < m_chunkCount && !m_stop.load(std::memory_order_relaxed); ++c) {
        int walk = m_walkChunk.load();
        if (c < walk)
            continue; // the walk has passed it
        // A worker more than kAhead chunks ahead of the walk sleeps until the walk moves on. This
        // bounds how much deciphered text waits in memory.
        while (c > walk + kAhead && !m_stop.load()) {
            m_walkChunk.wait(walk);
            walk = m_walkChunk.load();
        }
        int state = kFree;
        // Only one of the workers and the walk can move a chunk from free to taken, so each chunk
        // is processed once.
        if (m_stop.load() || !m_chunks[c].state.compare_exchange_strong(state, kTaken))
            continue;
        process(c);
        m_chunks[c].state.store(kDone);
        m_chunks[c].state.notify_all();
    }
}

void FieldDecipherer::process(int chunk)
{
    Chunk& target = m_chunks[chunk];
    thread_local QByteArray replaced;
    const size_t end = std::min(m_fields.size(), size_t(chunk + 1) * kChunk);
    for (size_t i = size_t(chunk) * kChunk; i < end; ++i) {
        const Field& field = m_fields[i];
        Result& result = m_results[i];
        if (!IndexValues::isAscii(field.data, field.size)) {
            result.general = true;
            continue;
        }
        const char* data = field.data;
        qsizetype size = field.size;
        replaced.clear();
        if (IndexValues::replaceCharRefs(field.data, field.size, replaced)) {
            data = replaced.constData();
            size = replaced.size();
        }
        // The offset is recorded before deciphering, so a failure can cut the chunk text back to
        // where this field began.
        result.offset = qsizetype(target.text.size());
        // The total is read before each field, so each thread can pass the limit by one field.
        // After that, every field goes the general way.
        if (m_total.load(std::memory_order_relaxed) > m_totalLimit) {
            result.general = true; // past the package's limit: the walk stops there
            continue;
        }
        try {
            result.length = decipherTextTo(data, size, m_key, m_chaosLength, target.text,
                                           result.null, m_fieldLimit);
            // Counted as two bytes per UTF-16 unit, the same measure IndexReader::countText uses.
            m_total.fetch_add(2 * qint64(result.length), std::memory_order_relaxed);
        } catch (...) {
            target.text.resize(size_t(result.offset));
            result.general = true; // the walk raises the error itself, in its order
        }
    }
}

void FieldDecipherer::ensureDone(int chunk)
{
    std::atomic<int>& state = m_chunks[chunk].state;
    int next = chunk; // the next chunk the walk could decipher itself while it waits
    for (;;) {
        int current = state.load();
        if (current == kDone)
            return;
        if (current == kFree && state.compare_exchange_strong(current, kTaken)) {
            process(chunk);
            state.store(kDone);
            state.notify_all();
            return;
        }
        // A worker is on it: rather than wait idle, take a chunk further on, which the walk will
        // need soon, and look again.
        for (++next; next < m_chunkCount && next <= chunk + kAhead; ++next) {
            int free = kFree;
            if (m_chunks[next].state.compare_exchange_strong(free, kTaken)) {
                process(next);
                m_chunks[next].state.store(kDone);
                m_chunks[next].state.notify_all();
                break;
            }
        }
        // No free chunk lies within kAhead, so the walk blocks until the worker holding this chunk
        // marks it done.
        if (next >= m_chunkCount || next > chunk + kAhead) {
            while ((current = state.load()) != kDone)
                state.wait(current);
            return;
        }
    }
}

bool FieldDecipherer::take(int record, const char* name, QString& text)
{
    if (m_finished)
        return false;
    // m_cursor only moves forward, which is why records must be asked for in ascending order.
    // Within a record, names are searched from the record's first field.
    while (m_cursor < m_fields.size() && m_fields[m_cursor].record < record)
        ++m_cursor;
    size_t index = m_cursor;
    while (index < m_fields.size() && m_fields[index].record == record &&
           std::strcmp(m_fields[index].name, name) != 0)
        ++index;
    if (index >= m_fields.size() || m_fields[index].record != record)
        return false;

    const int chunk = int(index / kChunk);
    if (chunk > m_walkChunk.load(std::memory_order_relaxed)) {
        m_walkChunk.store(chunk);
        m_walkChunk.notify_all();
        // The texts of chunks the walk has left are copied out already.
        for (; m_freedBelow < chunk; ++m_freedBelow) {
            // A chunk still being processed at this point is passed over, and it keeps its text
            // until destruction.
            if (m_chunks[m_freedBelow].state.load() == kDone)
                std::vector<char16_t>().swap(m_chunks[m_freedBelow].text);
        }
    }
    ensureDone(chunk);
    const Result& result = m_results[index];
    if (result.general)
        return false;
    if (result.null)
        text = QString();
    else if (result.length == 0)
        text = QString(0, Qt::Uninitialized); // empty, not null
    else
        text = QString(reinterpret_cast<const QChar*>(m_chunks[chunk].text.data() + result.offset),
                       result.length);
    return true;
}

} // namespace zarvic::core
