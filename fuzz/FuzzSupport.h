#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

// Shared by the harnesses: a private place for every file the program writes, so a run never
// touches the user's settings, history or temporary folder, and the checks a harness makes.
namespace FuzzSupport {
// Once per process: a fresh folder (in memory when /dev/shm exists) used as the temporary
// folder, the images folder's parent and the user's data folder (XDG_DATA_HOME).
void init();
// The folder made by init(), with a trailing '/'.
QString workDir();

inline QByteArray bytes(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Ends the run with a crash report when a property of the code under test does not hold.
[[noreturn]] void fail(const char* what);
inline void check(bool condition, const char* what)
{
    if (!condition)
        fail(what);
}

// A ZIP archive of one stored entry, written by hand (libzip writes only to files).
QByteArray storedZip(const QByteArray& name, const QByteArray& content);
} // namespace FuzzSupport
