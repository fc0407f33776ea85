#pragma once

#include "core/search/SearchSources.h"

#include <QStringList>
#include <atomic>
#include <functional>

namespace zarvic::core {

// Builds the search index of one package from its sources: opens the package on its own (so
// it may run on a worker thread while the program reads the package too), deciphers each
// library document in memory, extracts its text and adds it, then adds the course steps. Only
// the index folder is written to; no deciphered document is written anywhere.
class SearchIndexer
{
public:
    struct Progress
    {
        int done = 0;  // items finished (documents and steps)
        int total = 0; // items in all
        qint64 textChars = 0;
    };
    using ProgressCallback = std::function<void(const Progress&)>;

    // The most bytes one document may decipher to for indexing; larger ones are skipped.
    static constexpr qint64 kMaxDocumentBytes = 256 * 1024 * 1024;

    SearchIndexer(SearchSources sources, QString folder);

    // Builds the index in the folder; `progress` (may be empty) is called after each item, and
    // the index is committed every few megabytes so that searches see it grow. Returns early,
    // with what was indexed committed, once `stop` is set. Throws ZarvicError when the package
    // or the index cannot be opened; a document that cannot be read is skipped and named in
    // problems().
    void run(const ProgressCallback& progress, const std::atomic_bool& stop);

    // One line per document that was not indexed: its title and why.
    const QStringList& problems() const { return m_problems; }
    // Time spent deciphering and extracting, and indexing, in milliseconds.
    double extractMs() const { return double(m_extractNs) / 1e6; }
    double indexMs() const { return double(m_indexNs) / 1e6; }
    qint64 textChars() const { return m_textChars; }
    // The text indexed, in bytes of UTF-8.
    qint64 textBytes() const { return m_textBytes; }

private:
    SearchSources m_sources;
    QString m_folder;
    QStringList m_problems;
    qint64 m_extractNs = 0;
    qint64 m_indexNs = 0;
    qint64 m_textChars = 0;
    qint64 m_textBytes = 0;
};

} // namespace zarvic::core
