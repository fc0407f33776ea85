/*
 * Runs SearchIndexer inside the thread's run(), reporting progress at most every 200 ms and once
 * at completion. Every exit from run ends with one indexed signal carrying the indexer's problems
 * and an error text, empty on success. The destructor raises the stop flag the indexer receives
 * and waits.
 */
#include "gui/library/SearchIndexThread.h"

#include "core/base/ZarvicError.h"
#include "core/search/SearchIndexer.h"

#include <QElapsedTimer>

namespace zarvic::gui {
using namespace zarvic::core;

SearchIndexThread::SearchIndexThread(SearchSources sources, QString folder, QObject* parent)
    : QThread(parent), m_sources(std::move(sources)), m_folder(std::move(folder))
{
}

SearchIndexThread::~SearchIndexThread()
{
    m_stop = true;
    // Waiting keeps m_stop and m_folder alive until run has returned.
    wait();
}

void SearchIndexThread::run()
{
    SearchIndexer indexer(std::move(m_sources), m_folder);
    QElapsedTimer sinceSignal;
    sinceSignal.start();
    try {
        indexer.run(
            [&](const SearchIndexer::Progress& progress) {
                // The final count is always sent, however recent the last signal.
                if (sinceSignal.elapsed() >= 200 || progress.done == progress.total) {
                    sinceSignal.restart();
                    emit progressed(progress.done, progress.total);
                }
            },
            m_stop);
    } catch (const ZarvicError& e) {
        emit indexed(indexer.problems(), e.message());
        return;
    } catch (const std::exception& e) {
        emit indexed(indexer.problems(), QString::fromUtf8(e.what()));
        return;
    }
    emit indexed(indexer.problems(), QString());
}

} // namespace zarvic::gui
