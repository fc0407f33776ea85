#pragma once

#include "core/model/DataBinding.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace zarvic::core {
class Content;
}

namespace zarvic::gui {
using namespace zarvic::core;

// The command line: each argument "name=value" (or a bare name with an empty value). m_names are
// compared exactly; a repeated name keeps its first place and takes the last value.
class Params : public DataBinding
{
public:
    explicit Params(const QStringList& arguments);
    bool isSet(const QString& name) const { return indexOfName(name) >= 0; }
};

// Where the content comes from, tried in this order: the file named by "open=", the package the
// player carries, a file the user picks.
struct ContentSource
{
    // The file dialog "Укажите файл"; returns the chosen file or empty when cancelled. Without
    // it (tests, scripted runs) no file is ever asked for.
    std::function<QString()> askFile;
    // The executable that may carry a package.
    QString executable;
};

struct OpenedContent
{
    // The loaded content; null when there is none.
    std::unique_ptr<Content> content;
    // The message of the last load that failed, as shown to the user; empty when none failed.
    QString loadError;
};

// Loads the content from the first source that has one, under the splash window. A load that
// fails closes the splash window, shows its error in the error dialog and then offers the file
// dialog again, until a package loads or the user cancels; what a failed load built is dropped.
// Returns no content when nothing was named, carried or picked, or the user gave up.
OpenedContent openContent(const QStringList& arguments, const ContentSource& source);
// The dialog the program uses to ask for a content file.
QString askContentFile();

} // namespace zarvic::gui
