#include "core/search/RtfText.h"

#include "core/text/AnsiCodec.h"

#include <QStringDecoder>

#include <algorithm>
#include <cctype>
#include <memory>
#include <vector>

namespace zarvic::core {

namespace {
// Destinations whose text is no text of the document.
bool isSkippedDestination(const QByteArray& word)
{
    // Compared as exact, case-sensitive bytes, only against the first control word after a '{'.
    static const char* const skipped[] = {
        "fonttbl",    "colortbl",  "stylesheet",   "info",
        "pict",       "object",    "fldinst",      "themedata",
        "datastore",  "xmlnstbl",  "listtable",    "listoverridetable",
        "rsidtbl",    "generator", "latentstyles", "filetbl",
        "revtbl",     "header",    "headerl",      "headerr",
        "headerf",    "footer",    "footerl",      "footerr",
        "footerf",    "bkmkstart", "bkmkend",      "colorschememapping",
        "mmathPr",    "pgdsctbl",  "listtext",     "pntext",
        "pntxta",     "pntxtb",    "objdata",      "shppict",
        "nonshppict", "blipuid",   "passwordhash", "wgrffmtfilter",
        "docvar",     "private"};
    for (const char* name : skipped) {
        if (word == name)
            return true;
    }
    return false;
}

struct GroupState
{
    // Copied into every nested group, so all subgroups of a dropped destination are dropped too.
    bool skip = false;
    int unicodeSkip = 1; // characters after \uN that stand in for readers without Unicode
};

class RtfReader
{
public:
    RtfReader(const QByteArray& rtf, qsizetype maxChars) : m_rtf(rtf), m_maxChars(maxChars) {}

    QString read()
    {
        m_states.push_back(GroupState{});
        qsizetype i = 0;
        const qsizetype n = m_rtf.size();
        // Bytes still in m_bytes are not counted yet, so m_text can pass maxChars; the final
        // left() cuts it back.
        while (i < n && m_text.size() < m_maxChars) {
            const char c = m_rtf[i];
            if (c == '{') {
                flushBytes();
                // Past kMaxRtfDepth states, m_overflow counts the extra open groups instead of
                // growing the stack. While it is above zero everything is skipped, and each '}'
                // first lowers the count.
                if (m_states.size() >= size_t(kMaxRtfDepth)) {
                    ++m_overflow; // too deep: the group counts, but gives nothing
                } else {
                    GroupState state = m_states.back();
                    m_states.push_back(state);
                    m_groupStart = true;
                }
                ++i;
                continue;
            }
            if (c == '}') {
                flushBytes();
                if (m_overflow > 0)
                    --m_overflow;
                else if (m_states.size() > 1)
                    m_states.pop_back();
                m_groupStart = false;
                ++i;
                continue;
            }
            if (c == '\\') {
                i = controlWord(i + 1);
                continue;
            }
            m_groupStart = false;
            // Raw line ends are only layout in RTF; newlines in the text come from \par, \line and
            // the like.
            if (c != '\r' && c != '\n' && c != 0 && !skipping())
                addByte(c);
            ++i;
        }
        flushBytes();
        return m_text.left(m_maxChars);
    }

private:
    bool skipping() const { return m_overflow > 0 || m_states.back().skip; }

    void addByte(char c)
    {
        if (m_pendingSkip > 0) { // a stand-in after \uN
            --m_pendingSkip;
            return;
        }
        m_bytes += c;
    }

    void addText(const QString& text)
    {
        flushBytes();
        m_text += text;
    }

    void flushBytes()
    {
        if (m_bytes.isEmpty())
            return;
        // A whole run of bytes, plain or from \'hh escapes, is decoded together in the current
        // code page.
        if (m_decoder)
            m_text += m_decoder->decode(m_bytes);
        else
            m_text += AnsiCodec::toUnicode(m_bytes);
        m_bytes.clear();
    }

    void setCodePage(int codePage)
    {
        m_decoder.reset();
        // 1251, zero and negative values leave m_decoder empty, so AnsiCodec decodes. So does a
        // name QStringDecoder rejects; \ansicpg1252, for example, asks for "windows-1252".
        if (codePage == 1251 || codePage <= 0)
            return;
        const QByteArray name = "windows-" + QByteArray::number(codePage);
        auto decoder = std::make_unique<QStringDecoder>(name.constData());
        if (decoder->isValid())
            m_decoder = std::move(decoder);
    }

    // Reads the control word or symbol after a backslash at `i`; returns the next position.
    qsizetype controlWord(qsizetype i)
    {
        const qsizetype n = m_rtf.size();
        if (i >= n)
            return i;
        const char c = m_rtf[i];
        // Only the first control after '{' may mark a destination; clearing the flag stops later
        // words in the group from doing so.
        const bool groupStart = m_groupStart;
        m_groupStart = false;
        if (!std::isalpha(static_cast<unsigned char>(c))) { // a control symbol
            switch (c) {
            case '\'': {
                // Both hex digits must lie inside the data, or the escape gives nothing. The
                // returned position may then pass n, which read()'s loop takes as the end.
                if (i + 2 < n) {
                    bool ok = false;
                    const int value = m_rtf.mid(i + 1, 2).toInt(&ok, 16);
                    if (ok && !skipping())
                        addByte(char(value));
                }
                return i + 3;
            }
            case '*':
                // {\*\word …}: the whole group is dropped, whatever the word.
                if (groupStart)
                    m_states.back().skip = true; // a destination this reader need not know
                return i + 1;
            case '~':
                if (!skipping())
                    addText(QStringLiteral(" "));
                return i + 1;
            case '_':
                if (!skipping())
                    addText(QStringLiteral("-"));
                return i + 1;
            case '\\':
            case '{':
            case '}':
                // Escaped braces and backslashes are literal text bytes.
                if (!skipping())
                    addByte(c);
                return i + 1;
            case '\r':
            case '\n':
                if (!skipping())
                    addText(QStringLiteral("\n"));
                return i + 1;
            default:
                return i + 1;
            }
        }
        qsizetype end = i;
        // Letters past 32 end the word, and the remaining letters are read as plain text.
        while (end < n && end - i < 32 && std::isalpha(static_cast<unsigned char>(m_rtf[end])))
            ++end;
        const QByteArray word = m_rtf.mid(i, end - i);
        bool hasParam = false;
        long long param = 0;
        bool negative = false;
        if (end < n && m_rtf[end] == '-') {
            negative = true;
            ++end;
        }
        qsizetype digits = 0;
        while (end < n && std::isdigit(static_cast<unsigned char>(m_rtf[end])) && digits < 10) {
            param = param * 10 + (m_rtf[end] - '0');
            hasParam = true;
            ++end;
            ++digits;
        }
        if (negative)
            param = -param;
        // One space ends the word and is consumed; any other delimiter is left for read().
        if (end < n && m_rtf[end] == ' ')
            ++end; // the delimiter belongs to the word

        if (groupStart && isSkippedDestination(word)) {
            m_states.back().skip = true;
            return end;
        }
        // \binN: the next N bytes are raw data, and the returned position jumps past them, capped
        // at n.
        if (word == "bin" && hasParam) { // binary data: skipped whole
            flushBytes();
            return param > 0 ? std::min<qsizetype>(n, end + qsizetype(param)) : end;
        }
        // Applied even inside skipped groups, because it changes how all later bytes are decoded.
        if (word == "ansicpg" && hasParam) {
            flushBytes();
            setCodePage(int(param));
            return end;
        }
        if (word == "uc" && hasParam) {
            m_states.back().unicodeSkip = int(std::clamp<long long>(param, 0, 16));
            return end;
        }
        if (skipping())
            return end;
        if (word == "u" && hasParam) {
            // Negative values are signed 16-bit: -3913 becomes 61623. A 0 adds no character but
            // still sets the skip count.
            const int code = int(param < 0 ? param + 65536 : param);
            if (code > 0 && code < 65536)
                addText(QString(QChar(char16_t(code))));
            m_pendingSkip = m_states.back().unicodeSkip;
            return end;
        }
        if (word == "par" || word == "line" || word == "sect" || word == "page" || word == "row")
            addText(QStringLiteral("\n"));
        else if (word == "tab" || word == "cell")
            addText(QStringLiteral("\t"));
        else if (word == "emdash")
            addText(QString(QChar(0x2014)));
        else if (word == "endash")
            addText(QString(QChar(0x2013)));
        else if (word == "lquote")
            addText(QString(QChar(0x2018)));
        else if (word == "rquote")
            addText(QString(QChar(0x2019)));
        else if (word == "ldblquote")
            addText(QString(QChar(0x201C)));
        else if (word == "rdblquote")
            addText(QString(QChar(0x201D)));
        else if (word == "bullet")
            addText(QString(QChar(0x2022)));
        return end;
    }

    // A reference: the byte array must outlive the reader, as it does inside rtfToText.
    const QByteArray& m_rtf;
    qsizetype m_maxChars;
    std::vector<GroupState> m_states;
    int m_overflow = 0;
    int m_pendingSkip = 0;
    bool m_groupStart = false;
    QByteArray m_bytes;
    QString m_text;
    std::unique_ptr<QStringDecoder> m_decoder;
};
} // namespace

QString rtfToText(const QByteArray& rtf, qsizetype maxChars)
{
    // Trimmed after the cut, so the result may be shorter than maxChars.
    return RtfReader(rtf, maxChars).read().trimmed();
}

} // namespace zarvic::core
