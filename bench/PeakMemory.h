#pragma once

#include <QString>
#include <QStringList>

// Peak memory is measured in a fresh child process (this executable started again with a
// child option), so nothing the benchmark did before counts: the child records its resident
// size, resets the kernel's peak mark, does the one operation and reports the peak.
namespace PeakMemory {
struct Result
{
    bool ok = false;
    QString error;
    // Resident bytes just before the operation and the peak during it.
    qint64 before = 0;
    qint64 peak = 0;
};

// Runs this executable with `args` and reads the child's report.
Result measure(const QStringList& args);

// Child side. Both print "before peak" in bytes on stdout and return the exit code.
// Opens the package, images going to `tempFolder`.
int childOpen(const QString& package, const QString& tempFolder);
// Opens the package, then (measured) extracts document `docId` into the temporary folder.
int childDocument(const QString& package, int docId, const QString& tempFolder);
// Opens the package and copies out its search sources, then (measured) builds the search index
// in `tempFolder` as the player's index worker does.
int childIndex(const QString& package, const QString& tempFolder);
} // namespace PeakMemory
