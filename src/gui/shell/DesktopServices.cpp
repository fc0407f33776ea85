#include "DesktopServices.h"

#include <QDesktopServices>
#include <QProcess>

namespace {
DesktopServices::Handler& handler()
{
    // A function-local static, so every call shares one handler created on first use.
    static DesktopServices::Handler h;
    return h;
}
} // namespace

namespace DesktopServices {
bool openUrl(const QUrl& url)
{
    if (handler())
        return handler()(QStringLiteral("url:") + url.toString());
    return QDesktopServices::openUrl(url);
}

bool openFile(const QString& path)
{
    return openUrl(QUrl::fromLocalFile(path));
}

bool startDetached(const QString& program, const QStringList& arguments)
{
    if (handler())
        return handler()(QStringLiteral("run:") + program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')));
    return QProcess::startDetached(program, arguments);
}

void setHandler(Handler h)
{
    handler() = std::move(h);
}
} // namespace DesktopServices
