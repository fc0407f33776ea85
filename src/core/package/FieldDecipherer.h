#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

namespace zarvic::core {

// Deciphers the enciphered values of an index ahead of the record walk that stores them.
// Deciphering is most of the cost of opening a package, and the values depend on nothing the
// walk builds, so worker threads take them in walk order while the walk builds the trees. The
// walk takes each value where it needs it: deciphers it itself when no worker has reached it,
// waits when a worker is on it. Workers stay a bounded distance ahead, and the texts reach the
// walk's thread as copies, so the trees' memory comes from where it always did.
//
// A value reads as decipherText reads the same bytes after character references are replaced.
// A value that is not plain ASCII, or whose deciphering fails, is handed back to the walk
// (take() returns false) for the general path, which raises the error in the usual order.
class FieldDecipherer
{
public:
    struct Field
    {
        int record;       // the record's position among the children of the document element
        const char* name; // the value's name, as the walk asks for it
        const char* data; // the value's bytes, readable until finish() or destruction
        qsizetype size;
    };

    // `fields` in walk order: records ascending, and within a record in the order the walk
    // asks. `workers` threads are started (none: every value is deciphered on take()). A value
    // longer than `fieldLimit` bytes, and every value once all of them together have come to
    // more than `totalLimit`, go the general way, so the walk meets the limits in its order
    // and the workers never hold much more than the limit.
    FieldDecipherer(std::vector<Field> fields, const QByteArray& key, int chaosLength, int workers,
                    qsizetype fieldLimit = kNoLimit, qint64 totalLimit = kNoLimit);
    static constexpr qint64 kNoLimit = std::numeric_limits<qint64>::max();
    ~FieldDecipherer();
    FieldDecipherer(const FieldDecipherer&) = delete;
    FieldDecipherer& operator=(const FieldDecipherer&) = delete;

    // The value `name` of record `record`: true with `text` set, false when it is not among the
    // fields or goes the general way. Records must be asked for in ascending order.
    bool take(int record, const char* name, QString& text);
    // Stops the workers and waits for them; the fields' bytes are not read after this returns,
    // and take() gives false from then on.
    void finish();

private:
    enum State : int
    {
        kFree,
        kTaken,
        kDone
    };
    struct Result
    {
        qsizetype offset = 0; // in the chunk's text
        qsizetype length = 0;
        bool null = false;
        bool general = false; // the walk deciphers it the general way
    };
    struct Chunk
    {
        std::atomic<int> state{kFree};
        std::vector<char16_t> text;
    };

    void run();
    void process(int chunk);
    void ensureDone(int chunk);

    std::vector<Field> m_fields;
    std::vector<Result> m_results;
    std::unique_ptr<Chunk[]> m_chunks;
    int m_chunkCount = 0;
    QByteArray m_key;
    int m_chaosLength;
    qsizetype m_fieldLimit;
    qint64 m_totalLimit;
    std::atomic<qint64> m_total{0};  // bytes of text the workers and the walk have deciphered
    std::atomic<int> m_walkChunk{0}; // the chunk the walk has reached
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_workers;
    size_t m_cursor = 0;  // first field of a record not before the last one asked for
    int m_freedBelow = 0; // chunks below this one have had their texts freed
    bool m_finished = false;
};

} // namespace zarvic::core
