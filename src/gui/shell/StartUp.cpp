#include "gui/shell/StartUp.h"

#include "core/archive/EmbeddedContent.h"
#include "core/package/Content.h"
#include "gui/shell/ZarvicApplication.h"
#include "gui/widgets/MessageDialogs.h"
#include "gui/widgets/SplashScreenForm.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>

Params::Params(const QStringList& arguments)
{
    for (const QString& argument : arguments) {
        const qsizetype eq = argument.indexOf(QLatin1Char('='));
        if (eq >= 0)
            setValue(argument.left(eq), argument.mid(eq + 1));
        else
            setValue(argument, QString());
    }
}

namespace {
void openContentFile(Content& global, const QString& file, qint64 offset = 0, qint64 length = -1)
{
    showSplash();
    QApplication::processEvents();
    try {
        global.open(file, {}, offset, length);
    } catch (const std::exception& error) {
        showException(error);
    }
}
} // namespace

QString askContentFile()
{
    QFileDialog dialog(nullptr, QCoreApplication::translate("StartUp", "Укажите файл"));
    dialog.setNameFilter(
        QCoreApplication::translate("StartUp", "Файлы контента (*.zarviccontent)"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::ReadOnly, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

bool openContent(Content& global, const QStringList& arguments, const ContentSource& source)
{
    const Params params(arguments);
    if (params.isSet(QStringLiteral("open"))) {
        const QString file = params.asString(QStringLiteral("open"));
        if (QFileInfo(file).isFile()) {
            openContentFile(global, file);
            return true;
        }
    }
    EmbeddedContent::Location where;
    if (!source.executable.isEmpty() && EmbeddedContent::find(source.executable, where)) {
        openContentFile(global, source.executable, where.offset, where.length);
        return true;
    }
    QString file;
    if (source.askFile) {
        try {
            file = source.askFile();
        } catch (...) {
            file = source.askFile(); // a dialog that failed to show is tried once more
        }
    }
    if (file.isEmpty())
        return false;
    openContentFile(global, file);
    return true;
}
