#pragma once

#include "core/search/SearchHit.h"

#include <QFile>
#include <QString>
#include <string>

namespace zarvic::core {

// A passage as the index keeps it beside its terms: the item it belongs to, its page and its
// text (UTF-8).
struct StoredPassage
{
    SearchItem item;
    int page = 0;
    std::string text;
};

// The passage file of an index folder: the passages' records one after another, and a file of
// their places, one entry per Xapian document id (the writer's ids run 1, 2, 3… in the order
// the passages are added). A reader finds a passage with two reads and nothing to decompress.

// Writes the passage files anew. Not thread-safe: the index writer's thread only.
class PassageFileWriter
{
public:
    // Creates empty passage files in `folder`. Throws ZarvicError when they cannot be made.
    explicit PassageFileWriter(const QString& folder);

    // Appends the passage of document `docId`, which must be the next id. Throws ZarvicError on
    // a write failure or an id out of turn.
    void append(unsigned docId, const SearchItem& item, int page, const std::string& text);
    // Hands what was appended to the system, so that readers see it: call before the index's
    // commit. Throws ZarvicError on a write failure.
    void flush();

private:
    void write(QFile& file, const char* data, qint64 size);
    QFile m_records;
    QFile m_places;
    qint64 m_end = 0;
    unsigned m_count = 0;
};

// Reads passages while the writer may still be appending; thread-compatible (one reader per
// thread).
class PassageFileReader
{
public:
    explicit PassageFileReader(const QString& folder);

    // The passage of document `docId` into `passage`. False when the files do not hold it (not
    // written yet, or damaged).
    bool read(unsigned docId, StoredPassage& passage);

private:
    bool open();
    QFile m_records;
    QFile m_places;
};

} // namespace zarvic::core
