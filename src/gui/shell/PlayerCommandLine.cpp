/*
 * Turns the player's arguments into a PlayerCommandLine with QCommandLineParser and writes the
 * matching help text. parse and helpText both walk the one optionTexts table, so an option added
 * there is accepted and documented alike. Parsing never exits: an unknown option, a missing value
 * or a bad --tab number only fills error. Positional arguments become "name=value" parameters,
 * with a bare file turned into "open=FILE".
 */
#include "gui/shell/PlayerCommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>

namespace zarvic::gui {

namespace {
// A static call that needs no application object; without an installed translator the Russian
// source text comes back unchanged.
QString tr(const char* text)
{
    return QCoreApplication::translate("PlayerCommandLine", text);
}

// One option: its names (a one-letter name takes a single dash), the placeholder of its value, and
// its help text, whose line feeds mark where that text wraps.
struct OptionText
{
    QStringList names;
    const char* valueName; // nullptr for a switch
    const char* description;
};

// One table for the parser and the help text, so the two cannot drift apart.
QList<OptionText> optionTexts()
{
    return {
        {{QStringLiteral("h"), QStringLiteral("help")}, nullptr, "показать эту справку и выйти"},
        {{QStringLiteral("v"), QStringLiteral("version")}, nullptr, "показать версию и выйти"},
        {{QStringLiteral("no-search-index")},
         nullptr,
         "не строить поисковый индекс: поиск в текстах библиотеки и курсов\n"
         "будет недоступен"},
        {{QStringLiteral("screenshot")},
         "ФАЙЛ",
         "сохранить снимок главного окна в PNG, когда вкладки показаны, и выйти"},
        {{QStringLiteral("tab")}, "N", "со --screenshot: сначала открыть вкладку N (с нуля)"},
        {{QStringLiteral("show")},
         "ОКНО:ID",
         "со --screenshot: снять одно окно (training:КУРС, test:ТЕСТ,\n"
         "result:ТЕСТ, certificate:КУРС или card:ТЕСТ);\n"
         "с --quit-when-shown: показать это окно и выйти"},
        {{QStringLiteral("quit-when-shown")},
         nullptr,
         "выйти, как только главное окно нарисовано со своими вкладками\n"
         "(без окон вопросов); в стандартный вывод — строка shown"},
        {{QStringLiteral("scripted")},
         nullptr,
         "для автоматических проверок: действия ученика читать со стандартного\n"
         "ввода, о ходе тестирования сообщать в стандартный вывод"},
    };
}

// "name=value" where the name is a plain word: a parameter. Anything else is a file, and so is an
// existing file whose name happens to look like a parameter.
bool isParameter(const QString& argument)
{
    // Matches "mode=x" or "_a-b=" (a letter or underscore, then letters, digits, underscores or
    // hyphens, then '='), but not "1x=a" or "=a".
    static const QRegularExpression word(QStringLiteral("^[A-Za-z_][A-Za-z0-9_-]*="));
    // The file check looks at the disk, so the same argument reads as a parameter or as a file
    // depending on what exists relative to the working directory.
    return word.match(argument).hasMatch() && !QFileInfo(argument).isFile();
}
} // namespace

PlayerCommandLine PlayerCommandLine::parse(const QStringList& arguments)
{
    QCommandLineParser parser;
    // A single dash before a word means a long option, so "-help" is read as --help, not as -h -e
    // -l -p.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const OptionText& option : optionTexts()) {
        parser.addOption(
            option.valueName
                ? QCommandLineOption(option.names, tr(option.description), tr(option.valueName))
                : QCommandLineOption(option.names, tr(option.description)));
    }
    PlayerCommandLine line;
    // The program name is not an argument; the parser expects one in front.
    const bool understood = parser.parse(QStringList{QStringLiteral("zarvic")} + arguments);
    // help and version are read before the error check, so they keep whatever the parser set even
    // when the line was not understood.
    line.help = parser.isSet(QStringLiteral("help"));
    line.version = parser.isSet(QStringLiteral("version"));
    if (!understood) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            // Only the first unknown name is reported; "x" is shown as "-x" and "foo" as "--foo".
            const QString& name = unknown.first();
            line.error =
                tr("Неизвестный параметр: %1")
                    .arg((name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name);
        } else {
            // The parser's only other complaint: an option without its value, the option
            // quoted in Qt's English or Russian text.
            static const QRegularExpression quoted(QStringLiteral("['«]([^'»]*)['»]"));
            // Takes the text between the first pair of quote marks, ' or « opening and ' or »
            // closing; an error that quotes 'tab' gives "Не указано значение параметра tab", and
            // one with no quotes is passed on as the parser wrote it.
            const QRegularExpressionMatch m = quoted.match(parser.errorText());
            line.error = m.hasMatch() ? tr("Не указано значение параметра %1").arg(m.captured(1))
                                      : parser.errorText();
        }
        // After an error nothing else is read, so screenshot, tab, params and the other fields
        // keep their defaults.
        return line;
    }
    line.screenshot = parser.value(QStringLiteral("screenshot"));
    line.showWindow = parser.value(QStringLiteral("show"));
    line.quitWhenShown = parser.isSet(QStringLiteral("quit-when-shown"));
    line.scripted = parser.isSet(QStringLiteral("scripted"));
    line.noSearchIndex = parser.isSet(QStringLiteral("no-search-index"));
    // --tab is checked only when given; "abc" leaves tab at 0 and "-1" sets it to -1, and both
    // fill error while params are still read.
    if (parser.isSet(QStringLiteral("tab"))) {
        bool ok = false;
        line.tab = parser.value(QStringLiteral("tab")).toInt(&ok);
        if (!ok || line.tab < 0)
            line.error = tr("Номер вкладки должен быть числом от 0: %1")
                             .arg(parser.value(QStringLiteral("tab")));
    }
    // Positional arguments keep their order, so in "a.zarviccontent open=b.zarviccontent" the
    // later open= wins once Params reads them.
    for (const QString& argument : parser.positionalArguments())
        line.params.append(isParameter(argument) ? argument : QStringLiteral("open=") + argument);
    return line;
}

QString PlayerCommandLine::helpText()
{
    QString text =
        tr("Использование: zarvic [ПАРАМЕТРЫ] [ФАЙЛ]\n"
           "Zarvic — оффлайн-проигрыватель пакетов учебного контента: курсы, тесты и библиотека "
           "документов.\n"
           "\n"
           "ФАЙЛ — пакет контента (*.zarviccontent); его можно указать и как open=ФАЙЛ.\n"
           "Без файла открывается пакет, встроенный в программу, а если его нет — окно выбора "
           "файла.\n"
           "\n"
           "Параметры:\n");
    for (const OptionText& option : optionTexts()) {
        QStringList names;
        for (const QString& name : option.names)
            names.append((name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name);
        QString left = QStringLiteral("  ") + names.join(QStringLiteral(", "));
        if (option.valueName)
            left += QLatin1Char(' ') + tr(option.valueName);
        // Continued lines of a description start under its first.
        QString description = tr(option.description);
        description.replace(QLatin1Char('\n'), QLatin1Char('\n') + QString(25, QLatin1Char(' ')));
        // The names column is padded to 24 characters plus a space, so descriptions start at
        // column 25, where their continued lines are indented; a longer left part pushes only its
        // first line further right.
        text += left.leftJustified(24) + QLatin1Char(' ') + description + QLatin1Char('\n');
    }
    return text;
}

} // namespace zarvic::gui
