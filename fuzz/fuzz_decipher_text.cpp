// The enciphered text chain (Base64 lines -> chaos cipher -> zlib -> UTF-16LE). The first
// byte picks the key and chaos length, the rest is the enciphered value. Checked: the one-pass
// decipherText gives what the filter chain gives, error for error; decipherTextChecked agrees;
// and the input taken as a text comes back from encipherField unchanged.
#include "FuzzSupport.h"
#include "ReferenceFilters.h"

#include "core/base/ZarvicError.h"
#include "core/codec/ContentCipher.h"
#include "core/codec/DataConverter.h"
#include "core/settings/ContentKeys.h"

using namespace zarvic::core;

namespace {
struct Outcome
{
    QString text;
    bool failed = false;
    QString error;
};

Outcome viaFunction(const QByteArray& data, const QByteArray& key, int chaos)
{
    Outcome o;
    try {
        o.text = decipherText(data, key, chaos);
    } catch (const ZarvicError& e) {
        o.failed = true;
        o.error = e.message();
    }
    return o;
}

// The chain of filters the format describes, written out.
Outcome viaChain(const QByteArray& data, const QByteArray& key, int chaos)
{
    Outcome o;
    if (data.isEmpty())
        return o;
    try {
        MemoryStream result;
        ZLibDecompressor unzip(&result);
        CSDecoder cipher(&unzip, key, chaos);
        Base64Decoder base64(&cipher);
        base64.writeBytes(data);
        base64.finish();
        cipher.finish();
        unzip.finish();
        const QByteArray& bytes = result.data();
        o.text.resize(bytes.size() / 2);
        for (qsizetype i = 0; i < o.text.size(); ++i)
            o.text[i] = QChar(char16_t(uchar(bytes[2 * i]) | (uchar(bytes[2 * i + 1]) << 8)));
    } catch (const ZarvicError& e) {
        o.failed = true;
        o.error = e.message();
    }
    return o;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t selector = data[0];
    const QByteArray body = FuzzSupport::bytes(data + 1, size - 1);
    const QByteArray keys[] = {ContentKeys::content(), ContentKeys::descriptor(),
                               ContentKeys::certificate(), QByteArray("k")};
    const QByteArray& key = keys[selector & 3];
    const int chaos = (selector >> 2) % 16; // the format's 10 and 11, and others around them

    const Outcome fast = viaFunction(body, key, chaos);
    const Outcome chain = viaChain(body, key, chaos);
    FuzzSupport::check(fast.failed == chain.failed && fast.error == chain.error,
                       "DecipherText and the chain fail differently");
    FuzzSupport::check(fast.text == chain.text, "DecipherText and the chain give different texts");

    QString checkedText, error;
    const bool whole = decipherTextChecked(body, key, chaos, checkedText, error);
    FuzzSupport::check(checkedText == fast.text, "DecipherTextChecked gives another text");
    FuzzSupport::check(!whole || !fast.failed,
                       "DecipherTextChecked passes what DecipherText refuses");

    try {
        decipherField(QString::fromLatin1(body));
    } catch (const ZarvicError&) {
    }

    // The bytes as UTF-16 text, enciphered the authoring tool's way, read back.
    if (chaos > 0) {
        const QString text =
            QString(reinterpret_cast<const QChar*>(body.constData()), body.size() / 2);
        const QByteArray enciphered = encipherField(text, key, chaos);
        FuzzSupport::check(viaFunction(enciphered, key, chaos).text == text,
                           "a text does not come back");
    }
    return 0;
}
