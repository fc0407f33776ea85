#pragma once

#include <QString>
#include <QStringList>

// One run of the player (offscreen, with its own empty settings and data folders): the wall
// time from start to exit, to the line "shown" on its output (--quit-when-shown: the main
// window painted), and the peak resident size of the process.
struct PlayerRun
{
    bool ok = false;
    QString error;
    double seconds = 0;
    double shownSeconds = 0; // 0 when the player did not say "shown"
    qint64 peakBytes = 0;

    // Runs `player` with `args`, its output discarded; `home` holds its settings and data.
    static PlayerRun run(const QString& player, const QStringList& args, const QString& home);
};
