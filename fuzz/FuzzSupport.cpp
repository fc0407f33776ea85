/*
 * Prepares a private working folder for each fuzz process and supplies the helpers the harnesses
 * share. init() must run before workDir() or anything that writes files: it points the data
 * folder, the temporary folder and the content keys at that folder, and deletes it at process
 * exit. fail() aborts with a message, and storedZip() builds a one-entry uncompressed ZIP archive
 * in memory.
 */
#include "FuzzSupport.h"

#include "core/base/TempFiles.h"
#include "core/settings/ContentKeys.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <zlib.h>

using namespace zarvic::core;

namespace {
QString g_workDir;
}

namespace FuzzSupport {
void init()
{
    // Later calls return at once, so the environment and keys are set only once per process.
    if (!g_workDir.isEmpty())
        return;
    const QString base = QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                             ? QStringLiteral("/dev/shm")
                             : QDir::tempPath();
    g_workDir =
        base + QStringLiteral("/zarvic-fuzz-") + QString::number(::getpid()) + QLatin1Char('/');
    QDir().mkpath(g_workDir + QStringLiteral("data"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(g_workDir + QStringLiteral("data")));
    // These variables are cleared before the reload, so ContentKeys::reload() runs without any of
    // them set.
    for (const char* name : {"ZARVIC_CONTENT_KEY", "ZARVIC_DESCRIPTOR_KEY", "ZARVIC_BLOB_KEY",
                             "ZARVIC_CERT_KEY", "ZARVIC_EXTRACT_LIMIT_MB"})
        qunsetenv(name);
    ContentKeys::reload();
    TempFiles::setFolder(g_workDir + QStringLiteral("temp"));
    // The lambda captures nothing and reads the global folder name when the process exits.
    std::atexit([] { QDir(g_workDir).removeRecursively(); });
}

QString workDir()
{
    return g_workDir;
}

void fail(const char* what)
{
    std::fprintf(stderr, "property violated: %s\n", what);
    // abort() makes the fuzzer record the input as a crash.
    std::abort();
}

QByteArray storedZip(const QByteArray& name, const QByteArray& content)
{
    const quint32 crc = quint32(
        crc32(0, reinterpret_cast<const Bytef*>(content.constData()), uInt(content.size())));
    auto u16 = [](QByteArray& out, quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    };
    auto u32 = [](QByteArray& out, quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    };
    QByteArray zip;
    u32(zip, 0x04034b50); // local header
    u16(zip, 20);
    u16(zip, 0);
    u16(zip, 0); // stored
    u16(zip, 0);
    u16(zip, 0x21);
    u32(zip, crc);
    u32(zip, quint32(content.size()));
    u32(zip, quint32(content.size()));
    u16(zip, quint16(name.size()));
    u16(zip, 0);
    zip += name;
    zip += content;
    // The central directory starts after the 30-byte local header, the name and the content. For
    // example, "index.xml" with 10 bytes of content gives 30+9+10=49.
    const quint32 directory = quint32(zip.size());
    u32(zip, 0x02014b50); // central directory
    u16(zip, 20);
    u16(zip, 20);
    u16(zip, 0);
    u16(zip, 0);
    u16(zip, 0);
    u16(zip, 0x21);
    u32(zip, crc);
    u32(zip, quint32(content.size()));
    u32(zip, quint32(content.size()));
    u16(zip, quint16(name.size()));
    u16(zip, 0);
    u16(zip, 0);
    u16(zip, 0);
    u16(zip, 0);
    u32(zip, 0);
    u32(zip, 0); // local header at 0
    zip += name;
    // This is the 46-byte central record plus the name.
    const quint32 directorySize = quint32(zip.size()) - directory;
    u32(zip, 0x06054b50); // end of central directory
    u16(zip, 0);
    u16(zip, 0);
    u16(zip, 1);
    u16(zip, 1);
    u32(zip, directorySize);
    u32(zip, directory);
    u16(zip, 0);
    return zip;
}
} // namespace FuzzSupport
