#include "gui/library/LibrarySearch.h"

#include "core/base/TempFiles.h"
#include "core/search/SearchIndex.h"
#include "core/search/SearchSources.h"
#include "gui/library/SearchIndexThread.h"

namespace zarvic::gui {
using namespace zarvic::core;

LibrarySearch* LibrarySearch::s_instance = nullptr;

LibrarySearch::LibrarySearch(Content& content, QObject* parent) : QObject(parent)
{
    const QString folder = TempFiles::folder() + QStringLiteral("search");
    SearchSources sources = collectSearchSources(content);
    m_total = int(sources.documents.size() + sources.steps.size());
    m_index = std::make_unique<SearchIndex>(folder);
    m_thread = new SearchIndexThread(std::move(sources), folder, this);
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
                m_done = m_total;
                emit finished();
            });
    s_instance = this;
    m_thread->start(QThread::LowPriority);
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
