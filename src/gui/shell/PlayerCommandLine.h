#pragma once

#include <QString>
#include <QStringList>

namespace zarvic::gui {

// The player's command line, read with QCommandLineParser:
//   zarvic [OPTIONS] [FILE | open=FILE]...
// A plain argument names a content file (what a desktop passes); "name=value" arguments are the
// program's parameters (see Params), of which "open" names the file too. Reading never exits the
// process and needs no application object, so --help and --version work without a display.
struct PlayerCommandLine
{
    bool help = false;
    bool version = false;
    // The "name=value" parameters in their order, a plain FILE given as "open=FILE" (so a later
    // one wins, as a repeated parameter does).
    QStringList params;
    // --screenshot FILE, --tab N, --show WINDOW:ID, --quit-when-shown (for tests and pictures).
    QString screenshot;
    int tab = 0;
    QString showWindow;
    bool quitWhenShown = false;
    // --no-search-index: the full-text search left out.
    bool noSearchIndex = false;
    // --scripted: actions from standard input, reports on standard output (ScriptedRun).
    bool scripted = false;
    // Empty when the line was understood; otherwise a Russian sentence for stderr.
    QString error;

    // `arguments` without the program name.
    static PlayerCommandLine parse(const QStringList& arguments);
    // The Russian help text of `zarvic --help`, ending with a line feed.
    static QString helpText();
};

} // namespace zarvic::gui
