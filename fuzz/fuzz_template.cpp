// The template engine: the input up to the first NUL byte is a template (bytes as a template
// file holds them), the rest "name=value" lines bound before the page is made. Every detail
// the template names is processed between beginOutput and endOutput.
#include "FuzzSupport.h"

#include "core/base/ZarvicError.h"
#include "core/html/BasicReportExpert.h"

#include <QRegularExpression>

using namespace zarvic::core;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input = FuzzSupport::bytes(data, size);
    const qsizetype split = input.indexOf('\0');
    const QByteArray templateBytes = split < 0 ? input : input.left(split);
    const QString bindings = split < 0 ? QString() : QString::fromUtf8(input.mid(split + 1));

    BasicReportExpert engine;
    try {
        engine.loadTemplateFromStream(templateBytes);
    } catch (const ZarvicError&) {
        // a detail made twice: the details before it stay and are used
    }
    for (const QString& line : bindings.split(QLatin1Char('\n'))) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString name = line.left(eq);
        const QString value = line.mid(eq + 1);
        if (name == QLatin1String("CustomHeader"))
            engine.customHeader = value;
        else if (name == QLatin1String("CustomFooter"))
            engine.customFooter = value;
        else if (name == QLatin1String("?"))
            engine.fieldValue(value);
        else
            engine.bind(name, value.isEmpty() ? QVariant() : QVariant(value));
    }

    static const QRegularExpression marker(QStringLiteral("^#([A-Za-z0-9_]+)#+"),
                                           QRegularExpression::MultilineOption);
    const QString text = decodeTemplateBytes(templateBytes);
    engine.beginOutput();
    auto it = marker.globalMatch(text);
    for (int n = 0; it.hasNext() && n < 64; ++n)
        engine.process(it.next().captured(1));
    engine.warnIfDetailNotExists = false;
    engine.process(QStringLiteral("NO_SUCH_DETAIL"));
    engine.endOutput();
    engine.reportText();
    return 0;
}
