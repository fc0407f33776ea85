#pragma once

#include <QStringList>
#include <QUrl>
#include <functional>

namespace zarvic::gui {

// Everything the program hands to the desktop: web addresses to the browser, documents to the
// application registered for them or to an outside viewer. Only documents leave the program:
// a program, a script, a desktop entry, a folder or a file of another type is never handed over.
// tests install a handler that records the requests instead of starting programs.
namespace DesktopServices {
// Empty when `path` may be handed to the desktop: an existing regular file (through links) whose
// name, and the name of the file a link leads to, have a document type (DocumentTypes), with no
// execute permission, and whose content is not a program, script or desktop entry. Otherwise
// the learner's message naming the file.
QString documentRefusal(const QString& path);
// Asks the desktop to open an "http", "https" or "mailto" address, or a "file" address under the
// rule of openFile; false when refused or nothing answered. Other schemes are refused.
bool openUrl(const QUrl& url);
// Opens a local document with the application the desktop registers for it. A file that
// documentRefusal() refuses is not opened: the learner is told why; false then.
bool openFile(const QString& path);
// Starts `program` with `arguments`, detached; false when it cannot be started.
bool startDetached(const QString& program, const QStringList& arguments);

// The requests made, for tests: "url:<url>" or "run:<program> <arguments>".
using Handler = std::function<bool(const QString& request)>;
void setHandler(Handler handler);
} // namespace DesktopServices

} // namespace zarvic::gui
