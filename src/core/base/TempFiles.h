#pragma once

#include <QString>

class QFile;

namespace zarvic::core {

// Temporary files of the program live in one private folder per run (mode 0700, owned by the
// user, never reached through a symbolic link), so that the predictable numbered names
// ("0.xml", "3.DOC") cannot be planted by anybody else, two runs never mix their files, and
// nothing deciphered outlives the run.
namespace TempFiles {
// Starts the run's folder: removes the folders of earlier runs of this user whose process is
// gone, makes this run's folder and has SIGTERM, SIGINT and SIGHUP remove it before the
// program ends. Throws ZarvicError with the reason when no private folder can be made.
void startRun();
// The private temporary folder, with a trailing '/'. Made on first use when startRun() was
// not called: <base>/zarvic-<uid>-<pid>-<random>, where <base> is $XDG_RUNTIME_DIR when that
// is a private folder of the user, else the system's temporary folder. Throws ZarvicError when
// it cannot be made.
QString folder();
// Uses `path` as the private temporary folder from now on (created with mode 0700 when
// missing); removeFolder() leaves it. What the run unpacked counts from zero again. For tests
// and tools. Throws ZarvicError when the folder
// cannot be made safe.
void setFolder(const QString& path);
// Removes the run's own folder with everything in it (not a folder given to setFolder());
// the next folder() makes a new one. Errors are ignored.
void removeFolder();
// The folder a run with this process id would use under `base`, without the random part
// ("zarvic-<uid>-<pid>-"). For tests.
QString runFolderPrefix(const QString& base, qint64 pid);

// Creates `path` as a new empty file without following a symbolic link; with `replace`
// an existing regular file is truncated instead. Opens `file` on it for writing.
// Returns false (and leaves `file` closed) when that is not possible.
bool createFile(const QString& path, QFile& file, bool replace = false);

// What this run has unpacked into its folder (images and documents), in bytes: the
// extraction limit holds for the sum.
qint64 written();
void addWritten(qint64 bytes);

// Deletes every registered file that still exists; deletion errors are ignored.
void deleteRegistered();
} // namespace TempFiles

// A new name in the temporary folder, registered for deletion at program end. The file is
// not created: "0.xml" for "xml" or ".xml" in an empty folder, then "1.xml", ...
QString tempFileName(const QString& ext);
// The same, not registered: the file remains until the run's folder is removed.
QString freeTempName(const QString& ext);

} // namespace zarvic::core
