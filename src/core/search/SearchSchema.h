#pragma once

#include "core/search/SearchHit.h"

#include <QCoreApplication>
#include <QString>
#include <string>
#include <unordered_map>
#include <xapian.h>

namespace zarvic::core {

// How the search index is laid out, shared by its writer and its reader. Each passage is one
// Xapian document holding only its terms, the boolean term of its item and the item's key as
// a value (to collapse an item's passages into one hit). The passage's text and its item's
// title, path and page are kept beside the index in a passage file (SearchPassages.h), found
// by the passage's document id: Xapian stores document data compressed, which cost more than
// a fifth of the indexing time.
namespace SearchSchema {
// Values of each passage.
enum Slot : Xapian::valueno
{
    slotKey = 0 // the item's key (itemKey())
};
// The boolean term that names an item's passages: this prefix + the key.
inline const char* const kKeyPrefix = "Q";
inline const char* const kLanguage = "russian";

// The Russian stemmer with the stems it made kept: Snowball's stemmer costs more than a
// look-up, and a text repeats its words (a sixth of the indexing time went into stemming).
// Begins afresh past kMaxWords words, which bounds its memory to a few megabytes. Like any
// Xapian::Stem, for one thread.
class CachedStem : public Xapian::StemImplementation
{
public:
    static constexpr size_t kMaxWords = 50000;

    // A Xapian::Stem that owns a new CachedStem.
    static Xapian::Stem make() { return Xapian::Stem(new CachedStem); }

    std::string operator()(const std::string& word) override
    {
        const auto found = m_stems.find(word);
        if (found != m_stems.end())
            return found->second;
        if (m_stems.size() >= kMaxWords)
            m_stems.clear();
        return m_stems.emplace(word, m_stem(word)).first->second;
    }
    std::string get_description() const override { return "cached " + m_stem.get_description(); }

private:
    Xapian::Stem m_stem{kLanguage};
    std::unordered_map<std::string, std::string> m_stems;
};

inline QString tr(const char* text)
{
    return QCoreApplication::translate("SearchIndex", text);
}

inline std::string utf8(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

inline QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// "d<id>" for a document, "s<course id>/<step>" for a step.
inline QString itemKey(const SearchItem& item)
{
    return item.kind == SearchItem::Document ? QStringLiteral("d%1").arg(item.id)
                                             : QStringLiteral("s%1/%2").arg(item.id).arg(item.step);
}
} // namespace SearchSchema

} // namespace zarvic::core
