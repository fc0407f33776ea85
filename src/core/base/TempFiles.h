#pragma once

#include <QString>

class QFile;

// Temporary files of the program live in one private per-user folder (mode 0700, owned by
// the user, never reached through a symbolic link), so that the predictable numbered names
// ("0.xml", "3.DOC") cannot be planted by anybody else.
namespace TempFiles {
// The private temporary folder, with a trailing '/'. Created on first use under the system's
// temporary folder. Throws ZarvicError when the folder exists but is not safely ours.
QString folder();
// Uses `path` as the private temporary folder from now on (created with mode 0700 when
// missing). For tests and tools. Throws ZarvicError when the folder cannot be made safe.
void setFolder(const QString& path);

// Creates `path` as a new empty file without following a symbolic link; with `replace`
// an existing regular file is truncated instead. Opens `file` on it for writing.
// Returns false (and leaves `file` closed) when that is not possible.
bool createFile(const QString& path, QFile& file, bool replace = false);

// Deletes every registered file that still exists; deletion errors are ignored.
void deleteRegistered();
} // namespace TempFiles

// A new name in the temporary folder, registered for deletion at program end. The file is
// not created: "0.xml" for "xml" or ".xml" in an empty folder, then "1.xml", ...
QString tempFileName(const QString& ext);
// The same, not registered: the file remains after the program ends.
QString freeTempName(const QString& ext);
