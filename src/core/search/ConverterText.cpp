/*
 * Converts binary Word documents with catdoc. programFor maps a type to a program name, and
 * converterFor finds that program on the executable path. convertToText pipes the document into
 * the converter's standard input and reads UTF-8 text from its output, under a time limit and a
 * size bound.
 */
#include "core/search/ConverterText.h"

#include "core/base/ZarvicError.h"
#include "core/search/TextExtractor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

namespace zarvic::core {

namespace {
QString tr(const char* text)
{
    return QCoreApplication::translate("TextExtractor", text);
}

QString programFor(const QString& lowerType)
{
    if (lowerType == QLatin1String("doc") || lowerType == QLatin1String("dot"))
        return QStringLiteral("catdoc");
    return QString();
}
} // namespace

QString converterFor(const QString& lowerType)
{
    const QString program = programFor(lowerType);
    // Empty when the type has no program or none is found on the path; convertToText then throws.
    return program.isEmpty() ? QString() : QStandardPaths::findExecutable(program);
}

QString convertToText(const QByteArray& data, const QString& lowerType, qsizetype maxChars)
{
    const QString program = converterFor(lowerType);
    if (program.isEmpty())
        throw ZarvicError(tr("для документов %1 не установлена программа %2 (пакет catdoc)")
                              .arg(lowerType.toUpper(), programFor(lowerType)));
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardErrorFile(QProcess::nullDevice());
    // UTF-8 output; the document comes on standard input.
    process.start(program, {QStringLiteral("-d"), QStringLiteral("utf-8")});
    if (!process.waitForStarted(TextExtractor::kConverterTimeoutMs))
        throw ZarvicError(tr("программа %1 не запускается").arg(program));
    // The whole document is queued first; closing the write channel then gives the converter end
    // of input, so it can finish.
    process.write(data);
    process.closeWriteChannel();
    QByteArray out;
    // UTF-8 needs at most four bytes per character, so maxChars characters fit in maxBytes.
    // Reading stops once more than that has arrived.
    const qint64 maxBytes = qint64(maxChars) * 4;
    QElapsedTimer clock;
    clock.start();
    while (process.state() != QProcess::NotRunning) {
        const qint64 left = TextExtractor::kConverterTimeoutMs - clock.elapsed();
        if (left <= 0 || out.size() > maxBytes)
            break;
        // Waits at most a second at a time, so the deadline and the size bound are checked again
        // on each round.
        process.waitForReadyRead(int(std::min<qint64>(left, 1000)));
        out += process.readAllStandardOutput();
    }
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(1000);
        // The timeout error is raised only when time ran out; when reading stopped for size, none
        // is thrown here.
        if (out.size() <= maxBytes)
            throw ZarvicError(tr("программа %1 не справилась с документом за %2 с")
                                  .arg(program)
                                  .arg(TextExtractor::kConverterTimeoutMs / 1000));
    }
    out += process.readAllStandardOutput();
    // A nonzero exit code is accepted as long as some output came back.
    if (process.exitStatus() != QProcess::NormalExit ||
        (process.exitCode() != 0 && out.trimmed().isEmpty()))
        throw ZarvicError(tr("программа %1 не прочла документ").arg(program));
    // Cut to maxBytes before decoding so the decoding work stays bounded, then cut to maxChars
    // characters.
    return QString::fromUtf8(out.left(maxBytes)).left(maxChars).trimmed();
}

} // namespace zarvic::core
