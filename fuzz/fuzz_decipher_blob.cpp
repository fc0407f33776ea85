// Document blobs: the input as a blob (salt, then the enciphered zlib stream in 65,536-byte
// blocks) deciphered into a sink that only counts; and the input as a document, enciphered the
// packer's way and deciphered again, must come back unchanged.
#include "FuzzSupport.h"

#include "core/base/ZarvicError.h"
#include "core/codec/ContentCipher.h"
#include "core/settings/ContentKeys.h"

#include <QBuffer>

using namespace zarvic::core;

namespace {
// Takes any amount and keeps nothing, so an input that inflates hugely costs no memory.
class CountingSink : public QIODevice
{
public:
    CountingSink() { open(QIODevice::WriteOnly); }
    qint64 written = 0;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 size) override
    {
        written += size;
        return size;
    }
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QByteArray input = FuzzSupport::bytes(data, size);
    const QByteArray key = ContentKeys::blobPrefix();
    {
        QBuffer source(&input);
        source.open(QIODevice::ReadOnly);
        CountingSink sink;
        try {
            decipherBlob(source, sink, key);
        } catch (const ZarvicError&) {
        }
    }
    {
        QByteArray blob, back;
        QBuffer plain(&input), enciphered(&blob);
        plain.open(QIODevice::ReadOnly);
        enciphered.open(QIODevice::WriteOnly);
        encipherBlob(plain, enciphered, key);
        enciphered.close();
        enciphered.open(QIODevice::ReadOnly);
        QBuffer target(&back);
        target.open(QIODevice::WriteOnly);
        decipherBlob(enciphered, target, key);
        FuzzSupport::check(back == input, "a document does not come back from its blob");
    }
    return 0;
}
