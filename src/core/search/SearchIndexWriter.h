#pragma once

#include "core/search/SearchHit.h"

#include <QString>
#include <memory>

namespace zarvic::core {

// Builds the search index: a Xapian database in a folder of the run's private temporary
// folder, words stemmed by the Russian stemmer, with positions for phrases, and the passage
// file beside it (SearchSchema.h). An item's text is indexed in passages of about
// kPassageChars characters (one Xapian document each, the item's key as a value to collapse
// them), which bounds the text a snippet is made from and places a PDF hit on its page. Not
// thread-safe: one thread writes; SearchIndex objects may read the committed state from other
// threads at the same time.
class SearchIndexWriter
{
public:
    static constexpr qsizetype kPassageChars = 12000;

    // Creates an empty index in `folder` (made when missing; an index there is replaced).
    // Throws ZarvicError when it cannot be made.
    explicit SearchIndexWriter(const QString& folder);
    ~SearchIndexWriter();
    SearchIndexWriter(const SearchIndexWriter&) = delete;
    SearchIndexWriter& operator=(const SearchIndexWriter&) = delete;

    // Adds the text of `item`, `page` being its page (0 for a text without pages). The title is
    // indexed with the first passage of each item.
    void add(const SearchItem& item, int page, const QString& text);
    // Makes what was added visible to readers. Throws ZarvicError on a write failure.
    void commit();
    // Text added so far (titles not counted), in characters and in bytes of UTF-8.
    qint64 indexedChars() const { return m_chars; }
    qint64 indexedBytes() const { return m_bytes; }

private:
    struct Private;
    std::unique_ptr<Private> m_d;
    qint64 m_chars = 0;
    qint64 m_bytes = 0;
};

} // namespace zarvic::core
