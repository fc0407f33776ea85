// Damaged and hostile packages: each one gives the program's own message or a safe result,
// the program stays usable, and nothing is written outside the images folder while loading.
#include "TestSupport.h"
#include "core/base/TempFiles.h"
#include "core/base/ZarvicError.h"
#include "core/codec/ChaosCipher.h"
#include "core/codec/ContentCipher.h"
#include "core/learning/TestingProcess.h"
#include "core/package/Content.h"
#include "core/settings/ContentKeys.h"
#include "core/settings/ProgramSettings.h"
#include "core/text/AnsiCodec.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cmath>
#include <functional>

using namespace zarvic::core;

using namespace TestSupport;

namespace {
// The header declares UTF-8 and standalone; the "index without the declaration" row shows that an
// index lacking this line is refused with the index message.
const QByteArray kHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// Wraps a run of records in one root element after the header, so every index built here differs
// only in its records; `indexOf("")` gives an index with no records at all.
QByteArray indexOf(const QByteArray& body)
{
    return kHeader + "<root>\n" + body + "\n</root>\n";
}

// Base64 lines of 45 bytes as packages hold them, line ends written as character references.
QByteArray base64Lines(const QByteArray& body)
{
    // For 100 bytes the loop takes chunks of 45, 45 and 10, giving Base64 lines of 60, 60 and 16
    // characters, each followed by the CR LF character references.
    QByteArray out;
    for (qsizetype i = 0; i < body.size(); i += 45)
        out += body.mid(i, 45).toBase64() + "&#13;&#10;";
    return out;
}

// An enciphered text value built by hand: salt, then zlib of the UTF-16LE text enciphered in
// one call with `key` + salt. `mangle` may spoil the compressed bytes first.
QByteArray fieldOf(const QString& text, const QByteArray& key,
                   const std::function<void(QByteArray&)>& mangle = {})
{
    // Writes each character as its low byte, then its high byte, so "ab" becomes the four bytes 61
    // 00 62 00; characters outside the 16-bit range are not split into pairs here.
    QByteArray utf16;
    for (QChar c : text) {
        utf16.append(char(c.unicode() & 0xFF));
        utf16.append(char(c.unicode() >> 8));
    }
    QByteArray z = qCompress(utf16).mid(4); // qCompress puts the length before the zlib stream
    // The mangle runs on the bare zlib stream before enciphering, so it can damage checksum bytes
    // while the salt and the cipher stay correct.
    if (mangle)
        mangle(z);
    // The salt is 11 bytes and goes in front of the enciphered data in clear; the "exactly the
    // chaos length" row relies on a value of 11 bytes holding a salt and nothing after it.
    const QByteArray salt("0123456789A");
    ChaosState state;
    // The cipher state is seeded from the key with the salt appended, so the same text under
    // another key or another salt enciphers differently; the "wrong key" row uses this.
    initChaos(key + salt, state);
    // The whole compressed stream is enciphered in one call, which is the form the reader has to
    // undo.
    applyChaos(z, state);
    return base64Lines(salt + z);
}

QByteArray questionWith(const QByteArray& enciphered)
{
    // Builds one question with QST_ID 1 and OID "q" whose QUESTION child holds the enciphered
    // value in CDATA, so the Base64 text and its character references reach the reader unchanged.
    return indexOf("<QUESTION QST_ID=\"1\" OID=\"q\"><QUESTION><![CDATA[" + enciphered +
                   "]]></QUESTION></QUESTION>");
}

// Writes `value` at `localOffset` of the local header and `centralOffset` of the central
// directory entry of every entry named `name`.
void setHeaderField(QByteArray& zip, const QByteArray& name, int localOffset, int centralOffset,
                    quint32 value)
{
    // Scans the archive byte by byte for ZIP local header and central directory signatures; a
    // match inside entry data would be read as a header too, so callers use it on archives whose
    // data does not contain those bytes.
    auto* p = reinterpret_cast<uchar*>(zip.data());
    for (qsizetype i = 0; i + 46 <= zip.size(); ++i) {
        const quint32 signature = qFromLittleEndian<quint32>(p + i);
        if (signature == 0x04034b50) {
            // In a local header the name length sits at offset 26 and the name starts at 30; the
            // CRC is at 14 and the uncompressed size at 22.
            const quint16 length = qFromLittleEndian<quint16>(p + i + 26);
            if (zip.mid(i + 30, length) == name)
                qToLittleEndian<quint32>(value, p + i + localOffset);
        } else if (signature == 0x02014b50) {
            // In a central directory entry the name length sits at offset 28 and the name starts
            // at 46; the CRC is at 16 and the uncompressed size at 24.
            const quint16 length = qFromLittleEndian<quint16>(p + i + 28);
            // Both copies of the field are changed, so a reader that checks the local header
            // against the central directory sees them agree.
            if (zip.mid(i + 46, length) == name)
                qToLittleEndian<quint32>(value, p + i + centralOffset);
        }
    }
}

// Sets the uncompressed size that the local header and the central directory state for every
// entry named `name`, leaving the data alone.
void stateSize(QByteArray& zip, const QByteArray& name, quint32 size)
{
    // Only the uncompressed size changes; the compressed size and the data stay, so inflating
    // yields the real length while the headers claim another.
    setHeaderField(zip, name, 22, 24, size);
}

// Sets the CRC-32 that the local and central headers of entry `name` state.
void stateCrc(QByteArray& zip, const QByteArray& name, quint32 crc)
{
    // Only the stated CRC changes, so the data inflates whole and the mismatch is found only by
    // the checksum test.
    setHeaderField(zip, name, 14, 16, crc);
}

// Every file and folder under `dir`.
QSet<QString> entriesUnder(const QString& dir)
{
    // The iterator is given an absolute folder, so every path it returns is absolute; hidden and
    // system entries are included so no written file can escape the before and after comparison.
    QSet<QString> result;
    // NoDotAndDotDot keeps "." and ".." out, which would otherwise appear in every folder and
    // never match between snapshots.
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        result.insert(it.next());
    return result;
}

// The paths of `entries` under `dir`, relative to it and sorted; files only.
QStringList filesRelativeTo(const QSet<QString>& entries, const QString& dir)
{
    QStringList result;
    // Folders are dropped here but kept in the set, so the caller can still check that every new
    // folder lies inside the images folder.
    for (const QString& path : entries) {
        if (QFileInfo(path).isFile())
            result.append(QDir(dir).relativeFilePath(path));
    }
    // Sorting makes the list comparable with the expected lists, since a QSet has no fixed order.
    result.sort();
    return result;
}

// Sets an environment variable for one scope: a non-empty value is put in place, an empty one
// leaves it untouched, and the destructor always unsets the name.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const QByteArray& value) : m_name(name)
    {
        // An empty value means "leave unset", which lets a data row pass an empty QByteArray for
        // the default case.
        if (!value.isEmpty())
            qputenv(name, value);
    }
    ~ScopedEnv() { qunsetenv(m_name); }

private:
    // Holds the pointer it was given; the callers pass string literals, which outlive the object.
    const char* m_name;
};
} // namespace

// Runs every damaged package through Content::open or openDoc inside one temporary folder and then
// checks the message, the written files and that a good package still loads.
class TestMalformed : public QObject
{
    Q_OBJECT
    QTemporaryDir m_root;
    // The folder all generated packages are written to; each package name maps to one file there,
    // and a later write of the same name replaces it.
    QString m_packages;
    // Path of the fixture package built once in initTestCase and reloaded after every load row.
    QString m_basic;
    // The course tree of the fixture, taken once so checkStillUsable has something to compare
    // with.
    QStringList m_basicCourses;

    QString pkg(const QString& name) const
    {
        // For "crc" this gives "<packages>/crc.zarviccontent"; zipOf and fileOf share it, so
        // fileOf can overwrite an archive zipOf just made.
        return m_packages + QLatin1Char('/') + name + QStringLiteral(".zarviccontent");
    }

    QString zipOf(const QString& name, const QList<QPair<QString, QByteArray>>& entries,
                  bool store = false)
    {
        // With `store` set the entries are written uncompressed, which is what lets rows patch
        // bytes of an entry's data by searching for them in the archive.
        writeZip(pkg(name), entries, store);
        return pkg(name);
    }

    QString fileOf(const QString& name, const QByteArray& bytes)
    {
        // Writes raw bytes, so a package here need not be a valid archive at all.
        writeFile(pkg(name), bytes);
        return pkg(name);
    }

    // The program is still usable: a good package loads as it always does.
    void checkStillUsable()
    {
        // A fresh Content object per check, so no state of the failed load is reused by it.
        Content good;
        good.open(m_basic);
        // Compares the names-only tree with the one taken in initTestCase; any shared state left
        // broken by a failed load would show up here.
        QCOMPARE(good.courses.getTree(false), m_basicCourses);
    }

private slots:
    void initTestCase()
    {
        // Nothing below can work without the folder, so the run stops here if it could not be
        // made.
        QVERIFY(m_root.isValid());
        // Settings and data of the program live inside the test folder; so does the working
        // folder, so a relative path that escapes would show up below.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_root.path() + QStringLiteral("/data")));
        // Rows that need an extraction limit set it themselves; leaving a value from the outer
        // environment would change the size rows.
        qunsetenv("ZARVIC_EXTRACT_LIMIT_MB");
        // Keys are read again after the environment changes, so they come from the settings under
        // the test folder.
        ContentKeys::reload();
        QVERIFY(QDir().mkpath(m_root.path() + QStringLiteral("/cwd")));
        // With the working folder inside the test folder, a member name resolved against it would
        // create a file that entriesUnder sees.
        QVERIFY(QDir::setCurrent(m_root.path() + QStringLiteral("/cwd")));
        usePrivateTemp(m_root.path());
        m_packages = m_root.path() + QStringLiteral("/packages");
        QVERIFY(QDir().mkpath(m_packages));
        // The fixture is packed into the packages folder like every other package here.
        m_basic = packFixture(QStringLiteral("basic"), m_packages);
        Content g;
        g.open(m_basic);
        m_basicCourses = g.courses.getTree(false);
        // A fixture with more than ten course lines makes the later comparison meaningful rather
        // than trivially equal.
        QVERIFY(m_basicCourses.size() > 10);
    }

    // --- loading -----------------------------------------------------------------------------

    void loading_data()
    {
        QTest::addColumn<QString>("package");
        QTest::addColumn<QString>("error");     // the start of the message; empty: loads
        QTest::addColumn<QString>("tree");      // a tree to compare after the load, with data
        QTest::addColumn<QStringList>("lines"); // its getTree(true)
        QTest::addColumn<QStringList>("files"); // what lands in the images folder
        QTest::addColumn<int>("limitMB");       // ZARVIC_EXTRACT_LIMIT_MB for the load; 0: unset

        // %1 is the package path; the rows append the archive library's reason where they test it
        // and otherwise match only this start.
        const QString zipError = QStringLiteral(
            "Файл обновления %1 был поврежден при скачивании!\r\nПри открытии произошла ошибка ");
        const QString indexError =
            QStringLiteral("Файл обновления был поврежден при скачивании или недостаточно памяти "
                           "для загрузки обновления!!!\r\n(");
        // %1 is the archive member name, e.g. "./Image/bomb.gif", so the message says which entry
        // failed.
        const QString extractError = QStringLiteral(
            "Файл обновления был поврежден при скачивании!\r\nПри извлечении %1 произошла ошибка ");
        const QString beyondStated =
            QStringLiteral("распакованные данные длиннее размера, указанного в архиве");
        // The real content key, used to build enciphered values that should read back correctly.
        const QByteArray contentKey = ContentKeys::content();
        // An empty list, used both for "no tree lines to compare" and "no files written".
        const QStringList none;

        // The archive itself.
        QString p = fileOf(QStringLiteral("empty"), QByteArray());
        // A package of zero bytes is refused with the archive message, not read as an empty
        // content.
        QTest::newRow("empty file") << p << zipError.arg(p) << QString() << none << none << 0;
        p = fileOf(QStringLiteral("text"), "not a zip at all, just some words\n");
        // The archive library's reasons come in the program's words.
        QTest::newRow("not a zip")
            << p << zipError.arg(p) + QStringLiteral("файл не является ZIP-архивом") << QString()
            << none << none << 0;
        const QByteArray good = readFile(m_basic);
        // Half of the fixture keeps the local headers but loses the central directory.
        p = fileOf(QStringLiteral("half"), good.left(good.size() / 2));
        QTest::newRow("truncated zip") << p << zipError.arg(p) << QString() << none << none << 0;
        // Cutting 30 bytes removes at least the whole 22-byte end record of the central directory
        // when the archive has no comment.
        p = fileOf(QStringLiteral("cut-directory"), good.left(good.size() - 30));
        QTest::newRow("zip without its directory end")
            << p << zipError.arg(p) << QString() << none << none << 0;
        {
            // The index is stored uncompressed so that its text can be found in the archive bytes
            // and changed in place.
            QByteArray bytes = readFile(zipOf(
                QStringLiteral("crc"),
                {{QStringLiteral("index.xml"), indexOf("<CAT CAT_ID=\"1\" NAME=\"c\"/>")}}, true));
            // indexOf here is QByteArray::indexOf on the archive bytes; it finds the stored index
            // text.
            const qsizetype at = bytes.indexOf("<CAT");
            bytes[at + 1] = 'D'; // the stored index no longer matches its CRC
            p = fileOf(QStringLiteral("crc"), bytes);
            QTest::newRow("index with a wrong CRC")
                << p << zipError.arg(p) << QString() << none << none << 0;
        }

        // The index entry.
        p = zipOf(QStringLiteral("noindex"), {{QStringLiteral("./Image/a.gif"), "GIF89a"}});
        // An archive with images and no index loads as an empty content; the image is still
        // extracted, with its leading "./" dropped.
        QTest::newRow("zip without index: an empty content")
            << p << QString() << QStringLiteral("Courses") << none
            << QStringList{QStringLiteral("Image/a.gif")} << 0;
        // The second entry has neither the name index.xml nor a lower-case extension and lies in a
        // subfolder, yet it is read as an index too.
        p = zipOf(QStringLiteral("twoindexes"),
                  {{QStringLiteral("index.xml"), indexOf("<CAT CAT_ID=\"1\" NAME=\"first\"/>")},
                   {QStringLiteral("Extra/Other.XML"),
                    indexOf("<CAT CAT_ID=\"2\" PARENT_ID=\"1\" NAME=\"second\"/>")}});
        // The second folder names the first as parent and shows one level deeper, which works only
        // if index.xml was read before it.
        QTest::newRow("two indexes: read in archive order")
            << p << QString() << QStringLiteral("Docs")
            << QStringList{QStringLiteral(" [0]-[1] \"first\"; {}"),
                           QStringLiteral("  [0]-[2] \"second\"; {}")}
            << none << 0;
        // The explicit length 18 keeps the leading zero bytes, which a plain string literal would
        // cut off at the first one.
        p = zipOf(QStringLiteral("binary"),
                  {{QStringLiteral("index.xml"),
                    QByteArray("\x00\x01\x02PK\x03\x04\xff\xfe garbage", 18)}});
        QTest::newRow("index that is not XML") << p << indexError << QString() << none << none << 0;
        // The root element is opened and never closed, so the parser runs out of input
        // mid-element.
        p = zipOf(QStringLiteral("unclosed"),
                  {{QStringLiteral("index.xml"), kHeader + "<root><COURSE"}});
        QTest::newRow("index cut short") << p << indexError << QString() << none << none << 0;
        p = zipOf(QStringLiteral("nodecl"),
                  {{QStringLiteral("index.xml"), "<root><CAT CAT_ID=\"1\"/></root>"}});
        QTest::newRow("index without the declaration")
            << p << indexError << QString() << none << none << 0;
        // A zero-byte index is refused, unlike a missing one, which loads as empty content.
        p = zipOf(QStringLiteral("emptyindex"), {{QStringLiteral("index.xml"), QByteArray()}});
        QTest::newRow("empty index") << p << indexError << QString() << none << none << 0;

        // Deep nesting: nothing recurses per level, and an index nested far deeper than the
        // format ever does is refused before anything walks it.
        const auto nested = [](int depth, int closed) {
            // For depth 3 and closed 3 this gives "<a><a><a></a></a></a>"; closed below depth
            // leaves elements open.
            return QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(closed);
        };
        // Both depths are refused with the index message; the 250-level row below shows that
        // moderate nesting still loads.
        for (const int depth : {100000, 200000}) {
            p = zipOf(QStringLiteral("deep%1").arg(depth),
                      {{QStringLiteral("index.xml"), indexOf("<CAT CAT_ID=\"1\" NAME=\"deep\">" +
                                                             nested(depth, depth) + "</CAT>")}});
            QTest::newRow(qPrintable(QStringLiteral("%1 nested elements").arg(depth)))
                << p << indexError << QString() << none << none << 0;
        }
        p = zipOf(QStringLiteral("deep-enough"),
                  {{QStringLiteral("index.xml"),
                    indexOf("<CAT CAT_ID=\"1\" NAME=\"deep\">" + nested(250, 250) + "</CAT>")}});
        // The nested elements inside the folder add no records, so the tree holds only the folder.
        QTest::newRow("250 nested elements")
            << p << QString() << QStringLiteral("Docs")
            << QStringList{QStringLiteral(" [0]-[1] \"deep\"; {}")} << none << 0;
        // 100,000 opening tags and no closing ones, put inside the folder element.
        const QByteArray open = QByteArray("<a>").repeated(100000);
        p = zipOf(
            QStringLiteral("deepopen"),
            {{QStringLiteral("index.xml"), indexOf("<CAT CAT_ID=\"1\" NAME=\"deep\">" + open)}});
        QTest::newRow("100,000 nested elements never closed")
            << p << indexError << QString() << none << none << 0;

        // Entities: a DOCTYPE may not stand before the root, and no entity is ever expanded.
        const QByteArray laughs = "<!DOCTYPE root [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
                                  "\"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                                  "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>";
        // The entity expansion would give a name of 1,000 characters; the row expects the DOCTYPE
        // to be refused before that.
        p = zipOf(QStringLiteral("laughs"),
                  {{QStringLiteral("index.xml"),
                    kHeader + laughs + "<root><CAT CAT_ID=\"1\" NAME=\"&c;\"/></root>"}});
        QTest::newRow("DOCTYPE with nested entities")
            << p << indexError << QString() << none << none << 0;
        const QByteArray external = "<!DOCTYPE root [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>";
        // Refused like the row above, so the named file is never read.
        p = zipOf(QStringLiteral("external"),
                  {{QStringLiteral("index.xml"),
                    kHeader + external + "<root><CAT CAT_ID=\"1\" NAME=\"&x;\"/></root>"}});
        QTest::newRow("DOCTYPE with an external entity")
            << p << indexError << QString() << none << none << 0;
        p = zipOf(QStringLiteral("undeclared"),
                  {{QStringLiteral("index.xml"),
                    indexOf("<CAT CAT_ID=\"1\" NAME=\"&x;&amp;&#65;\"><![CDATA[&x;]]></CAT>")}});
        // The undeclared reference stays as literal text, while the predefined entity and the
        // numeric reference resolve to "&" and "A"; the CDATA text adds nothing to the folder's
        // data.
        QTest::newRow("undeclared entity stays text")
            << p << QString() << QStringLiteral("Docs")
            << QStringList{QStringLiteral(" [0]-[1] \"&x;&A\"; {}")} << none << 0;

        // Enciphered values: a damaged one reads as empty or cut text, or stops the load with
        // the format's own message.
        const QString questionLine = QStringLiteral(
            " [0]-[1] \"q\"; "
            "{OID=q;QUESTION=%1;SLIDE=;SLIDE_HINT=;SOLUTION=;ANSWER=0;AUTHOR=;ACTLIST=}");
        // Cyrillic text with CR LF line ends, so the round trip covers characters above one byte
        // and the line-end handling.
        const QString text = QStringLiteral("Вопрос?\r\n1) да\r\n2) нет");
        p = zipOf(QStringLiteral("field-ok"),
                  {{QStringLiteral("index.xml"), questionWith(fieldOf(text, contentKey))}});
        QTest::newRow("enciphered field made by hand (control)")
            << p << QString() << QStringLiteral("Questions")
            << QStringList{questionLine.arg(text).replace(QLatin1String("\r\n"),
                                                          QLatin1String(";"))}
            << none << 0;
        // Deciphering with the wrong key yields bytes that do not inflate, and the value reads as
        // empty without an error.
        p = zipOf(QStringLiteral("field-key"),
                  {{QStringLiteral("index.xml"), questionWith(fieldOf(text, "another key"))}});
        QTest::newRow("enciphered field, wrong key")
            << p << QString() << QStringLiteral("Questions")
            << QStringList{questionLine.arg(QString())} << none << 0;
        // Characters outside the Base64 alphabet also give an empty value rather than a failed
        // load.
        p = zipOf(QStringLiteral("field-garbage"),
                  {{QStringLiteral("index.xml"),
                    questionWith(
                        "!!!!@@@@####$$$$%%%%^^^^****((((&#13;&#10;~~~~....----____&#13;&#10;")}});
        QTest::newRow("enciphered field, garbage Base64")
            << p << QString() << QStringLiteral("Questions")
            << QStringList{questionLine.arg(QString())} << none << 0;
        // Eleven bytes equal the salt length and leave no data after it; this is the one
        // enciphered-value case that stops the load.
        p = zipOf(QStringLiteral("field-short"),
                  {{QStringLiteral("index.xml"), questionWith(base64Lines(QByteArray(11, 'q')))}});
        QTest::newRow("enciphered field of exactly the chaos length")
            << p << QStringLiteral("First portion of data is shorter then chaos length")
            << QString() << none << none << 0;
        p = zipOf(QStringLiteral("field-adler"),
                  {{QStringLiteral("index.xml"),
                    questionWith(fieldOf(text, contentKey, [](QByteArray& z) {
                        // The last four bytes of a zlib stream are its Adler-32 checksum, so this
                        // flips a checksum byte and leaves the compressed data intact.
                        z[z.size() - 1] = char(z[z.size() - 1] ^ 0x5A);
                    }))}});
        // The whole text fits in the first read, yet the value reads as empty, so a failing
        // checksum drops a read that ends the stream.
        QTest::newRow("enciphered field whose zlib checksum lies")
            << p << QString() << QStringLiteral("Questions")
            << QStringList{questionLine.arg(QString())} << none << 0;
        // Inflated in reads of 4,096 bytes: the reads before the failing one stay.
        QString longText;
        // At least 3,000 characters means at least 6,000 UTF-16 bytes, more than one read of 4,096
        // bytes; the numbers vary from word to word.
        for (int i = 0; longText.size() < 3000; ++i)
            longText += QString::number(i * 7919 % 10007) + QLatin1Char(' ');
        p = zipOf(QStringLiteral("field-adler-long"),
                  {{QStringLiteral("index.xml"),
                    questionWith(fieldOf(longText, contentKey, [](QByteArray& z) {
                        // The second-to-last byte is also inside the Adler-32 checksum.
                        z[z.size() - 2] = char(z[z.size() - 2] ^ 0x5A);
                    }))}});
        QTest::newRow("long field whose zlib checksum lies: first 4,096 bytes")
            << p << QString() << QStringLiteral("Questions")
            << QStringList{questionLine.arg(longText.left(2048))} << none << 0;

        // Archive member names: only paths inside the images folder are written.
        const QString outside = m_root.path() + QStringLiteral("/outside");
        p = zipOf(QStringLiteral("names"),
                  {{QStringLiteral("../escape1.gif"), "x"},
                   {QStringLiteral("Image/../../escape2.gif"), "x"},
                   {QStringLiteral("Image\\..\\..\\escape3.gif"), "x"},
                   {QStringLiteral("..\\escape4.gif"), "x"},
                   {outside + QStringLiteral("/abs.gif"), "x"},
                   {QString(outside).replace(QLatin1Char('/'), QLatin1Char('\\')) +
                        QStringLiteral("\\abs2.gif"),
                    "x"},
                   {QStringLiteral("C:/drive.gif"), "x"},
                   {QStringLiteral("c:drive2.gif"), "x"},
                   {QStringLiteral("Image/stream:name.gif"), "x"},
                   {QStringLiteral("./Image/ok.gif"), "ok"},
                   {QStringLiteral("Image\\sub\\win.gif"), "win"},
                   {QStringLiteral("Image/./dots/.../x.gif"), "dots"},
                   {QStringLiteral("index.xml"), indexOf("")}});
        // Of thirteen members only three are written; the others are passed over without an error,
        // and the backslashes of "Image\\sub\\win.gif" become folder separators.
        QTest::newRow("member names with .., absolute paths, drive letters, backslashes")
            << p << QString() << QStringLiteral("Docs") << none
            << QStringList{QStringLiteral("Image/dots/.../x.gif"), QStringLiteral("Image/ok.gif"),
                           QStringLiteral("Image/sub/win.gif")}
            << 0;

        // Sizes: what an entry states bounds what it writes, and what a package may write at all.
        {
            QByteArray bytes =
                readFile(zipOf(QStringLiteral("bomb"),
                               {{QStringLiteral("index.xml"), indexOf("")},
                                {QStringLiteral("./Image/bomb.gif"), QByteArray(8 << 20, '\0')}}));
            // The entry now claims 1,000 bytes while inflating to 8,388,608; extraction stops with
            // the message naming "./Image/bomb.gif".
            stateSize(bytes, "./Image/bomb.gif", 1000);
            p = fileOf(QStringLiteral("bomb"), bytes);
            QTest::newRow("image entry inflating far beyond its stated size")
                << p << extractError.arg(QStringLiteral("./Image/bomb.gif")) + beyondStated
                << QString() << none << none << 0;
            bytes = readFile(
                zipOf(QStringLiteral("xmlbomb"),
                      {{QStringLiteral("index.xml"), indexOf("") + QByteArray(8 << 20, ' ')}}));
            // The index claims 100 bytes; its failure comes through the archive-open message
            // rather than the extraction one, since the index is read while opening.
            stateSize(bytes, "index.xml", 100);
            p = fileOf(QStringLiteral("xmlbomb"), bytes);
            QTest::newRow("index entry inflating far beyond its stated size")
                << p << zipError.arg(p) + beyondStated << QString() << none << none << 0;
            // A compressed index is inflated in one call; what does not match goes to the
            // archive library's own read, which decides as it always did: an entry shorter
            // than stated but whole by its CRC loads, a wrong CRC is named.
            bytes = readFile(
                zipOf(QStringLiteral("xmlshort"), {{QStringLiteral("index.xml"), indexOf("")}}));
            // Stating 1,000 bytes more than the real index is not an error, since the data is
            // whole by its CRC.
            stateSize(bytes, "index.xml", quint32(indexOf("").size() + 1000));
            p = fileOf(QStringLiteral("xmlshort"), bytes);
            QTest::newRow("compressed index shorter than its stated size")
                << p << QString() << QString() << none << none << 0;
            bytes = readFile(
                zipOf(QStringLiteral("xmlcrc"), {{QStringLiteral("index.xml"), indexOf("")}}));
            // The data stays correct and only the stated CRC changes, so the message names the
            // checksum.
            stateCrc(bytes, "index.xml", 0x12345678);
            p = fileOf(QStringLiteral("xmlcrc"), bytes);
            QTest::newRow("compressed index with a wrong CRC")
                << p << zipError.arg(p) + QStringLiteral("контрольная сумма (CRC) не совпадает")
                << QString() << none << none << 0;
        }
        // %1 is the package path and %2 the limit in megabytes.
        const QString tooBig =
            QStringLiteral("Изображения пакета %1 занимают при распаковке больше %2 МБ");
        // Three entries of 1,048,576 bytes each, 3,145,728 bytes in all.
        p = zipOf(QStringLiteral("huge"),
                  {{QStringLiteral("index.xml"), indexOf("")},
                   {QStringLiteral("./Image/1.bmp"), QByteArray(1 << 20, '\0')},
                   {QStringLiteral("./Image/2.bmp"), QByteArray(1 << 20, '\0')},
                   {QStringLiteral("./Image/3.bmp"), QByteArray(1 << 20, '\0')}});
        // With a limit of 2 MB (2,097,152 bytes) the 3,145,728 bytes do not fit.
        QTest::newRow("images beyond the extraction limit")
            << p << tooBig.arg(p).arg(2) << QString() << none << none << 2;
        // With a limit of 3 MB the total equals 3 × 1,048,576 bytes and loads, so reaching the
        // limit exactly is allowed.
        QTest::newRow("the same images under a limit that fits")
            << p << QString() << QStringLiteral("Docs") << none
            << QStringList{QStringLiteral("Image/1.bmp"), QStringLiteral("Image/2.bmp"),
                           QStringLiteral("Image/3.bmp")}
            << 3;
        {
            // Entries that claim 4 GB each, more of them than the disk has room for.
            const qint64 available = QStorageInfo(m_root.path()).bytesAvailable();
            // Each entry claims 4,294,967,294 bytes; with 10,000,000,000 bytes free this gives 2 +
            // 2 = 4 entries, claiming about 17.2 billion bytes in all.
            const int count = int(available / 0xFFFFFFFELL) + 2;
            QList<QPair<QString, QByteArray>> entries{{QStringLiteral("index.xml"), indexOf("")}};
            for (int i = 0; i < count; ++i)
                entries.append({QStringLiteral("./Image/%1.gif").arg(i), "x"});
            // Every image holds one byte of real data; only the stated sizes make the package look
            // too large.
            QByteArray bytes = readFile(zipOf(QStringLiteral("diskfull"), entries));
            for (int i = 0; i < count; ++i)
                stateSize(bytes, QStringLiteral("./Image/%1.gif").arg(i).toUtf8(),
                          0xFFFFFFFEu); // 0xFFFFFFFF would mean ZIP64
            p = fileOf(QStringLiteral("diskfull"), bytes);
            // The limit of 1,048,576 MB (1 TiB) keeps the extraction limit from answering first
            // while the free space is below it, so the row gets the free-space message.
            QTest::newRow("images that would fill the disk")
                << p
                << QStringLiteral(
                       "Недостаточно места на диске для распаковки изображений пакета %1")
                       .arg(p)
                << QString() << none << none << 1024 * 1024 * 1024;
        }

        // References that point at themselves or go round: no cycle can be built, because a
        // reference resolves only to a record read before it.
        p = zipOf(QStringLiteral("selfparent"),
                  {{QStringLiteral("index.xml"),
                    indexOf("<CAT CAT_ID=\"5\" PARENT_ID=\"5\" NAME=\"a\"/><CAT CAT_ID=\"5\" "
                            "PARENT_ID=\"5\" NAME=\"b\"/>"
                            "<CAT CAT_ID=\"6\" PARENT_ID=\"5\" NAME=\"c\"/><DOC DOC_ID=\"5\" "
                            "CAT_ID=\"5\" NAME=\"d\"/>")}});
        // The first CAT 5 has no earlier record of id 5 and goes to the root; the second and CAT 6
        // resolve to the first, and DOC 5 hangs under it as tag 1.
        QTest::newRow("a folder whose parent is itself")
            << p << QString() << QStringLiteral("Docs")
            << QStringList{QStringLiteral(" [0]-[5] \"a\"; {}"),
                           QStringLiteral("  [0]-[5] \"b\"; {}"),
                           QStringLiteral("  [0]-[6] \"c\"; {}"),
                           QStringLiteral(
                               "  [1]-[5] \"d\"; "
                               "{OID=;NAME=d;FULLNAME=;ANNOTATION=;ISSUER=;AUTHOR=;FILETYPE=}")}
            << none << 0;
        // DCT 1 names 2, not yet read, and goes to the root; DCT 2 then sits under 1; DCT 3 names
        // itself and goes to the root.
        p = zipOf(QStringLiteral("dctcycle"),
                  {{QStringLiteral("index.xml"),
                    indexOf("<DCT DCT_ID=\"1\" PARENT_ID=\"2\" FULLNAME=\"A\" SUBJ=\"2\"/>"
                            "<DCT DCT_ID=\"2\" PARENT_ID=\"1\" FULLNAME=\"B\" SUBJ=\"2\"/>"
                            "<DCT DCT_ID=\"3\" PARENT_ID=\"3\" FULLNAME=\"C\" SUBJ=\"3\"/>"
                            "<QUESTION QST_ID=\"7\" OID=\"q\"/><Q2P QST_ID=\"7\" "
                            "DCT_ID=\"2\"/><Q2P QST_ID=\"7\" DCT_ID=\"3\"/>")}});
        // The act list follows each linked item up to the root: item 2 gives "A -- B" and item 3
        // gives "C"; the linked items also appear under the question as tag 1 with empty text.
        QTest::newRow("a DCT cycle through PARENT_ID")
            << p << QString() << QStringLiteral("Questions")
            << QStringList{QStringLiteral(" [0]-[7] \"q\"; "
                                          "{OID=q;QUESTION=;SLIDE=;SLIDE_HINT=;SOLUTION=;ANSWER=0;"
                                          "AUTHOR=;ACTLIST=<li>A -- B</li>;<li>C</li>}"),
                           QStringLiteral("  [1]-[2] \"\"; {}"),
                           QStringLiteral("  [1]-[3] \"\"; {}")}
            << none << 0;
    }

    void loading()
    {
        QFETCH(QString, package);
        QFETCH(QString, error);
        QFETCH(QString, tree);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, files);
        QFETCH(int, limitMB);

        TempFiles::setFolder(TempFiles::folder()); // each row is a run of its own
        Content g;
        // The images folder is emptied before the snapshot, so files extracted by this row show up
        // as new and those of earlier rows do not.
        QVERIFY(QDir(g.imagesDir).removeRecursively());
        const QSet<QString> before = entriesUnder(m_root.path());
        QString message;
        {
            // The limit is set only around open; leaving the scope unsets it before
            // checkStillUsable loads the fixture.
            const ScopedEnv limit("ZARVIC_EXTRACT_LIMIT_MB",
                                  limitMB ? QByteArray::number(limitMB) : QByteArray());
            try {
                g.open(package);
            } catch (const ZarvicError& e) {
                message = e.message();
            }
        }
        // An empty error column means the load must throw nothing; otherwise the message must
        // begin with the expected text.
        if (error.isEmpty())
            QVERIFY2(message.isEmpty(), qPrintable(message));
        else
            QVERIFY2(message.startsWith(error), qPrintable(message));

        // Whatever the package holds, loading writes only into the images folder.
        QSet<QString> added = entriesUnder(m_root.path()) - before;
        for (const QString& path : std::as_const(added))
            QVERIFY2(path == g.imagesDir || path.startsWith(g.imagesDir + QLatin1Char('/')),
                     qPrintable(path));
        QCOMPARE(filesRelativeTo(added, g.imagesDir), files);

        // The tree column must be one of the five names below, or indexOf returns -1 and indexes
        // outside the array.
        if (!tree.isEmpty()) {
            // The array and the name list are kept in the same order, so a name's index picks its
            // tree.
            LiveTree* trees[] = {&g.courses, &g.tests, &g.DCT, &g.questions, &g.docs};
            const QStringList names = {QStringLiteral("Courses"), QStringLiteral("Tests"),
                                       QStringLiteral("DCT"), QStringLiteral("Questions"),
                                       QStringLiteral("Docs")};
            QCOMPARE(trees[names.indexOf(tree)]->getTree(true), lines);
        }
        checkStillUsable();
    }

    // Deciphered text is bounded per value and per package; past a bound the load ends with
    // the damaged-package message, naming the setting.
    void textLimits_data()
    {
        QTest::addColumn<QString>("package");
        QTest::addColumn<QString>("error"); // part of the message; empty: loads
        const QByteArray key = ContentKeys::content();
        const qsizetype mb = 1024 * 1024;
        // `count` questions with a QUESTION of `chars` characters each.
        const auto questions = [&](int count, qsizetype chars, int firstId = 1) {
            QByteArray body;
            const QByteArray field = fieldOf(QString(chars, QLatin1Char('x')), key);
            for (int i = 0; i < count; ++i)
                body += "<QUESTION QST_ID=\"" + QByteArray::number(firstId + i) +
                        "\" OID=\"q\"><QUESTION><![CDATA[" + field + "]]></QUESTION></QUESTION>";
            return body;
        };
        const QString field = QStringLiteral("поле QUESTION: текст длиннее 1 МБ");
        const QString total = QStringLiteral("расшифрованный текст пакета длиннее 1 МБ");
        // 524,288 characters make 1,048,576 UTF-16 bytes, exactly the 1 MB that textLimits sets,
        // and load.
        QTest::newRow("a value of exactly the limit")
            << zipOf(QStringLiteral("field-at"),
                     {{QStringLiteral("index.xml"), indexOf(questions(1, mb / 2))}})
            << QString();
        // 524,289 characters make 1,048,578 bytes, two past the limit, and stop the load naming
        // the QUESTION field.
        QTest::newRow("a value one character over")
            << zipOf(QStringLiteral("field-over"),
                     {{QStringLiteral("index.xml"), indexOf(questions(1, mb / 2 + 1))}})
            << field;
        // 300 values go through the worker threads.
        QTest::newRow("300 values under the package limit")
            << zipOf(QStringLiteral("total-under"),
                     {{QStringLiteral("index.xml"), indexOf(questions(300, 1700))}})
            << QString();
        // 300 × 1,800 characters are 1,080,000 bytes, over the package limit while each value is
        // far under the field limit.
        QTest::newRow("300 values over the package limit")
            << zipOf(QStringLiteral("total-over"),
                     {{QStringLiteral("index.xml"), indexOf(questions(300, 1800))}})
            << total;
        // 150 questions in each index give the same 1,080,000 bytes, so the package total spans
        // indexes; ids start at 1 and at 1000 so the two halves do not share ids.
        QTest::newRow("two indexes count together")
            << zipOf(QStringLiteral("total-two"),
                     {{QStringLiteral("index.xml"), indexOf(questions(150, 1800))},
                      {QStringLiteral("more.xml"), indexOf(questions(150, 1800, 1000))}})
            << total;
    }

    void textLimits()
    {
        QFETCH(QString, package);
        QFETCH(QString, error);
        // Both limits are 1 MB for this load, and the objects unset them when the test ends.
        const ScopedEnv fieldLimit("ZARVIC_FIELD_LIMIT_MB", "1");
        const ScopedEnv textLimit("ZARVIC_TEXT_LIMIT_MB", "1");
        Content g;
        QString message;
        try {
            g.open(package);
        } catch (const ZarvicError& e) {
            message = e.message();
        }
        if (error.isEmpty()) {
            QVERIFY2(message.isEmpty(), qPrintable(message));
            // A load within the limits must also produce questions, not just avoid an error.
            QVERIFY(g.questions.nodeCount() > 0);
        } else {
            // Only the start of the damaged-package message is fixed; the part naming the limit
            // may come later in it.
            QVERIFY2(message.startsWith(QStringLiteral("Файл обновления был поврежден")) &&
                         message.contains(error),
                     qPrintable(message));
        }
    }

    void extractLimitSetting_data()
    {
        QTest::addColumn<QByteArray>("env");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<qint64>("megabytes");
        // The value used when neither the environment nor the file gives a usable one.
        const qint64 fallback = ProgramSettings::kDefaultExtractLimitMB;
        QTest::newRow("default") << QByteArray() << QByteArray() << fallback;
        QTest::newRow("file") << QByteArray() << QByteArray("[Limits]\r\nExtractMB=300\r\n")
                              << qint64(300);
        QTest::newRow("environment wins")
            << QByteArray("40") << QByteArray("[Limits]\r\nExtractMB=300\r\n") << qint64(40);
        QTest::newRow("unusable environment falls to the file")
            << QByteArray("lots") << QByteArray("[Limits]\r\nExtractMB=300\r\n") << qint64(300);
        // The environment gives zero and the file a negative number; neither is used, so the
        // default applies.
        QTest::newRow("zero is no limit to use")
            << QByteArray("0") << QByteArray("[limits]\r\nextractmb=-5\r\n") << fallback;
        // Twenty digits do not fit a 64-bit integer and fall back to the default.
        QTest::newRow("absurdly large")
            << QByteArray("99999999999999999999") << QByteArray() << fallback;
    }

    void extractLimitSetting()
    {
        QFETCH(QByteArray, env);
        QFETCH(QByteArray, file);
        QFETCH(qint64, megabytes);
        // The settings folder may not exist yet on the first row, and writeFile needs it.
        QDir().mkpath(QFileInfo(ProgramSettings::fileName()).path());
        // No file text means the settings file must be absent, so a file left by an earlier row
        // cannot leak into the default case.
        if (file.isEmpty())
            QFile::remove(ProgramSettings::fileName());
        else
            writeFile(ProgramSettings::fileName(), file);
        const ScopedEnv limit("ZARVIC_EXTRACT_LIMIT_MB", env);
        // The limit comes back in bytes: 300 MB gives 314,572,800.
        QCOMPARE(ProgramSettings::extractLimit(), megabytes * 1024 * 1024);
        // Later tests read the same settings file, so it is removed again.
        QFile::remove(ProgramSettings::fileName());
    }

    // The keys are read from the same settings file, by the same reader, as every other setting.
    void keysSetting_data()
    {
        QTest::addColumn<QByteArray>("env");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("key");
        // The default key is a Unicode text converted by AnsiCodec, compared here byte for byte.
        QTest::newRow("default") << QByteArray() << QByteArray()
                                 << AnsiCodec::fromUnicode(
                                        QStringLiteral("Offline#Content-18Экзамен"));
        // A "hex:" prefix gives the key as hexadecimal byte pairs, so eight digits give four
        // bytes, one of them not printable.
        QTest::newRow("hex") << QByteArray() << QByteArray("[Keys]\r\nContent=hex:41420743\r\n")
                             << QByteArray("AB\x07"
                                           "C");
        QTest::newRow("names in any letter case, value in quotes")
            << QByteArray() << QByteArray("[keys]\ncontent = \"a;b,c\"\n") << QByteArray("a;b,c");
        // Bytes above 127 in the file come through as the same bytes, not converted from another
        // encoding.
        QTest::newRow("a Windows-1251 file")
            << QByteArray() << QByteArray("[Keys]\r\nContent=\xdd\xea\xe7\xe0\xec\xe5\xed\r\n")
            << QByteArray("\xdd\xea\xe7\xe0\xec\xe5\xed");
        // The environment value also takes the "hex:" form and wins over the file.
        QTest::newRow("environment wins")
            << QByteArray("hex:5a") << QByteArray("[Keys]\r\nContent=x\r\n") << QByteArray("Z");
    }

    void keysSetting()
    {
        QFETCH(QByteArray, env);
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, key);
        QDir().mkpath(QFileInfo(ProgramSettings::fileName()).path());
        if (file.isEmpty())
            QFile::remove(ProgramSettings::fileName());
        else
            writeFile(ProgramSettings::fileName(), file);
        {
            const ScopedEnv contentKey("ZARVIC_CONTENT_KEY", env);
            // Keys are read once and kept, so each row reloads them after changing the file and
            // the environment.
            ContentKeys::reload();
            QCOMPARE(ContentKeys::content(), key);
        }
        QFile::remove(ProgramSettings::fileName());
        // Reloading after the file is gone and the variable is unset puts the default key back for
        // later tests.
        ContentKeys::reload();
    }

    void outOfRangeIntegers_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("expected");
        // One past the largest 32-bit value reads as 0 rather than wrapping.
        QTest::newRow("2^31") << QStringLiteral("2147483648") << 0;
        QTest::newRow("-2^31 - 1") << QStringLiteral("-2147483649") << 0;
        QTest::newRow("20 digits") << QStringLiteral("99999999999999999999") << 0;
        // Leading zeros are allowed; the ten digits still read as 12.
        QTest::newRow("10 digits with zeros") << QStringLiteral("0000000012") << 12;
        QTest::newRow("exponent") << QStringLiteral("1e9") << 0;
        QTest::newRow("hexadecimal") << QStringLiteral("0x10") << 0;
        QTest::newRow("trailing letters") << QStringLiteral("12abc") << 0;
        // Digits of another script are not accepted as decimal digits.
        QTest::newRow("other digits") << QStringLiteral("١٢") << 0;
        QTest::newRow("largest") << QStringLiteral("2147483647") << 2147483647;
        // Written as -2147483647 - 1 because -2147483648 is the negation of a literal that does
        // not fit an int.
        QTest::newRow("smallest") << QStringLiteral("-2147483648") << int(-2147483647 - 1);
    }

    // Every numeric value of every record, with the value of the row.
    void outOfRangeIntegers()
    {
        QFETCH(QString, value);
        QFETCH(int, expected);
        // Every numeric attribute is written as "V" and replaced below, so one value reaches every
        // record type at once.
        QByteArray body = "<EXAM";
        for (const char* name :
             {"EXAM_METHOD", "TRAINING_SKIPPING", "TRAINING_HINTS", "TESTING_TIMELIMIT",
              "TESTING_QUESTIONS", "TESTING_ATTEMPS", "TESTING_SKIPPING", "TESTING_RANDOM",
              "SCALE_BASIS", "SCALE_POOR", "SCALE_GOOD", "SCALE_EXCL"})
            body += QByteArray(" ") + name + "=\"V\"";
        body +=
            "/>"
            "<COURSEFOLDER CFOLD_ID=\"V\" PARENT_ID=\"V\" NAME=\"f\"/><COURSE COURSE_ID=\"V\" "
            "CFOLD_ID=\"V\" NAME=\"c\"/>"
            "<COURSETHEME SECT_ID=\"V\" COURSE_ID=\"V\" NAME=\"t\" HAS_INTRO=\"V\" "
            "HAS_QUESTIONS=\"V\" HAS_PROPS=\"V\" HAS_OUTRO=\"V\"/>"
            "<C2Q COURSE_ID=\"V\" SECT_ID=\"V\" QST_ID=\"V\"/><C2P COURSE_ID=\"V\" SECT_ID=\"V\" "
            "DCT_ID=\"V\"/>"
            "<TESTFOLDER TFOLD_ID=\"V\" PARENT_ID=\"V\" NAME=\"tf\"/><TEST TEST_ID=\"V\" "
            "TFOLD_ID=\"V\" NAME=\"test\"/>"
            "<TESTSECTION SECT_ID=\"V\" TEST_ID=\"V\" NAME=\"s\"/><T2Q TEST_ID=\"V\" SECT_ID=\"V\" "
            "QST_ID=\"V\"/>"
            "<QUESTION QST_ID=\"V\" OID=\"q\" ANSWER=\"V\" QUESTION=\"Q?&#13;&#10;1) a&#13;&#10;2) "
            "b\"/><Q2P QST_ID=\"V\" DCT_ID=\"V\"/>"
            "<DCT DCT_ID=\"V\" PARENT_ID=\"V\" FULLNAME=\"d\" TYPE=\"V\" SUBJ=\"V\" DOC_ID=\"V\"/>"
            "<CAT CAT_ID=\"V\" PARENT_ID=\"V\" NAME=\"cat\"/><DOC DOC_ID=\"V\" CAT_ID=\"V\" "
            "NAME=\"doc\" FILETYPE=\"PDF\"/>";
        // Replaces every quoted V, including ids, parent ids and link ids, so records still link
        // to each other through the same value.
        body.replace("\"V\"", "\"" + value.toUtf8() + "\"");
        // Packed by our packer, which enciphers the question's text and passes the rest on.
        const QString package =
            packIndex(QString::fromUtf8(indexOf(body)), m_packages, QStringLiteral("integers"));
        Content g;
        g.open(package);

        // The exam method keeps only the low eight bits: 2,147,483,647 gives 255, 12 gives 12, and
        // -2,147,483,648 gives 0.
        QCOMPARE(int(g.examMethod), expected & 0xFF);
        // Flags are true for any non-zero value, including negative ones.
        QCOMPARE(g.trainingConditions.skipping, expected != 0);
        QCOMPARE(g.testingConditions.timeLimit, expected);
        QCOMPARE(g.testingConditions.questions, expected);
        QCOMPARE(g.testingConditions.attempts, expected);
        QCOMPARE(g.testingConditions.Random, expected != 0);
        QCOMPARE(g.scale.basis, expected);
        QCOMPARE(g.scale.excellent, expected);
        QCOMPARE(g.questions.getFirst()->data().asInteger(QStringLiteral("ANSWER")), expected);
        QCOMPARE(g.DCT.getFirst()->data().asInteger(QStringLiteral("SUBJ")), expected);
        QCOMPARE(g.DCT.getFirst()->data().asInteger(QStringLiteral("DOC_ID")), expected);
        // The document is found by the same id, whatever its value, including 0.
        QVERIFY(g.getDoc(expected));
        const QString x = QString::number(expected);
        // For a non-zero id the theme gets its pages with tags 101 to 104, the question under tag
        // 102 as 105 and the act under tag 103 as tag 7.
        const QStringList courses =
            expected != 0
                ? QStringList{QStringLiteral(" [0]-[%1] \"f\"").arg(x),
                              QStringLiteral("  [1]-[%1] \"c\"").arg(x),
                              QStringLiteral("   [100]-[%1] \"t\"").arg(x),
                              QStringLiteral("    [101]-[%1] \"Вводное слово\"").arg(x),
                              QStringLiteral("    [102]-[%1] \"Вопросы обучения\"").arg(x),
                              QStringLiteral("     [105]-[%1] \"q\"").arg(x),
                              QStringLiteral("    [103]-[%1] \"Список нормативных актов\"").arg(x),
                              QStringLiteral("     [7]-[%1] \"\"").arg(x),
                              QStringLiteral("    [104]-[%1] \"Заключение\"").arg(x)}
                // A course folder id 0 is the tree's root id and is never found; the
                // theme has no pages, so the question and act links are dropped.
                : QStringList{QStringLiteral(" [0]-[0] \"f\""), QStringLiteral(" [1]-[0] \"c\""),
                              QStringLiteral("  [100]-[0] \"t\"")};
        QCOMPARE(g.courses.getTree(false), courses);

        // A test over these values runs: extreme time limits, question counts and answer keys
        // are just numbers. (A question id 0 is never found, so that test has no steps.)
        auto process = TestingProcess::createTest(g, expected);
        QCOMPARE(process->stepCount(), expected != 0 ? 1 : 0);
        process->start();
        // TTL and started count in days, so a limit of 12 minutes gives 12 / 1,440 = 0.00833 days;
        // zero and negative limits give 4 / 24 days, four hours.
        const double allowed = process->TTL - process->started; // days
        QVERIFY(std::fabs(allowed - (expected > 0 ? double(expected) / 1440.0 : 4.0 / 24.0)) <
                1e-6);
        if (process->stepCount() == 1)
            process->answer(*process->stepAt(0), expected);
        process->stop(psCompleted);
        // With no steps the rate is 0; with one correct step it is 100.
        QCOMPARE(process->rate, expected != 0 ? 100.0f : 0.0f);
        QCOMPARE(process->attempts, 1);
        // A document id at either end of the range still makes a member name of 8 digits.
        QCOMPARE(Content::blobName(expected).size(), 19);
    }

    // --- deep trees ---------------------------------------------------------------------------

    void deepActTree()
    {
        // 100,000 act items each inside the one before, and a question citing the deepest.
        const int depth = 100000;
        // Item i names i - 1 as parent, so item 1 goes to the root and each later item nests one
        // level deeper; every thousandth item has SUBJ 2, the rest SUBJ 1.
        QByteArray body;
        // Each record is some 60 to 70 bytes, so reserving ahead avoids repeated growth of a
        // multi-megabyte buffer.
        body.reserve(depth * 64);
        for (int i = 1; i <= depth; ++i)
            body += "<DCT DCT_ID=\"" + QByteArray::number(i) + "\" PARENT_ID=\"" +
                    QByteArray::number(i - 1) + "\" FULLNAME=\"n" + QByteArray::number(i) +
                    "\" SUBJ=\"" + (i % 1000 == 0 ? "2" : "1") + "\"/>";
        body += "<QUESTION QST_ID=\"1\" OID=\"q\"/><Q2P QST_ID=\"1\" DCT_ID=\"" +
                QByteArray::number(depth) + "\"/>";
        const QString package =
            zipOf(QStringLiteral("deepdct"), {{QStringLiteral("index.xml"), indexOf(body)}});
        QElapsedTimer timer;
        timer.start();
        {
            Content g;
            g.open(package);
            // The deepest item sits at level 100,000, one per record, so no parent was lost on the
            // way down.
            QCOMPARE(g.findAct(depth)->level(), depth);
            QString path;
            // Only the hundred items with SUBJ 2, n1000 to n100000, appear in the act list; the
            // SUBJ 1 items are left out.
            for (int i = 1000; i <= depth; i += 1000)
                path += (path.isEmpty() ? QString() : QStringLiteral(" -- ")) +
                        QStringLiteral("n%1").arg(i);
            QCOMPARE(g.findQuestion(1)->data().asString(QStringLiteral("ACTLIST")),
                     QStringLiteral("<li>") + path + QStringLiteral("</li>"));

            // Walks, copies and sorts over the whole depth.
            IdList errors;
            errors.add(1);
            // Advice for a wrong answer to question 1 covers the whole chain, one node per level.
            auto advice = g.getAdvice(errors);
            QCOMPARE(advice->nodeCount(), depth);
            QCOMPARE(advice->getLast()->weight(), 1.0);
            // Each level has one child, so sorting by name leaves the chain as it is and the last
            // node is still item 100,000.
            g.DCT.namesSort();
            QCOMPARE(g.DCT.getLast()->id().toInt(), depth);
            QCOMPARE(g.DCT.nodeCount(), depth);
        } // and frees it
        qInfo("100,000 nested act items loaded, copied, sorted and freed in %lld ms",
              timer.elapsed());
        QVERIFY(timer.elapsed() < timeBound(15000));
    }

    void manyRecordsWithOneId()
    {
        // 20,000 categories that all name category 1 as their parent, 20,000 themes of one course
        // with one SECT_ID and 20,000 links to them: each lookup stays cheap, however many
        // records share an id, and the first record of an id wins.
        const int n = 20000;
        // One folder and one course that every theme and link below refer to.
        QByteArray body = "<COURSEFOLDER CFOLD_ID=\"1\" NAME=\"f\"/><COURSE COURSE_ID=\"1\" "
                          "CFOLD_ID=\"1\" NAME=\"c\"/>";
        // Each pass adds a category with id 1 naming 1 as parent, and a theme of course 1 with
        // SECT_ID 1.
        for (int i = 0; i < n; ++i)
            body += "<CAT CAT_ID=\"1\" PARENT_ID=\"1\" NAME=\"" + QByteArray::number(i) +
                    "\"/>"
                    "<COURSETHEME SECT_ID=\"1\" COURSE_ID=\"1\" NAME=\"" +
                    QByteArray::number(i) + "\" HAS_QUESTIONS=\"1\"/>";
        // Each link names theme 1 of course 1 and a distinct question id from 1 to 20,000.
        for (int i = 0; i < n; ++i)
            body += "<C2Q COURSE_ID=\"1\" SECT_ID=\"1\" QST_ID=\"" + QByteArray::number(i + 1) +
                    "\"/>"
                    "<QUESTION QST_ID=\"" +
                    QByteArray::number(i + 1) + "\" OID=\"q\"/>";
        const QString package =
            zipOf(QStringLiteral("oneid"), {{QStringLiteral("index.xml"), indexOf(body)}});
        QElapsedTimer timer;
        timer.start();
        Content g;
        g.open(package);
        qInfo("%d records sharing each id loaded in %lld ms", 3 * n, timer.elapsed());
        QVERIFY(timer.elapsed() < timeBound(5000));
        // The first CAT 1 has no earlier record of id 1 and is the only child of the root.
        QCOMPARE(g.docs.root()->childrenCount(), 1);
        QCOMPARE(g.docs.getFirst()->text(), QStringLiteral("0"));
        // All later categories resolve their parent to that first record, giving it 19,999
        // children.
        QCOMPARE(g.docs.getFirst()->childrenCount(), n - 1);
        LiveTreeNode* course = g.courses.find(tagItem, 1);
        // Every theme is still added to the course, 20,000 in all, though they share SECT_ID 1.
        QCOMPARE(course->childrenCount(), n);
        // All links go to the first theme with SECT_ID 1, and none to the second.
        QCOMPARE(course->children(0)->find(tagThemeQuestions, 1)->childrenCount(), n);
        QCOMPARE(course->children(1)->find(tagThemeQuestions, 1)->childrenCount(), 0);
    }

    // --- documents ----------------------------------------------------------------------------

    void brokenDocuments_data()
    {
        QTest::addColumn<QString>("package");
        QTest::addColumn<QString>("error"); // the start of the message; empty: no file, no error
        QTest::addColumn<int>("limitMB");

        // Enciphers plain bytes through in-memory buffers, the way a document blob is stored in a
        // package.
        auto blobOf = [](const QByteArray& plain, const QByteArray& key) {
            QByteArray in = plain, blob;
            QBuffer source(&in), target(&blob);
            source.open(QIODevice::ReadOnly);
            target.open(QIODevice::WriteOnly);
            encipherBlob(source, target, key);
            return blob;
        };
        const QByteArray index =
            indexOf("<CAT CAT_ID=\"1\" NAME=\"c\"/><DOC DOC_ID=\"7\" CAT_ID=\"1\" NAME=\"d\" "
                    "FILETYPE=\"TXT\"/>"
                    "<DOC DOC_ID=\"8\" CAT_ID=\"1\" NAME=\"good\" FILETYPE=\"TXT\"/>");
        // Document 8 always holds this blob, so each row can check that a good document still
        // opens after a bad one.
        const QByteArray goodBlob = blobOf("a good document", ContentKeys::blobPrefix());
        // A null array leaves out document 7's entry entirely; an empty but non-null one would add
        // an entry of zero bytes.
        auto packageWith = [&](const QString& name, const QByteArray& blob) {
            QList<QPair<QString, QByteArray>> entries{
                {QStringLiteral("index.xml"), index},
                {QStringLiteral("./Blob/00000008.blb"), goodBlob}};
            if (!blob.isNull())
                entries.append({QStringLiteral("./Blob/00000007.blb"), blob});
            // Stored uncompressed, so the blob bytes lie in the archive as written.
            return zipOf(name, entries, true);
        };
        const QString damaged = QStringLiteral("Файл документа поврежден: ");
        // What the archive says of document 7's entry.
        const QString blobError = QStringLiteral(
            "Файл обновления был поврежден при скачивании!\r\nПри извлечении ./Blob/00000007.blb "
            "произошла ошибка ");
        // 3,000 copies of the sentence, large enough that cutting the blob in half leaves a stream
        // cut mid-way.
        const QByteArray text =
            QByteArray("Текст документа, который не сжимается до нуля. ").repeated(3000);
        const QByteArray blob = blobOf(text, ContentKeys::blobPrefix());

        // A document without its blob entry opens nothing and raises no error.
        QTest::newRow("missing blob")
            << packageWith(QStringLiteral("doc-missing"), QByteArray()) << QString() << 0;
        {
            QByteArray bytes = readFile(packageWith(QStringLiteral("doc-crc"), blob));
            stateCrc(bytes, "./Blob/00000007.blb", 0x12345678);
            QTest::newRow("blob whose CRC does not match")
                << fileOf(QStringLiteral("doc-crc"), bytes)
                << blobError + QStringLiteral("контрольная сумма (CRC) не совпадает") << 0;
        }
        // Five bytes are shorter than the 11-byte salt, so the header itself is cut.
        QTest::newRow("blob shorter than its salt")
            << packageWith(QStringLiteral("doc-salt"), blob.left(5))
            << damaged + QStringLiteral("он короче заголовка") << 0;
        // The salt alone is whole but no data follows it.
        QTest::newRow("blob of its salt only")
            << packageWith(QStringLiteral("doc-salt-only"), blob.left(11))
            << damaged + QStringLiteral("данные обрываются") << 0;
        QTest::newRow("truncated blob")
            << packageWith(QStringLiteral("doc-cut"), blob.left(blob.size() / 2))
            << damaged + QStringLiteral("данные обрываются") << 0;
        // Deciphering with another prefix yields bytes that do not inflate.
        QTest::newRow("blob with a wrong key")
            << packageWith(QStringLiteral("doc-key"), blobOf(text, "another prefix"))
            << damaged + QStringLiteral("ошибка распаковки") << 0;
        // 3 << 20 is 3,145,728 bytes of 'z', over a limit of 2 MB (2,097,152 bytes).
        QTest::newRow("blob inflating beyond the extraction limit")
            << packageWith(QStringLiteral("doc-big"),
                           blobOf(QByteArray(3 << 20, 'z'), ContentKeys::blobPrefix()))
            << QStringLiteral("Не удалось записать файл документа: документ больше 2 МБ") << 2;
        {
            QByteArray bytes = readFile(
                zipOf(QStringLiteral("doc-bomb"),
                      {{QStringLiteral("index.xml"), index},
                       {QStringLiteral("./Blob/00000008.blb"), goodBlob},
                       {QStringLiteral("./Blob/00000007.blb"), QByteArray(8 << 20, '\0')}}));
            // The entry is compressed, as zipOf writes it by default, and now claims 64 bytes
            // while inflating to 8,388,608.
            stateSize(bytes, "./Blob/00000007.blb", 64);
            QTest::newRow("blob entry inflating beyond its stated size")
                << fileOf(QStringLiteral("doc-bomb"), bytes)
                << blobError + QStringLiteral("распакованные данные длиннее размера") << 0;
        }
    }

    void brokenDocuments()
    {
        QFETCH(QString, package);
        QFETCH(QString, error);
        QFETCH(int, limitMB);
        TempFiles::setFolder(TempFiles::folder()); // each row is a run of its own
        Content g;
        // The package is opened outside the snapshot, so images and files from the load are not
        // counted as the document's.
        g.open(package);
        int opened = 0;
        // Counts calls to the document opener instead of opening anything, so a failed document
        // must leave the count at 0.
        g.setDocumentOpener([&](const QString&, const QString&, const QString&) { ++opened; });
        const QSet<QString> before = entriesUnder(m_root.path());
        QString message;
        {
            // The limit covers only the call for document 7; document 8 opens below with it unset.
            const ScopedEnv limit("ZARVIC_EXTRACT_LIMIT_MB",
                                  limitMB ? QByteArray::number(limitMB) : QByteArray());
            try {
                g.openDoc(7, QString());
            } catch (const ZarvicError& e) {
                message = e.message();
            }
        }
        QVERIFY2(error.isEmpty() ? message.isEmpty() : message.startsWith(error),
                 qPrintable(message));
        QCOMPARE(opened, 0);
        // Neither a part of the document nor the copy of its blob stays behind.
        QCOMPARE(entriesUnder(m_root.path()) - before, QSet<QString>());

        // The next document opens.
        g.openDoc(8, QString());
        QCOMPARE(opened, 1);
        const QSet<QString> added = entriesUnder(m_root.path()) - before;
        // Exactly one new file, the document itself; the copy of its blob does not stay.
        QCOMPARE(added.size(), 1);
        QCOMPARE(readFile(*added.begin()), QByteArray("a good document"));
        // The document lands directly in the temporary-files folder, whose path ends with a slash.
        QCOMPARE(QFileInfo(*added.begin()).path() + QLatin1Char('/'), TempFiles::folder());
    }
};

// Runs the tests with a core application only, without a GUI.
QTEST_GUILESS_MAIN(TestMalformed)
#include "tst_malformed.moc"
