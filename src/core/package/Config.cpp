/*
 * Splits the descriptor on CR or LF, drops empty lines, and stores each pair with setValue.
 */
#include "core/package/Config.h"

#include "core/text/TextUtils.h"

#include <QRegularExpression>

namespace zarvic::core {

void Config::mergeText(const QString& text)
{
    static const QRegularExpression lineBreaks(QStringLiteral("[\r\n]"));
    const QStringList lines = trimControls(text).split(lineBreaks, Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // indexOf gives -1 when there is no "=" and 0 when "=" comes first, so both lines are
        // skipped.
        if (eq < 1)
            continue;
        setValue(line.left(eq), line.mid(eq + 1));
    }
}

} // namespace zarvic::core
