#pragma once

#include "core/search/SearchSources.h"

#include <QStringList>
#include <QThread>
#include <atomic>

namespace zarvic::gui {
using namespace zarvic::core;

// The worker that builds the search index while the program runs: a thread of its own, at low
// priority, that reads the package itself (SearchIndexer), so the user-interface thread never
// waits for it. Its signals reach the owner's thread queued.
class SearchIndexThread : public QThread
{
    Q_OBJECT
public:
    SearchIndexThread(SearchSources sources, QString folder, QObject* parent = nullptr);
    // Stops the work and waits for the thread: the index is left as far as it got.
    ~SearchIndexThread() override;
    void stop() { m_stop = true; }

signals:
    // Items done of all (documents and training steps), at most a few times a second.
    void progressed(int done, int total);
    // The work ended: `problems` names documents not indexed; `error` is set when no index
    // could be built at all.
    void indexed(const QStringList& problems, const QString& error);

protected:
    void run() override;

private:
    SearchSources m_sources;
    QString m_folder;
    std::atomic_bool m_stop = false;
};

} // namespace zarvic::gui
