#pragma once

#include "core/base/ZarvicError.h"

#include <QByteArray>
#include <QString>
#include <limits>
#include <vector>

class QIODevice;

namespace zarvic::core {

// The enciphered text chain: UTF-16LE text -> zlib -> salt + chaos cipher -> Base64 lines.

// Base64 lines (60 characters, CR LF after each). The compressed text is enciphered in
// pieces of 65,536 bytes, one keystream call each, as the compressor hands them on; so only a
// text whose compressed form is at most 65,536 bytes deciphers back with decipherText.
QByteArray encipherText(const QString& text, const QByteArray& key, int chaosLength);

// A bound on the text one value may inflate to, in bytes of UTF-16 (two a character): a few
// hundred bytes of compressed data can stand for gigabytes of text.
constexpr qsizetype kNoTextLimit = std::numeric_limits<qsizetype>::max();

// Thrown when a text would be longer than the bound it was deciphered under; nothing of the
// text is kept. The message names the bound ("текст длиннее N МБ").
class TextTooLongError : public ZarvicError
{
public:
    explicit TextTooLongError(qsizetype limit);
};

// The reverse chain. The whole decoded body is deciphered in one keystream call. Empty input
// gives the empty text. Throws ZarvicError "First portion of data is shorter then chaos
// length" when the decoded body is not longer than `chaosLength`, and TextTooLongError when
// the text is longer than `limit` bytes; corrupt compressed data ends the text early without
// an error.
QString decipherText(const QByteArray& data, const QByteArray& key, int chaosLength,
                     qsizetype limit = kNoTextLimit);

// decipherText over `size` bytes at `data`, for a caller that keeps many texts together:
// appends the text's UTF-16 code units to `out` and returns how many; `isNull` tells whether
// decipherText would give the null text. Throws what decipherText throws.
qsizetype decipherTextTo(const char* data, qsizetype size, const QByteArray& key, int chaosLength,
                         std::vector<char16_t>& out, bool& isNull, qsizetype limit = kNoTextLimit);

// decipherText of an index value (Base64, pure ASCII) with the content text key.
QString decipherField(const QString& text, qsizetype limit = kNoTextLimit);

// How an authoring tool writes an index value: like encipherText, but the whole compressed
// text is enciphered in one call, so texts of any size read back with decipherText.
QByteArray encipherField(const QString& text, const QByteArray& key, int chaosLength);

// Document blobs: 11 salt bytes, then the zlib stream enciphered in blocks of 65,536 bytes
// counted from offset 11 (indices restart at every block, the permutation carries on), with
// the key prefix followed by the salt as key.

// Reads the blob from `source` (at its current position) and writes the plain document to
// `target`. A blob and document of up to 64 MB each are inflated whole in memory and written in
// one piece; a larger one, and one whose data is damaged or cannot be read, streams block by
// block without holding the whole document. Throws ZarvicError when the blob is shorter than
// its salt, its compressed data is corrupt or it ends early; `target` may then hold part of
// the document (less of it than when streaming, if the write was refused: a document inflated
// whole is written in one piece). Reads the source to its end unless the document streams.
void decipherBlob(QIODevice& source, QIODevice& target, const QByteArray& keyPrefix);
// File form: creates or replaces `targetFile` (never through a symbolic link).
void decipherBlob(const QString& sourceFile, const QString& targetFile,
                  const QByteArray& keyPrefix);

// The reverse, for the packer: compresses `source` and writes a blob to `target`.
void encipherBlob(QIODevice& source, QIODevice& target, const QByteArray& keyPrefix);

// decipherText that also tells whether the text came through whole: false (with `error`) when
// the body is too short or the compressed data is corrupt or cut short, which is what a wrong
// key or a damaged value gives, and when the text is longer than `limit` (`text` empty then).
// `text` receives what decipherText returns otherwise.
bool decipherTextChecked(const QByteArray& data, const QByteArray& key, int chaosLength,
                         QString& text, QString& error, qsizetype limit = kNoTextLimit);

} // namespace zarvic::core
