#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// Helpers shared by the core tests: packages are made by our own packer from plain sources,
// broken ones are written in code.
namespace TestSupport {
// A fresh private temporary folder for the program under `base` (used as TempFiles::folder()).
void usePrivateTemp(const QString& base);
// The plain source folder tests/data/<name>.
QString dataDir(const QString& name);
// Packs tests/data/<name> into <outDir>/<name>.zarviccontent and returns the package's path.
QString packFixture(const QString& name, const QString& outDir);
// Writes `indexXml` as index.xml of a new source folder under `outDir` and packs it.
QString packIndex(const QString& indexXml, const QString& outDir,
                  const QString& name = QStringLiteral("pkg"));
// Writes a ZIP archive with these (name, bytes) entries in this order; `store` skips compression.
void writeZip(const QString& path, const QList<QPair<QString, QByteArray>>& entries,
              bool store = false);
// The entries of a ZIP archive in order (name, bytes).
QList<QPair<QString, QByteArray>> readZip(const QString& path);
QByteArray readFile(const QString& path);
void writeFile(const QString& path, const QByteArray& bytes);
// A time bound of `ms` milliseconds for this build: multiplied by ZARVIC_TEST_TIME_FACTOR when
// that is set (a sanitizer build runs several times slower).
qint64 timeBound(qint64 ms);
} // namespace TestSupport
