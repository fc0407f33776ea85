/*
 * Reads one package index, an XML text, into the Content's trees and settings. read checks and
 * parses the text in place, reads the LOCATION descriptor into config and EXAM into the
 * examination settings, then walks the document element's children in order, one record each. Each
 * record is attached under a node it must already have met, found by tag and id through a
 * TreeNodeIndex kept per tree; a record whose parent is missing is either moved to the top level
 * or dropped, and both cases are reported. Enciphered values come from a FieldDecipherer started
 * before the walk, or are deciphered in place. Every deciphered text counts against the package's
 * text limit.
 */
#include "core/package/IndexReader.h"

#include "core/base/ZarvicError.h"
#include "core/codec/ContentCipher.h"
#include "core/package/FieldDecipherer.h"
#include "core/package/IndexText.h"
#include "core/package/IndexValues.h"
#include "core/settings/ContentKeys.h"
#include "core/settings/ProgramSettings.h"
#include "core/text/AnsiCodec.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstring>
#include <thread>

#include <pugixml.hpp>

namespace zarvic::core {

namespace {
QString tr(const char* text)
{
    return QCoreApplication::translate("Content", text);
}

// Only text and CDATA children are joined, so comments and nested elements inside the value are
// ignored.
QString nodeText(const pugi::xml_node& node)
{
    // The text of an element: its text and CDATA children in order.
    QByteArray bytes;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            bytes += child.value();
    }
    return IndexValues::toText(bytes);
}

// "C2Q COURSE_ID=5 SECT_ID=7 QST_ID=9": the record with the values that identify it.
QString recordName(const pugi::xml_node& element)
{
    // Keys the record lacks are left out of the name. Values are shown as written, before
    // character references are replaced.
    static const char* const keys[] = {"CFOLD_ID", "TFOLD_ID", "COURSE_ID", "TEST_ID", "SECT_ID",
                                       "QST_ID",   "DCT_ID",   "CAT_ID",    "DOC_ID",  "PARENT_ID"};
    QString name = QString::fromUtf8(element.name());
    for (const char* key : keys) {
        bool found = false;
        const QString value = IndexReader::rawValue(element, key, &found);
        if (found)
            name += QLatin1Char(' ') + QLatin1String(key) + QLatin1Char('=') + value;
    }
    return name;
}

bool is(const pugi::xml_node& element, const char* name)
{
    return std::strcmp(element.name(), name) == 0;
}

} // namespace

// textBefore is the text already counted for earlier indexes of the package, so the text limit
// covers the whole package.
IndexReader::IndexReader(Content& global, const LoadOptions& options, qint64 textBefore)
    : m_content(global), m_options(options), m_contentKey(ContentKeys::content()),
      m_fieldLimit(ProgramSettings::fieldTextLimit()),
      m_textLimit(ProgramSettings::packageTextLimit()), m_textBytes(textBefore)
{
    // Nodes already in the trees (an earlier index of the same package) stay findable.
    auto indexTree = [](LiveTree& tree, TreeNodeIndex& index) {
        for (LiveTreeNode* node = tree.getFirst(); node; node = node->getNext())
            index.add(node);
    };
    indexTree(m_content.courses, m_courses);
    indexTree(m_content.tests, m_tests);
    indexTree(m_content.DCT, m_dct);
    indexTree(m_content.questions, m_questions);
    indexTree(m_content.docs, m_docs);
}

// An attribute wins over a child element of the same name. `found` tells a missing value from an
// empty one, since both return an empty string.
QString IndexReader::rawValue(const pugi::xml_node& element, const char* name, bool* found)
{
    if (const pugi::xml_attribute attr = element.attribute(name)) {
        if (found)
            *found = true;
        return IndexValues::toText(attr.value());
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

QString IndexReader::replaceCharRefs(const QString& text)
{
    QString out;
    // When nothing is replaced, the text is returned as it came.
    return IndexValues::replaceCharRefs(text.constData(), text.size(), out) ? out : text;
}

QString IndexReader::text(const pugi::xml_node& element, const char* name)
{
    // When IndexValues::bytes gives no bytes, the value is read again through the slower rawValue
    // path.
    const IndexValues::Bytes raw = IndexValues::bytes(element, name);
    if (raw.size == 0)
        return replaceCharRefs(rawValue(element, name));
    return replaceCharRefs(IndexValues::toText(raw.data, raw.size));
}

bool IndexReader::parseInt(const QString& text, int& value)
{
    bool ok = false;
    // Leading and trailing spaces are allowed. On failure, `value` keeps what it held.
    const int v = text.trimmed().toInt(&ok, 10);
    if (!ok)
        return false;
    value = v;
    return true;
}

int IndexReader::integer(const pugi::xml_node& element, const char* name)
{
    // Up to nine digits with an optional minus, the form every index writes, are read here;
    // anything else goes the general way.
    const IndexValues::Bytes raw = IndexValues::bytes(element, name);
    const bool negative = raw.size > 0 && raw.data[0] == '-';
    const qsizetype digits = raw.size - (negative ? 1 : 0);
    // Nine digits always fit in an int, so the fast loop cannot overflow. "-123" gives -123 here,
    // while " 42", "12a", "" or ten digits take the general path. There " 42" still gives 42, and
    // anything unparsable gives 0.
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

void IndexReader::report(const QString& record, const QString& problem) const
{
    // Without a callback, problems go unreported.
    if (m_options.report)
        m_options.report(record, problem);
}

ZarvicError IndexReader::damaged(const QString& detail)
{
    return ZarvicError(
        tr("Файл обновления был поврежден при скачивании или недостаточно памяти для загрузки "
           "обновления!!!\r\n(%1)")
            .arg(detail));
}

// `xml` is parsed in place, and the decipherer's fields point into it, so it is emptied only after
// both the document and the decipherer are gone.
void IndexReader::read(QByteArray& xml)
{
    // The parser does not check characters: an index with one that XML 1.0 does not allow is
    // not well-formed, and is refused like any other.
    if (const qsizetype bad = IndexValues::firstNonXmlChar(xml.constData(), xml.size()); bad >= 0)
        throw damaged(tr("недопустимый в XML символ (offset %1)").arg(bad));
    pugi::xml_document doc;
    // The declaration must be kept as a node for the check below, which requires it to be the
    // first top-level node.
    const unsigned flags = pugi::parse_default | pugi::parse_declaration | pugi::parse_pi |
                           pugi::parse_comments | pugi::parse_doctype;
    const pugi::xml_parse_result result =
        doc.load_buffer_inplace(xml.data(), size_t(xml.size()), flags, pugi::encoding_utf8);
    if (!result)
        throw damaged(QStringLiteral("%1 (offset %2)")
                          .arg(QString::fromUtf8(result.description()))
                          .arg(qint64(result.offset)));
    if (IndexValues::nestsDeeperThan(doc, IndexValues::kMaxIndexDepth))
        throw damaged(tr("элементы вложены глубже %1 уровней").arg(IndexValues::kMaxIndexDepth));
    // The document element is the second top-level node: the first is the XML declaration.
    const pugi::xml_node first = doc.first_child();
    pugi::xml_node root = first ? first.next_sibling() : pugi::xml_node();
    if (!first || first.type() != pugi::node_declaration || !root ||
        root.type() != pugi::node_element)
        throw damaged(tr("указатель должен начинаться с объявления XML, за которым следует "
                         "корневой элемент"));

    // LOCATION and EXAM are found by name before the walk, because the walk removes the children
    // as it goes.
    readLocation(root);
    readExam(root);
    std::unique_ptr<FieldDecipherer> decipherer = startDeciphering(root);
    m_decipherer = decipherer.get();
    IndexText consumed(xml);
    // Counts every child, including non-element nodes, just as startDeciphering numbers records.
    // Without that, take would look under the wrong record.
    m_record = 0;
    for (pugi::xml_node element = root.first_child(); element; ++m_record) {
        // The next sibling is taken before the element is removed, because removal ends the
        // element.
        const pugi::xml_node next = element.next_sibling();
        if (element.type() == pugi::node_element) {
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
    m_decipherer = nullptr;
    // Destroying the decipherer joins its workers. It must come before the document and the text
    // it reads from are freed.
    decipherer.reset();
    doc.reset();
    xml = QByteArray();
    // Only acts and questions are looked up from here on.
    m_courses.clear();
    m_tests.clear();
    m_docs.clear();
    buildQuestionActLists();
    resolveCourseAndTestQuestions();
}

// Collects only the values readRecord deciphers: QUESTION, SLIDE, SLIDE_HINT and SOLUTION of
// questions, and INTRO and OUTRO of course themes. Within a record they are in the order
// readRecord asks for them. Records are numbered over all children, as in read. Values with no
// bytes are not collected, so take gives false for them and the walk reads them itself.
std::unique_ptr<FieldDecipherer> IndexReader::startDeciphering(const pugi::xml_node& root) const
{
    // The tolerant load checks each value as it reads it and stays on one thread.
    if (m_options.tolerant)
        return nullptr;
    static const char* const questionFields[] = {"QUESTION", "SLIDE", "SLIDE_HINT", "SOLUTION"};
    static const char* const themeFields[] = {"INTRO", "OUTRO"};
    std::vector<FieldDecipherer::Field> fields;
    int record = 0;
    for (pugi::xml_node e = root.first_child(); e; e = e.next_sibling(), ++record) {
        if (e.type() != pugi::node_element)
            continue;
        const bool question = is(e, "QUESTION");
        if (!question && !is(e, "COURSETHEME"))
            continue;
        const char* const* names = question ? questionFields : themeFields;
        for (int i = 0, n = question ? 4 : 2; i < n; ++i) {
            const IndexValues::Bytes raw = IndexValues::bytes(e, names[i]);
            if (raw.size > 0)
                fields.push_back({record, names[i], raw.data, raw.size});
        }
    }
    if (fields.empty())
        return nullptr;
    // One thread fewer than the hardware reports, leaving one for the walk, and at most 3. Eight
    // threads give 3 workers; one thread, or an unknown count (0), gives none.
    const int workers = std::clamp(int(std::thread::hardware_concurrency()) - 1, 0, 3);
    return std::make_unique<FieldDecipherer>(std::move(fields), m_contentKey,
                                             ContentKeys::kContentChaos, workers, m_fieldLimit,
                                             m_textLimit);
}

void IndexReader::readLocation(const pugi::xml_node& root)
{
    const pugi::xml_node location = root.child("LOCATION");
    if (!location)
        return;
    // The descriptor is deciphered with its own key and chaos length from the text after character
    // references are replaced and the text is converted to ANSI bytes.
    const QByteArray data = AnsiCodec::fromUnicode(replaceCharRefs(nodeText(location)));
    QString text;
    if (m_options.tolerant) {
        QString error;
        const bool ok =
            decipherTextChecked(data, ContentKeys::descriptor(), ContentKeys::kDescriptorChaos,
                                text, error, m_fieldLimit);
        // A tolerant load reports the failure and goes on, merging whatever text the check left.
        if (!ok)
            report(QStringLiteral("LOCATION"),
                   tr("описание содержимого не расшифровывается: %1").arg(error));
    } else {
        try {
            text = decipherText(data, ContentKeys::descriptor(), ContentKeys::kDescriptorChaos,
                                m_fieldLimit);
        } catch (const TextTooLongError& e) {
            throw damaged(tr("LOCATION: %1").arg(e.message()));
        }
    }
    countText(text);
    m_content.config.mergeText(text);
}

void IndexReader::countText(const QString& text)
{
    // UTF-16 takes two bytes per unit, so 1000 characters add 2000 bytes. The message gives the
    // limit in whole megabytes.
    m_textBytes += 2 * qint64(text.size());
    if (m_textBytes > m_textLimit)
        throw damaged(tr("расшифрованный текст пакета длиннее %1 МБ; предел задается %2")
                          .arg(m_textLimit / (1024 * 1024))
                          .arg(ProgramSettings::limitSource(ProgramSettings::Limit::Text)));
}

void IndexReader::readExam(const pugi::xml_node& root)
{
    const pugi::xml_node exam = root.child("EXAM");
    // With no EXAM element the package is a course with pass/fail grading at 50, skipping and
    // hints allowed, three testing attempts and no time or question limit.
    if (!exam) {
        m_content.examMethod = etCourse;
        m_content.trainingConditions.skipping = true;
        m_content.trainingConditions.hints = true;
        m_content.testingConditions.timeLimit = 0;
        m_content.testingConditions.questions = 0;
        m_content.testingConditions.attempts = 3;
        m_content.testingConditions.skipping = true;
        m_content.testingConditions.Random = false;
        m_content.scale.basis = 2;
        m_content.scale.poor = 50;
        return;
    }
    // Only the low byte of EXAM_METHOD is kept. Any value missing from EXAM reads as 0.
    m_content.examMethod = ExamType(std::uint8_t(integer(exam, "EXAM_METHOD") & 0xFF));
    m_content.trainingConditions.skipping = integer(exam, "TRAINING_SKIPPING") != 0;
    m_content.trainingConditions.hints = integer(exam, "TRAINING_HINTS") != 0;
    m_content.testingConditions.timeLimit = integer(exam, "TESTING_TIMELIMIT");
    m_content.testingConditions.questions = integer(exam, "TESTING_QUESTIONS");
    m_content.testingConditions.attempts = integer(exam, "TESTING_ATTEMPS");
    m_content.testingConditions.skipping = integer(exam, "TESTING_SKIPPING") != 0;
    m_content.testingConditions.Random = integer(exam, "TESTING_RANDOM") != 0;
    m_content.scale.basis = integer(exam, "SCALE_BASIS");
    m_content.scale.poor = integer(exam, "SCALE_POOR");
    m_content.scale.good = integer(exam, "SCALE_GOOD");
    m_content.scale.excellent = integer(exam, "SCALE_EXCL");
}

QString IndexReader::enciphered(const pugi::xml_node& element, const char* name)
{
    QString plain;
    // The decipherer's text is used when it has one. Otherwise the value is read and deciphered
    // here. An empty value is returned without deciphering or counting.
    if (!m_decipherer || !m_decipherer->take(m_record, name, plain)) {
        const QString value = text(element, name);
        if (value.isEmpty())
            return value;
        if (!m_options.tolerant) {
            try {
                // An over-long field becomes an error naming the record and field. Other
                // deciphering errors propagate unchanged.
                plain = decipherField(value, m_fieldLimit);
            } catch (const TextTooLongError& e) {
                throw damaged(
                    tr("%1, поле %2: %3; предел задается %4")
                        .arg(recordName(element), QLatin1String(name), e.message(),
                             ProgramSettings::limitSource(ProgramSettings::Limit::Field)));
            }
        } else {
            QString error;
            // A tolerant load reports a field that does not decipher and keeps whatever text the
            // check left.
            if (!decipherTextChecked(value.toLatin1(), m_contentKey, ContentKeys::kContentChaos,
                                     plain, error, m_fieldLimit))
                report(recordName(element),
                       tr("поле %1 не расшифровывается: %2").arg(QLatin1String(name), error));
        }
    }
    countText(plain);
    return plain;
}

LiveTreeNode* IndexReader::addNode(LiveTree& tree, TreeNodeIndex& index, LiveTreeNode* parent,
                                   int tag, int id)
{
    LiveTreeNode* node = tree.addChild(parent);
    node->setTag(tag);
    node->setId(id);
    // Indexed at once so that later records can find the node as their parent.
    index.add(node);
    return node;
}

// Records must come after the records they refer to, since lookups search only nodes already
// added. Folders, courses, tests, acts, categories and documents with a missing parent go to the
// top level. Themes, sections and the records that link questions or acts are dropped instead.
void IndexReader::readRecord(const pugi::xml_node& e)
{
    const QString OID = QStringLiteral("OID"), NAME = QStringLiteral("NAME"),
                  NOTES = QStringLiteral("NOTES"), AUTHOR = QStringLiteral("AUTHOR");
    auto rehomed = [&](int parentId, const QString& what) {
        // A parent id of 0 is not reported, so a record with id 0 moves to the top level silently.
        if (parentId != 0 && m_options.report)
            report(recordName(e),
                   tr("%1 %2 не найдена раньше в указателе; запись помещена на верхний уровень")
                       .arg(what)
                       .arg(parentId));
    };
    auto dropped = [&](const QString& why) {
        if (m_options.report)
            report(recordName(e), tr("%1; запись пропущена").arg(why));
    };

    if (is(e, "COURSEFOLDER") || is(e, "TESTFOLDER")) {
        const bool course = is(e, "COURSEFOLDER");
        LiveTree& tree = course ? m_content.courses : m_content.tests;
        TreeNodeIndex& index = course ? m_courses : m_tests;
        const int parentId = integer(e, "PARENT_ID");
        LiveTreeNode* parent = index.find(tree.root(), tagFolder, parentId);
        if (!parent)
            rehomed(parentId, tr("папка"));
        LiveTreeNode* node =
            addNode(tree, index, parent, tagFolder, integer(e, course ? "CFOLD_ID" : "TFOLD_ID"));
        node->setText(text(e, "NAME"));
    } else if (is(e, "COURSE")) {
        const int folderId = integer(e, "CFOLD_ID");
        LiveTreeNode* parent = m_courses.find(m_content.courses.root(), tagFolder, folderId);
        if (!parent)
            rehomed(folderId, tr("папка курсов"));
        LiveTreeNode* node =
            addNode(m_content.courses, m_courses, parent, tagItem, integer(e, "COURSE_ID"));
        node->setText(text(e, "NAME"));
        DataBinding& d = node->data();
        d.setValue(OID, text(e, "OID"));
        d.setValue(NAME, text(e, "NAME"));
        d.setValue(NOTES, text(e, "NOTES"));
        d.setValue(QStringLiteral("INTRO"), text(e, "INTRO"));
        d.setValue(AUTHOR, text(e, "AUTHOR"));
    } else if (is(e, "TEST")) {
        const int folderId = integer(e, "TFOLD_ID");
        LiveTreeNode* parent = m_tests.find(m_content.tests.root(), tagFolder, folderId);
        if (!parent)
            rehomed(folderId, tr("папка тестов"));
        LiveTreeNode* node =
            addNode(m_content.tests, m_tests, parent, tagItem, integer(e, "TEST_ID"));
        node->setText(text(e, "NAME"));
        DataBinding& d = node->data();
        d.setValue(OID, text(e, "OID"));
        d.setValue(NAME, text(e, "NAME"));
        d.setValue(NOTES, text(e, "NOTES"));
        d.setValue(AUTHOR, text(e, "AUTHOR"));
    } else if (is(e, "COURSETHEME")) {
        const int courseId = integer(e, "COURSE_ID");
        LiveTreeNode* course = m_courses.find(m_content.courses.root(), tagItem, courseId);
        if (!course)
            return dropped(tr("курс %1 не найден раньше в указателе").arg(courseId));
        const int sectId = integer(e, "SECT_ID");
        // Every list node under the theme takes the section id as its id, so that C2Q and C2P
        // records can find the list by tag and section id.
        LiveTreeNode* theme = addNode(m_content.courses, m_courses, course, tagTheme, sectId);
        theme->setText(text(e, "NAME"));
        if (integer(e, "HAS_INTRO") != 0) {
            LiveTreeNode* intro =
                addNode(m_content.courses, m_courses, theme, tagThemeIntro, sectId);
            intro->setText(tr("Вводное слово"));
            // INTRO is taken only when HAS_INTRO is set. Otherwise its value, though the workers
            // may have deciphered it, is never read.
            intro->data().setValue(QStringLiteral("BODY"), enciphered(e, "INTRO"));
        }
        if (integer(e, "HAS_QUESTIONS") != 0)
            addNode(m_content.courses, m_courses, theme, tagThemeQuestions, sectId)
                ->setText(tr("Вопросы обучения"));
        int hasProps = 0;
        // HAS_PROPS is read only as an attribute, not as a child element like the other flags.
        // When it is absent or unparsable, the theme gets no act list.
        if (const pugi::xml_attribute attr = e.attribute("HAS_PROPS"))
            parseInt(QString::fromUtf8(attr.value()), hasProps);
        if (hasProps != 0)
            addNode(m_content.courses, m_courses, theme, tagThemeActs, sectId)
                ->setText(tr("Список нормативных актов"));
        if (integer(e, "HAS_OUTRO") != 0) {
            LiveTreeNode* outro =
                addNode(m_content.courses, m_courses, theme, tagThemeOutro, sectId);
            outro->setText(tr("Заключение"));
            outro->data().setValue(QStringLiteral("BODY"), enciphered(e, "OUTRO"));
        }
    } else if (is(e, "TESTSECTION")) {
        const int testId = integer(e, "TEST_ID");
        LiveTreeNode* test = m_tests.find(m_content.tests.root(), tagItem, testId);
        if (!test)
            return dropped(tr("тест %1 не найден раньше в указателе").arg(testId));
        addNode(m_content.tests, m_tests, test, tagTheme, integer(e, "SECT_ID"))
            ->setText(text(e, "NAME"));
    } else if (is(e, "C2Q") || is(e, "C2P")) {
        const bool question = is(e, "C2Q");
        const int courseId = integer(e, "COURSE_ID");
        const int sectId = integer(e, "SECT_ID");
        LiveTreeNode* course = m_courses.find(m_content.courses.root(), tagItem, courseId);
        // All three lookups come first so that the checks below report the first missing link in
        // order: course, then theme, then list.
        LiveTreeNode* theme = course ? m_courses.find(course, tagTheme, sectId) : nullptr;
        LiveTreeNode* list =
            theme ? m_courses.find(theme, question ? tagThemeQuestions : tagThemeActs, sectId)
                  : nullptr;
        if (!course)
            return dropped(tr("курс %1 не найден раньше в указателе").arg(courseId));
        if (!theme)
            return dropped(
                tr("тема %1 курса %2 не найдена раньше в указателе").arg(sectId).arg(courseId));
        if (!list)
            return dropped(question
                               ? tr("у темы %1 нет списка вопросов (HAS_QUESTIONS)").arg(sectId)
                               : tr("у темы %1 нет списка актов (атрибут HAS_PROPS)").arg(sectId));
        if (question) {
            addNode(m_content.courses, m_courses, list, tagQuestion, integer(e, "QST_ID"));
        } else {
            // The act reference keeps the act's id, and its ARTICLE is stored as plain text.
            LiveTreeNode* ref =
                addNode(m_content.courses, m_courses, list, tagActReference, integer(e, "DCT_ID"));
            ref->data().setValue(QStringLiteral("ARTICLE"), text(e, "ARTICLE"));
        }
    } else if (is(e, "T2Q")) {
        const int testId = integer(e, "TEST_ID");
        LiveTreeNode* test = m_tests.find(m_content.tests.root(), tagItem, testId);
        if (!test)
            return dropped(tr("тест %1 не найден раньше в указателе").arg(testId));
        const int sectId = integer(e, "SECT_ID");
        LiveTreeNode* section = m_tests.find(test, tagTheme, sectId);
        if (!section) {
            report(recordName(e),
                   tr("раздел %1 теста %2 не найден; вопрос помещен в раздел \"Вне аналитики\"")
                       .arg(sectId)
                       .arg(testId));
            // Questions of unknown sections are gathered in section 0 of the test, which is
            // created on first need and named once. The second lookup picks up the node just
            // added.
            section = m_tests.find(test, tagTheme, 0);
            if (!section)
                addNode(m_content.tests, m_tests, test, tagTheme, 0)->setText(tr("Вне аналитики"));
            section = m_tests.find(test, tagTheme, 0);
        }
        addNode(m_content.tests, m_tests, section, tagQuestion, integer(e, "QST_ID"));
    } else if (is(e, "QUESTION")) {
        const int id = integer(e, "QST_ID");
        // Questions sit at the top level of their own tree with tagFolder, keyed by QST_ID, and
        // are shown by their OID.
        LiveTreeNode* node = addNode(m_content.questions, m_questions, nullptr, tagFolder, id);
        const QString oid = text(e, "OID");
        node->setText(oid);
        DataBinding& d = node->data();
        d.reserve(8); // the seven values and the act list added after the walk
        d.setValue(OID, oid);
        d.setValue(QStringLiteral("QUESTION"), enciphered(e, "QUESTION"));
        d.setValue(QStringLiteral("SLIDE"), enciphered(e, "SLIDE"));
        d.setValue(QStringLiteral("SLIDE_HINT"), enciphered(e, "SLIDE_HINT"));
        d.setValue(QStringLiteral("SOLUTION"), enciphered(e, "SOLUTION"));
        d.setValue(QStringLiteral("ANSWER"), integer(e, "ANSWER"));
        d.setValue(AUTHOR, text(e, "AUTHOR"));
    } else if (is(e, "Q2P")) {
        const int qstId = integer(e, "QST_ID");
        LiveTreeNode* question = m_questions.find(m_content.questions.root(), tagFolder, qstId);
        if (!question)
            return dropped(tr("вопрос %1 не найден раньше в указателе").arg(qstId));
        LiveTreeNode* ref =
            addNode(m_content.questions, m_questions, question, tagItem, integer(e, "DCT_ID"));
        ref->setText(text(e, "ARTICLE"));
    } else if (is(e, "DCT")) {
        const int parentId = integer(e, "PARENT_ID");
        LiveTreeNode* parent = m_dct.find(m_content.DCT.root(), tagFolder, parentId);
        if (!parent)
            rehomed(parentId, tr("статья справочника актов"));
        LiveTreeNode* node = addNode(m_content.DCT, m_dct, parent, tagFolder, integer(e, "DCT_ID"));
        const QString name = text(e, "NAME");
        const QString fullName = text(e, "FULLNAME");
        // A nameless act is shown by its full name.
        node->setText(name.isEmpty() ? fullName : name);
        DataBinding& d = node->data();
        d.setValue(NAME, name);
        d.setValue(QStringLiteral("FULLNAME"), fullName);
        d.setValue(QStringLiteral("TYPE"), integer(e, "TYPE"));
        d.setValue(QStringLiteral("SUBJ"), integer(e, "SUBJ"));
        d.setValue(QStringLiteral("DOC_ID"), integer(e, "DOC_ID"));
        d.setValue(QStringLiteral("BOOKMARK"), text(e, "BOOKMARK"));
    } else if (is(e, "CAT")) {
        const int parentId = integer(e, "PARENT_ID");
        LiveTreeNode* parent = m_docs.find(m_content.docs.root(), tagFolder, parentId);
        if (!parent)
            rehomed(parentId, tr("категория"));
        addNode(m_content.docs, m_docs, parent, tagFolder, integer(e, "CAT_ID"))
            ->setText(text(e, "NAME"));
    } else if (is(e, "DOC")) {
        const int catId = integer(e, "CAT_ID");
        LiveTreeNode* parent = m_docs.find(m_content.docs.root(), tagFolder, catId);
        if (!parent)
            rehomed(catId, tr("категория"));
        LiveTreeNode* node = addNode(m_content.docs, m_docs, parent, tagItem, integer(e, "DOC_ID"));
        node->setText(text(e, "NAME"));
        DataBinding& d = node->data();
        // A document's seven values are stored as plain text; none of them is enciphered.
        for (const char* name :
             {"OID", "NAME", "FULLNAME", "ANNOTATION", "ISSUER", "AUTHOR", "FILETYPE"})
            d.setValue(QLatin1String(name), text(e, name));
    }
}

} // namespace zarvic::core
