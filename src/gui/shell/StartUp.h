#pragma once

#include "core/model/DataBinding.h"

#include <QString>
#include <QStringList>
#include <functional>

class Content;

// The command line: each argument "name=value" (or a bare name with an empty value). m_names are
// compared exactly; a repeated name keeps its first place and takes the last value.
class Params : public DataBinding
{
public:
    explicit Params(const QStringList& arguments);
    bool isSet(const QString& name) const { return indexOfName(name) >= 0; }
};

// Where the content comes from, tried in this order: the file named by "open=", the package the
// player carries, a file the user picks. Returns false when none was found (the program then
// ends without a message). A load error is shown by the program's error dialog and counts as
// found, so the main window opens with what was loaded.
struct ContentSource
{
    // The file dialog "Укажите файл"; returns the chosen file or empty when cancelled. tests
    // replace it.
    std::function<QString()> askFile;
    // The executable that may carry a package.
    QString executable;
};
bool openContent(Content& global, const QStringList& arguments, const ContentSource& source);
// The dialog the program uses to ask for a content file.
QString askContentFile();
