#pragma once

#include "core/search/SearchHit.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace zarvic::core {

// How the found words are marked in snippets.
struct SnippetMarks
{
    QString begin = QStringLiteral("[");
    QString end = QStringLiteral("]");
    // true: the snippet is HTML (its text escaped); false: plain text.
    bool html = false;
};

// Searches the index that a SearchIndexWriter builds in `folder`, as far as it is committed:
// each search sees the latest commit, so searching while the index is still being built gives
// what is indexed so far.
//
// A query is words (all of them must occur, in any of their Russian word forms: "легализация"
// finds "легализации" and "легализацией"), phrases in double quotes (those words in this order
// and these forms), and prefixes ending in "*" ("легализ*"); the operators AND, OR, NOT and a
// leading "-" work as in Xapian's query parser.
class SearchIndex
{
public:
    using Marks = SnippetMarks;

    explicit SearchIndex(const QString& folder);
    ~SearchIndex();
    SearchIndex(const SearchIndex&) = delete;
    SearchIndex& operator=(const SearchIndex&) = delete;

    // At most `limit` hits, best first, one per library document (its best page) and per
    // training step. An empty query, or an index not yet begun, gives none. Throws ZarvicError
    // "Запрос «…» не понят" for a query the parser refuses.
    QList<SearchHit> search(const QString& query, int limit, const Marks& marks = Marks());
    // The distinct words (lower case) of the hit's item that match a word of `query`, in the
    // order they first occur: what a viewer highlights.
    QStringList matchingWords(const QString& query, const QString& key);
    // Passages in the index as far as it is committed.
    int passageCount();

private:
    bool open();
    struct Private;
    std::unique_ptr<Private> m_d;
};

} // namespace zarvic::core
