/*
 * Builds and inspects test fixtures on disk. Source folders are packed into .zarviccontent
 * packages through Packer, ZIP archives are written and read through libzip, and small files go
 * through QFile. The writing helpers report failures with QtTest macros, which return from the
 * helper instead of throwing.
 */
#include "TestSupport.h"

#include "core/authoring/Packer.h"
#include "core/base/TempFiles.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <list>
#include <zip.h>

using namespace zarvic::core;

namespace TestSupport {
void usePrivateTemp(const QString& base)
{
    TempFiles::setFolder(base + QStringLiteral("/private"));
}

QString dataDir(const QString& name)
{
    // ZARVIC_TEST_DATA must be a string literal macro, because adjacent-literal concatenation
    // joins it to the slash; dataDir("x") gives <data folder>/x.
    return QStringLiteral(ZARVIC_TEST_DATA "/") + name;
}

QString packFixture(const QString& name, const QString& outDir)
{
    QDir().mkpath(outDir);
    const QString out = outDir + QLatin1Char('/') + name + QStringLiteral(".zarviccontent");
    // The packer's outcome is not checked here, so the path is returned whether or not a package
    // was written.
    Packer::pack(dataDir(name), out);
    return out;
}

QString packIndex(const QString& indexXml, const QString& outDir, const QString& name)
{
    // The source folder is named after the package, so packages with different names under one
    // outDir keep separate sources, and the same name rewrites index.xml.
    const QString source = outDir + QStringLiteral("/src-") + name;
    QDir().mkpath(source);
    writeFile(source + QStringLiteral("/index.xml"), indexXml.toUtf8());
    const QString out = outDir + QLatin1Char('/') + name + QStringLiteral(".zarviccontent");
    Packer::pack(source, out);
    return out;
}

void writeZip(const QString& path, const QList<QPair<QString, QByteArray>>& entries, bool store)
{
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    QVERIFY2(z, "zip_open failed");
    // Holds a copy of each entry's bytes until zip_close, since zip_source_buffer gets 0 for freep
    // and neither frees nor owns the buffer; libzip reads it only when the archive is written.
    std::list<QByteArray> keep;
    for (const auto& [name, bytes] : entries) {
        keep.push_back(bytes);
        zip_source_t* src =
            zip_source_buffer(z, keep.back().constData(), zip_uint64_t(keep.back().size()), 0);
        const zip_int64_t index = zip_file_add(z, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
        QVERIFY2(index >= 0, "zip_file_add failed");
        zip_set_file_compression(z, zip_uint64_t(index), store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    }
    QVERIFY2(zip_close(z) == 0, "zip_close failed");
}

QList<QPair<QString, QByteArray>> readZip(const QString& path)
{
    QList<QPair<QString, QByteArray>> result;
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    // An archive that cannot be opened gives an empty list, the same as an archive with no
    // entries.
    if (!z)
        return result;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, zip_uint64_t(i), 0, &st);
        QByteArray bytes(qsizetype(st.size), Qt::Uninitialized);
        zip_file_t* f = zip_fopen_index(z, zip_uint64_t(i), 0);
        zip_fread(f, bytes.data(), st.size);
        zip_fclose(f);
        result.append({QString::fromUtf8(st.name), bytes});
    }
    zip_discard(z);
    return result;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A missing or unreadable file yields an empty array, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

qint64 timeBound(qint64 ms)
{
    const int factor = qEnvironmentVariableIntValue("ZARVIC_TEST_TIME_FACTOR");
    // qEnvironmentVariableIntValue gives 0 for an unset or non-numeric value, so 0 and 1 leave ms
    // as it is; a factor of 3 turns 500 into 1500.
    return factor > 1 ? ms * factor : ms;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}
} // namespace TestSupport
