// The text extractors of the search index over hostile documents: HTML (libxml2), web
// archives, RTF, plain text and the ZIP office formats (libzip + pugixml). PDF is left to
// poppler's own fuzzing.
#include "FuzzSupport.h"

#include "core/base/ZarvicError.h"
#include "core/search/TextExtractor.h"

using namespace zarvic::core;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    // The first byte chooses the type; the rest is the document.
    static const char* const types[] = {"HTML", "MHT", "RTF", "TXT", "DOCX", "ODT", "XLSX", "PPTX"};
    const QString type = QString::fromLatin1(types[data[0] % 8]);
    const QByteArray document = FuzzSupport::bytes(data + 1, size - 1);
    try {
        const QList<TextPage> pages = TextExtractor::extract(document, type);
        qsizetype total = 0;
        for (const TextPage& page : pages) {
            FuzzSupport::check(page.page >= 0, "a negative page");
            total += page.text.size();
        }
        FuzzSupport::check(total <= TextExtractor::kMaxTextChars + 1, "more text than the bound");
    } catch (const ZarvicError&) {
        // a damaged document is an error with its reason, never a crash
    }
    return 0;
}
