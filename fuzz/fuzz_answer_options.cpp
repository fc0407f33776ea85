// The answer-option functions over a question's text: the first byte picks the option number
// (also outside 1..6) and whether the rest is read as UTF-8 or as raw UTF-16 code units.
#include "FuzzSupport.h"

#include "core/text/AnswerOptions.h"

using namespace zarvic::core;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const int n = int(data[0] & 7); // 0 and 7 are not option numbers
    const QByteArray rest = FuzzSupport::bytes(data + 1, size - 1);
    const QString text =
        (data[0] & 0x80)
            ? QString(reinterpret_cast<const QChar*>(rest.constData()), rest.size() / 2)
            : QString::fromUtf8(rest);

    const int count = countOptions(text);
    FuzzSupport::check(count >= 0 && count <= 6, "CountOptions out of 0..6");
    const QString stem = questionStem(text);
    FuzzSupport::check(stem.size() <= text.size(), "the stem is longer than the question");
    if (count == 0)
        FuzzSupport::check(stem.isEmpty(), "a stem without any option line");
    optionMarkerClass(n);
    const QString option = extractOption(text, n);
    FuzzSupport::check(option.isEmpty() || text.contains(option),
                       "an option that is not in the text");
    tagOption(text, n, QStringLiteral("b"));
    return 0;
}
