/*
 * Answers queries against the Xapian index that SearchIndexWriter builds, and reads each hit's
 * text and item from the passage file by Xapian document id. Private holds the database, the
 * stemmer and the passage reader. open() opens the database on first use and reopens it
 * afterwards, so each call sees the latest commit. search() lower-cases the query's words, parses
 * the query, collapses hits on the item key and turns Xapian's snippet marks into the caller's
 * marks. matchingWords() scans every passage of one item for words that match the query.
 */
#include "core/search/SearchIndex.h"

#include "core/base/ZarvicError.h"
#include "core/search/SearchPassages.h"
#include "core/search/SearchSchema.h"

#include <QRegularExpression>
#include <QSet>

#include <unordered_set>

namespace zarvic::core {

namespace {
using SearchSchema::fromUtf8;
using SearchSchema::tr;
using SearchSchema::utf8;

// Xapian marks the found words with these characters (of the private use area, which no
// text of ours holds) and escapes the rest for HTML; they become the caller's marks.
const QChar kBegin(0xE000);
const QChar kEnd(0xE001);

// Xapian's snippet is HTML-escaped. For plain text the entities are undone, with &amp; last so
// that "&amp;lt;" stays "&lt;". Line ends and tabs become spaces, and simplified() collapses the
// runs into a single line.
QString finishSnippet(QString snippet, const SearchIndex::Marks& marks)
{
    if (!marks.html) {
        snippet.replace(QLatin1String("&lt;"), QLatin1String("<"));
        snippet.replace(QLatin1String("&gt;"), QLatin1String(">"));
        snippet.replace(QLatin1String("&quot;"), QLatin1String("\""));
        snippet.replace(QLatin1String("&#39;"), QLatin1String("'"));
        snippet.replace(QLatin1String("&amp;"), QLatin1String("&"));
    }
    snippet.replace(QLatin1Char('\n'), QLatin1Char(' '));
    snippet.replace(QLatin1Char('\t'), QLatin1Char(' '));
    // Replaced after unescaping, so the entity rules never touch marks that look like HTML.
    snippet.replace(kBegin, marks.begin);
    snippet.replace(kEnd, marks.end);
    return snippet.simplified();
}

// The query in lower case but for the operators: the parser leaves a capitalised word
// ("Легализация" at the start of a question) unstemmed, and a learner's capitals mean nothing.
QString lowerWords(const QString& query)
{
    // Example: "Легализация AND Отмыв*" becomes "легализация AND отмыв*". Only the six operators,
    // in capitals, are kept as written, and the text between words is copied unchanged.
    static const QRegularExpression word(QStringLiteral("\\w+"),
                                         QRegularExpression::UseUnicodePropertiesOption);
    static const QStringList operators = {QStringLiteral("AND"),  QStringLiteral("OR"),
                                          QStringLiteral("NOT"),  QStringLiteral("XOR"),
                                          QStringLiteral("NEAR"), QStringLiteral("ADJ")};
    QString result;
    qsizetype from = 0;
    auto it = word.globalMatch(query);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        result += query.mid(from, m.capturedStart() - from);
        result += operators.contains(m.captured()) ? m.captured() : m.captured().toLower();
        from = m.capturedEnd();
    }
    return result + query.mid(from);
}

// The words of a text, lower case: runs of letters and digits.
template <typename Visit> void forEachWord(const QString& text, Visit visit)
{
    qsizetype start = -1;
    // Runs up to text.size() inclusive, so a word at the very end is closed too.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool inWord = i < text.size() && text[i].isLetterOrNumber();
        if (inWord && start < 0)
            start = i;
        else if (!inWord && start >= 0) {
            visit(text.mid(start, i - start).toLower());
            start = -1;
        }
    }
}
} // namespace

struct SearchIndex::Private
{
    explicit Private(const QString& folder) : folder(utf8(folder)), passages(folder) {}
    std::string folder;
    Xapian::Database db;
    bool opened = false;
    Xapian::Stem stem = SearchSchema::CachedStem::make();
    PassageFileReader passages;
};

SearchIndex::SearchIndex(const QString& folder) : m_d(std::make_unique<Private>(folder)) {}

SearchIndex::~SearchIndex() = default;

bool SearchIndex::open()
{
    try {
        if (!m_d->opened) {
            // Opening fails until the writer has created the index in the folder; open() then
            // reports false instead of throwing.
            m_d->db = Xapian::Database(m_d->folder);
            m_d->opened = true;
        } else {
            // reopen() moves an open database to the latest commit.
            m_d->db.reopen();
        }
        return true;
    } catch (const Xapian::DatabaseOpeningError&) {
        return false; // the worker has not begun the index yet
    }
}

int SearchIndex::passageCount()
{
    // Each passage is one Xapian document, so this counts passages; it is 0 before the index
    // exists.
    return open() ? int(m_d->db.get_doccount()) : 0;
}

QList<SearchHit> SearchIndex::search(const QString& query, int limit, const Marks& marks)
{
    QList<SearchHit> hits;
    if (query.trimmed().isEmpty() || limit <= 0)
        return hits;
    // When the writer's commits overtake this read, DatabaseModifiedError clears any partial hits
    // and the search starts again. After three such failures the empty list comes back.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!open())
            return hits;
        try {
            Xapian::QueryParser parser;
            parser.set_database(m_d->db);
            parser.set_stemmer(m_d->stem);
            // STEM_SOME leaves capitalised words unstemmed, hence lowerWords. OP_AND makes every
            // word required, and a wildcard expands to at most its 256 most frequent terms.
            parser.set_stemming_strategy(Xapian::QueryParser::STEM_SOME);
            parser.set_default_op(Xapian::Query::OP_AND);
            parser.set_max_expansion(256, Xapian::Query::WILDCARD_LIMIT_MOST_FREQUENT);
            const Xapian::Query parsed =
                parser.parse_query(utf8(lowerWords(query)), Xapian::QueryParser::FLAG_DEFAULT |
                                                                Xapian::QueryParser::FLAG_WILDCARD);
            Xapian::Enquire enquire(m_d->db);
            enquire.set_query(parsed);
            // Collapsing on the item key keeps only the best-ranked passage of each document or
            // step, so each item gives at most one hit.
            enquire.set_collapse_key(SearchSchema::slotKey);
            const Xapian::MSet mset = enquire.get_mset(0, Xapian::doccount(limit));
            const std::string begin = utf8(QString(kBegin));
            const std::string end = utf8(QString(kEnd));
            int rank = 0;
            StoredPassage passage;
            for (auto it = mset.begin(); it != mset.end(); ++it) {
                // The writer flushes the passage file before each commit, so an id the index holds
                // but the file lacks means a damaged file.
                if (!m_d->passages.read(*it, passage))
                    throw ZarvicError(tr("Поиск не удался: %1")
                                          .arg(tr("файл отрывков поискового индекса поврежден")));
                SearchHit hit;
                hit.item = passage.item;
                hit.page = passage.page;
                hit.key = SearchSchema::itemKey(passage.item);
                hit.rank = ++rank;
                hit.percent = it.get_percent();
                // Xapian picks about 200 bytes around the best matches, using the same stemmer,
                // and wraps the found words in kBegin/kEnd.
                hit.snippet = finishSnippet(
                    fromUtf8(mset.snippet(passage.text, 200, m_d->stem, 0, begin, end, "…")),
                    marks);
                hits.append(hit);
            }
            return hits;
        } catch (const Xapian::DatabaseModifiedError&) {
            hits.clear(); // the writer moved on meanwhile: again on the newest state
        } catch (const Xapian::QueryParserError&) {
            throw ZarvicError(tr("Запрос «%1» не понят").arg(query.trimmed()));
        } catch (const Xapian::Error& e) {
            throw ZarvicError(tr("Поиск не удался: %1").arg(fromUtf8(e.get_msg())));
        }
    }
    return hits;
}

QStringList SearchIndex::matchingWords(const QString& query, const QString& key)
{
    // The query's words and their stems; a word ending in "*" matches as a prefix.
    QSet<QString> exact;
    std::unordered_set<std::string> stems;
    QStringList prefixes;
    // Prefixes are the words before a "*", lowered; forEachWord below also adds those words to
    // exact and stems.
    static const QRegularExpression prefix(QStringLiteral("(\\w+)\\*"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    auto matches = prefix.globalMatch(query);
    while (matches.hasNext())
        prefixes.append(matches.next().captured(1).toLower());
    forEachWord(query, [&](const QString& word) {
        // forEachWord lowers everything, so the operators are compared in lower case and left out
        // of the words to match.
        if (word == QLatin1String("and") || word == QLatin1String("or") ||
            word == QLatin1String("not"))
            return;
        exact.insert(word);
        stems.insert(m_d->stem(utf8(word)));
    });

    QStringList found;
    QSet<QString> seen;
    if (!open())
        return found;
    try {
        const std::string term = SearchSchema::kKeyPrefix + utf8(key);
        StoredPassage passage;
        // The posting list of the item's boolean key term: every passage of this item, in
        // document-id order.
        for (auto it = m_d->db.postlist_begin(term); it != m_d->db.postlist_end(term); ++it) {
            // An unreadable passage ends the scan, keeping what was found so far.
            if (!m_d->passages.read(*it, passage))
                break;
            const QString text = fromUtf8(passage.text);
            forEachWord(text, [&](const QString& word) {
                // Each distinct word is tested only once, where it first occurs, which gives the
                // result its order.
                if (seen.contains(word))
                    return;
                seen.insert(word);
                // A text word matches if it equals a query word, shares a stem with one, or starts
                // with a prefix written as "word*".
                bool match = exact.contains(word) || stems.count(m_d->stem(utf8(word)));
                for (const QString& p : std::as_const(prefixes))
                    match = match || word.startsWith(p);
                if (match)
                    found.append(word);
            });
        }
    } catch (const Xapian::Error&) {
        // the index moved on: what was found so far
    }
    return found;
}

} // namespace zarvic::core
