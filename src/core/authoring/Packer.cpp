/*
 * Builds a package from a source folder: its index.xml, every file under Image, and each file in
 * docs. buildIndex parses index.xml with pugixml and rewrites each record's attributes and
 * text-only child elements: character references are resolved, the fields isEnciphered names are
 * enciphered with the content key, LOCATION is enciphered with the descriptor key, and line breaks
 * and control characters are escaped. ZipWriter then adds the index and the images deflated, and
 * adds each document, enciphered by encipherBlob, stored under Content::blobName. libzip writes
 * the archive only in close(), so a throw before that leaves ~ZipWriter to discard it.
 */
#include "core/authoring/Packer.h"

#include "core/base/ZarvicError.h"
#include "core/codec/ContentCipher.h"
#include "core/package/Content.h"
#include "core/package/IndexReader.h"
#include "core/package/IndexValues.h"
#include "core/settings/ContentKeys.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <list>
#include <sstream>

#include <pugixml.hpp>
#include <zip.h>

namespace zarvic::core {

namespace {
QString tr(const char* text)
{
    return QCoreApplication::translate("Packer", text);
}

// Line breaks as CR LF, control characters as "&#N;".
QString escapeText(const QString& text)
{
    QString crlf = text;
    // CR LF pairs are folded to LF first, so that one break does not turn into two.
    crlf.replace(QLatin1String("\r\n"), QLatin1String("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    crlf.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    QString out;
    out.reserve(crlf.size() + 16);
    for (QChar c : std::as_const(crlf)) {
        if (c.unicode() < 32)
            out += QStringLiteral("&#%1;").arg(c.unicode());
        else
            out += c;
    }
    return out;
}

// An element with no children counts as text-only, so empty elements are rewritten too.
bool isTextOnly(const pugi::xml_node& node)
{
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_pcdata && child.type() != pugi::node_cdata)
            return false;
    }
    return true;
}

void setElementText(pugi::xml_node node, const QString& value)
{
    // Every existing text and CDATA child is removed before the single CDATA that holds the new
    // value; an empty value leaves the element empty.
    while (node.first_child())
        node.remove_child(node.first_child());
    if (!value.isEmpty())
        node.append_child(pugi::node_cdata).set_value(value.toUtf8().constData());
}

// Only these fields of COURSETHEME and QUESTION records take the content key; every other value
// stays plain.
bool isEnciphered(const char* record, const char* value)
{
    if (std::strcmp(record, "COURSETHEME") == 0)
        return std::strcmp(value, "INTRO") == 0 || std::strcmp(value, "OUTRO") == 0;
    if (std::strcmp(record, "QUESTION") == 0)
        return std::strcmp(value, "QUESTION") == 0 || std::strcmp(value, "SLIDE") == 0 ||
               std::strcmp(value, "SLIDE_HINT") == 0 || std::strcmp(value, "SOLUTION") == 0;
    return false;
}

QString normalisedPlain(const QString& text)
{
    QString crlf = text;
    crlf.replace(QLatin1String("\r\n"), QLatin1String("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return crlf.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
}

QString encipheredValue(const QString& plain, const QByteArray& key, int chaos)
{
    // An empty field stays empty instead of being enciphered.
    if (plain.isEmpty())
        return QString();
    // Line breaks become CR LF before enciphering, so the result does not depend on the line
    // endings the author used; the enciphered bytes are taken as Latin-1.
    return QString::fromLatin1(encipherField(normalisedPlain(plain), key, chaos));
}

class ZipWriter
{
public:
    explicit ZipWriter(const QString& path) : m_path(path)
    {
        int error = 0;
        m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        if (!m_zip) {
            zip_error_t ze;
            zip_error_init_with_code(&ze, error);
            const QString message = QString::fromLocal8Bit(zip_error_strerror(&ze));
            zip_error_fini(&ze);
            throw ZarvicError(tr("Не удалось создать пакет %1: %2").arg(path, message));
        }
    }
    ~ZipWriter()
    {
        if (m_zip)
            zip_discard(m_zip);
    }

    // libzip reads the buffer only when the archive is closed, so each array is kept in m_buffers.
    // A std::list leaves earlier elements in place as more are added, and the final 0 tells libzip
    // not to free the memory.
    void add(const QString& name, QByteArray data, bool store)
    {
        m_buffers.push_back(std::move(data));
        const QByteArray& kept = m_buffers.back();
        zip_source_t* source =
            zip_source_buffer(m_zip, kept.constData(), zip_uint64_t(kept.size()), 0);
        if (!source)
            fail(name);
        const zip_int64_t index =
            zip_file_add(m_zip, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            fail(name);
        }
        // Deflate is used unless store is asked for; the documents are added stored.
        zip_set_file_compression(m_zip, zip_uint64_t(index), store ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                 0);
    }

    void close()
    {
        // The handle is cleared only after zip_close succeeds; on failure fail() throws with m_zip
        // still set, and the destructor then discards it.
        if (zip_close(m_zip) != 0)
            fail(m_path);
        m_zip = nullptr;
    }

private:
    [[noreturn]] void fail(const QString& what)
    {
        throw ZarvicError(tr("Не удалось записать %1 в пакет: %2")
                              .arg(what, QString::fromLocal8Bit(zip_strerror(m_zip))));
    }

    zip_t* m_zip = nullptr;
    QString m_path;
    std::list<QByteArray> m_buffers;
};

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ZarvicError(tr("Не удалось открыть файл %1").arg(path));
    return file.readAll();
}

QByteArray buildIndex(const QString& path)
{
    QByteArray source = readFile(path);
    // Characters XML does not allow are rejected, with their offset, before parsing.
    if (const qsizetype bad = IndexValues::firstNonXmlChar(source.constData(), source.size());
        bad >= 0)
        throw ZarvicError(
            tr("Файл %1 не является правильным XML: недопустимый символ (смещение %2)")
                .arg(path)
                .arg(bad));
    pugi::xml_document doc;
    // The document is parsed in place inside source, which therefore has to outlive doc; here both
    // live to the end of the function.
    const pugi::xml_parse_result parsed = doc.load_buffer_inplace(
        source.data(), size_t(source.size()), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed)
        throw ZarvicError(tr("Файл %1 не является правильным XML: %2")
                              .arg(path, QString::fromUtf8(parsed.description())));
    if (IndexValues::nestsDeeperThan(doc, IndexValues::kMaxIndexDepth))
        throw ZarvicError(tr("Файл %1 не является указателем: элементы вложены глубже %2 уровней")
                              .arg(path)
                              .arg(IndexValues::kMaxIndexDepth));
    pugi::xml_node root = doc.document_element();
    if (!root)
        throw ZarvicError(tr("В файле %1 нет корневого элемента").arg(path));

    for (pugi::xml_node record = root.first_child(); record; record = record.next_sibling()) {
        if (record.type() != pugi::node_element)
            continue;
        const char* recordName = record.name();
        if (std::strcmp(recordName, "LOCATION") == 0) {
            // The value is taken through IndexReader from the root rather than from this record,
            // and is enciphered with the descriptor key and chaos instead of the content ones.
            const QString plain =
                IndexReader::replaceCharRefs(IndexReader::rawValue(root, "LOCATION"));
            setElementText(record, escapeText(encipheredValue(plain, ContentKeys::descriptor(),
                                                              ContentKeys::kDescriptorChaos)));
            continue;
        }
        for (pugi::xml_attribute attr = record.first_attribute(); attr;
             attr = attr.next_attribute()) {
            // Every attribute is rewritten: character references are resolved, the value is
            // enciphered where isEnciphered says so, and the result is escaped.
            const QString plain = IndexReader::replaceCharRefs(IndexValues::toText(attr.value()));
            const QString value =
                isEnciphered(recordName, attr.name())
                    ? encipheredValue(plain, ContentKeys::content(), ContentKeys::kContentChaos)
                    : plain;
            attr.set_value(escapeText(value).toUtf8().constData());
        }
        for (pugi::xml_node child = record.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element || !isTextOnly(child))
                continue;
            if (record.attribute(child.name()))
                continue; // the attribute wins; keep the element as written
            // All text and CDATA pieces are joined first, so a value split across several sections
            // is treated as one.
            QByteArray raw;
            for (pugi::xml_node t = child.first_child(); t; t = t.next_sibling())
                raw += t.value();
            const QString plain = IndexReader::replaceCharRefs(IndexValues::toText(raw));
            const QString value =
                isEnciphered(recordName, child.name())
                    ? encipheredValue(plain, ContentKeys::content(), ContentKeys::kContentChaos)
                    : plain;
            setElementText(child, escapeText(value));
        }
    }
    std::ostringstream out;
    // The declaration is written by hand with CR LF and pugixml's own is suppressed; format_raw
    // adds no indentation or newlines that would change the values.
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    const std::string text = out.str();
    return QByteArray(text.data(), qsizetype(text.size()));
}
} // namespace

namespace Packer {
void pack(const QString& sourceDir, const QString& outFile)
{
    const QDir dir(QFileInfo(sourceDir).absoluteFilePath()); // member names are relative to it
    const QString indexPath = dir.filePath(QStringLiteral("index.xml"));
    if (!QFileInfo::exists(indexPath))
        throw ZarvicError(tr("В папке %1 нет файла index.xml").arg(sourceDir));
    const QByteArray index = buildIndex(indexPath);

    ZipWriter zip(outFile);
    zip.add(QStringLiteral("index.xml"), index, false);

    const QString imageDir = dir.filePath(QStringLiteral("Image"));
    QStringList images;
    QDirIterator it(imageDir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        images.append(it.next());
    // Sorting gives the images the same archive order on every run, whatever order the directory
    // iteration yields.
    images.sort();
    for (const QString& image : std::as_const(images))
        zip.add(QStringLiteral("./Image/") + QDir(imageDir).relativeFilePath(image),
                readFile(image), false);

    const QDir docs(dir.filePath(QStringLiteral("docs")));
    const QFileInfoList docFiles = docs.entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo& info : docFiles) {
        bool ok = false;
        // The file name without its last extension must be a number: 42.pdf gives DOC_ID 42, while
        // 42a.pdf throws.
        const int docId = info.completeBaseName().toInt(&ok);
        if (!ok)
            throw ZarvicError(tr("Имя файла документа %1 должно быть номером документа (DOC_ID)")
                                  .arg(info.fileName()));
        QFile plain(info.filePath());
        if (!plain.open(QIODevice::ReadOnly))
            throw ZarvicError(tr("Не удалось открыть файл %1").arg(info.filePath()));
        QByteArray blob;
        QBuffer buffer(&blob);
        buffer.open(QIODevice::WriteOnly);
        encipherBlob(plain, buffer, ContentKeys::blobPrefix());
        // Stored uncompressed, which is the kind of entry ZipArchive::openEntry reads raw while
        // checking the CRC itself.
        zip.add(Content::blobName(docId), blob, true);
    }
    // Nothing reaches outFile before this call; if it fails, it throws and the destructor discards
    // the archive.
    zip.close();
}
} // namespace Packer

} // namespace zarvic::core
