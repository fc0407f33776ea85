/*
 * Tests how Content extracts enciphered document blobs from packed packages into the temporary
 * folder. They also cover Packer, ContentChecker and the TempFiles helpers. Most tests build a
 * small package with writeZip: an index.xml plus one "./Blob/XXXXXXXX.blb" member made by blobOf.
 * They then open it with Content and check the extracted file, or the ZarvicError raised. Tests
 * that point TempFiles at their own folder call usePrivateTemp(m_dir.path()) at the end, so later
 * tests share the fixture's temporary folder again.
 */
#include "TestSupport.h"
#include "core/authoring/ContentChecker.h"
#include "core/authoring/Packer.h"
#include "core/base/TempFiles.h"
#include "core/base/ZarvicError.h"
#include "core/codec/ContentCipher.h"
#include "core/package/Content.h"
#include "core/settings/ContentKeys.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <sys/stat.h>
#include <unistd.h>

using namespace zarvic::core;

using namespace TestSupport;

// Each private slot is run by QTest in declaration order; m_dir lives for the whole run and holds
// packages, fixtures and the shared temporary folder.
class TestDocuments : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Path of the packed "basic" fixture, set once in initTestCase and reopened by tests that need
    // real documents.
    QString m_basic;

    // Wraps the plain bytes and the output in in-memory QBuffers so encipherBlob can stream from
    // one to the other, giving the bytes a package stores as a blob member.
    QByteArray blobOf(const QByteArray& plain)
    {
        QByteArray in = plain, blob;
        QBuffer src(&in), dst(&blob);
        src.open(QIODevice::ReadOnly);
        dst.open(QIODevice::WriteOnly);
        encipherBlob(src, dst, ContentKeys::blobPrefix());
        return blob;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Must run before packFixture and before any extraction, so every extracted file lands
        // under m_dir.
        usePrivateTemp(m_dir.path());
        m_basic = packFixture(QStringLiteral("basic"), m_dir.path());
    }

    void extractsNamedAfterFileType()
    {
        Content g;
        g.open(m_basic);
        QString opened, type, bookmark;
        g.setDocumentOpener([&](const QString& f, const QString& t, const QString& b) {
            opened = f;
            type = t;
            bookmark = b;
        });
        // The opener callback gets the extracted path, the FILETYPE and the bookmark unchanged, so
        // the captured values can be checked after the call returns.
        g.openDoc(15813, QStringLiteral("part2"));
        QVERIFY(opened.endsWith(QStringLiteral(".TXT")));
        // TempFiles::folder() ends with a slash, hence the appended '/' on the file's directory.
        QCOMPARE(QFileInfo(opened).path() + QLatin1Char('/'), TempFiles::folder());
        QCOMPARE(type, QStringLiteral("TXT"));
        QCOMPARE(bookmark, QStringLiteral("part2"));
        QCOMPARE(readFile(opened), readFile(dataDir(QStringLiteral("basic/docs/15813.txt"))));
        // Every opening makes new files, and they stay.
        const QString second = g.extractDoc(15813);
        // Each extraction picks a fresh name, so a second extraction of the same document neither
        // overwrites nor removes the first.
        QVERIFY(second != opened);
        QVERIFY(QFileInfo::exists(opened) && QFileInfo::exists(second));
        // Document 255 comes out as HTML, so the extension follows the index's FILETYPE rather
        // than a fixed type.
        QCOMPARE(readFile(g.extractDoc(255)),
                 readFile(dataDir(QStringLiteral("basic/docs/255.html"))));
    }

    void missingDocumentsOpenNothing()
    {
        Content g;
        g.open(m_basic);
        int calls = 0;
        g.setDocumentOpener([&](const QString&, const QString&, const QString&) { ++calls; });
        g.openDoc(300, QString()); // a FILETYPE but no blob
        g.openDoc(424242, QString());
        QCOMPARE(calls, 0);
        // A missing document gives an empty path from extractDoc instead of an exception.
        QCOMPARE(g.extractDoc(300), QString());
    }

    void blobNamesIgnoreLetterCase()
    {
        const QByteArray index =
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><root>"
            "<CAT CAT_ID=\"1\" NAME=\"c\"/><DOC DOC_ID=\"255\" CAT_ID=\"1\" NAME=\"d\" "
            "FILETYPE=\"pdf\"/></root>";
        // The member below is stored in lower case ("blob", "ff") while blobName produces "Blob"
        // and "FF", so opening it proves the lookup ignores letter case.
        const QString pkg = m_dir.path() + QStringLiteral("/lower.zarviccontent");
        writeZip(pkg,
                 {{QStringLiteral("index.xml"), index},
                  {QStringLiteral("./blob/000000ff.blb"), blobOf("%PDF-1.4 test")}},
                 true);
        Content g;
        g.open(pkg);
        const QString file = g.extractDoc(255);
        QVERIFY(file.endsWith(QStringLiteral(".pdf")));
        QCOMPARE(readFile(file), QByteArray("%PDF-1.4 test"));
        // blobName writes the id as eight upper-case hex digits: 255 is 0xFF, giving 000000FF.
        QCOMPARE(Content::blobName(255), QStringLiteral("./Blob/000000FF.blb"));
        // 15813 = 3*4096 + 13*256 + 12*16 + 5 = 0x3DC5, giving 00003DC5.
        QCOMPARE(Content::blobName(15813), QStringLiteral("./Blob/00003DC5.blb"));
    }

    // A source folder named relative to the working folder packs the same members.
    void packsFromARelativeFolder()
    {
        const QString before = QDir::currentPath();
        // The data folder becomes the working folder, so "basic" below resolves against it.
        QVERIFY(QDir::setCurrent(dataDir(QString())));
        const QString out = m_dir.path() + QStringLiteral("/relative.zarviccontent");
        Packer::pack(QStringLiteral("basic"), out);
        // The working folder is restored before the checks, so a failed check does not leave later
        // tests running from the data folder.
        QDir::setCurrent(before);
        QStringList names;
        for (const auto& entry : readZip(out))
            names.append(entry.first);
        QVERIFY2(names.contains(QStringLiteral("./Image/91.gif")),
                 qPrintable(names.join(QLatin1Char(' '))));
    }

    // A blob member stored without the leading "./" is found too.
    void blobWithoutLeadingDotSlash()
    {
        const QByteArray index =
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><root>"
            "<DOC DOC_ID=\"9\" NAME=\"d\" FILETYPE=\"TXT\"/></root>";
        const QString pkg = m_dir.path() + QStringLiteral("/nodot.zarviccontent");
        // No CAT element here: a DOC without a category still extracts.
        writeZip(pkg, {{QStringLiteral("index.xml"), index},
                       {QStringLiteral("Blob/00000009.blb"), blobOf("plain text")}});
        Content g;
        g.open(pkg);
        QCOMPARE(readFile(g.extractDoc(9)), QByteArray("plain text"));
    }

    // Each row pairs a FILETYPE with whether extraction may write it; the accepted rows show the
    // check ignores letter case.
    void onlyDocumentTypesAreWritten_data()
    {
        QTest::addColumn<QString>("fileType");
        QTest::addColumn<bool>("written");
        QTest::newRow("pdf") << "pdf" << true;
        QTest::newRow("DOCX") << "DOCX" << true;
        QTest::newRow("mht") << "MHT" << true;
        QTest::newRow("desktop entry") << "desktop" << false;
        QTest::newRow("shell script") << "sh" << false;
        QTest::newRow("program") << "exe" << false;
        QTest::newRow("java archive") << "jar" << false;
        QTest::newRow("macro document") << "docm" << false;
        // A FILETYPE holding a path separator is refused outright rather than used as an
        // extension.
        QTest::newRow("a path") << "../x.pdf" << false;
        QTest::newRow("none") << "" << false;
    }
    void onlyDocumentTypesAreWritten()
    {
        QFETCH(QString, fileType);
        QFETCH(bool, written);
        const QByteArray index =
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><root>"
            "<DOC DOC_ID=\"9\" NAME=\"Памятка\" FILETYPE=\"" +
            fileType.toUtf8() + "\"/></root>";
        const QString pkg = m_dir.path() + QStringLiteral("/type.zarviccontent");
        // Every row stores the same blob bytes, so the outcome depends on FILETYPE alone.
        writeZip(pkg, {{QStringLiteral("index.xml"), index},
                       {QStringLiteral("./Blob/00000009.blb"),
                        blobOf("[Desktop Entry]\nExec=xterm\n")}});
        Content g;
        g.open(pkg);
        // The folder listing taken before extraction lets the refused case prove no file was left
        // behind.
        const QStringList before = QDir(TempFiles::folder()).entryList(QDir::Files);
        if (written) {
            // The extension keeps the FILETYPE's own case, so "DOCX" yields ".DOCX".
            QVERIFY(g.extractDoc(9).endsWith(QLatin1Char('.') + fileType));
            return;
        }
        try {
            g.extractDoc(9);
            QFAIL("the document was written");
        } catch (const ZarvicError& error) {
            // The message is matched by prefix and quotes the document's NAME attribute.
            QVERIFY2(error.message().startsWith(QStringLiteral("Документ «Памятка» не открыт")),
                     qPrintable(error.message()));
        }
        QCOMPARE(QDir(TempFiles::folder()).entryList(QDir::Files), before);
    }

    void corruptBlobIsAnError()
    {
        QByteArray blob = blobOf(QByteArray("Текст документа ").repeated(200));
        // Cutting 20 bytes from the end of the enciphered data leaves a blob that cannot decode
        // fully, which extractDoc must report as a ZarvicError.
        blob.truncate(blob.size() - 20);
        const QByteArray index =
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><root>"
            "<DOC DOC_ID=\"7\" NAME=\"d\" FILETYPE=\"DOC\"/></root>";
        const QString pkg = m_dir.path() + QStringLiteral("/corrupt.zarviccontent");
        writeZip(pkg, {{QStringLiteral("index.xml"), index},
                       {QStringLiteral("./Blob/00000007.blb"), blob}});
        Content g;
        g.open(pkg);
        QVERIFY_THROWS_EXCEPTION(ZarvicError, g.extractDoc(7));
    }

    void documentStreamsFromTheArchive()
    {
        // The blob is deciphered as it is read from the package: the document is the only file
        // an opening adds to the temporary folder.
        QTemporaryDir dir;
        // A folder of its own keeps the exact listing checked below free of files from other
        // tests.
        TempFiles::setFolder(dir.path() + QStringLiteral("/t"));
        QByteArray plain;
        // The text repeats every 26 bytes, so it compresses to well under the padded size used
        // below.
        for (int i = 0; i < 300000; ++i)
            plain += char('a' + (i % 26) * 7 % 26);
        // Bytes after the compressed stream are ignored, as ever; these make the entry end in
        // the block after the one where the stream ends.
        QByteArray blob = blobOf(plain);
        // Pads the blob to a fixed total of 11 + 65536 + 100 bytes, which relies on the compressed
        // blob being shorter than that.
        blob += QByteArray(11 + 65536 + 100 - blob.size(), 'j');
        const QByteArray index =
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><root>"
            "<DOC DOC_ID=\"7\" NAME=\"d\" FILETYPE=\"TXT\"/></root>";
        const QString pkg = dir.path() + QStringLiteral("/stream.zarviccontent");
        writeZip(
            pkg,
            {{QStringLiteral("index.xml"), index}, {QStringLiteral("./Blob/00000007.blb"), blob}},
            true);
        {
            Content g;
            g.open(pkg);
            const QString file = g.extractDoc(7);
            QCOMPARE(readFile(file), plain);
            // Exactly one file, the document itself, proves no intermediate deciphered or unpacked
            // copy was written to the folder.
            QCOMPARE(QDir(TempFiles::folder()).entryList(QDir::Files),
                     QStringList{QFileInfo(file).fileName()});
        }

        // An entry whose stored checksum does not match fails as an extraction error, and leaves
        // nothing behind, though its document deciphers before the entry's end is read.
        QByteArray zip = readFile(pkg);
        // Header offsets below follow the ZIP layout: the file name starts at byte 30 of a local
        // header and at byte 46 of a central directory header.
        const QByteArray name = "./Blob/00000007.blb";
        auto* p = reinterpret_cast<uchar*>(zip.data());
        // The bound keeps every read, up to the 46-byte central header, inside the buffer.
        for (qsizetype i = 0; i + 46 <= zip.size(); ++i) {
            const quint32 signature = qFromLittleEndian<quint32>(p + i);
            // Flipping the same CRC byte in both headers keeps them consistent with each other but
            // wrong for the data, so only the checksum test can catch it.
            if (signature == 0x04034b50 && zip.mid(i + 30, name.size()) == name)
                p[i + 14] ^= 0xFF; // CRC-32 in the local header
            else if (signature == 0x02014b50 && zip.mid(i + 46, name.size()) == name)
                p[i + 16] ^= 0xFF; // and in the central directory
        }
        writeFile(pkg, zip);
        // Removes the file left by the first part, so an empty folder at the end shows the failed
        // extraction cleaned up after itself.
        QFile::remove(TempFiles::folder() + QStringLiteral("0.TXT"));
        Content g;
        g.open(pkg);
        try {
            g.extractDoc(7);
            QFAIL("no error for an entry that fails its checksum");
        } catch (const ZarvicError& e) {
            QVERIFY2(e.message().startsWith(QStringLiteral(
                         "Файл обновления был поврежден при скачивании!\r\nПри извлечении "
                         "./Blob/00000007.blb произошла ошибка")),
                     qPrintable(e.message()));
        }
        // The deciphered document was written before the checksum failed, yet nothing remains.
        QCOMPARE(QDir(TempFiles::folder()).entryList(QDir::Files), QStringList());
        // Restores the shared temporary folder that the earlier setFolder replaced.
        usePrivateTemp(m_dir.path());
    }

    // The extraction limit holds for all a run unpacks: a document that fits alone is refused
    // once earlier ones fill the limit, with nothing left of it; a new run starts afresh.
    void documentsOfARunShareTheLimit()
    {
        QTemporaryDir dir;
        TempFiles::setFolder(dir.path() + QStringLiteral("/t"));
        QByteArray plain;
        // 700 KiB of text: one copy fits the 1 MB limit, two do not, since 1400 KiB exceeds 1024
        // KiB.
        for (int i = 0; i < 700 * 1024; ++i)
            plain += char('a' + (unsigned(i) * 7919u) % 26u);
        const QByteArray index =
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><root>"
            "<DOC DOC_ID=\"7\" NAME=\"d\" FILETYPE=\"TXT\"/></root>";
        const QString pkg = dir.path() + QStringLiteral("/two.zarviccontent");
        writeZip(pkg, {{QStringLiteral("index.xml"), index},
                       {QStringLiteral("./Blob/00000007.blb"), blobOf(plain)}});
        // The limit is read from this variable in megabytes and must be set before the extractions
        // it should govern.
        qputenv("ZARVIC_EXTRACT_LIMIT_MB", "1");
        Content g;
        g.open(pkg);
        QCOMPARE(readFile(g.extractDoc(7)), plain);
        QString message;
        try {
            // No QFAIL here: a missing exception leaves message empty, which fails the check
            // below.
            g.extractDoc(7);
        } catch (const ZarvicError& e) {
            message = e.message();
        }
        QVERIFY2(message.contains(QStringLiteral(
                     "за время работы программы уже распаковано 1 МБ из 1 МБ допустимых")),
                 qPrintable(message));
        // Only the first extraction's 0.TXT remains; the refused one left no partial file.
        QCOMPARE(QDir(TempFiles::folder()).entryList(QDir::Files), QStringList{"0.TXT"});
        // After a new folder is set, the same document extracts again, so setFolder resets the
        // run's tally.
        TempFiles::setFolder(dir.path() + QStringLiteral("/t2"));
        QCOMPARE(readFile(g.extractDoc(7)), plain);
        // Cleared so tests run later in this process are not limited.
        qunsetenv("ZARVIC_EXTRACT_LIMIT_MB");
        usePrivateTemp(m_dir.path());
    }

    void checkFindsAnswersThatCannotBeRight()
    {
        const QString index =
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<root>"
                           "<QUESTION QST_ID=\"1\" ANSWER=\"4\"><QUESTION><![CDATA[Q\n1) a\n2) "
                           "b\n3) c]]></QUESTION></QUESTION>"
                           "<QUESTION QST_ID=\"2\" ANSWER=\"3\"><QUESTION><![CDATA[Q\n1) a\n2) "
                           "b\n3) c]]></QUESTION></QUESTION>"
                           "<QUESTION QST_ID=\"3\"><QUESTION><![CDATA[Q\nа) да\nб) "
                           "нет]]></QUESTION></QUESTION></root>");
        // packIndex packs the given index under the name "answers", and check returns one finding
        // string per problem.
        const QStringList findings =
            ContentChecker::check(packIndex(index, m_dir.path(), QStringLiteral("answers")));
        // Question 1 has ANSWER 4 with options 1..3 and question 3 has no ANSWER; question 2
        // (ANSWER 3 of 3) is fine, so exactly two findings come back, in question order.
        QCOMPARE(findings.size(), 2);
        QVERIFY(findings[0].startsWith(
            QStringLiteral("QUESTION QST_ID=1: правильный ответ 4 не входит в варианты 1..3")));
        // A missing ANSWER counts as answer 0, which is never a valid option.
        QVERIFY(findings[1].startsWith(QStringLiteral("QUESTION QST_ID=3: правильный ответ 0")));
    }

    void tempNames()
    {
        QTemporaryDir dir;
        TempFiles::setFolder(dir.path() + QStringLiteral("/t"));
        const QString base = TempFiles::folder();
        // Names are numbered from 0 in the fresh folder, and a leading dot on the suffix is
        // optional.
        QCOMPARE(tempFileName(QStringLiteral(".zarviccontent")),
                 base + QStringLiteral("0.zarviccontent"));
        QCOMPARE(freeTempName(QStringLiteral("xml")), base + QStringLiteral("0.xml"));
        // The name is not created: asking again gives the same name until the file exists.
        QCOMPARE(freeTempName(QStringLiteral("xml")), base + QStringLiteral("0.xml"));
        writeFile(base + QStringLiteral("0.xml"), "x");
        // freeTempName skips numbers whose files exist, so once 0.xml is written the next free
        // name is 1.xml.
        QCOMPARE(freeTempName(QStringLiteral(".xml")), base + QStringLiteral("1.xml"));
        const QString registered = tempFileName(QStringLiteral("tmp"));
        writeFile(registered, "x");
        writeFile(base + QStringLiteral("0.zarviccontent"), "x");
        // deleteRegistered removes files whose names came from tempFileName, here the .tmp file
        // and 0.zarviccontent, but not names from freeTempName.
        TempFiles::deleteRegistered();
        QVERIFY(!QFileInfo::exists(registered));
        QVERIFY(!QFileInfo::exists(base + QStringLiteral("0.zarviccontent")));
        QVERIFY(QFileInfo::exists(base + QStringLiteral("0.xml"))); // free names stay
        struct stat st
        {
        };
        // stat reads the folder's mode directly, because only owner-only access (0700) is
        // accepted.
        QCOMPARE(::stat(QFile::encodeName(base).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0700);
        usePrivateTemp(m_dir.path());
    }

    void filesAreNotCreatedThroughLinks()
    {
        QTemporaryDir dir;
        const QString victim = dir.path() + QStringLiteral("/victim");
        writeFile(victim, "keep");
        const QString link = dir.path() + QStringLiteral("/0.DOC");
        // The link points at an existing file, so a create that followed links would overwrite
        // "keep".
        QVERIFY(QFile::link(victim, link));
        QFile file;
        QVERIFY(!TempFiles::createFile(link, file));
        // Both forms of createFile, with and without the third flag, must refuse an existing link.
        QVERIFY(!TempFiles::createFile(link, file, true));
        QCOMPARE(readFile(victim), QByteArray("keep"));
        // A temporary folder that is a link is refused.
        const QString linkedDir = dir.path() + QStringLiteral("/linked");
        QVERIFY(QFile::link(dir.path(), linkedDir));
        // setFolder throws rather than returning false when the folder is a link.
        QVERIFY_THROWS_EXCEPTION(ZarvicError, TempFiles::setFolder(linkedDir));
    }
};

// Runs the slots without a GUI application object; the moc include supplies the Q_OBJECT code for
// a class defined in a .cpp file.
QTEST_GUILESS_MAIN(TestDocuments)
#include "tst_documents.moc"
