#pragma once

#include <QString>

namespace zarvic::core {

// What the index holds about one searchable item: a library document or one training step.
struct SearchItem
{
    enum Kind
    {
        Document,
        Step
    };
    Kind kind = Document;
    // The document id, or the course id of a step.
    int id = 0;
    // A step's number in its course (one-based); 0 for a document.
    int step = 0;
    // The document's description or the step's title.
    QString title;
    // Where it lies: the document's folders, the step's course and theme, joined by " / ".
    QString path;
};

// One result of a search: the item, the page of a PDF (or a presentation's slide) where the
// best passage is (0 when the document has no pages), and that passage's snippet.
struct SearchHit
{
    SearchItem item;
    int page = 0;
    int rank = 0;    // one-based
    int percent = 0; // Xapian's relevance
    QString snippet; // with the found words between the marks asked for
    // The index's key of the item, for SearchIndex::matchingWords.
    QString key;
};

} // namespace zarvic::core
