#include "core/base/TempFiles.h"

#include "core/base/ZarvicError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString g_folder;
QStringList g_registered;

void makePrivateFolder(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        throw ZarvicError(
            QCoreApplication::translate("TempFiles", "Не удалось создать временную папку %1")
                .arg(path));
    struct stat st
    {
    };
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        throw ZarvicError(
            QCoreApplication::translate(
                "TempFiles",
                "Временная папка %1 принадлежит другому пользователю или не является папкой")
                .arg(path));
    if ((st.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        throw ZarvicError(QCoreApplication::translate(
                              "TempFiles", "Не удалось закрыть доступ к временной папке %1")
                              .arg(path));
}

QString numberedName(const QString& ext)
{
    const QString dir = TempFiles::folder();
    const QString suffix = ext.startsWith(QLatin1Char('.')) ? ext : QLatin1Char('.') + ext;
    for (qint64 n = 0;; ++n) {
        const QString name = dir + QString::number(n) + suffix;
        struct stat st
        {
        };
        if (::lstat(QFile::encodeName(name).constData(), &st) != 0)
            return name;
    }
}
} // namespace

namespace TempFiles {
QString folder()
{
    if (g_folder.isEmpty()) {
        const QString path =
            QDir::tempPath() + QStringLiteral("/zarvic-") + QString::number(::getuid());
        makePrivateFolder(path);
        g_folder = path + QLatin1Char('/');
    }
    return g_folder;
}

void setFolder(const QString& path)
{
    QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    makePrivateFolder(clean);
    g_folder = clean + QLatin1Char('/');
}

bool createFile(const QString& path, QFile& file, bool replace)
{
    int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC;
    flags |= replace ? O_TRUNC : O_EXCL;
    const int fd = ::open(QFile::encodeName(path).constData(), flags, 0600);
    if (fd < 0)
        return false;
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

void deleteRegistered()
{
    for (const QString& name : std::as_const(g_registered)) {
        if (QFileInfo::exists(name))
            QFile::remove(name);
    }
    g_registered.clear();
}
} // namespace TempFiles

QString tempFileName(const QString& ext)
{
    QString name = numberedName(ext);
    g_registered.append(name);
    return name;
}

QString freeTempName(const QString& ext)
{
    return numberedName(ext);
}
