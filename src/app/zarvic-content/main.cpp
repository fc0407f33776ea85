// zarvic-content: the command-line tool for content authors and QA.
#include "core/archive/EmbeddedContent.h"
#include "core/authoring/ContentChecker.h"
#include "core/authoring/Packer.h"
#include "core/base/Random.h"
#include "core/base/TempFiles.h"
#include "core/base/ZarvicError.h"
#include "core/codec/ContentCipher.h"
#include "core/learning/TestResults.h"
#include "core/learning/TestingProcess.h"
#include "core/learning/XapiExport.h"
#include "core/package/Content.h"
#include "core/search/SearchIndex.h"
#include "core/search/SearchIndexer.h"
#include "core/settings/ContentKeys.h"
#include "core/text/AnswerOptions.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QStringList>

#include <cstdio>
#include <iostream>
#include <iterator>

using namespace zarvic::core;

namespace {
// Writes one line to stdout as UTF-8 and adds the newline itself, so callers pass lines without a
// trailing newline.
void out(const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

// Writes to stderr with an added newline, like out(), so messages stay apart from the command's
// output on stdout.
void err(const QString& text)
{
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

// One row of the command table: the name typed on the command line, the argument synopsis and the
// multi-line description shown by `help COMMAND`.
struct Command
{
    const char* name;
    const char* arguments;
    const char* summary;
};

// Every command with its arguments and what it does: the usage lines and `help COMMAND`.
constexpr Command kCommands[] = {
    {"tree", "PACKAGE [--tree NAME]... [--data]",
     "Prints the content trees in the order Courses, Tests, DCT, Questions, Docs (or only the\n"
     "trees named), each under a line \"== NAME ==\"; --data adds each node's record. A load\n"
     "error prints what was built, then fails."},
    {"exam", "PACKAGE", "Prints the examination settings as Name=value lines (booleans as 0/1)."},
    {"config", "PACKAGE", "Prints the content descriptor entries as name=value lines, in order."},
    {"doc", "PACKAGE DOC_ID OUTFILE",
     "Writes the library document DOC_ID, deciphered, as the player would open it."},
    {"pack", "SOURCE_DIR OUTFILE",
     "Builds a package from a source folder: index.xml with its enciphered values in plain\n"
     "text, docs/<DOC_ID>.<ext> and Image/..."},
    {"embed", "PLAYER PACKAGE OUTFILE",
     "Writes a copy of the player that carries the package and opens it when started without\n"
     "a file. Strip the player before, never after: stripping drops the package."},
    {"check", "PACKAGE",
     "Reports what the player will drop or misread (dangling references, records out of order,\n"
     "questions without answer options, documents without blobs, fields that do not\n"
     "decipher), each with its record. Exit 0 when clean, 1 otherwise."},
    {"steps", "PACKAGE --course ID",
     "Prints the training steps of a course (N, TYPE, SECTION_ID, TITLE, tab-separated), then\n"
     "its sections."},
    {"teststeps", "PACKAGE (--course ID | --test ID) [--seed N]",
     "Prints the steps of an assembled test (N, QST_ID, SECTION_ID, TITLE, MASK, OPTIONS,\n"
     "tab-separated), then its sections; --seed fixes the random choices."},
    {"page", "PACKAGE --course ID --step N",
     "Prints the HTML page of training step N (one-based)."},
    {"search", "PACKAGE QUERY [--limit N]",
     "Indexes the package's library documents and course steps as the player does and prints\n"
     "the hits of QUERY, best first, one tab-separated line each: rank, kind (doc or step), the\n"
     "document or course id, the page (0 without pages) or step number, the title and a\n"
     "snippet with the found words in [ ]. QUERY: words in any of their Russian forms,\n"
     "\"a phrase\", a prefix*. At most N hits (20 by default). Documents that could not be\n"
     "read are named on stderr."},
    {"results", "[--csv | --xapi [--since YYYY-MM-DD]]",
     "Prints the learner's result history, as a table or as CSV; --xapi prints xAPI 1.0.3\n"
     "statements (a JSON array): one per attempt of the attempt log and one per history entry\n"
     "recorded before the log, only those of that day or later with --since."},
    {"encipher-text", "--key content|descriptor|certificate  < text > base64",
     "Enciphers UTF-8 text from stdin with one of the package keys, as Base64."},
    {"decipher-text", "--key content|descriptor|certificate  < base64 > text",
     "Deciphers Base64 from stdin with one of the package keys; fails when it does not\n"
     "decipher."},
    {"help", "[COMMAND]", "Prints the usage of every command, or what one command does."},
};

// Looks the name up in kCommands by exact match and returns null for an unknown name; main uses it
// only to decide whether `COMMAND --help` is answered.
const Command* findCommand(const QString& name)
{
    for (const Command& command : kCommands)
        if (name == QLatin1String(command.name))
            return &command;
    return nullptr;
}

// Builds one usage line per kCommands entry, in table order, plus the --help/--version line; every
// line, the last included, ends in a newline.
QString usageText()
{
    QString text = QStringLiteral("Usage:\n");
    for (const Command& command : kCommands)
        text += QStringLiteral("  zarvic-content %1 %2\n")
                    .arg(QLatin1String(command.name), QLatin1String(command.arguments));
    text += QStringLiteral("  zarvic-content --help | --version\n");
    return text;
}

// A command line the tool does not understand: the usage on stderr, exit 2.
int usage()
{
    // chopped(1) drops the final newline of the usage text because err() adds its own.
    err(usageText().chopped(1));
    return 2;
}

// `help` and `--help`: the usage on stdout; `help COMMAND`: what that command does.
int help(const QStringList& args)
{
    // With no argument the usage text already ends in a newline, so it goes straight to stdout
    // through fputs instead of out().
    if (args.isEmpty()) {
        std::fputs(usageText().toUtf8().constData(), stdout);
        return 0;
    }
    // More than one argument is treated like an unknown command: the joined words are named in the
    // error, followed by the usage and exit 2.
    const Command* command = args.size() == 1 ? findCommand(args[0]) : nullptr;
    if (!command) {
        err(QStringLiteral("zarvic-content: no command \"%1\"").arg(args.join(QLatin1Char(' '))));
        return usage();
    }
    out(QStringLiteral("Usage: zarvic-content %1 %2\n\n%3")
            .arg(QLatin1String(command->name), QLatin1String(command->arguments),
                 QLatin1String(command->summary)));
    return 0;
}

// Reads stdin to end of file as raw bytes, so Base64 input or UTF-8 text passes through with no
// line or encoding processing.
QByteArray readStdin()
{
    std::string data((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    return QByteArray(data.data(), qsizetype(data.size()));
}

// Maps a --key name to its package key and chaos value; on an unknown name it returns false and
// leaves both outputs untouched.
bool keyFor(const QString& name, QByteArray& key, int& chaos)
{
    if (name == QLatin1String("content")) {
        key = ContentKeys::content();
        chaos = ContentKeys::kContentChaos;
    } else if (name == QLatin1String("descriptor")) {
        key = ContentKeys::descriptor();
        chaos = ContentKeys::kDescriptorChaos;
    } else if (name == QLatin1String("certificate")) {
        key = ContentKeys::certificate();
        chaos = ContentKeys::kCertificateChaos;
    } else {
        return false;
    }
    return true;
}

// args[0] is the package and the rest are flags; `--tree` consumes the next argument, so `--tree`
// as the last word is an unknown flag and gives the usage.
int cmdTree(const QStringList& args)
{
    if (args.isEmpty())
        return usage();
    QStringList wanted;
    bool withData = false;
    // Repeating `--tree` builds a list; names that match no tree select nothing and produce no
    // output.
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--data")) {
            withData = true;
        } else if (args[i] == QLatin1String("--tree") && i + 1 < args.size()) {
            wanted.append(args[++i]);
        } else {
            return usage();
        }
    }
    Content global;
    QString error;
    // A load error is kept rather than thrown, so the trees built before the failure are still
    // printed and the error comes after them.
    try {
        global.open(args[0]);
    } catch (const ZarvicError& e) {
        error = e.message();
    }
    // This fixed array sets the print order; `--tree` only filters it and never reorders it, so
    // `--tree Docs --tree Courses` still prints Courses first.
    const std::pair<const char*, LiveTree*> trees[] = {{"Courses", &global.courses},
                                                       {"Tests", &global.tests},
                                                       {"DCT", &global.DCT},
                                                       {"Questions", &global.questions},
                                                       {"Docs", &global.docs}};
    for (const auto& [name, tree] : trees) {
        if (!wanted.isEmpty() && !wanted.contains(QLatin1String(name)))
            continue;
        out(QStringLiteral("== %1 ==").arg(QLatin1String(name)));
        for (const QString& line : tree->getTree(withData))
            out(line);
    }
    // Stdout is printed in full before the error reaches stderr, and the exit code is 1, the same
    // code main uses for a thrown error.
    if (!error.isEmpty()) {
        err(error);
        return 1;
    }
    return 0;
}

int cmdExam(const QStringList& args)
{
    if (args.size() != 1)
        return usage();
    Content global;
    // A package that does not load throws here; main catches it, prints the message and returns 1.
    global.open(args[0]);
    // Turns a boolean into "1" or "0", matching the 0/1 form promised in the command's help line.
    auto b = [](bool v) { return QString::number(v ? 1 : 0); };
    out(QStringLiteral("ExamMethod=%1").arg(int(global.examMethod)));
    out(QStringLiteral("TrainingConditions.Skipping=") + b(global.trainingConditions.skipping));
    out(QStringLiteral("TrainingConditions.Hints=") + b(global.trainingConditions.hints));
    out(QStringLiteral("TestingConditions.TimeLimit=%1").arg(global.testingConditions.timeLimit));
    out(QStringLiteral("TestingConditions.Questions=%1").arg(global.testingConditions.questions));
    out(QStringLiteral("TestingConditions.Attempts=%1").arg(global.testingConditions.attempts));
    out(QStringLiteral("TestingConditions.Skipping=") + b(global.testingConditions.skipping));
    out(QStringLiteral("TestingConditions.Random=") + b(global.testingConditions.Random));
    out(QStringLiteral("Scale.Basis=%1").arg(global.scale.basis));
    out(QStringLiteral("Scale.Poor=%1").arg(global.scale.poor));
    out(QStringLiteral("Scale.Good=%1").arg(global.scale.good));
    out(QStringLiteral("Scale.Excellent=%1").arg(global.scale.excellent));
    return 0;
}

int cmdConfig(const QStringList& args)
{
    if (args.size() != 1)
        return usage();
    Content global;
    global.open(args[0]);
    // Walks the entries by index so they print in descriptor order; each value is fetched back by
    // that entry's name.
    for (int i = 0; i < global.config.count(); ++i)
        out(global.config.nameAt(i) + QLatin1Char('=') +
            global.config.asString(global.config.nameAt(i)));
    return 0;
}

int cmdDoc(const QStringList& args)
{
    if (args.size() != 3)
        return usage();
    bool ok = false;
    // A DOC_ID that is not an integer is a command-line error (usage, exit 2), not a package
    // error.
    const int docId = args[1].toInt(&ok);
    if (!ok)
        return usage();
    Content global;
    global.open(args[0]);
    // Two separate checks: getDoc fails when the package has no such document record, and
    // extractDoc returns an empty path when the record exists but has no blob file.
    if (!global.getDoc(docId))
        throw ZarvicError(
            QCoreApplication::translate("zarvic-content", "В пакете нет документа %1").arg(docId));
    const QString file = global.extractDoc(docId);
    if (file.isEmpty())
        throw ZarvicError(
            QCoreApplication::translate("zarvic-content", "В пакете нет файла документа %1 (%2)")
                .arg(docId)
                .arg(Content::blobName(docId)));
    // QFile::copy does not overwrite an existing file, so any old OUTFILE is removed first.
    QFile::remove(args[2]);
    if (!QFile::copy(file, args[2]))
        throw ZarvicError(
            QCoreApplication::translate("zarvic-content", "Не удалось записать файл %1")
                .arg(args[2]));
    return 0;
}

int cmdCheck(const QStringList& args)
{
    if (args.size() != 1)
        return usage();
    const QStringList findings = ContentChecker::check(args[0]);
    for (const QString& line : findings)
        out(line);
    // Exit 1 whenever the checker reported anything, so scripts can test the exit code alone.
    return findings.isEmpty() ? 0 : 1;
}

// "--name value" options after the package; false when one is unknown or lacks its value.
bool options(const QStringList& args, const QStringList& known, QHash<QString, QString>& values)
{
    // Starts at index 1 because args[0] is the package. Each known name takes the next word as its
    // value, whatever that word is; a repeated name keeps the last value. Example: "pkg --course
    // 5" gives {"--course": "5"}, while "pkg --course" fails because the value is missing.
    for (int i = 1; i < args.size(); ++i) {
        if (!known.contains(args[i]) || i + 1 >= args.size())
            return false;
        values.insert(args[i], args[i + 1]);
        ++i;
    }
    return true;
}

int intOption(const QHash<QString, QString>& values, const QString& name, bool& ok)
{
    // A missing option gives an empty string, whose toInt sets ok to false, so a required option
    // left out ends in the usage.
    return values.value(name).toInt(&ok);
}

void printSections(const TrainingProcess& process)
{
    // One tab-separated line "section, id, name" per section of the process, printed after the
    // steps by both steps and teststeps.
    for (int i = 0; i < process.sectionCount(); ++i)
        out(QStringLiteral("section\t%1\t%2")
                .arg(process.sectionId(i))
                .arg(process.sectionName(i)));
}

void requireCourse(const Content& global, int id)
{
    // Throws with the course id when the courses tree has no item with that id, so no process is
    // built for an absent course.
    if (!global.courses.find(tagItem, id))
        throw ZarvicError(
            QCoreApplication::translate("zarvic-content", "В пакете нет курса %1").arg(id));
}

int cmdSteps(const QStringList& args)
{
    QHash<QString, QString> values;
    bool ok = false;
    // steps accepts only --course, and it is required: an unknown flag fails options(), and a
    // missing one fails intOption.
    if (args.isEmpty() || !options(args, {QStringLiteral("--course")}, values))
        return usage();
    const int course = intOption(values, QStringLiteral("--course"), ok);
    if (!ok)
        return usage();
    Content global;
    global.open(args[0]);
    requireCourse(global, course);
    TrainingProcess process(global, course);
    // Steps are printed one-based (i + 1), which is the numbering the page command's --step
    // expects.
    for (int i = 0; i < process.stepCount(); ++i) {
        const ProcessStep* step = process.stepAt(i);
        out(QStringLiteral("%1\t%2\t%3\t%4")
                .arg(i + 1)
                .arg(stepTypeName(step->stepType))
                .arg(step->sectionId)
                .arg(step->title));
    }
    printSections(process);
    return 0;
}

int cmdTestSteps(const QStringList& args)
{
    QHash<QString, QString> values;
    // Rejects an unknown flag, and also both --course and --test given or neither given: the two
    // contains() results are then equal.
    if (args.isEmpty() ||
        !options(args,
                 {QStringLiteral("--course"), QStringLiteral("--test"), QStringLiteral("--seed")},
                 values) ||
        values.contains(QStringLiteral("--course")) == values.contains(QStringLiteral("--test")))
        return usage();
    bool ok = true;
    // The seed is set before the package is opened and the test assembled, so every random choice
    // made while building the steps comes from that seed and repeats from run to run.
    if (values.contains(QStringLiteral("--seed"))) {
        const qulonglong seed = values.value(QStringLiteral("--seed")).toULongLong(&ok);
        if (!ok)
            return usage();
        Random::seed(seed);
    }
    Content global;
    global.open(args[0]);
    std::unique_ptr<TestingProcess> process;
    if (values.contains(QStringLiteral("--course"))) {
        const int course = intOption(values, QStringLiteral("--course"), ok);
        if (!ok)
            return usage();
        requireCourse(global, course);
        // With --course the test is built from the course; with --test it is built from the test
        // item. Each id is first checked against its own tree.
        process = TestingProcess::create(global, course);
    } else {
        const int test = intOption(values, QStringLiteral("--test"), ok);
        if (!ok)
            return usage();
        if (!global.tests.find(tagItem, test))
            throw ZarvicError(
                QCoreApplication::translate("zarvic-content", "В пакете нет теста %1").arg(test));
        process = TestingProcess::createTest(global, test);
    }
    for (int i = 0; i < process->stepCount(); ++i) {
        const ProcessStep* step = process->stepAt(i);
        out(QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6")
                .arg(i + 1)
                .arg(step->contentId)
                .arg(step->sectionId)
                .arg(step->title)
                .arg(step->mask)
                .arg(countOptions(step->content)));
    }
    printSections(*process);
    return 0;
}

int cmdPage(const QStringList& args)
{
    QHash<QString, QString> values;
    bool okCourse = false, okStep = false;
    if (args.isEmpty() ||
        !options(args, {QStringLiteral("--course"), QStringLiteral("--step")}, values))
        return usage();
    const int course = intOption(values, QStringLiteral("--course"), okCourse);
    const int stepNo = intOption(values, QStringLiteral("--step"), okStep);
    if (!okCourse || !okStep)
        return usage();
    Content global;
    global.open(args[0]);
    requireCourse(global, course);
    TrainingProcess process(global, course);
    // N is one-based and must lie between 1 and stepCount(); for example, with 12 steps, --step 13
    // throws and names the 12.
    if (stepNo < 1 || stepNo > process.stepCount())
        throw ZarvicError(
            QCoreApplication::translate("zarvic-content", "В курсе %1 нет шага %2 (шагов: %3)")
                .arg(course)
                .arg(stepNo)
                .arg(process.stepCount()));
    // Makes step N current before building the page, because buildStepPage renders the process's
    // current step.
    process.setCurrentStep(process.stepAt(stepNo - 1));
    const QByteArray page = buildStepPage(process).toUtf8();
    // The page is written as-is with no added newline, so the output is exactly the HTML the
    // player would show.
    std::fwrite(page.constData(), 1, size_t(page.size()), stdout);
    return 0;
}

// A title or snippet as one field of a tab-separated line.
QString field(QString text)
{
    // Tabs and line breaks become spaces, so each hit stays on one line with a fixed number of
    // columns.
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

int cmdSearch(const QStringList& args)
{
    // Either PACKAGE QUERY or PACKAGE QUERY --limit N; the word "--limit" is checked only after N
    // has been parsed, and N must be at least 1.
    if (args.size() != 2 && args.size() != 4)
        return usage();
    int limit = 20;
    if (args.size() == 4) {
        bool ok = false;
        limit = args[3].toInt(&ok);
        if (args[2] != QLatin1String("--limit") || !ok || limit < 1)
            return usage();
    }
    Content global;
    global.open(args[0]);
    // The index is built inside the run's temporary folder, so it is rebuilt on every call and
    // removed when main ends.
    const QString folder = TempFiles::folder() + QStringLiteral("search");
    SearchIndexer indexer(collectSearchSources(global), folder);
    // Nothing ever sets this flag, so indexing always runs to completion.
    const std::atomic_bool stop = false;
    indexer.run({}, stop);
    // Documents that could not be indexed are named on stderr but do not change the exit code; the
    // search still runs over everything else.
    for (const QString& problem : indexer.problems())
        err(QCoreApplication::translate("zarvic-content", "Не проиндексирован: %1").arg(problem));
    SearchIndex index(folder);
    for (const SearchHit& hit : index.search(args[1], limit))
        out(QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6")
                .arg(hit.rank)
                .arg(hit.item.kind == SearchItem::Document ? QStringLiteral("doc")
                                                           : QStringLiteral("step"))
                .arg(hit.item.id)
                .arg(hit.item.kind == SearchItem::Document ? hit.page : hit.item.step)
                .arg(field(hit.item.title), field(hit.snippet)));
    return 0;
}

int cmdResults(const QStringList& args)
{
    bool csv = false, xapi = false;
    QDateTime since;
    // Each flag is accepted at most once, --csv and --xapi exclude each other, and --since
    // consumes the next word. Order is free: "--since 2024-01-01 --xapi" is accepted because the
    // rule that --since needs --xapi is checked after the loop.
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--csv") && !csv && !xapi)
            csv = true;
        else if (args[i] == QLatin1String("--xapi") && !csv && !xapi)
            xapi = true;
        else if (args[i] == QLatin1String("--since") && i + 1 < args.size() && !since.isValid()) {
            const QDate day = QDate::fromString(args[++i], Qt::ISODate);
            // A malformed date is a thrown error (exit 1), not a usage error, and the message
            // shows the date that was given.
            if (!day.isValid())
                throw ZarvicError(QCoreApplication::translate(
                                      "zarvic-content", "Дата должна быть в виде ГГГГ-ММ-ДД: %1")
                                      .arg(args[i]));
            // --since starts at local midnight of that day, so entries from the whole day are
            // included.
            since = QDateTime(day, QTime(0, 0));
        } else
            return usage();
    }
    if (since.isValid() && !xapi)
        return usage();
    if (xapi) {
        const QByteArray json = xapiExport(xapiLearner(), since);
        std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
        return 0;
    }
    const QList<TestResult> results = loadAllTestResults();
    if (csv) {
        const QByteArray text = resultsCsv(results);
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
        return 0;
    }
    // Positive field widths in arg() right-align each column to 8 characters (10 for the best
    // score); the date column is left as is.
    out(QStringLiteral("%1 %2 %3 %4  %5")
            .arg(QStringLiteral("тест"), 8)
            .arg(QStringLiteral("курс"), 8)
            .arg(QStringLiteral("попыток"), 8)
            .arg(QStringLiteral("лучший, %"), 10)
            .arg(QStringLiteral("дата")));
    for (const TestResult& r : results)
        out(QStringLiteral("%1 %2 %3 %4  %5")
                .arg(r.testId, 8)
                .arg(r.courseId, 8)
                .arg(r.count, 8)
                .arg(double(r.best), 10, 'f', 3)
                .arg(r.date));
    return 0;
}

int cmdCipher(const QStringList& args, bool encipher)
{
    // The key is required and must come as exactly "--key NAME"; any other word, or an unknown
    // NAME, gives the usage.
    if (args.size() != 2 || args[0] != QLatin1String("--key"))
        return usage();
    QByteArray key;
    int chaos = 0;
    if (!keyFor(args[1], key, chaos))
        return usage();
    const QByteArray input = readStdin();
    QByteArray result;
    if (encipher)
        result = encipherText(QString::fromUtf8(input), key, chaos);
    else {
        QString text, error;
        // A failed decipher throws with the reason from decipherTextChecked, so main prints it and
        // exits 1, and nothing reaches stdout.
        if (!decipherTextChecked(input, key, chaos, text, error))
            throw ZarvicError(
                QCoreApplication::translate("zarvic-content", "Текст не расшифровывается: %1")
                    .arg(error));
        result = text.toUtf8();
    }
    // The result is written with no trailing newline, so enciphering and deciphering give back
    // exactly what the other took in.
    std::fwrite(result.constData(), 1, size_t(result.size()), stdout);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Drops the program name; the first remaining word is the command and the rest are its
    // arguments.
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString command = args.takeFirst();
    // help, --help and -h all lead to help(), which also takes an optional command name.
    if (command == QLatin1String("--help") || command == QLatin1String("-h") ||
        command == QLatin1String("help"))
        return help(args);
    if (command == QLatin1String("--version")) {
        out(QStringLiteral("zarvic-content " ZARVIC_VERSION));
        return 0;
    }
    // COMMAND --help: what `help COMMAND` says.
    if (findCommand(command) &&
        (args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"))))
        return help({command});
    try {
        // The run's temporary folder is created before any command runs, because doc and search
        // write into it.
        TempFiles::startRun();
        int rc = 0;
        if (command == QLatin1String("tree"))
            rc = cmdTree(args);
        else if (command == QLatin1String("exam"))
            rc = cmdExam(args);
        else if (command == QLatin1String("config"))
            rc = cmdConfig(args);
        else if (command == QLatin1String("doc"))
            rc = cmdDoc(args);
        else if (command == QLatin1String("pack") && args.size() == 2)
            Packer::pack(args[0], args[1]);
        else if (command == QLatin1String("embed") && args.size() == 3)
            EmbeddedContent::write(args[0], args[1], args[2]);
        else if (command == QLatin1String("check"))
            rc = cmdCheck(args);
        else if (command == QLatin1String("steps"))
            rc = cmdSteps(args);
        else if (command == QLatin1String("teststeps"))
            rc = cmdTestSteps(args);
        else if (command == QLatin1String("page"))
            rc = cmdPage(args);
        else if (command == QLatin1String("search"))
            rc = cmdSearch(args);
        else if (command == QLatin1String("results"))
            rc = cmdResults(args);
        else if (command == QLatin1String("encipher-text"))
            rc = cmdCipher(args, true);
        else if (command == QLatin1String("decipher-text"))
            rc = cmdCipher(args, false);
        else
            rc = usage();
        // Output is flushed and the temporary folder removed on both the normal path and the error
        // path.
        std::fflush(stdout);
        TempFiles::removeFolder();
        return rc;
    } catch (const ZarvicError& e) {
        // Stdout is flushed before the error is written, so partial output comes before the
        // message when both streams go to one terminal.
        std::fflush(stdout);
        err(e.message());
        TempFiles::removeFolder();
        return 1;
    }
}
