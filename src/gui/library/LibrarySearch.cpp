/*
 * Runs the library's full-text search in three phases. First, a zero-interval timer collects
 * search sources from the content on this thread, in time slices. Then startWorker hands them to a
 * low-priority SearchIndexThread that builds the index in m_folder. Queries read that index
 * through m_index all along. The worker's signals update the counts, problems and error kept here
 * and are passed on as this object's own signals.
 */
#include "gui/library/LibrarySearch.h"

#include "core/base/TempFiles.h"
#include "core/search/SearchIndex.h"
#include "core/search/SearchSources.h"
#include "gui/library/SearchIndexThread.h"

#include <QTimer>

namespace zarvic::gui {
using namespace zarvic::core;

LibrarySearch* LibrarySearch::s_instance = nullptr;

LibrarySearch::LibrarySearch(Content& content, QObject* parent)
    : QObject(parent), m_folder(TempFiles::folder() + QStringLiteral("search")),
      m_collector(std::make_unique<SearchSourceCollector>(content))
{
    m_index = std::make_unique<SearchIndex>(m_folder);
    // The newest object becomes the instance; the destructor clears it only while it is still this
    // one.
    s_instance = this;
    // The sources are copied out of the content a slice at a time between the window's
    // events (one training process per course: over half a second for 50,000 courses).
    m_collecting = new QTimer(this);
    m_collecting->setInterval(0);
    connect(m_collecting, &QTimer::timeout, this, [this] {
        // collectFor returns true once everything is collected; until then the timer fires again
        // after the pending events.
        if (m_collector->collectFor(SearchSourceCollector::kSliceMs))
            startWorker();
    });
    m_collecting->start();
}

void LibrarySearch::startWorker()
{
    m_collecting->stop();
    SearchSources sources = m_collector->take();
    // The collector is dropped after take(), and the timer is already stopped, so collection
    // cannot run again.
    m_collector.reset();
    // The first total counts documents plus steps; the worker's progress signals replace it later.
    m_total = int(sources.documents.size() + sources.steps.size());
    m_thread = new SearchIndexThread(std::move(sources), m_folder, this);
    connect(m_thread, &SearchIndexThread::progressed, this, [this](int done, int total) {
        m_done = done;
        m_total = total;
        emit progressed(done, total);
    });
    connect(m_thread, &SearchIndexThread::indexed, this,
            [this](const QStringList& problems, const QString& error) {
                m_problems = problems;
                m_error = error;
                m_finished = true;
                // Once indexing finishes, done is set equal to total, whatever the last progress
                // said.
                m_done = m_total;
                emit finished();
            });
    m_thread->start(QThread::LowPriority);
    emit progressed(0, m_total);
}

LibrarySearch::~LibrarySearch()
{
    if (s_instance == this)
        s_instance = nullptr;
    delete m_thread; // stops the worker and waits for it
}

QList<SearchHit> LibrarySearch::search(const QString& query, int limit)
{
    return m_index->search(query, limit,
                           SearchIndex::Marks{QStringLiteral("<b>"), QStringLiteral("</b>"), true});
}

QStringList LibrarySearch::matchingWords(const QString& query, const QString& key)
{
    return m_index->matchingWords(query, key);
}

} // namespace zarvic::gui
