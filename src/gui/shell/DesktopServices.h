#pragma once

#include <QStringList>
#include <QUrl>
#include <functional>

// Everything the program hands to the desktop: web addresses to the browser, files to the
// application registered for them, documents to an outside viewer. Tests install a handler
// that records the requests instead of starting programs.
namespace DesktopServices {
// Asks the desktop to open `url`; false when nothing answered.
bool openUrl(const QUrl& url);
// Opens a local file with the application the desktop registers for it.
bool openFile(const QString& path);
// Starts `program` with `arguments`, detached; false when it cannot be started.
bool startDetached(const QString& program, const QStringList& arguments);

// The requests made, for tests: "url:<url>" or "run:<program> <arguments>".
using Handler = std::function<bool(const QString& request)>;
void setHandler(Handler handler);
} // namespace DesktopServices
