/*
 * Keeps each run's temporary files in a private folder under a checked base, made lazily by
 * folder() or startRun(). The folder is removed either by removeFolder() or, on SIGTERM, SIGINT or
 * SIGHUP, by a handler that uses only system calls. The path is held twice: as a QString for
 * normal use, and in a fixed char buffer guarded by an atomic flag, so the handler and
 * removeFolder() remove it at most once between them. Names inside are numbered from 0 upward and
 * may be registered for deleteRegistered(). A byte count tracks what the run unpacked.
 */
#include "core/base/TempFiles.h"

#include "core/base/ZarvicError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zarvic::core {

namespace {
// The current folder with a trailing '/'. It stays empty until made, and every function here
// treats empty as not yet made.
QString g_folder;
bool g_ownFolder = false; // made by this run, removed at its end
// Holds the names handed out by tempFileName(); deleteRegistered() deletes them and removeFolder()
// forgets them.
QStringList g_registered;
qint64 g_written = 0;

// The run's folder for the signal handlers, which may not touch Qt or the heap.
char g_folderPath[4096];
// Set only after g_folderPath holds the complete path, and cleared by the one caller that wins
// exchange(false), so the tree is never removed twice.
std::atomic<bool> g_folderSet{false};

QString tr(const char* text)
{
    return QCoreApplication::translate("TempFiles", text);
}

// The reason of a failed file call in the learner's words.
QString reasonOf(int error)
{
    // Missing folders, missing rights, a full disk and a read-only disk get short reasons of their
    // own. Any other code falls back to the system's message in the local encoding.
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return tr("папка не существует");
    case EACCES:
    case EPERM:
        return tr("нет прав на запись");
    case ENOSPC:
    case EDQUOT:
        return tr("нет места на диске");
    case EROFS:
        return tr("диск доступен только для чтения");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

bool isPrivateFolderOfUser(const QByteArray& native)
{
    struct stat st
    {
    };
    // lstat, not stat, is used so that a symbolic link to a folder fails S_ISDIR. The folder must
    // also belong to this user and give no rights to group or others.
    return ::lstat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

void makePrivateFolder(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    // An existing path is accepted here and checked below, so an existing private folder can be
    // reused.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        throw ZarvicError(
            tr("Не удалось создать временную папку %1: %2").arg(path, reasonOf(errno)));
    struct stat st
    {
    };
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        throw ZarvicError(
            tr("Временная папка %1 принадлежит другому пользователю или не является папкой")
                .arg(path));
    // A folder of the user that has extra group or other bits is narrowed to 0700 rather than
    // refused.
    if ((st.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        throw ZarvicError(tr("Не удалось закрыть доступ к временной папке %1").arg(path));
}

// Where runs make their folders: the user's runtime folder when it is private, else the
// system's temporary folder.
QString baseFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    // The runtime folder is used only when it is an absolute path that passes the private-folder
    // check; otherwise the system's temporary folder becomes the base.
    if (!runtime.isEmpty() && runtime.startsWith('/') && isPrivateFolderOfUser(runtime))
        return QDir::cleanPath(QFile::decodeName(runtime));
    // QDir::tempPath() is empty when $TMPDIR names no folder.
    const QString temp = QDir::tempPath();
    if (temp.isEmpty())
        throw ZarvicError(tr("Не удалось создать временную папку в %1: %2")
                              .arg(qEnvironmentVariable("TMPDIR"), reasonOf(ENOENT)));
    return QDir::cleanPath(temp);
}

// Removes the entries of the open folder `dir` and closes it; folders below are removed the
// same way. Only system calls, so that a signal handler may use it. Symbolic links are removed,
// never followed.
void removeContents(int dir, int depth)
{
    // alignas(8) keeps the records' 64-bit fields aligned.
    alignas(8) char buffer[4096];
    bool again = true;
    while (again) {
        again = false;
        ::lseek(dir, 0, SEEK_SET);
        for (;;) {
            const long n = ::syscall(SYS_getdents64, dir, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (long at = 0; at < n;) {
                // Entry mirrors the getdents64 record layout: a 64-bit inode, a 64-bit offset, a
                // 16-bit record length, a type byte and the name. reclen steps to the next record.
                struct Entry
                {
                    unsigned long long ino;
                    long long off;
                    unsigned short reclen;
                    unsigned char type;
                    char name[1];
                };
                const auto* entry = reinterpret_cast<const Entry*>(buffer + at);
                at += entry->reclen;
                const char* name = entry->name;
                if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                    continue;
                // Without AT_REMOVEDIR, unlinkat removes files and symbolic links themselves. On a
                // folder it fails with EISDIR, or EPERM on some systems, and that failure is the
                // cue to descend.
                if (::unlinkat(dir, name, 0) == 0)
                    continue;
                if (errno != EISDIR && errno != EPERM)
                    continue;
                // Folders nested deeper than 64 levels are left in place, which bounds both the
                // recursion and the number of open descriptors.
                if (depth >= 64)
                    continue;
                // O_NOFOLLOW makes a link that replaced a folder fail to open, instead of leading
                // outside the tree. The recursive call closes sub.
                const int sub =
                    ::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (sub < 0)
                    continue;
                removeContents(sub, depth + 1);
                // Removing a subfolder can shift entries past the reading position, so another
                // pass from the start follows. A pass that removes no folder ends the loop, even
                // when some entries could not be removed.
                if (::unlinkat(dir, name, AT_REMOVEDIR) == 0)
                    again = true; // the listing changed under the reading position
            }
        }
    }
    ::close(dir);
}

void removeTree(const char* path)
{
    // With O_DIRECTORY and O_NOFOLLOW, the open fails for a link or a plain file, and those are
    // unlinked instead of entered.
    const int dir = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) {
        ::unlink(path); // a file or a link where the folder was
        return;
    }
    removeContents(dir, 0);
    ::rmdir(path);
}

void removeRunFolderNow()
{
    // exchange(false) lets only the first caller remove the tree, whether that caller is the
    // signal handler or normal code.
    if (g_folderSet.exchange(false))
        removeTree(g_folderPath);
}

void onTerminatingSignal(int sig)
{
    // errno is saved and restored so the interrupted code does not see the handler's system calls
    // change it.
    const int saved = errno;
    // After removal, the default action is restored and the signal raised again, so the process
    // ends with that signal's status. The signal is blocked while its handler runs, so it takes
    // effect once the handler returns.
    removeRunFolderNow();
    ::signal(sig, SIG_DFL);
    ::raise(sig);
    errno = saved;
}

void installSignalCleanup()
{
    // The handlers are installed at most once per process, however many run folders are made.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction old
        {
        };
        if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue; // a signal the caller chose to ignore (nohup) stays ignored
        struct sigaction action
        {
        };
        action.sa_handler = onTerminatingSignal;
        sigemptyset(&action.sa_mask);
        ::sigaction(sig, &action, nullptr);
    }
}

// Folders of earlier runs of this user whose process is gone, and the one shared folder of
// older versions of the program: whatever they hold was left by a run that could not clean up.
void removeStaleFolders(const QString& base)
{
    // Only folders of this uid are considered. With uid 1000, "zarvic-1000-4321-aB3xYz" leaves
    // rest as "4321-aB3xYz", whose first section gives pid 4321.
    const QString prefix = QStringLiteral("zarvic-%1-").arg(::getuid());
    const QString legacy = QStringLiteral("zarvic-%1").arg(::getuid());
    const QDir dir(base);
    const QStringList names =
        dir.entryList({QStringLiteral("zarvic-*")}, QDir::Dirs | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        bool stale = name == legacy;
        if (!stale && name.startsWith(prefix)) {
            const QString rest = name.mid(prefix.size());
            bool ok = false;
            const qint64 pid = rest.section(QLatin1Char('-'), 0, 0).toLongLong(&ok);
            // kill with signal 0 only probes. ESRCH means no such process, so the folder is stale.
            // Any other result, such as EPERM for another user's process with that pid, keeps the
            // folder.
            stale = ok && pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
        }
        const QByteArray native = QFile::encodeName(base + QLatin1Char('/') + name);
        struct stat st
        {
        };
        // Only a real folder owned by this user is removed, whatever its name.
        if (stale && ::lstat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
            st.st_uid == ::getuid())
            removeTree(native.constData());
    }
}

void makeRunFolder()
{
    const QString base = baseFolder();
    removeStaleFolders(base);
    // mkdtemp replaces the six X's and creates the folder with mode 0700. It fails rather than
    // reuse an existing name.
    QByteArray pattern = QFile::encodeName(TempFiles::runFolderPrefix(base, ::getpid())) + "XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw ZarvicError(
            tr("Не удалось создать временную папку в %1: %2").arg(base, reasonOf(errno)));
    // The path plus its terminating zero must fit g_folderPath, since the handler cannot use the
    // QString. A path that does not fit is removed again and given up.
    if (size_t(pattern.size()) >= sizeof g_folderPath) {
        ::rmdir(pattern.constData());
        throw ZarvicError(
            tr("Не удалось создать временную папку в %1: слишком длинный путь").arg(base));
    }
    std::memcpy(g_folderPath, pattern.constData(), size_t(pattern.size()) + 1);
    // Set after the copy, so a signal arriving earlier finds no path and removes nothing.
    g_folderSet = true;
    g_folder = QFile::decodeName(pattern) + QLatin1Char('/');
    g_ownFolder = true;
    installSignalCleanup();
}

QString numberedName(const QString& ext)
{
    const QString dir = TempFiles::folder();
    const QString suffix = ext.startsWith(QLatin1Char('.')) ? ext : QLatin1Char('.') + ext;
    // The first number whose name does not exist is used: with 0.xml and 1.xml present, "xml"
    // gives 2.xml. Because lstat is used, a dangling link counts as taken.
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
void startRun()
{
    // Does nothing once a folder is set, whether it was made here or given to setFolder().
    if (g_folder.isEmpty())
        makeRunFolder();
}

QString folder()
{
    if (g_folder.isEmpty())
        makeRunFolder();
    return g_folder;
}

void setFolder(const QString& path)
{
    // The path is made absolute and cleaned, so relative input and a trailing slash give one form.
    QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    makePrivateFolder(clean);
    // The new folder is checked before the old one is dropped, so a throw leaves the old folder in
    // use.
    removeFolder();
    g_folder = clean + QLatin1Char('/');
    // Not owned: a later removeFolder() forgets the registered names but keeps this folder and its
    // path.
    g_ownFolder = false;
    g_written = 0;
}

void removeFolder()
{
    // Only a folder this run made is removed. A folder from setFolder() stays set, and in either
    // case the registered names are forgotten without deleting their files.
    if (g_ownFolder) {
        removeRunFolderNow();
        g_folder.clear();
        g_ownFolder = false;
        g_written = 0;
    }
    g_registered.clear();
}

QString runFolderPrefix(const QString& base, qint64 pid)
{
    // Example: base "/tmp", uid 1000 and pid 4321 give "/tmp/zarvic-1000-4321-".
    return base + QStringLiteral("/zarvic-%1-%2-").arg(::getuid()).arg(pid);
}

bool createFile(const QString& path, QFile& file, bool replace)
{
    int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC;
    // O_EXCL fails when anything, a link included, already has the name. With replace, O_TRUNC
    // empties an existing file and O_NOFOLLOW makes a link at the name fail.
    flags |= replace ? O_TRUNC : O_EXCL;
    const int fd = ::open(QFile::encodeName(path).constData(), flags, 0600);
    if (fd < 0)
        return false;
    struct stat st
    {
    };
    // When replacing, the open can succeed on a FIFO or a device, so fstat refuses anything that
    // is not a regular file.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    // AutoCloseHandle hands the descriptor to file, which then closes it; only on failure is it
    // closed here.
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

qint64 written()
{
    return g_written;
}

void addWritten(qint64 bytes)
{
    // Zero and negative counts, such as a failed write's -1, leave the total unchanged.
    if (bytes > 0)
        g_written += bytes;
}

void deleteRegistered()
{
    for (const QString& name : std::as_const(g_registered)) {
        // The existence check skips names that were never created or are already gone.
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

} // namespace zarvic::core
