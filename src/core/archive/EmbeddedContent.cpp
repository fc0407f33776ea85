/*
 * Appends a package to a copy of a player executable and finds it again through a fixed 16-byte
 * trailer at the end of the file. write() copies the player's program part, then the package, then
 * a trailer holding the magic and the package length. find() reads that trailer back and turns the
 * length into an offset. write() calls find() on the player first, so building from a player that
 * already carries content replaces the old package instead of stacking a second one behind it.
 */
#include "core/archive/EmbeddedContent.h"

#include "core/base/ZarvicError.h"

#include <QCoreApplication>
#include <QFile>
#include <QtEndian>

namespace zarvic::core {

namespace {
const QByteArray kMagic("CONTENT1");
constexpr qint64 kTrailer = 16;

QString tr(const char* text)
{
    return QCoreApplication::translate("EmbeddedContent", text);
}
} // namespace

namespace EmbeddedContent {
bool find(const QString& file, Location& where)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly) || f.size() < kTrailer)
        return false;
    const qint64 size = f.size();
    if (!f.seek(size - kTrailer))
        return false;
    const QByteArray trailer = f.read(kTrailer);
    if (trailer.size() != kTrailer || !trailer.startsWith(kMagic))
        return false;
    // The length sits in the trailer's last 8 bytes, after the 8-byte magic. Example: a
    // 10,000-byte file carrying a 1,000-byte package gives offset 10,000 - 16 - 1,000 = 8,984.
    const qint64 length = qint64(qFromLittleEndian<quint64>(trailer.constData() + 8));
    // A length of at most kPlaceholderSize counts as no content, and a length larger than
    // everything before the trailer cannot fit the file.
    if (length <= kPlaceholderSize || length > size - kTrailer)
        return false;
    where.offset = size - kTrailer - length;
    where.length = length;
    return true;
}

void write(const QString& player, const QString& package, const QString& outFile)
{
    QFile in(player);
    if (!in.open(QIODevice::ReadOnly))
        throw ZarvicError(tr("Не удалось открыть файл %1").arg(player));
    QFile content(package);
    if (!content.open(QIODevice::ReadOnly))
        throw ZarvicError(tr("Не удалось открыть файл %1").arg(package));
    QFile out(outFile);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw ZarvicError(tr("Не удалось создать файл %1").arg(outFile));
    // A player that already carries content keeps only its program part.
    Location old;
    // old.offset is where the old package begins, so it equals the size of the program part that
    // comes before it.
    const qint64 programSize = find(player, old) ? old.offset : in.size();
    auto copy = [&](QFile& from, qint64 bytes) {
        QByteArray buffer(1 << 20, Qt::Uninitialized);
        while (bytes > 0) {
            const qint64 n = from.read(buffer.data(), std::min<qint64>(bytes, buffer.size()));
            if (n <= 0 || out.write(buffer.constData(), n) != n)
                throw ZarvicError(tr("Не удалось записать файл %1").arg(outFile));
            bytes -= n;
        }
    };
    copy(in, programSize);
    copy(content, content.size());
    QByteArray trailer = kMagic;
    // Bytes 8 to 15 receive the package length on the next line.
    trailer.resize(kTrailer);
    qToLittleEndian<quint64>(quint64(content.size()), trailer.data() + 8);
    if (out.write(trailer) != kTrailer)
        throw ZarvicError(tr("Не удалось записать файл %1").arg(outFile));
    out.close();
    // Execute bits for owner, group and others are added to the player's own permissions after
    // closing, so the output can be run.
    out.setPermissions(in.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                       QFileDevice::ExeOther);
}
} // namespace EmbeddedContent

} // namespace zarvic::core
