#include "core/package/Content.h"

#include "core/archive/ZipEntryStream.h"
#include "core/base/DocumentTypes.h"
#include "core/base/TempFiles.h"
#include "core/base/ZarvicError.h"
#include "core/codec/ContentCipher.h"
#include "core/package/IndexReader.h"
#include "core/settings/ContentKeys.h"
#include "core/settings/ProgramSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <algorithm>

#include <pugixml.hpp>

namespace zarvic::core {

Content* g_content = nullptr;

namespace {
QString tr(const char* text)
{
    return QCoreApplication::translate("Content", text);
}

// The archive's entry name turned into safe relative path components, or an empty list when
// the entry would land outside the images folder (absolute path, drive letter, "..").
QStringList safeComponents(const QString& entryName, bool& unsafe)
{
    unsafe = false;
    QString name = entryName;
    name.replace(QLatin1Char('/'), QLatin1Char('\\'));
    if (name.startsWith(QLatin1Char('\\')) || (name.size() >= 2 && name[1] == QLatin1Char(':'))) {
        unsafe = true;
        return {};
    }
    QStringList parts;
    for (const QString& part : name.split(QLatin1Char('\\'))) {
        if (part.isEmpty() || part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..") || part.contains(QLatin1Char(':')) ||
            part.contains(QChar(0))) {
            unsafe = true;
            return {};
        }
        parts.append(part);
    }
    return parts;
}

bool isImageEntry(const QString& entryName)
{
    const QString ext = QFileInfo(entryName).suffix().toLower();
    return ext != QLatin1String("xml") && ext != QLatin1String("blb");
}

// Where the extraction limit is set, for the messages that name it.
QString extractLimitSource()
{
    return ProgramSettings::limitSource(ProgramSettings::Limit::Extract);
}

qint64 megabytes(qint64 bytes)
{
    return (bytes + 1024 * 1024 - 1) / (1024 * 1024);
}

// Refuses, before anything is written, a package whose images together would take more than
// the extraction limit or more than the free space of the images folder's disk. The stated
// sizes count; an entry cannot write more than it states (ZipArchive::extract).
void checkImagesFit(const ZipArchive& zip, const QString& fileName, const QString& imagesDir,
                    qint64 limit)
{
    qint64 total = 0;
    for (int i = 0; i < zip.count(); ++i) {
        if (isImageEntry(zip.name(i)))
            total += std::max<qint64>(0, zip.statedSize(i));
        if (total > limit)
            break;
    }
    if (total > limit)
        throw ZarvicError(tr("Изображения пакета %1 занимают при распаковке больше %2 МБ, "
                             "допустимых для одного пакета. "
                             "Пакет не открыт.\r\nПредел задается %3.")
                              .arg(fileName)
                              .arg(megabytes(limit))
                              .arg(extractLimitSource()));
    if (total > limit - TempFiles::written())
        throw ZarvicError(tr("Изображения пакета %1 (%2 МБ) не помещаются в предел распаковки: "
                             "за время работы программы уже распаковано %3 МБ из %4 МБ "
                             "допустимых. Пакет не открыт.\r\nПредел задается %5.")
                              .arg(fileName)
                              .arg(megabytes(total))
                              .arg(megabytes(TempFiles::written()))
                              .arg(megabytes(limit))
                              .arg(extractLimitSource()));
    QString existing = imagesDir;
    while (!existing.isEmpty() && !QFileInfo::exists(existing))
        existing = QFileInfo(existing).path();
    const QStorageInfo disk(existing);
    if (total > 0 && disk.isValid() && disk.isReady() && total > disk.bytesAvailable())
        throw ZarvicError(
            tr("Недостаточно места на диске для распаковки изображений пакета %1: нужно %2 МБ, "
               "свободно %3 МБ в %4. Пакет не открыт.")
                .arg(fileName)
                .arg(megabytes(total))
                .arg(disk.bytesAvailable() / (1024 * 1024))
                .arg(disk.rootPath()));
}

// Passes writes on to `file` up to `limit` bytes in all; a write beyond fails with a message
// that names the setting, so a document that inflates without end cannot fill the disk.
class LimitedWriter : public QIODevice
{
public:
    // `limit` holds for the document; what the run unpacked before counts against it too.
    LimitedWriter(QFile& file, qint64 limit)
        : m_file(file), m_limit(limit), m_before(TempFiles::written())
    {
        open(QIODevice::WriteOnly);
    }
    qint64 written() const { return m_written; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        if (m_written + size > m_limit) {
            setErrorString(QCoreApplication::translate(
                               "Content", "документ больше %1 МБ, допустимых для одного документа; "
                                          "предел задается %2")
                               .arg(megabytes(m_limit))
                               .arg(extractLimitSource()));
            return -1;
        }
        if (m_written + size > m_limit - m_before) {
            setErrorString(QCoreApplication::translate(
                               "Content",
                               "за время работы программы уже распаковано %1 МБ из %2 МБ "
                               "допустимых, и документ в них не помещается; закройте программу "
                               "и откройте документ снова. Предел задается %3")
                               .arg(megabytes(m_before))
                               .arg(megabytes(m_limit))
                               .arg(extractLimitSource()));
            return -1;
        }
        const qint64 n = m_file.write(data, size);
        if (n != size) {
            setErrorString(m_file.errorString());
            return -1;
        }
        m_written += n;
        return n;
    }

private:
    QFile& m_file;
    qint64 m_limit;
    qint64 m_before;
    qint64 m_written = 0;
};
} // namespace

Content::Content() : unpacker(std::make_unique<ZipArchive>())
{
    imagesDir = TempFiles::folder() + QStringLiteral("zarvicimages");
}

Content::~Content() = default;

QString Content::blobName(int docId)
{
    return QStringLiteral("./Blob/") +
           QString::number(quint32(docId), 16).rightJustified(8, QLatin1Char('0')).toUpper() +
           QStringLiteral(".blb");
}

void Content::open(const QString& fileName, const LoadOptions& options, qint64 offset,
                   qint64 length)
{
    if (!unpacker->open(fileName, offset, length))
        throw ZarvicError(tr("Файл обновления %1 был поврежден при скачивании!\r\nПри открытии "
                             "произошла ошибка %2")
                              .arg(fileName, unpacker->errorString()));
    m_packageFile = QFileInfo(fileName).absoluteFilePath();
    m_packageOffset = offset;
    m_packageLength = length;
    const qint64 limit = ProgramSettings::extractLimit();
    checkImagesFit(*unpacker, fileName, imagesDir, limit);

    qint64 textBytes = 0; // deciphered by the indexes read so far
    for (int i = 0; i < unpacker->count(); ++i) {
        const QString entry = unpacker->name(i);
        const QString ext = QFileInfo(entry).suffix().toLower();
        if (ext == QLatin1String("xml")) {
            QByteArray xml;
            if (!unpacker->read(i, xml, limit))
                throw ZarvicError(tr("Файл обновления %1 был поврежден при скачивании!\r\nПри "
                                     "открытии произошла ошибка %2")
                                      .arg(fileName, unpacker->errorString()));
            IndexReader reader(*this, options, textBytes);
            reader.read(xml);
            textBytes = reader.textBytes();
        } else if (ext == QLatin1String("blb")) {
            continue; // documents stay in the archive until opened
        } else {
            extractImage(i, entry, options);
        }
    }
    buildLookups();
}

void Content::extractImage(int index, const QString& entryName, const LoadOptions& options)
{
    bool unsafe = false;
    const QStringList parts = safeComponents(entryName, unsafe);
    if (unsafe) {
        if (options.report)
            options.report(tr("элемент архива \"%1\"").arg(entryName),
                           tr("путь ведет за пределы папки изображений; файл не извлечен"));
        return;
    }
    if (parts.isEmpty())
        return;
    const bool isDirectory =
        entryName.endsWith(QLatin1Char('/')) || entryName.endsWith(QLatin1Char('\\'));
    QDir dir(imagesDir);
    const QStringList folders = isDirectory ? parts : parts.mid(0, parts.size() - 1);
    const QString folderPath =
        imagesDir +
        (folders.isEmpty() ? QString() : QLatin1Char('/') + folders.join(QLatin1Char('/')));
    if (!QDir().mkpath(folderPath))
        throw ZarvicError(tr("Не удалось создать папку %1").arg(folderPath));
    if (isDirectory)
        return;
    const QString target = folderPath + QLatin1Char('/') + parts.last();
    QFile file;
    if (!TempFiles::createFile(target, file, true))
        throw ZarvicError(tr("Не удалось создать файл %1").arg(target));
    if (!unpacker->extract(index, file)) {
        file.close();
        QFile::remove(target); // no part of a damaged picture stays behind
        throw ZarvicError(tr("Файл обновления был поврежден при скачивании!\r\nПри извлечении %1 "
                             "произошла ошибка %2")
                              .arg(entryName, unpacker->errorString()));
    }
    TempFiles::addWritten(file.size());
}

void Content::buildLookups()
{
    // The first node of each id in the order of a walk, as a search of the tree finds it.
    // Questions are the top level of their tree only.
    auto index = [](const LiveTree& tree, int tag, bool topOnly, QHash<int, LiveTreeNode*>& byId) {
        byId.clear();
        for (LiveTreeNode* node = tree.getFirst(); node;
             node = topOnly ? node->getNextSibling() : node->getNext()) {
            if (node->tag() == tag && !byId.contains(node->id().toInt()))
                byId.insert(node->id().toInt(), node);
        }
    };
    index(questions, tagFolder, true, m_questionById);
    index(DCT, tagFolder, false, m_actById);
    index(docs, tagItem, false, m_docById);
    index(courses, tagItem, false, m_courseById);
    index(tests, tagItem, false, m_testById);
}

LiveTreeNode* Content::findQuestion(int id) const
{
    if (id == 0)
        return nullptr; // the root of questions (tag 0, id 0) hides such a question
    return m_questionById.value(id, nullptr);
}

LiveTreeNode* Content::findAct(int id) const
{
    if (id == 0)
        return nullptr;
    return m_actById.value(id, nullptr);
}

LiveTreeNode* Content::getDoc(int id) const
{
    return m_docById.value(id, nullptr);
}

int Content::docEntry(int docId) const
{
    if (!getDoc(docId) || !unpacker->isOpen())
        return -1;
    const QString lower = blobName(docId).toLower();
    const int entry = unpacker->indexOfLower(lower);
    return entry >= 0 ? entry : unpacker->indexOfLower(lower.mid(2)); // stored without "./"
}

bool Content::hasDocFile(int docId) const
{
    return docEntry(docId) >= 0;
}

QString Content::extractDoc(int docId)
{
    const int entry = docEntry(docId);
    if (entry < 0)
        return QString();
    LiveTreeNode* doc = getDoc(docId);
    const QString fileType = doc->data().asString(QStringLiteral("FILETYPE"));
    // The type names the file the desktop is handed: only documents are ever written out.
    if (!DocumentTypes::isDocumentType(fileType))
        throw ZarvicError(tr("Документ «%1» не открыт: файлы типа «%2» программа не открывает "
                             "(открываются только документы: %3)")
                              .arg(doc->data().asString(QStringLiteral("NAME")).trimmed(),
                                   fileType.trimmed(), DocumentTypes::listForMessages()));

    const QString target = freeTempName(fileType);
    QFile file;
    if (!TempFiles::createFile(target, file))
        throw ZarvicError(tr("Не удалось создать файл %1").arg(target));
    // On any failure the name is given up again, with whatever part of the document was
    // written: a viewer must never be handed a document cut short.
    struct Reserved
    {
        QFile& file;
        QString path;
        bool kept = false;
        ~Reserved()
        {
            if (!kept) {
                file.close();
                QFile::remove(path);
            }
        }
    } reserved{file, target};
    const qint64 limit = ProgramSettings::extractLimit();
    auto extractionError = [&](const QString& why) {
        return ZarvicError(tr("Файл обновления был поврежден при скачивании!\r\nПри извлечении %1 "
                              "произошла ошибка %2")
                               .arg(unpacker->name(entry), why));
    };
    // The blob is deciphered as it streams out of the archive, without a scratch copy written
    // to disk and read back.
    const std::unique_ptr<ZipEntryStream> blob = unpacker->openEntry(entry, limit);
    if (!blob)
        throw extractionError(unpacker->errorString());
    LimitedWriter writer(file, limit);
    try {
        decipherBlob(*blob, writer, ContentKeys::blobPrefix());
        // The rest of the entry, if any, is read so that a damaged entry still fails its CRC.
        char rest[4096];
        while (blob->read(rest, sizeof rest) > 0) {
        }
    } catch (const ZarvicError&) {
        if (blob->failed())
            throw extractionError(blob->errorString());
        throw;
    }
    if (blob->failed())
        throw extractionError(blob->errorString());
    TempFiles::addWritten(writer.written());
    reserved.kept = true;
    return target;
}

void Content::openDoc(int docId, const QString& bookMark)
{
    const QString file = extractDoc(docId);
    if (file.isEmpty() || !QFileInfo::exists(file))
        return;
    if (m_opener)
        m_opener(file, getDoc(docId)->data().asString(QStringLiteral("FILETYPE")), bookMark);
}

} // namespace zarvic::core
