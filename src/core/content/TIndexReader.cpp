/*
 * Reads an XML index of an update package into the trees of TGlobal: courses, tests, the act
 * directory (DCT), questions and documents. read parses the text in place and reads the EXAM and
 * LOCATION settings. It then walks the top-level records once in document order. Each record finds
 * its parent through a TreeNodeIndex holding only nodes added before it, and each record is
 * removed after reading so memory is returned as the walk goes on. Afterwards read builds the act
 * list of every question and theme. Finally it copies each question's data into the course and
 * test nodes that refer to it. Unresolved references are reported through options.report and
 * either placed with a null parent or dropped.
 */
#include "TIndexReader.h"

#include "ContentKeys.h"
#include "ZarvicError.h"
#include "codec/ContentCipher.h"
#include "text/AnsiCodec.h"

#include <QCoreApplication>
#include <QSet>
#ifdef Q_OS_LINUX
#include <sys/mman.h>
#include <unistd.h>
#endif
#include <algorithm>
#include <cstring>

#include <pugixml.hpp>

namespace {
QString tr(const char* text)
{
    return QCoreApplication::translate("TGlobal", text);
}

// Drops characters up to and including the space at both ends.
QString trimmed(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Code units 0 to 32, control characters included, are stripped; an all-blank text gives an
    // empty string.
    while (begin < end && text[begin].unicode() <= 32)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

QString link(int docId, const QString& bookmark, const QString& text)
{
    QString href = QStringLiteral("doc://") + QString::number(docId);
    if (!bookmark.isEmpty())
        href += QLatin1Char('#') + bookmark;
    return QStringLiteral("<a href=\"") + href + QStringLiteral("\">") + text + QStringLiteral("</a>");
}

QString nodeText(const pugi::xml_node& node)
{
    // The text of an element: its text and CDATA children in order.
    QByteArray bytes;
    // Pieces are joined as bytes before one UTF-8 decode, so a character split across pieces still
    // decodes whole; comments and child elements are skipped.
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            bytes += child.value();
    }
    return QString::fromUtf8(bytes);
}

// "C2Q COURSE_ID=5 SECT_ID=7 QST_ID=9": the record with the values that identify it.
QString recordName(const pugi::xml_node& element)
{
    static const char* const keys[] = {"CFOLD_ID", "TFOLD_ID", "COURSE_ID", "TEST_ID", "SECT_ID", "QST_ID",
                                       "DCT_ID", "CAT_ID", "DOC_ID", "PARENT_ID"};
    QString name = QString::fromUtf8(element.name());
    for (const char* key : keys) {
        bool found = false;
        const QString value = TIndexReader::rawValue(element, key, &found);
        if (found)
            name += QLatin1Char(' ') + QLatin1String(key) + QLatin1Char('=') + value;
    }
    return name;
}

bool is(const pugi::xml_node& element, const char* name)
{
    return std::strcmp(element.name(), name) == 0;
}

// The index text as the record walk passes through it. The document is parsed in place, so the
// values of a record lie within its own span of the text; once the walk has moved past a span,
// nothing reads it again, and its memory pages are given back to the system (their contents
// become zeros). The pages stay mapped and are freed with the text. Opening a package holds the
// whole index in memory, and this keeps that copy from adding its full size to the peak.
class ReadText
{
public:
    explicit ReadText(QByteArray& text) : m_begin(text.data()), m_end(text.data() + text.size())
    {
        // Starting at the first page boundary inside the text means the partly used first page is
        // never released.
        m_released = alignUp(m_begin);
    }

    // Releases the whole pages before `position` (a pointer into the text) not released yet.
    void releaseBefore(const char* position)
    {
#ifdef Q_OS_LINUX
        if (position < m_begin || position > m_end)
            return;
        char* upTo = alignDown(position);
        // Pages are released only once at least kStep (1 MiB) of whole pages has been passed, so
        // madvise runs about once per mebibyte rather than once per record.
        if (upTo - m_released < kStep)
            return;
        madvise(m_released, size_t(upTo - m_released), MADV_DONTNEED);
        m_released = upTo;
#else
        Q_UNUSED(position);
#endif
    }

private:
    static constexpr qsizetype kStep = 1 << 20;
    static quintptr pageSize() { return quintptr(sysconf(_SC_PAGESIZE)); }
    static char* alignUp(char* p) { return reinterpret_cast<char*>((quintptr(p) + pageSize() - 1) & ~(pageSize() - 1)); }
    char* alignDown(const char* p) const
    {
        return reinterpret_cast<char*>(quintptr(p) & ~(pageSize() - 1));
    }

    char* m_begin;
    char* m_end;
    char* m_released;
};

// The bytes of a value as the document holds them, without a copy when the value is an
// attribute or a single text or CDATA child. Only non-empty values are given this way; an
// empty or missing value (size 0) is left to rawValue, which tells null from empty text.
struct RawBytes
{
    const char* data = nullptr;
    qsizetype size = 0;
};

RawBytes rawBytes(const pugi::xml_node& element, const char* name)
{
    const char* value = nullptr;
    // An attribute wins over a child element of the same name, as in rawValue.
    if (const pugi::xml_attribute attr = element.attribute(name)) {
        value = attr.value();
    } else if (const pugi::xml_node child = element.child(name)) {
        for (pugi::xml_node c = child.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_pcdata && c.type() != pugi::node_cdata)
                continue;
            if (value)
                return {}; // several pieces: rawValue joins them
            value = c.value();
        }
    }
    // An empty attribute or child also gives size 0, which sends the caller to rawValue.
    return value ? RawBytes{value, qsizetype(std::strlen(value))} : RawBytes{};
}

bool isAscii(const char* data, qsizetype size)
{
    for (qsizetype i = 0; i < size; ++i) {
        if (static_cast<unsigned char>(data[i]) >= 0x80)
            return false;
    }
    return true;
}

int unit(QChar c)
{
    return c.unicode();
}

int unit(char c)
{
    return static_cast<unsigned char>(c);
}

// Position of the first "&#" at or after `from`, or -1.
template <typename Char>
qsizetype findRef(const Char* text, qsizetype size, qsizetype from)
{
    for (qsizetype i = from; i + 1 < size; ++i) {
        if (unit(text[i]) == '&' && unit(text[i + 1]) == '#')
            return i;
    }
    return -1;
}

// The rule of TIndexReader::replaceCharRefs over any character type: appends the text with
// every "&#N;" (N = 0..31 in plain decimal, no leading zero) replaced to `out`. Returns false,
// leaving `out` alone, when the text has no "&#" at all.
template <typename Char, typename Out>
bool replaceRefs(const Char* text, qsizetype size, Out& out)
{
    qsizetype at = findRef(text, size, 0);
    if (at < 0)
        return false;
    out.reserve(size);
    qsizetype from = 0;
    while (at >= 0) {
        qsizetype p = at + 2;
        int value = -1;
        qsizetype digits = 0;
        // At most three digits are read, and a reference is replaced only when ';' follows them.
        // Only one digit, or two not starting with 0, count: "&#13;" becomes CR, while "&#013;",
        // "&#32;" and "&#1234;" stay as they are.
        while (p < size && digits < 3 && unit(text[p]) >= '0' && unit(text[p]) <= '9') {
            value = (value < 0 ? 0 : value * 10) + (unit(text[p]) - '0');
            ++p;
            ++digits;
        }
        const bool canonical = digits == 1 || (digits == 2 && unit(text[at + 2]) != '0');
        if (canonical && value <= 31 && p < size && unit(text[p]) == ';') {
            out.append(text + from, at - from);
            out.append(Char(char(value)));
            from = p + 1;
            at = findRef(text, size, from);
        } else {
            // A rejected reference is searched past by one character, so an "&#" starting inside
            // it is still found.
            at = findRef(text, size, at + 1);
        }
    }
    out.append(text + from, size - from);
    return true;
}
} // namespace

TIndexReader::TIndexReader(TGlobal& global, const TLoadOptions& options)
    : g(global), m_options(options), m_contentKey(ContentKeys::content())
{
    // Nodes already in the trees (an earlier index of the same package) stay findable.
    auto indexTree = [](TLiveTree& tree, TreeNodeIndex& index) {
        for (TLiveTreeNode* node = tree.GetFirst(); node; node = node->GetNext())
            index.add(node);
    };
    indexTree(g.Courses, m_courses);
    indexTree(g.Tests, m_tests);
    indexTree(g.DCT, m_dct);
    indexTree(g.Questions, m_questions);
    indexTree(g.Docs, m_docs);
}

QString TIndexReader::rawValue(const pugi::xml_node& element, const char* name, bool* found)
{
    if (const pugi::xml_attribute attr = element.attribute(name)) {
        if (found)
            *found = true;
        return QString::fromUtf8(attr.value());
    }
    if (const pugi::xml_node child = element.child(name)) {
        if (found)
            *found = true;
        return nodeText(child);
    }
    if (found)
        *found = false;
    return QString();
}

QString TIndexReader::replaceCharRefs(const QString& text)
{
    QString out;
    // With no "&#" in the text, the input is returned as it is.
    return replaceRefs(text.constData(), text.size(), out) ? out : text;
}

QString TIndexReader::text(const pugi::xml_node& element, const char* name)
{
    const RawBytes raw = rawBytes(element, name);
    // Size 0 covers missing, empty and multi-piece values; rawValue handles all three, joining
    // pieces.
    if (raw.size == 0)
        return replaceCharRefs(rawValue(element, name));
    return replaceCharRefs(QString::fromUtf8(raw.data, raw.size));
}

bool TIndexReader::parseInt(const QString& text, int& value)
{
    bool ok = false;
    // Surrounding whitespace is allowed and only decimal is read; on failure `value` is left
    // unchanged.
    const int v = text.trimmed().toInt(&ok, 10);
    if (!ok)
        return false;
    value = v;
    return true;
}

int TIndexReader::integer(const pugi::xml_node& element, const char* name)
{
    // Up to nine digits with an optional minus, the form every index writes, are read here;
    // anything else goes the general way.
    const RawBytes raw = rawBytes(element, name);
    const bool negative = raw.size > 0 && raw.data[0] == '-';
    const qsizetype digits = raw.size - (negative ? 1 : 0);
    // Nine digits stay below 2^31, so this loop cannot overflow: "-42" gives -42 at once. "+5", "
    // 7", "-" or a ten-digit value go to parseInt, and anything it rejects, a missing value
    // included, gives 0.
    if (digits >= 1 && digits <= 9) {
        int v = 0;
        qsizetype i = negative ? 1 : 0;
        for (; i < raw.size && raw.data[i] >= '0' && raw.data[i] <= '9'; ++i)
            v = v * 10 + (raw.data[i] - '0');
        if (i == raw.size)
            return negative ? -v : v;
    }
    int value = 0;
    return parseInt(rawValue(element, name), value) ? value : 0;
}

void TIndexReader::report(const QString& record, const QString& problem) const
{
    if (m_options.report)
        m_options.report(record, problem);
}

void TIndexReader::read(QByteArray& xml)
{
    pugi::xml_document doc;
    const unsigned flags = pugi::parse_default | pugi::parse_declaration | pugi::parse_pi | pugi::parse_comments |
                           pugi::parse_doctype;
    // Parsing in place leaves values as pointers into `xml`, so `xml` must outlive `doc`; the
    // reset below therefore comes before the buffer is dropped.
    const pugi::xml_parse_result result =
        doc.load_buffer_inplace(xml.data(), size_t(xml.size()), flags, pugi::encoding_utf8);
    const QString damaged = tr("Файл обновления был поврежден при скачивании или недостаточно памяти для загрузки "
                               "обновления!!!\r\n(%1)");
    if (!result)
        throw ZarvicError(damaged.arg(QStringLiteral("%1 (offset %2)")
                                          .arg(QString::fromUtf8(result.description()))
                                          .arg(qint64(result.offset))));
    // The document element is the second top-level node: the first is the XML declaration.
    const pugi::xml_node first = doc.first_child();
    pugi::xml_node root = first ? first.next_sibling() : pugi::xml_node();
    // Any other layout, such as a comment before the declaration or between it and the root, is
    // rejected as damaged.
    if (!first || first.type() != pugi::node_declaration || !root || root.type() != pugi::node_element)
        throw ZarvicError(damaged.arg(tr("указатель должен начинаться с объявления XML, за которым следует "
                                         "корневой элемент")));

    // EXAM and LOCATION are read before the walk; the walk later passes them to readRecord, where
    // they match no record type.
    readLocation(root);
    readExam(root);
    ReadText consumed(xml);
    for (pugi::xml_node element = root.first_child(); element;) {
        // The next sibling is taken before remove_child drops the current node.
        const pugi::xml_node next = element.next_sibling();
        if (element.type() == pugi::node_element) {
            // The element name points into the text at the record's start, so everything before it
            // belongs to records already read.
            consumed.releaseBefore(element.name());
            readRecord(element);
        }
        // Each record is read once. Dropping it gives the parser's memory back page by page as
        // the walk goes on, and the trees grow into it instead of beside it.
        root.remove_child(element);
        element = next;
    }
    // Every value has been copied out: the document and the text go before the act lists and
    // the question copies are built.
    doc.reset();
    xml = QByteArray();
    // Only acts and questions are looked up from here on.
    m_courses.clear();
    m_tests.clear();
    m_docs.clear();
    // Act lists must exist before questions are copied, since resolveCourseAndTestQuestions copies
    // each question's data, ACTLIST included, into course and test nodes.
    buildQuestionActLists();
    resolveCourseAndTestQuestions();
}

void TIndexReader::readLocation(const pugi::xml_node& root)
{
    const pugi::xml_node location = root.child("LOCATION");
    if (!location)
        return;
    // The descriptor text is turned back into 8-bit bytes through AnsiCodec before it is
    // deciphered.
    const QByteArray data = AnsiCodec::fromUnicode(replaceCharRefs(nodeText(location)));
    // In tolerant mode a failed decipher is reported, and the text it produced is still merged
    // into Config, so loading goes on.
    if (m_options.tolerant) {
        QString text, error;
        const bool ok = DecipherTextChecked(data, ContentKeys::descriptor(), ContentKeys::kDescriptorChaos, text, error);
        if (!ok)
            report(QStringLiteral("LOCATION"), tr("описание содержимого не расшифровывается: %1").arg(error));
        g.Config.MergeText(text);
        return;
    }
    g.Config.SetAsString(data, ContentKeys::descriptor());
}

void TIndexReader::readExam(const pugi::xml_node& root)
{
    const pugi::xml_node exam = root.child("EXAM");
    if (!exam) {
        // Without an EXAM element, fixed values are set: course method, skipping and hints on,
        // zero time limit and question count, three attempts, no random order, scale basis 2 and
        // poor 50.
        g.ExamMethod = etCourse;
        g.TrainingConditions.Skipping = true;
        g.TrainingConditions.Hints = true;
        g.TestingConditions.TimeLimit = 0;
        g.TestingConditions.Questions = 0;
        g.TestingConditions.Attempts = 3;
        g.TestingConditions.Skipping = true;
        g.TestingConditions.Random = false;
        g.Scale.Basis = 2;
        g.Scale.Poor = 50;
        return;
    }
    // Only the low byte of EXAM_METHOD is kept before the cast; missing values read as 0.
    g.ExamMethod = TExamType(std::uint8_t(integer(exam, "EXAM_METHOD") & 0xFF));
    g.TrainingConditions.Skipping = integer(exam, "TRAINING_SKIPPING") != 0;
    g.TrainingConditions.Hints = integer(exam, "TRAINING_HINTS") != 0;
    g.TestingConditions.TimeLimit = integer(exam, "TESTING_TIMELIMIT");
    g.TestingConditions.Questions = integer(exam, "TESTING_QUESTIONS");
    g.TestingConditions.Attempts = integer(exam, "TESTING_ATTEMPS");
    g.TestingConditions.Skipping = integer(exam, "TESTING_SKIPPING") != 0;
    g.TestingConditions.Random = integer(exam, "TESTING_RANDOM") != 0;
    g.Scale.Basis = integer(exam, "SCALE_BASIS");
    g.Scale.Poor = integer(exam, "SCALE_POOR");
    g.Scale.Good = integer(exam, "SCALE_GOOD");
    g.Scale.Excellent = integer(exam, "SCALE_EXCL");
}

QString TIndexReader::enciphered(const pugi::xml_node& element, const char* name)
{
    if (!m_options.tolerant) {
        // A value in Base64 with "&#13;&#10;" line breaks, as packages hold them, goes to the
        // decipherer as bytes; the result is what DecipherField gives for its text.
        const RawBytes raw = rawBytes(element, name);
        // Non-tolerant ASCII values skip the QString round trip. When the value has character
        // references, they are replaced in a byte copy. With none, the document's own bytes are
        // deciphered without a copy; they stay valid while doc lives.
        if (raw.size > 0 && isAscii(raw.data, raw.size)) {
            QByteArray replaced;
            if (replaceRefs(raw.data, raw.size, replaced))
                return DecipherText(replaced, m_contentKey, ContentKeys::kContentChaos);
            return DecipherText(QByteArray::fromRawData(raw.data, raw.size), m_contentKey, ContentKeys::kContentChaos);
        }
    }
    // Other values go through text: non-ASCII, multi-piece, empty or missing ones, and every value
    // in tolerant mode. An empty value is returned without deciphering.
    const QString value = text(element, name);
    if (value.isEmpty())
        return value;
    if (!m_options.tolerant)
        return DecipherField(value);
    QString plain, error;
    // Tolerant mode reports a failed field together with its record, and still returns what was
    // deciphered.
    if (!DecipherTextChecked(value.toLatin1(), m_contentKey, ContentKeys::kContentChaos, plain, error))
        report(recordName(element), tr("поле %1 не расшифровывается: %2").arg(QLatin1String(name), error));
    return plain;
}

TLiveTreeNode* TIndexReader::addNode(TLiveTree& tree, TreeNodeIndex& index, TLiveTreeNode* parent, int tag, int id)
{
    // Each node goes into the index at once, so later records in the same walk can find it as a
    // parent.
    TLiveTreeNode* node = tree.AddChild(parent);
    node->SetTag(tag);
    node->SetId(id);
    index.add(node);
    return node;
}

void TIndexReader::readRecord(const pugi::xml_node& e)
{
    const QString OID = QStringLiteral("OID"), NAME = QStringLiteral("NAME"), NOTES = QStringLiteral("NOTES"),
                  AUTHOR = QStringLiteral("AUTHOR");
    auto rehomed = [&](int parentId, const QString& what) {
        // Only a nonzero parent id is reported; the record is still added with a null parent.
        if (parentId != 0 && m_options.report)
            report(recordName(e), tr("%1 %2 не найдена раньше в указателе; запись помещена на верхний уровень")
                                      .arg(what)
                                      .arg(parentId));
    };
    auto dropped = [&](const QString& why) {
        if (m_options.report)
            report(recordName(e), tr("%1; запись пропущена").arg(why));
    };

    // Records are matched by element name, and other names are ignored. Each record finds its
    // parent only among nodes added before it, so a parent must come before its children in the
    // index.
    if (is(e, "COURSEFOLDER") || is(e, "TESTFOLDER")) {
        const bool course = is(e, "COURSEFOLDER");
        TLiveTree& tree = course ? g.Courses : g.Tests;
        TreeNodeIndex& index = course ? m_courses : m_tests;
        const int parentId = integer(e, "PARENT_ID");
        TLiveTreeNode* parent = index.find(tree.Root(), tagFolder, parentId);
        if (!parent)
            rehomed(parentId, tr("папка"));
        TLiveTreeNode* node = addNode(tree, index, parent, tagFolder, integer(e, course ? "CFOLD_ID" : "TFOLD_ID"));
        node->SetText(text(e, "NAME"));
    } else if (is(e, "COURSE")) {
        const int folderId = integer(e, "CFOLD_ID");
        TLiveTreeNode* parent = m_courses.find(g.Courses.Root(), tagFolder, folderId);
        if (!parent)
            rehomed(folderId, tr("папка курсов"));
        TLiveTreeNode* node = addNode(g.Courses, m_courses, parent, tagItem, integer(e, "COURSE_ID"));
        node->SetText(text(e, "NAME"));
        TDataBinding& d = node->Data();
        d.SetValue(OID, text(e, "OID"));
        d.SetValue(NAME, text(e, "NAME"));
        d.SetValue(NOTES, text(e, "NOTES"));
        d.SetValue(QStringLiteral("INTRO"), text(e, "INTRO"));
        d.SetValue(AUTHOR, text(e, "AUTHOR"));
    } else if (is(e, "TEST")) {
        const int folderId = integer(e, "TFOLD_ID");
        TLiveTreeNode* parent = m_tests.find(g.Tests.Root(), tagFolder, folderId);
        if (!parent)
            rehomed(folderId, tr("папка тестов"));
        TLiveTreeNode* node = addNode(g.Tests, m_tests, parent, tagItem, integer(e, "TEST_ID"));
        node->SetText(text(e, "NAME"));
        TDataBinding& d = node->Data();
        d.SetValue(OID, text(e, "OID"));
        d.SetValue(NAME, text(e, "NAME"));
        d.SetValue(NOTES, text(e, "NOTES"));
        d.SetValue(AUTHOR, text(e, "AUTHOR"));
    } else if (is(e, "COURSETHEME")) {
        const int courseId = integer(e, "COURSE_ID");
        TLiveTreeNode* course = m_courses.find(g.Courses.Root(), tagItem, courseId);
        if (!course)
            return dropped(tr("курс %1 не найден раньше в указателе").arg(courseId));
        const int sectId = integer(e, "SECT_ID");
        // The theme and all its parts (intro, question list, act list, outro) share SECT_ID as id
        // and differ by tag, which is how C2Q and C2P find their list by theme, tag and SECT_ID.
        TLiveTreeNode* theme = addNode(g.Courses, m_courses, course, tagTheme, sectId);
        theme->SetText(text(e, "NAME"));
        if (integer(e, "HAS_INTRO") != 0) {
            TLiveTreeNode* intro = addNode(g.Courses, m_courses, theme, tagThemeIntro, sectId);
            intro->SetText(tr("Вводное слово"));
            intro->Data().SetValue(QStringLiteral("BODY"), enciphered(e, "INTRO"));
        }
        if (integer(e, "HAS_QUESTIONS") != 0)
            addNode(g.Courses, m_courses, theme, tagThemeQuestions, sectId)->SetText(tr("Вопросы обучения"));
        int hasProps = 0;
        // HAS_PROPS is read only as an attribute, not as a child element; a non-numeric value
        // leaves 0.
        if (const pugi::xml_attribute attr = e.attribute("HAS_PROPS"))
            parseInt(QString::fromUtf8(attr.value()), hasProps);
        if (hasProps != 0)
            addNode(g.Courses, m_courses, theme, tagThemeActs, sectId)->SetText(tr("Список нормативных актов"));
        if (integer(e, "HAS_OUTRO") != 0) {
            TLiveTreeNode* outro = addNode(g.Courses, m_courses, theme, tagThemeOutro, sectId);
            outro->SetText(tr("Заключение"));
            outro->Data().SetValue(QStringLiteral("BODY"), enciphered(e, "OUTRO"));
        }
    } else if (is(e, "TESTSECTION")) {
        const int testId = integer(e, "TEST_ID");
        TLiveTreeNode* test = m_tests.find(g.Tests.Root(), tagItem, testId);
        if (!test)
            return dropped(tr("тест %1 не найден раньше в указателе").arg(testId));
        addNode(g.Tests, m_tests, test, tagTheme, integer(e, "SECT_ID"))->SetText(text(e, "NAME"));
    } else if (is(e, "C2Q") || is(e, "C2P")) {
        const bool question = is(e, "C2Q");
        const int courseId = integer(e, "COURSE_ID");
        const int sectId = integer(e, "SECT_ID");
        // All three lookups run first, and the first missing level, in the order course, theme,
        // list, is the one reported.
        TLiveTreeNode* course = m_courses.find(g.Courses.Root(), tagItem, courseId);
        TLiveTreeNode* theme = course ? m_courses.find(course, tagTheme, sectId) : nullptr;
        TLiveTreeNode* list = theme ? m_courses.find(theme, question ? tagThemeQuestions : tagThemeActs, sectId) : nullptr;
        if (!course)
            return dropped(tr("курс %1 не найден раньше в указателе").arg(courseId));
        if (!theme)
            return dropped(tr("тема %1 курса %2 не найдена раньше в указателе").arg(sectId).arg(courseId));
        if (!list)
            return dropped(question ? tr("у темы %1 нет списка вопросов (HAS_QUESTIONS)").arg(sectId)
                                    : tr("у темы %1 нет списка актов (атрибут HAS_PROPS)").arg(sectId));
        if (question) {
            addNode(g.Courses, m_courses, list, tagQuestion, integer(e, "QST_ID"));
        } else {
            TLiveTreeNode* ref = addNode(g.Courses, m_courses, list, tagActReference, integer(e, "DCT_ID"));
            ref->Data().SetValue(QStringLiteral("ARTICLE"), text(e, "ARTICLE"));
        }
    } else if (is(e, "T2Q")) {
        const int testId = integer(e, "TEST_ID");
        TLiveTreeNode* test = m_tests.find(g.Tests.Root(), tagItem, testId);
        if (!test)
            return dropped(tr("тест %1 не найден раньше в указателе").arg(testId));
        const int sectId = integer(e, "SECT_ID");
        TLiveTreeNode* section = m_tests.find(test, tagTheme, sectId);
        // A missing section sends the question to section 0, which is created once per test under
        // a fixed name and found again after creation.
        if (!section) {
            report(recordName(e), tr("раздел %1 теста %2 не найден; вопрос помещен в раздел \"Вне аналитики\"")
                                      .arg(sectId)
                                      .arg(testId));
            section = m_tests.find(test, tagTheme, 0);
            if (!section)
                addNode(g.Tests, m_tests, test, tagTheme, 0)->SetText(tr("Вне аналитики"));
            section = m_tests.find(test, tagTheme, 0);
        }
        addNode(g.Tests, m_tests, section, tagQuestion, integer(e, "QST_ID"));
    } else if (is(e, "QUESTION")) {
        const int id = integer(e, "QST_ID");
        // Questions are top-level tagFolder nodes keyed by QST_ID. C2Q and T2Q nodes hold only the
        // id until resolveCourseAndTestQuestions copies text and data into them.
        TLiveTreeNode* node = addNode(g.Questions, m_questions, nullptr, tagFolder, id);
        const QString oid = text(e, "OID");
        node->SetText(oid);
        TDataBinding& d = node->Data();
        d.Reserve(8); // the seven values and the act list added after the walk
        d.SetValue(OID, oid);
        d.SetValue(QStringLiteral("QUESTION"), enciphered(e, "QUESTION"));
        d.SetValue(QStringLiteral("SLIDE"), enciphered(e, "SLIDE"));
        d.SetValue(QStringLiteral("SLIDE_HINT"), enciphered(e, "SLIDE_HINT"));
        d.SetValue(QStringLiteral("SOLUTION"), enciphered(e, "SOLUTION"));
        d.SetValue(QStringLiteral("ANSWER"), integer(e, "ANSWER"));
        d.SetValue(AUTHOR, text(e, "AUTHOR"));
    } else if (is(e, "Q2P")) {
        const int qstId = integer(e, "QST_ID");
        TLiveTreeNode* question = m_questions.find(g.Questions.Root(), tagFolder, qstId);
        if (!question)
            return dropped(tr("вопрос %1 не найден раньше в указателе").arg(qstId));
        // Each act reference is a tagItem child holding the DCT id, with the article text as its
        // node text.
        TLiveTreeNode* ref = addNode(g.Questions, m_questions, question, tagItem, integer(e, "DCT_ID"));
        ref->SetText(text(e, "ARTICLE"));
    } else if (is(e, "DCT")) {
        const int parentId = integer(e, "PARENT_ID");
        TLiveTreeNode* parent = m_dct.find(g.DCT.Root(), tagFolder, parentId);
        if (!parent)
            rehomed(parentId, tr("статья справочника актов"));
        TLiveTreeNode* node = addNode(g.DCT, m_dct, parent, tagFolder, integer(e, "DCT_ID"));
        const QString name = text(e, "NAME");
        const QString fullName = text(e, "FULLNAME");
        // The node shows NAME, or FULLNAME when NAME is empty; both are kept in the data.
        node->SetText(name.isEmpty() ? fullName : name);
        TDataBinding& d = node->Data();
        d.SetValue(NAME, name);
        d.SetValue(QStringLiteral("FULLNAME"), fullName);
        d.SetValue(QStringLiteral("TYPE"), integer(e, "TYPE"));
        d.SetValue(QStringLiteral("SUBJ"), integer(e, "SUBJ"));
        d.SetValue(QStringLiteral("DOC_ID"), integer(e, "DOC_ID"));
        d.SetValue(QStringLiteral("BOOKMARK"), text(e, "BOOKMARK"));
    } else if (is(e, "CAT")) {
        const int parentId = integer(e, "PARENT_ID");
        TLiveTreeNode* parent = m_docs.find(g.Docs.Root(), tagFolder, parentId);
        if (!parent)
            rehomed(parentId, tr("категория"));
        addNode(g.Docs, m_docs, parent, tagFolder, integer(e, "CAT_ID"))->SetText(text(e, "NAME"));
    } else if (is(e, "DOC")) {
        const int catId = integer(e, "CAT_ID");
        TLiveTreeNode* parent = m_docs.find(g.Docs.Root(), tagFolder, catId);
        if (!parent)
            rehomed(catId, tr("категория"));
        TLiveTreeNode* node = addNode(g.Docs, m_docs, parent, tagItem, integer(e, "DOC_ID"));
        node->SetText(text(e, "NAME"));
        TDataBinding& d = node->Data();
        for (const char* name : {"OID", "NAME", "FULLNAME", "ANNOTATION", "ISSUER", "AUTHOR", "FILETYPE"})
            d.SetValue(QLatin1String(name), text(e, name));
    }
}

// --- act lists ----------------------------------------------------------------------------

void TIndexReader::clearMarks()
{
    // Only nodes marked since the last clear are reset, so each question costs its own marks
    // rather than a walk over the whole act tree.
    for (TLiveTreeNode* node : m_marked)
        node->SetUsed(false);
    m_marked.clear();
}

void TIndexReader::markUsed(TLiveTreeNode* item)
{
    item->SetUsed(true);
    // Only the item itself is flagged Used, but it and each ancestor below the root go into
    // m_marked, so one node can appear there several times.
    for (TLiveTreeNode* node = item; node && node->Parent(); node = node->Parent())
        m_marked.push_back(node);
}

std::vector<TLiveTreeNode*> TIndexReader::usedInOrder()
{
    std::vector<TLiveTreeNode*> nodes = m_marked;
    // Sorting by preorder position from m_dctOrder puts nodes in act-tree order; copies of the
    // same node then sit side by side, and unique leaves one of each.
    std::sort(nodes.begin(), nodes.end(),
              [&](TLiveTreeNode* a, TLiveTreeNode* b) { return m_dctOrder.value(a) < m_dctOrder.value(b); });
    nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
    return nodes;
}

QString TIndexReader::path(TLiveTreeNode* item) const
{
    QStringList parts;
    // Only levels with SUBJ 2 or 3 contribute, root first. An item with SUBJ 3 under a SUBJ 1
    // parent under a SUBJ 2 grandparent gives the grandparent's and the item's full names joined
    // by " -- ".
    for (TLiveTreeNode* node = item; node && node->Parent(); node = node->Parent()) {
        const int subj = node->Data().AsInteger(QStringLiteral("SUBJ"));
        if (subj == 2 || subj == 3)
            parts.prepend(node->Data().AsString(QStringLiteral("FULLNAME")));
    }
    return parts.join(QStringLiteral(" -- "));
}

void TIndexReader::buildQuestionActLists()
{
    m_dctOrder.clear();
    int order = 0;
    for (TLiveTreeNode* node = g.DCT.GetFirst(); node; node = node->GetNext())
        m_dctOrder.insert(node, order++);
    g.DCT.MarkAllUnused();
    m_marked.clear();

    const QString ARTICLE = QStringLiteral("ARTICLE"), SUBJ = QStringLiteral("SUBJ"), DOC_ID = QStringLiteral("DOC_ID");
    for (TLiveTreeNode* q = g.Questions.GetFirst(); q; q = q->GetNextSibling()) {
        clearMarks();
        QSet<int> direct;
        // direct keeps the ids of the question's own references, so ancestors pulled in by
        // markUsed stay out of the list.
        for (int i = 0; i < q->ChildrenCount(); ++i) {
            TLiveTreeNode* ref = q->Children(i);
            if (ref->Tag() == tagItem)
                direct.insert(ref->Id().toInt());
            TLiveTreeNode* item = m_dct.find(g.DCT.Root(), tagFolder, ref->Id());
            if (!item) {
                report(QStringLiteral("Q2P QST_ID=%1 DCT_ID=%2").arg(q->Id().toInt()).arg(ref->Id().toInt()),
                       tr("статья справочника актов %1 не найдена; ссылка пропущена").arg(ref->Id().toInt()));
                continue;
            }
            markUsed(item);
            // The article is stored on the shared DCT node and read back below, before the next
            // question overwrites it.
            item->Data().SetValue(ARTICLE, ref->Text());
        }
        QString list;
        for (TLiveTreeNode* item : usedInOrder()) {
            const int subj = item->Data().AsInteger(SUBJ);
            // The list holds directly referenced items with SUBJ 2 or 3, in act-tree order. Each
            // entry is path plus article, linked to its document when DOC_ID is nonzero, and the
            // entries are joined as <li> lines with CR LF.
            if ((subj != 2 && subj != 3) || !direct.contains(item->Id().toInt()))
                continue;
            QString s = trimmed(path(item) + QLatin1Char(' ') + item->Data().AsString(ARTICLE));
            const int docId = item->Data().AsInteger(DOC_ID);
            if (docId != 0)
                s = link(docId, item->Data().AsString(QStringLiteral("BOOKMARK")), s);
            if (!list.isEmpty())
                list += QLatin1String("\r\n");
            list += QStringLiteral("<li>") + s + QStringLiteral("</li>");
        }
        q->Data().SetValue(QStringLiteral("ACTLIST"), list);
    }
}

void TIndexReader::buildThemeActList(TLiveTreeNode* acts)
{
    const QString ARTICLE = QStringLiteral("ARTICLE"), DOC_ID = QStringLiteral("DOC_ID"),
                  BOOKMARK = QStringLiteral("BOOKMARK");
    clearMarks();
    QSet<int> direct;
    for (int i = 0; i < acts->ChildrenCount(); ++i) {
        TLiveTreeNode* ref = acts->Children(i);
        if (ref->Tag() == tagActReference)
            direct.insert(ref->Id().toInt());
        TLiveTreeNode* item = m_dct.find(g.DCT.Root(), tagFolder, ref->Id());
        if (!item) {
            report(QStringLiteral("C2P SECT_ID=%1 DCT_ID=%2").arg(acts->Id().toInt()).arg(ref->Id().toInt()),
                   tr("статья справочника актов %1 не найдена; ссылка пропущена").arg(ref->Id().toInt()));
            continue;
        }
        markUsed(item);
        item->Data().SetValue(ARTICLE, ref->Data().GetValue(ARTICLE));
    }
    QString list;
    for (TLiveTreeNode* item : usedInOrder()) {
        // Unlike question lists, only SUBJ 2 items are listed; their Used children, which are the
        // ones referenced directly, become the pieces.
        if (item->Data().AsInteger(QStringLiteral("SUBJ")) != 2 || !direct.contains(item->Id().toInt()))
            continue;
        const int itemDoc = item->Data().AsInteger(DOC_ID);
        QStringList pieces;
        for (int i = 0; i < item->ChildrenCount(); ++i) {
            TLiveTreeNode* child = item->Children(i);
            if (!child->Used())
                continue;
            const int childDoc = child->Data().AsInteger(DOC_ID);
            // A child with a document links to that document when it has no bookmark, and
            // otherwise to the item's document at the child's bookmark.
            if (childDoc != 0) {
                const QString bookmark = child->Data().AsString(BOOKMARK);
                pieces.append(bookmark.isEmpty() ? link(childDoc, QString(), child->Text())
                                                 : link(itemDoc, bookmark, child->Text()));
            } else {
                pieces.append(child->Text());
            }
        }
        QString s = trimmed(path(item) + QLatin1Char(' ') + pieces.join(QStringLiteral("; ")));
        if (itemDoc != 0)
            s = link(itemDoc, item->Data().AsString(BOOKMARK), s);
        if (!list.isEmpty())
            list += QLatin1String("\r\n");
        list += QStringLiteral("<li>") + s + QStringLiteral("</li>");
    }
    acts->Data().SetValue(QStringLiteral("ACTLIST"), list);
}

void TIndexReader::resolveCourseAndTestQuestions()
{
    auto resolve = [&](TLiveTree& tree, bool course) {
        // Nodes are collected before any change, since missing questions are deleted afterwards
        // and the walk must not run over a changing tree.
        std::vector<TLiveTreeNode*> work;
        for (TLiveTreeNode* node = tree.GetFirst(); node; node = node->GetNext()) {
            if (node->Tag() == tagQuestion || (course && node->Tag() == tagThemeActs))
                work.push_back(node);
        }
        QSet<TLiveTreeNode*> missing;
        for (TLiveTreeNode* node : work) {
            if (node->Tag() == tagThemeActs) {
                buildThemeActList(node);
                continue;
            }
            TLiveTreeNode* question = m_questions.find(g.Questions.Root(), tagFolder, node->Id());
            if (!question) {
                // For a course question the chain is list, theme, course, so the course id is
                // three levels up; for a test question it is section, test, two levels up.
                report(QStringLiteral("%1=%2 SECT_ID=%3 QST_ID=%4")
                           .arg(course ? QStringLiteral("C2Q COURSE_ID") : QStringLiteral("T2Q TEST_ID"))
                           .arg(node->Parent() && node->Parent()->Parent()
                                    ? (course ? node->Parent()->Parent()->Parent()->Id().toInt()
                                              : node->Parent()->Parent()->Id().toInt())
                                    : 0)
                           .arg(node->Parent() ? node->Parent()->Id().toInt() : 0)
                           .arg(node->Id().toInt()),
                       tr("вопрос %1 не определен в указателе; вопрос удален").arg(node->Id().toInt()));
                missing.insert(node);
                continue;
            }
            node->SetText(question->Text());
            node->Data().Assign(question->Data());
        }
        // Missing nodes are deleted per parent after the loop, so no pointer in work is used once
        // its node is gone.
        if (!missing.isEmpty()) {
            QSet<TLiveTreeNode*> parents;
            for (TLiveTreeNode* node : std::as_const(missing))
                parents.insert(node->Parent());
            for (TLiveTreeNode* parent : std::as_const(parents))
                parent->DeleteChildrenIf([&](TLiveTreeNode* child) { return missing.contains(child); });
        }
    };
    resolve(g.Courses, true);
    resolve(g.Tests, false);
}
