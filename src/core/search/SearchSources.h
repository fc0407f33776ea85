#pragma once

#include "core/search/SearchHit.h"

#include <QList>
#include <QString>

namespace zarvic::core {

class Content;
class LiveTreeNode;

// Everything the index is built from, copied out of the loaded content so that a worker
// thread can build the index without touching the content again: where the package is, the
// library documents to extract, and the texts of every training step.
struct SearchSources
{
    struct Document
    {
        SearchItem item;
        QString fileType;
    };
    struct Step
    {
        SearchItem item;
        // The step's HTML: its slide, hint, act list and solution, one after the other.
        QString html;
    };
    // The package file and, for a package carried by the player, where it lies inside.
    QString packageFile;
    qint64 packageOffset = 0;
    qint64 packageLength = -1;
    QList<Document> documents;
    QList<Step> steps;
};

// The sources of the loaded content: every document with a file in the package and a type
// the extractors read, every step of every course (numbered as the training window numbers
// them). Reads the content only; call it on the thread that owns the content.
SearchSources collectSearchSources(Content& content);

// collectSearchSources a little at a time, for a thread that must not stop for long (the
// user-interface thread): document by document, then the courses' steps course by course (a
// training process each), over as many calls as they take. The content must stay loaded and
// unchanged meanwhile.
class SearchSourceCollector
{
public:
    // The slice the player collects in between its window's events.
    static constexpr int kSliceMs = 10;

    explicit SearchSourceCollector(Content& content);
    // Collects for about `budgetMs` milliseconds (at least one document or course); true once
    // everything is collected.
    bool collectFor(int budgetMs);
    // What was collected; the collector is done with it.
    SearchSources take() { return std::move(m_sources); }

private:
    Content& m_content;
    SearchSources m_sources;
    LiveTreeNode* m_nextDocument = nullptr;
    LiveTreeNode* m_nextCourse = nullptr;
};

} // namespace zarvic::core
