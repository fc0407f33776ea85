/*
 * Holds the opened update package. Open reads each XML index entry through TIndexReader into the
 * trees and extracts every other entry, except .blb documents, into the images folder. It then
 * builds id lookups over the finished trees. Documents stay in the archive until ExtractDoc copies
 * one to a scratch file and deciphers it into a fresh temporary file, which OpenDoc hands to the
 * installed opener. FindQuestion, FindAct and GetDoc read only the lookups, so they reflect the
 * trees as of the last Open.
 */
#include "TGlobal.h"

#include "ContentKeys.h"
#include "TIndexReader.h"
#include "TempFiles.h"
#include "ZarvicError.h"
#include "codec/ContentCipher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <pugixml.hpp>

TGlobal* Global = nullptr;

namespace {
QString tr(const char* text)
{
    return QCoreApplication::translate("TGlobal", text);
}

// The archive's entry name turned into safe relative path components, or an empty list when
// the entry would land outside the images folder (absolute path, drive letter, "..").
QStringList safeComponents(const QString& entryName, bool& unsafe)
{
    unsafe = false;
    QString name = entryName;
    name.replace(QLatin1Char('/'), QLatin1Char('\\'));
    // Slashes are unified first so both separators are checked; a leading separator or a drive
    // letter such as "C:" makes the whole name unsafe.
    if (name.startsWith(QLatin1Char('\\')) || (name.size() >= 2 && name[1] == QLatin1Char(':'))) {
        unsafe = true;
        return {};
    }
    QStringList parts;
    for (const QString& part : name.split(QLatin1Char('\\'))) {
        if (part.isEmpty() || part == QLatin1String("."))
            continue;
        // Empty and "." parts are dropped, so "a//./b" gives a and b; any "..", colon or NUL in a
        // part rejects the entry.
        if (part == QLatin1String("..") || part.contains(QLatin1Char(':')) || part.contains(QChar(0))) {
            unsafe = true;
            return {};
        }
        parts.append(part);
    }
    return parts;
}
} // namespace

// ImagesDir is fixed at construction as a folder under the temporary-files folder.
TGlobal::TGlobal() : Unpacker(std::make_unique<ZipArchive>())
{
    ImagesDir = TempFiles::folder() + QStringLiteral("zarvicimages");
}

TGlobal::~TGlobal() = default;

QString TGlobal::BlobName(int docId)
{
    // The id is printed as an unsigned 8-digit uppercase hex number: 255 gives
    // "./Blob/000000FF.blb" and -1 gives "./Blob/FFFFFFFF.blb".
    return QStringLiteral("./Blob/") + QString::number(quint32(docId), 16).rightJustified(8, QLatin1Char('0')).toUpper() +
           QStringLiteral(".blb");
}

void TGlobal::Open(const QString& fileName, const TLoadOptions& options, qint64 offset, qint64 length)
{
    if (!Unpacker->open(fileName, offset, length))
        throw ZarvicError(tr("Файл обновления %1 был поврежден при скачивании!\r\nПри открытии произошла ошибка %2")
                              .arg(fileName, Unpacker->errorString()));

    // Entries are handled in archive order, and each TIndexReader indexes the nodes already
    // present, so index files read later can attach to nodes added by earlier ones.
    for (int i = 0; i < Unpacker->count(); ++i) {
        const QString entry = Unpacker->name(i);
        const QString ext = QFileInfo(entry).suffix().toLower();
        if (ext == QLatin1String("xml")) {
            QByteArray xml;
            if (!Unpacker->read(i, xml))
                throw ZarvicError(tr("Файл обновления %1 был поврежден при скачивании!\r\nПри открытии произошла ошибка %2")
                                      .arg(fileName, Unpacker->errorString()));
            TIndexReader reader(*this, options);
            reader.read(xml);
        } else if (ext == QLatin1String("blb")) {
            continue; // documents stay in the archive until opened
        } else {
            extractImage(i, entry, options);
        }
    }
    // Lookups are built only after every entry is read, so they cover the trees as loaded.
    buildLookups();
}

void TGlobal::extractImage(int index, const QString& entryName, const TLoadOptions& options)
{
    bool unsafe = false;
    const QStringList parts = safeComponents(entryName, unsafe);
    // An unsafe name is reported and skipped rather than failing the whole open; a name with no
    // parts left is skipped silently.
    if (unsafe) {
        if (options.report)
            options.report(tr("элемент архива \"%1\"").arg(entryName),
                           tr("путь ведет за пределы папки изображений; файл не извлечен"));
        return;
    }
    if (parts.isEmpty())
        return;
    // A trailing separator marks a directory entry: all its parts are created as folders and
    // nothing is extracted.
    const bool isDirectory = entryName.endsWith(QLatin1Char('/')) || entryName.endsWith(QLatin1Char('\\'));
    QDir dir(ImagesDir);
    const QStringList folders = isDirectory ? parts : parts.mid(0, parts.size() - 1);
    const QString folderPath = ImagesDir + (folders.isEmpty() ? QString() : QLatin1Char('/') + folders.join(QLatin1Char('/')));
    if (!QDir().mkpath(folderPath))
        throw ZarvicError(tr("Не удалось создать папку %1").arg(folderPath));
    if (isDirectory)
        return;
    const QString target = folderPath + QLatin1Char('/') + parts.last();
    QFile file;
    if (!TempFiles::createFile(target, file, true))
        throw ZarvicError(tr("Не удалось создать файл %1").arg(target));
    if (!Unpacker->extract(index, file))
        throw ZarvicError(tr("Файл обновления был поврежден при скачивании!\r\nПри извлечении %1 произошла ошибка %2")
                              .arg(entryName, Unpacker->errorString()));
}

void TGlobal::buildLookups()
{
    m_questionById.clear();
    m_actById.clear();
    m_docById.clear();
    // Questions are taken from top-level nodes only, acts and documents from the whole tree; when
    // ids repeat, the first node in walk order wins.
    for (TLiveTreeNode* q = Questions.GetFirst(); q; q = q->GetNextSibling()) {
        if (q->Tag() == tagFolder && !m_questionById.contains(q->Id().toInt()))
            m_questionById.insert(q->Id().toInt(), q);
    }
    for (TLiveTreeNode* d = DCT.GetFirst(); d; d = d->GetNext()) {
        if (d->Tag() == tagFolder && !m_actById.contains(d->Id().toInt()))
            m_actById.insert(d->Id().toInt(), d);
    }
    for (TLiveTreeNode* d = Docs.GetFirst(); d; d = d->GetNext()) {
        if (d->Tag() == tagItem && !m_docById.contains(d->Id().toInt()))
            m_docById.insert(d->Id().toInt(), d);
    }
}

TLiveTreeNode* TGlobal::FindQuestion(int id) const
{
    if (id == 0)
        return nullptr; // the root of Questions (tag 0, id 0) hides such a question
    return m_questionById.value(id, nullptr);
}

TLiveTreeNode* TGlobal::FindAct(int id) const
{
    if (id == 0)
        return nullptr;
    return m_actById.value(id, nullptr);
}

TLiveTreeNode* TGlobal::GetDoc(int id) const
{
    return m_docById.value(id, nullptr);
}

QString TGlobal::ExtractDoc(int docId)
{
    TLiveTreeNode* doc = GetDoc(docId);
    if (!doc || !Unpacker->isOpen())
        return QString();
    const QString fileType = doc->Data().AsString(QStringLiteral("FILETYPE"));
    const QString lower = BlobName(docId).toLower();
    // Names are compared in lower case, first with the "./" prefix and then without it.
    int entry = Unpacker->indexOfLower(lower);
    if (entry < 0)
        entry = Unpacker->indexOfLower(lower.mid(2)); // stored without the leading "./"
    if (entry < 0)
        return QString();

    const QString target = FreeTempName(fileType);
    {
        // Reserve the target name before asking for the scratch name.
        QFile reserve;
        if (!TempFiles::createFile(target, reserve))
            throw ZarvicError(tr("Не удалось создать файл %1").arg(target));
    }
    const QString scratch = FreeTempName(QStringLiteral("tmp"));
    {
        // The scratch file is closed at the end of this block, before DecipherBlob reads it.
        QFile file;
        if (!TempFiles::createFile(scratch, file))
            throw ZarvicError(tr("Не удалось создать файл %1").arg(scratch));
        if (!Unpacker->extract(entry, file))
            throw ZarvicError(tr("Файл обновления был поврежден при скачивании!\r\nПри извлечении %1 произошла ошибка %2")
                                  .arg(Unpacker->name(entry), Unpacker->errorString()));
    }
    DecipherBlob(scratch, target, ContentKeys::blobPrefix());
    return target;
}

void TGlobal::OpenDoc(int docId, const QString& bookMark)
{
    const QString file = ExtractDoc(docId);
    // Nothing happens when the document cannot be extracted or no opener is set.
    if (file.isEmpty() || !QFileInfo::exists(file))
        return;
    if (m_opener)
        m_opener(file, GetDoc(docId)->Data().AsString(QStringLiteral("FILETYPE")), bookMark);
}
