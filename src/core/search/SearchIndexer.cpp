/*
 * Builds the search index of one package: run() opens the package's ZIP by itself, then handles
 * each library document in turn. It finds the document's blob entry, deciphers it into a
 * size-bounded memory buffer, extracts its pages and hands them to a SearchIndexWriter; after the
 * documents, each course step's HTML is turned into text and added too. A shared lambda counts
 * each finished item, adds its characters to the totals, commits the writer every kCommitChars
 * characters and reports progress. Extraction and indexing times accumulate in separate members,
 * and a final commit after both loops makes what was added visible, also when `stop` ended the
 * loops early.
 */
#include "core/search/SearchIndexer.h"

#include "core/archive/ZipArchive.h"
#include "core/archive/ZipEntryStream.h"
#include "core/base/ZarvicError.h"
#include "core/codec/ContentCipher.h"
#include "core/package/Content.h"
#include "core/search/HtmlText.h"
#include "core/search/SearchIndexWriter.h"
#include "core/search/SearchSchema.h"
#include "core/search/TextExtractor.h"
#include "core/settings/ContentKeys.h"

#include <QBuffer>
#include <QElapsedTimer>

namespace zarvic::core {

namespace {
using SearchSchema::tr;

// Collects a deciphered document in memory, refusing to grow past a bound.
class BoundedBuffer : public QIODevice
{
public:
    // Opens itself write-only at once, since a QIODevice must be open before decipherBlob can
    // write to it; the whole document collects in m_data.
    explicit BoundedBuffer(qint64 limit) : m_limit(limit) { open(QIODevice::WriteOnly); }
    QByteArray& data() { return m_data; }

protected:
    // Write-only: any read is refused.
    qint64 readData(char*, qint64) override { return -1; }
    // A chunk that would cross the limit is refused whole rather than stored in part; returning -1
    // makes the caller's write() fail, with an error naming the limit in megabytes (256 for
    // kMaxDocumentBytes).
    qint64 writeData(const char* data, qint64 size) override
    {
        if (m_data.size() + size > m_limit) {
            setErrorString(tr("документ больше %1 МБ").arg(m_limit / (1024 * 1024)));
            return -1;
        }
        m_data.append(data, qsizetype(size));
        return size;
    }

private:
    qint64 m_limit;
    QByteArray m_data;
};

// Commit after this much text, so that searches see the index grow.
constexpr qint64 kCommitChars = 8 * 1024 * 1024;
} // namespace

SearchIndexer::SearchIndexer(SearchSources sources, QString folder)
    : m_sources(std::move(sources)), m_folder(std::move(folder))
{
}

void SearchIndexer::run(const ProgressCallback& progress, const std::atomic_bool& stop)
{
    ZipArchive zip;
    if (!zip.open(m_sources.packageFile, m_sources.packageOffset, m_sources.packageLength))
        throw ZarvicError(tr("Поисковый индекс не построен: пакет %1 не открывается (%2)")
                              .arg(m_sources.packageFile, zip.errorString()));
    // Creating the writer replaces any index in the folder, and it happens only after the package
    // opened, so a package that cannot be opened throws before the folder is touched.
    SearchIndexWriter writer(m_folder);
    Progress state;
    // Each document and each step counts once, whether it is indexed, recorded as a problem or
    // found only by its title.
    state.total = int(m_sources.documents.size() + m_sources.steps.size());
    qint64 sinceCommit = 0;
    QElapsedTimer clock;
    // Called once per item after its text is added. With kCommitChars at 8 MiB (8,388,608), items
    // of 5,000,000 and 4,000,000 characters commit after the second (9,000,000) and reset the
    // count; commit time counts as indexing time.
    auto finishItem = [&](qint64 chars) {
        ++state.done;
        m_textChars += chars;
        state.textChars = m_textChars;
        sinceCommit += chars;
        if (sinceCommit >= kCommitChars) {
            clock.restart();
            writer.commit();
            m_indexNs += clock.nsecsElapsed();
            sinceCommit = 0;
        }
        if (progress)
            progress(state);
    };

    for (const SearchSources::Document& doc : std::as_const(m_sources.documents)) {
        if (stop)
            break;
        clock.start();
        QList<TextPage> pages;
        try {
            // The entry is looked up by its lower-case name; when that is not found, it is tried
            // again without the name's first two characters.
            const QString lower = Content::blobName(doc.item.id).toLower();
            int entry = zip.indexOfLower(lower);
            if (entry < 0)
                entry = zip.indexOfLower(lower.mid(2));
            if (entry < 0)
                throw ZarvicError(tr("в пакете нет файла документа"));
            const std::unique_ptr<ZipEntryStream> blob = zip.openEntry(entry, kMaxDocumentBytes);
            if (!blob)
                throw ZarvicError(zip.errorString());
            BoundedBuffer plain(kMaxDocumentBytes);
            decipherBlob(*blob, plain, ContentKeys::blobPrefix());
            // The stream's own failure is checked after deciphering, so a broken entry becomes a
            // problem line instead of extracting what was read before it failed.
            if (blob->failed())
                throw ZarvicError(blob->errorString());
            pages = TextExtractor::extract(plain.data(), doc.fileType);
        } catch (const ZarvicError& e) {
            m_problems.append(QStringLiteral("%1 (%2): %3")
                                  .arg(doc.item.title)
                                  .arg(doc.item.id)
                                  .arg(e.message()));
        }
        // Extraction time includes finding the entry and deciphering it.
        m_extractNs += clock.nsecsElapsed();
        clock.start();
        qint64 chars = 0;
        // An empty list covers both a failed document and one that gave no pages, for example
        // blank text.
        if (pages.isEmpty()) {
            writer.add(doc.item, 0, QString()); // found by its title at least
        }
        for (const TextPage& page : std::as_const(pages)) {
            writer.add(doc.item, page.page, page.text);
            chars += page.text.size();
        }
        m_indexNs += clock.nsecsElapsed();
        finishItem(chars);
    }

    for (const SearchSources::Step& step : std::as_const(m_sources.steps)) {
        if (stop)
            break;
        clock.start();
        // Step text is capped at the same character limit as a document's text.
        const QString text = htmlFragmentToText(step.html, TextExtractor::kMaxTextChars);
        m_extractNs += clock.nsecsElapsed();
        clock.start();
        writer.add(step.item, 0, text);
        m_indexNs += clock.nsecsElapsed();
        finishItem(text.size());
    }
    // The last commit runs even after a stop, so what was indexed stays searchable.
    clock.start();
    writer.commit();
    m_indexNs += clock.nsecsElapsed();
    // Byte counts come from the writer, which does not count titles.
    m_textBytes = writer.indexedBytes();
}

} // namespace zarvic::core
