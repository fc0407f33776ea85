// The link splitter and decoder that every click on a page goes through.
#include "FuzzSupport.h"

#include "core/text/TextUtils.h"

using namespace zarvic::core;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString url = QString::fromUtf8(FuzzSupport::bytes(data, size));
    const UrlParts parts = splitUrl(url);
    // Every part is a piece of the link; together they hold no more than it.
    const qsizetype total = parts.protocol.size() + parts.host.size() + parts.port.size() +
                            parts.path.size() + parts.query.size() + parts.anchor.size();
    FuzzSupport::check(total <= url.size(), "the parts are longer than the link");
    for (const QString* part :
         {&parts.protocol, &parts.host, &parts.port, &parts.path, &parts.query, &parts.anchor})
        FuzzSupport::check(url.contains(*part), "a part that is not in the link");
    if (!url.contains(QLatin1String("://")))
        FuzzSupport::check(parts.protocol.isEmpty() && parts.host.isEmpty(),
                           "a scheme without \"://\"");

    const QString decoded = urlDecode(url);
    FuzzSupport::check(decoded.size() <= url.size(), "decoding made the text longer");
    FuzzSupport::check(!decoded.contains(QChar(0)) || url.contains(QChar(0)),
                       "decoding made a NUL character");
    urlDecode(parts.path);
    urlDecode(parts.anchor);
    return 0;
}
