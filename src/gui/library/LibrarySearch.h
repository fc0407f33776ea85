#pragma once

#include "core/search/SearchHit.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

namespace zarvic::core {
class Content;
class SearchIndex;
class SearchSourceCollector;
} // namespace zarvic::core

class QTimer;

namespace zarvic::gui {
using namespace zarvic::core;

class SearchIndexThread;

// The full-text search of the loaded content for the windows: starts the index worker, reports
// its progress, and answers queries from what is indexed so far (each query reads the latest
// committed state; it never waits for the worker). The index lives in the run's private
// temporary folder and goes with it.
class LibrarySearch : public QObject
{
    Q_OBJECT
public:
    // Copies what is to be indexed out of `content` on this thread, in slices of about
    // SearchSourceCollector::kSliceMs between the thread's events, then starts the worker. The
    // content must stay loaded while this object lives.
    explicit LibrarySearch(Content& content, QObject* parent = nullptr);
    ~LibrarySearch() override;

    bool isFinished() const { return m_finished; }
    int done() const { return m_done; }
    int total() const { return m_total; }
    // What the last run reported: documents not indexed, or why there is no index.
    const QStringList& problems() const { return m_problems; }
    const QString& error() const { return m_error; }

    // At most `limit` hits, best first, snippets as HTML with the found words in <b>. Throws
    // ZarvicError for a query the parser refuses.
    QList<SearchHit> search(const QString& query, int limit);
    // The words of the hit's item that match the query, for highlighting.
    QStringList matchingWords(const QString& query, const QString& key);

    // The program's search, while one runs (null otherwise).
    static LibrarySearch* instance() { return s_instance; }

signals:
    void progressed(int done, int total);
    void finished();

private:
    void startWorker();
    QString m_folder;
    std::unique_ptr<SearchSourceCollector> m_collector;
    QTimer* m_collecting = nullptr;
    std::unique_ptr<SearchIndex> m_index;
    SearchIndexThread* m_thread = nullptr;
    QStringList m_problems;
    QString m_error;
    int m_done = 0;
    int m_total = 0;
    bool m_finished = false;
    static LibrarySearch* s_instance;
};

} // namespace zarvic::gui
