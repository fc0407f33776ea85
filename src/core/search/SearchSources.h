#pragma once

#include "core/search/SearchHit.h"

#include <QList>
#include <QString>

namespace zarvic::core {

class Content;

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

} // namespace zarvic::core
