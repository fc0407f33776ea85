/*
 * Measures the peak resident memory of a single operation in a fresh process, so earlier
 * allocations stay out of the figure. measure reruns the current executable with the given
 * arguments and expects it to print two numbers, the resident size before and the peak after, and
 * then exit 0. The child functions are what that process runs. Each one does its setup, resets the
 * kernel's peak mark, reads VmRSS, performs the measured step and prints VmHWM. The readings come
 * from Linux /proc.
 */
#include "PeakMemory.h"

#include "core/base/TempFiles.h"
#include "core/base/ZarvicError.h"
#include "core/package/Content.h"
#include "core/search/SearchIndexer.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <cstdio>

using namespace zarvic::core;

namespace {
// A "VmRSS:" or "VmHWM:" line of /proc/self/status, in bytes; -1 when missing.
qint64 statusBytes(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = status.readAll();
    // Takes the text after "field:" up to the line end. Its first word is in kB: "VmRSS:   123456
    // kB" gives 126418944.
    const qsizetype at = text.indexOf(QByteArray(field) + ':');
    if (at < 0)
        return -1;
    const qsizetype end = text.indexOf('\n', at);
    const QByteArray value = text.mid(at + qsizetype(qstrlen(field)) + 1, end - at).trimmed();
    return value.split(' ').constFirst().toLongLong() * 1024; // "123456 kB"
}

// Sets the peak mark back to the current resident size (Linux 4.0 and later).
bool resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // Succeeds only when the file opens and the single byte is written.
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

int report(qint64 before)
{
    const qint64 peak = statusBytes("VmHWM");
    std::printf("%lld %lld\n", static_cast<long long>(before), static_cast<long long>(peak));
    // Exits 0 only when both readings are positive.
    return before > 0 && peak > 0 ? 0 : 1;
}
} // namespace

namespace PeakMemory {
Result measure(const QStringList& args)
{
    Result r;
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Waits at most 600000 ms. A timeout, a crash or a non-zero exit all count as failure, and the
    // child's stderr is forwarded so its messages show.
    child.start(QCoreApplication::applicationFilePath(), args);
    if (!child.waitForFinished(600000) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0) {
        r.error = QStringLiteral("child %1 failed: %2")
                      .arg(args.join(QLatin1Char(' ')), child.errorString());
        return r;
    }
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
    if (fields.size() != 2) {
        r.error = QStringLiteral("child %1 reported nothing").arg(args.join(QLatin1Char(' ')));
        return r;
    }
    r.before = fields[0].toLongLong();
    r.peak = fields[1].toLongLong();
    // Also requires the peak to be at least the starting size.
    r.ok = r.before > 0 && r.peak >= r.before;
    if (!r.ok)
        r.error = QStringLiteral("child reported %1 and %2").arg(r.before).arg(r.peak);
    return r;
}

int childOpen(const QString& package, const QString& tempFolder)
{
    try {
        TempFiles::setFolder(tempFolder);
        Content global;
        // The reset comes after Content is constructed but before open, so only opening counts.
        // Exit code 2 marks a peak that could not be reset.
        if (!resetPeak())
            return 2;
        const qint64 before = statusBytes("VmRSS");
        global.open(package);
        return report(before);
    } catch (const ZarvicError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}

int childDocument(const QString& package, int docId, const QString& tempFolder)
{
    try {
        TempFiles::setFolder(tempFolder);
        Content global;
        global.open(package);
        // The package is opened before the reset, so only extraction is measured. The extracted
        // file is removed after reporting, and an empty path yields 1.
        if (!resetPeak())
            return 2;
        const qint64 before = statusBytes("VmRSS");
        const QString file = global.extractDoc(docId);
        const int rc = report(before);
        QFile::remove(file);
        return file.isEmpty() ? 1 : rc;
    } catch (const ZarvicError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}

int childIndex(const QString& package, const QString& tempFolder)
{
    try {
        TempFiles::setFolder(tempFolder);
        Content global;
        global.open(package);
        SearchIndexer indexer(collectSearchSources(global),
                              TempFiles::folder() + QStringLiteral("search-peak"));
        // The indexer is built before the reset, so only run is measured. The stop flag is const
        // false, so the run goes to completion.
        if (!resetPeak())
            return 2;
        const qint64 before = statusBytes("VmRSS");
        const std::atomic_bool stop = false;
        indexer.run({}, stop);
        return report(before);
    } catch (const ZarvicError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
} // namespace PeakMemory
