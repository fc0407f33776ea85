/*
 * Starts the player with posix_spawn in a freshly emptied home of settings and data folders, reads
 * its standard output through a pipe until the line "shown" appears, then waits for it to exit.
 * The times to "shown" and to exit both count from just before the spawn, and wait4 supplies the
 * peak resident size. The argument and environment strings are held in QByteArray stores so the
 * char* arrays built from them stay valid through the spawn.
 */
#include "PlayerRun.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

PlayerRun PlayerRun::run(const QString& player, const QStringList& args, const QString& home)
{
    PlayerRun result;
    // Emptying the home first means every run starts with no settings or data left by an earlier
    // one.
    QDir(home).removeRecursively();
    QDir().mkpath(home + QStringLiteral("/config"));
    QDir().mkpath(home + QStringLiteral("/data"));

    // The player's path is also argv[0], which is the file posix_spawn executes.
    std::vector<QByteArray> argStore{QFile::encodeName(player)};
    for (const QString& a : args)
        argStore.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // The environment as it is, with the platform and the folders of this run.
    std::vector<QByteArray> envStore{
        QByteArrayLiteral("QT_QPA_PLATFORM=offscreen"),
        "XDG_CONFIG_HOME=" + QFile::encodeName(home + QStringLiteral("/config")),
        "XDG_DATA_HOME=" + QFile::encodeName(home + QStringLiteral("/data"))};
    // Inherited entries for the three variables set above are dropped, so the child sees only this
    // run's values.
    for (char** e = environ; *e; ++e) {
        const QByteArray entry(*e);
        if (!entry.startsWith("QT_QPA_PLATFORM=") && !entry.startsWith("XDG_CONFIG_HOME=") &&
            !entry.startsWith("XDG_DATA_HOME="))
            envStore.push_back(entry);
    }
    std::vector<char*> envp;
    for (QByteArray& e : envStore)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    int out[2];
    // O_CLOEXEC keeps the pipe out of other processes; the child still gets the write end as its
    // standard output, because the dup2 action makes a descriptor without that flag.
    if (pipe2(out, O_CLOEXEC) != 0) {
        result.error = QStringLiteral("no pipe for the player's output");
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end must be closed, or read would never see end of file.
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        result.error = QStringLiteral("cannot start %1").arg(player);
        return result;
    }
    // The output until "shown" arrives (its moment noted) or the pipe closes. Reading stops at
    // "shown": the browser's helper processes inherit the pipe and may outlive the player.
    QByteArray output;
    char buffer[4096];
    while (result.shownSeconds == 0) {
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        output.append(buffer, n);
        // The whole accumulated output is searched, so a "shown" line split across two reads is
        // still found.
        if (output.contains("shown\n"))
            result.shownSeconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    int status = 0;
    rusage usage{};
    const pid_t waited = wait4(pid, &status, 0, &usage);
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    close(out[0]);
    if (waited != pid) {
        result.error = QStringLiteral("lost the player's process");
        return result;
    }
    // ru_maxrss comes in kilobytes, hence the factor 1024.
    result.peakBytes = qint64(usage.ru_maxrss) * 1024;
    // A normal exit with status 0 is the only success; a death by signal is a failure reported
    // with the raw wait status.
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!result.ok)
        result.error = QStringLiteral("the player ended with status %1").arg(status);
    return result;
}
