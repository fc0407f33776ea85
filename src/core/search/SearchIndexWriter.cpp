#include "core/search/SearchIndexWriter.h"

#include "core/base/ZarvicError.h"
#include "core/search/SearchPassages.h"
#include "core/search/SearchSchema.h"

#include <QDir>
#include <optional>

namespace zarvic::core {

namespace {
using SearchSchema::tr;
using SearchSchema::utf8;

constexpr int kMaxUncommitted = 5000;

// Where the passage that starts at `from` ends: at a line end or a blank at most
// kPassageChars on, so that no word is cut.
qsizetype passageEnd(const QString& text, qsizetype from)
{
    const qsizetype limit = from + SearchIndexWriter::kPassageChars;
    if (limit >= text.size())
        return text.size();
    const qsizetype line = text.lastIndexOf(QLatin1Char('\n'), limit);
    if (line > from + SearchIndexWriter::kPassageChars / 2)
        return line + 1;
    for (qsizetype i = limit; i > from + SearchIndexWriter::kPassageChars / 2; --i) {
        if (text[i].isSpace())
            return i + 1;
    }
    return limit;
}
} // namespace

struct SearchIndexWriter::Private
{
    Xapian::WritableDatabase db;
    Xapian::TermGenerator terms;
    std::optional<PassageFileWriter> passages;
    int uncommitted = 0;
};

SearchIndexWriter::SearchIndexWriter(const QString& folder) : m_d(std::make_unique<Private>())
{
    if (!QDir().mkpath(folder))
        throw ZarvicError(tr("Не удалось создать папку %1").arg(folder));
    try {
        // A throwaway index: no syncing to disk, and no term lists (only needed to change or
        // delete documents, which this index never does).
        m_d->db =
            Xapian::WritableDatabase(utf8(folder), Xapian::DB_CREATE_OR_OVERWRITE |
                                                       Xapian::DB_NO_SYNC | Xapian::DB_NO_TERMLIST);
        m_d->terms.set_stemmer(SearchSchema::CachedStem::make());
        m_d->terms.set_stemming_strategy(Xapian::TermGenerator::STEM_SOME);
        m_d->passages.emplace(folder);
        m_d->db.commit(); // readers can open the empty index at once
    } catch (const Xapian::Error& e) {
        throw ZarvicError(tr("Не удалось создать поисковый индекс в папке %1: %2")
                              .arg(folder, QString::fromStdString(e.get_msg())));
    }
}

SearchIndexWriter::~SearchIndexWriter() = default;

void SearchIndexWriter::add(const SearchItem& item, int page, const QString& text)
{
    const std::string key = utf8(SearchSchema::itemKey(item));
    const std::string keyTerm = SearchSchema::kKeyPrefix + key;
    bool first = true;
    qsizetype from = 0;
    try {
        do {
            const qsizetype end = passageEnd(text, from);
            const QString passage = text.mid(from, end - from);
            from = end;
            Xapian::Document doc;
            m_d->terms.set_document(doc);
            if (first && !item.title.isEmpty()) {
                m_d->terms.index_text(utf8(item.title));
                m_d->terms.increase_termpos(); // no phrase across the title's end
            }
            const std::string text = utf8(passage);
            m_d->terms.index_text(text);
            doc.add_boolean_term(keyTerm);
            doc.add_value(SearchSchema::slotKey, key);
            m_d->passages->append(m_d->db.add_document(doc), item, page, text);
            // Xapian commits on its own after XAPIAN_FLUSH_THRESHOLD documents (10,000 by
            // default), and a reader must not see a passage before its text is in the file:
            // many short course steps commit here first.
            if (++m_d->uncommitted >= kMaxUncommitted)
                commit();
            m_chars += passage.size();
            m_bytes += qint64(text.size());
            first = false;
        } while (from < text.size());
    } catch (const Xapian::Error& e) {
        throw ZarvicError(tr("Не удалось пополнить поисковый индекс: %1")
                              .arg(QString::fromStdString(e.get_msg())));
    }
}

void SearchIndexWriter::commit()
{
    try {
        m_d->passages->flush(); // before the commit: what readers find must be there
        m_d->db.commit();
        m_d->uncommitted = 0;
    } catch (const Xapian::Error& e) {
        throw ZarvicError(tr("Не удалось сохранить поисковый индекс: %1")
                              .arg(QString::fromStdString(e.get_msg())));
    }
}

} // namespace zarvic::core
