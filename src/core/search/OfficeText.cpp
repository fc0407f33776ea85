/*
 * Extracts text from ZIP-based office documents. OfficeArchive opens the bytes in memory with
 * libzip and reads named parts under a size bound. partText walks one XML part with pugixml,
 * without recursion, and keeps text according to the dialect. officeToText picks the parts for the
 * type and gathers their text into TextPage entries. One character budget, starting at
 * TextExtractor::kMaxTextChars, shrinks with each part, so later parts get only what earlier ones
 * left.
 */
#include "core/search/OfficeText.h"

#include "core/base/ZarvicError.h"

#include <QCoreApplication>

#include <pugixml.hpp>
#include <zip.h>

#include <cstring>

namespace zarvic::core {

namespace {
QString tr(const char* text)
{
    return QCoreApplication::translate("TextExtractor", text);
}

// An office document's ZIP archive, read from memory.
class OfficeArchive
{
public:
    explicit OfficeArchive(const QByteArray& data)
    {
        zip_error_t error;
        zip_error_init(&error);
        // With freep 0, libzip does not take ownership of the bytes, so `data` must outlive the
        // archive; officeToText's argument does.
        zip_source_t* source =
            zip_source_buffer_create(data.constData(), zip_uint64_t(data.size()), 0, &error);
        if (source) {
            m_zip = zip_open_from_source(source, ZIP_RDONLY, &error);
            // Once zip_open_from_source succeeds, the archive owns the source; on failure the
            // source is freed here.
            if (!m_zip)
                zip_source_free(source);
        }
        zip_error_fini(&error);
        if (!m_zip)
            throw ZarvicError(tr("документ поврежден: это не архив ZIP"));
    }
    // zip_discard closes the archive without writing anything back.
    ~OfficeArchive() { zip_discard(m_zip); }
    OfficeArchive(const OfficeArchive&) = delete;
    OfficeArchive& operator=(const OfficeArchive&) = delete;

    // Part names are matched without regard to letter case, here and in read.
    bool has(const char* name) const { return zip_name_locate(m_zip, name, ZIP_FL_NOCASE) >= 0; }

    // The part's bytes, at most TextExtractor::kMaxPartBytes; throws when it does not read.
    QByteArray read(const char* name) const
    {
        const zip_int64_t index = zip_name_locate(m_zip, name, ZIP_FL_NOCASE);
        // A missing part reads as empty instead of throwing.
        if (index < 0)
            return QByteArray();
        zip_file_t* file = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
        if (!file)
            throw ZarvicError(
                tr("документ поврежден: часть %1 не читается").arg(QString::fromUtf8(name)));
        QByteArray out;
        char buffer[65536];
        bool failed = false;
        for (;;) {
            const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
            if (n < 0) {
                failed = true;
                break;
            }
            if (n == 0)
                break;
            // Checked before appending, so more than kMaxPartBytes is never held; the file is
            // closed before the throw.
            if (out.size() + n > TextExtractor::kMaxPartBytes) {
                zip_fclose(file);
                throw ZarvicError(tr("часть %1 документа больше %2 МБ")
                                      .arg(QString::fromUtf8(name))
                                      .arg(TextExtractor::kMaxPartBytes / (1024 * 1024)));
            }
            out.append(buffer, qsizetype(n));
        }
        zip_fclose(file);
        if (failed)
            throw ZarvicError(
                tr("документ поврежден: часть %1 не читается").arg(QString::fromUtf8(name)));
        return out;
    }

private:
    zip_t* m_zip = nullptr;
};

const char* localName(const pugi::xml_node& node)
{
    const char* name = node.name();
    // Drops the namespace prefix, so "w:t" and "a:t" both become "t" and one test covers every
    // prefix.
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

bool is(const char* name, const char* what)
{
    return std::strcmp(name, what) == 0;
}

enum class Dialect
{
    OfficeOpenXml, // text only in <t> elements (w:t, a:t, t)
    OpenDocument   // every text of the body
};

// The text of one XML part, walked without recursion.
QString partText(const QByteArray& xml, Dialect dialect, qsizetype maxChars)
{
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed =
        doc.load_buffer(xml.constData(), size_t(xml.size()), pugi::parse_default);
    if (!parsed)
        throw ZarvicError(
            tr("документ поврежден: %1").arg(QString::fromUtf8(parsed.description())));
    QString text;
    auto endLine = [&text] {
        if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
            text += QLatin1Char('\n');
    };
    pugi::xml_node root = doc.document_element();
    pugi::xml_node node = root;
    // Stops at the first step where the text has reached maxChars. A long last piece can go over,
    // and the final left() cuts it back.
    while (node && text.size() < maxChars) {
        bool descend = false;
        if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
            const char* parent = localName(node.parent());
            // In Office Open XML only text whose parent is a t element counts, so cell content
            // held in other elements gives nothing.
            if (dialect == Dialect::OpenDocument || is(parent, "t"))
                text += QString::fromUtf8(node.value());
        } else if (node.type() == pugi::node_element) {
            const char* name = localName(node);
            if (is(name, "br") || is(name, "cr") || is(name, "line-break")) {
                endLine();
            } else if (is(name, "tab") || is(name, "s")) {
                text += QLatin1Char(' ');
            } else if (is(name, "instrText") || is(name, "delText") ||
                       is(name, "automatic-styles") || is(name, "font-face-decls")) {
                // field codes, deleted text and styles give nothing
            } else {
                // Paragraphs, headings, shared-string items and rows break the line here, and p, h
                // and si break it again on the way back up. Cells add a space to keep them apart.
                if (is(name, "p") || is(name, "h") || is(name, "si") || is(name, "row") ||
                    is(name, "table-row"))
                    endLine();
                else if (is(name, "tc") || is(name, "c") || is(name, "table-cell"))
                    text += QLatin1Char(' ');
                descend = bool(node.first_child());
            }
        }
        if (descend) {
            node = node.first_child();
            continue;
        }
        // Climbs to the nearest ancestor that has a next sibling, ending the line of each
        // paragraph it leaves.
        while (node && node != root && !node.next_sibling()) {
            node = node.parent();
            if (node && node.type() == pugi::node_element) {
                const char* name = localName(node);
                if (is(name, "p") || is(name, "h") || is(name, "si"))
                    endLine();
            }
        }
        if (!node || node == root)
            break;
        node = node.next_sibling();
    }
    return text.left(maxChars).trimmed();
}

void appendPart(QList<TextPage>& pages, const OfficeArchive& zip, const char* name, Dialect dialect,
                qsizetype& left)
{
    // Parts that are absent, or arrive after the budget is spent, are skipped without error.
    if (left <= 0 || !zip.has(name))
        return;
    const QString text = partText(zip.read(name), dialect, left);
    if (text.isEmpty())
        return;
    // Only the text's own length is charged; the joining newline is not.
    left -= text.size();
    // Every part goes into a single page numbered 0, with parts separated by a newline.
    if (pages.isEmpty())
        pages.append(TextPage{0, text});
    else
        pages.first().text += QLatin1Char('\n') + text;
}
} // namespace

QList<TextPage> officeToText(const QByteArray& data, const QString& lowerType)
{
    const OfficeArchive zip(data);
    QList<TextPage> pages;
    qsizetype left = TextExtractor::kMaxTextChars;
    if (lowerType == QLatin1String("docx") || lowerType == QLatin1String("dotx")) {
        if (!zip.has("word/document.xml"))
            throw ZarvicError(tr("документ поврежден: в нем нет word/document.xml"));
        // The body comes first, then footnotes and endnotes when they exist and budget remains.
        for (const char* part : {"word/document.xml", "word/footnotes.xml", "word/endnotes.xml"})
            appendPart(pages, zip, part, Dialect::OfficeOpenXml, left);
    } else if (lowerType == QLatin1String("xlsx")) {
        appendPart(pages, zip, "xl/sharedStrings.xml", Dialect::OfficeOpenXml, left);
        // Sheets are taken by number from 1 until the first missing one or kMaxPages, so a gap in
        // the numbering ends the list.
        for (int sheet = 1; sheet <= TextExtractor::kMaxPages; ++sheet) {
            const QByteArray name = "xl/worksheets/sheet" + QByteArray::number(sheet) + ".xml";
            if (!zip.has(name.constData()))
                break;
            appendPart(pages, zip, name.constData(), Dialect::OfficeOpenXml, left);
        }
    } else if (lowerType == QLatin1String("pptx") || lowerType == QLatin1String("ppsx")) {
        // Each slide with text becomes a page of its own, numbered by its slide number; slides
        // without text leave gaps in the numbers.
        for (int slide = 1; slide <= TextExtractor::kMaxPages && left > 0; ++slide) {
            const QByteArray name = "ppt/slides/slide" + QByteArray::number(slide) + ".xml";
            if (!zip.has(name.constData()))
                break;
            const QString text = partText(zip.read(name.constData()), Dialect::OfficeOpenXml, left);
            left -= text.size();
            if (!text.isEmpty())
                pages.append(TextPage{slide, text});
        }
    } else {
        // Any other type is read as OpenDocument, whose text lies in content.xml.
        if (!zip.has("content.xml"))
            throw ZarvicError(tr("документ поврежден: в нем нет content.xml"));
        appendPart(pages, zip, "content.xml", Dialect::OpenDocument, left);
    }
    return pages;
}

} // namespace zarvic::core
