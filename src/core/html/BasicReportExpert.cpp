/*
 * Loads an HTML report template, splits it into named details at marker lines such as "#ROW#", and
 * cuts each detail's <?...?> placeholders into literal segments and field expressions. evaluate
 * resolves a field as a bound name, a [detail] reference or an if/then/else or ?: conditional,
 * recursing through fieldValue and processDetail. RenderDepth bounds that recursion: the outermost
 * call resets the counters, and nesting depth, evaluation count and output size are capped.
 * beginOutput emits HEADER into the report line list; endOutput emits FOOTER and splices
 * CUSTOMHEADER and CUSTOMFOOTER text before the first </head> and </body>.
 */
#include "core/html/BasicReportExpert.h"

#include "core/base/Variants.h"
#include "core/base/ZarvicError.h"
#include "core/text/AnsiCodec.h"

#include "core/text/TextUtils.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

namespace zarvic::core {

namespace {
// Dot matches newlines, so patterns also cover detail text joined with \r\n.
constexpr auto kOptions =
    QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption;

// \r, \n and \r\n each end one line; a final break adds no empty line, so "a\r\nb\n" gives ["a",
// "b"] while "a\n\nb" gives ["a", "", "b"].
QStringList splitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines.append(text.mid(start, i - start));
            if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

} // namespace

// Counts one nested evaluation for as long as it runs; the outermost one starts a new budget.
class RenderDepth
{
public:
    explicit RenderDepth(BasicReportExpert& engine) : m_engine(engine)
    {
        // Depth zero marks the outermost call, so the budget resets before this call is counted.
        if (m_engine.m_depth == 0) {
            m_engine.m_evaluations = 0;
            m_engine.m_output = 0;
        }
        ++m_engine.m_depth;
        ++m_engine.m_evaluations;
    }
    // Only depth is undone; evaluations and output keep accumulating until the next outermost
    // call.
    ~RenderDepth() { --m_engine.m_depth; }
    RenderDepth(const RenderDepth&) = delete;
    RenderDepth& operator=(const RenderDepth&) = delete;
    bool exhausted() const
    {
        // Checked after the constructor's increments, so depth kMaxNesting still passes and one
        // more fails.
        return m_engine.m_depth > BasicReportExpert::kMaxNesting ||
               m_engine.m_evaluations > BasicReportExpert::kMaxEvaluations ||
               m_engine.m_output > BasicReportExpert::kMaxOutput;
    }

private:
    BasicReportExpert& m_engine;
};

namespace {
QString replaceFirstIgnoringCase(const QString& text, const QString& what, const QString& with)
{
    const qsizetype at = text.indexOf(what, 0, Qt::CaseInsensitive);
    if (at < 0)
        return text;
    return text.left(at) + with + text.mid(at + what.size());
}
} // namespace

// A UTF-8 or UTF-16 byte-order mark picks the decoding and is stripped; bytes without one go
// through AnsiCodec.
QString decodeTemplateBytes(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder decoder(QStringDecoder::Utf16LE);
        return decoder(bytes.mid(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(QStringDecoder::Utf16BE);
        return decoder(bytes.mid(2));
    }
    return AnsiCodec::toUnicode(bytes);
}

QString resourceText(const QString& name)
{
    // The first of name, name.htm and name.css that opens wins; an empty result is treated as
    // missing by loadTemplateFromResource, even for an empty file.
    for (const QString& path : {QStringLiteral(":/resources/") + name,
                                QStringLiteral(":/resources/") + name + QStringLiteral(".htm"),
                                QStringLiteral(":/resources/") + name + QStringLiteral(".css")}) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            return decodeTemplateBytes(file.readAll());
    }
    return QString();
}

void BasicReportExpert::loadTemplate(const QString& path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        throw ZarvicError(QStringLiteral("File not exists: %1").arg(path));
    templateFile = path;
    templateName = QFileInfo(path).completeBaseName();
    loadTemplateFromStream(file.readAll());
}

void BasicReportExpert::loadTemplateFromResource(const QString& name)
{
    const QString text = resourceText(name);
    if (text.isEmpty())
        throw ZarvicError(QStringLiteral("File not exists: %1").arg(name));
    templateName = name;
    // Re-encoded as UTF-8 with a mark, so decodeTemplateBytes reads it as UTF-8 rather than
    // through AnsiCodec.
    loadTemplateFromStream(QByteArray("\xEF\xBB\xBF") + text.toUtf8());
}

void BasicReportExpert::loadTemplateFromString(const QString& text)
{
    // Encoding with AnsiCodec lets the unmarked bytes decode back through the same codec.
    loadTemplateFromStream(AnsiCodec::fromUnicode(text));
}

void BasicReportExpert::loadTemplateFromStream(const QByteArray& bytes)
{
    // A name between a leading # and one or more #, e.g. "#ROW#" or "#ROW###".
    static const QRegularExpression marker(QStringLiteral("^#([A-Za-z0-9_]+)#+"), kOptions);
    // The lazy capture keeps each <? ?> pair separate, even across lines.
    static const QRegularExpression placeholder(QStringLiteral("<\\?(.+?)\\?>"), kOptions);

    // 1. Lines into details, in order of first appearance.
    QStringList names;
    QStringList texts;
    int current = -1;
    for (const QString& line : splitLines(decodeTemplateBytes(bytes))) {
        const QRegularExpressionMatch m = marker.match(line);
        if (m.hasMatch()) {
            const QString name = m.captured(1);
            if (name.compare(QLatin1String("END"), Qt::CaseInsensitive) == 0)
                break;
            current = int(names.indexOf(name));
            if (current < 0) {
                names.append(name);
                texts.append(QString());
                current = int(names.size() - 1);
            } else {
                // A repeated marker discards the earlier text while the detail keeps its first
                // position.
                texts[current].clear();
            }
            continue;
        }
        if (line.startsWith(QLatin1String("#//")))
            continue;
        // Lines before any marker go to an unnamed detail at index 0.
        if (current < 0) {
            names.append(QString());
            texts.append(QString());
            current = 0;
        }
        QString& text = texts[current];
        if (!text.isEmpty())
            text += QLatin1String("\r\n");
        text += line;
    }

    // 2. details with their placeholders cut out.
    for (qsizetype i = 0; i < names.size(); ++i) {
        // Upper-cased "TEMPLATE:NAME"; the unnamed detail becomes "TEMPLATE:".
        const QString fullName = (templateName + QLatin1Char(':') + names[i]).toUpper();
        // Loading the same template twice without clear() throws here.
        if (findDetail(fullName, true))
            throw ZarvicError(
                QCoreApplication::translate("BasicReportExpert",
                                            "Повторное создание detail-а %1 в шаблоне %2")
                    .arg(names[i], templateFile));
        QStringList segments;
        QStringList fields;
        qsizetype from = 0;
        auto it = placeholder.globalMatch(texts[i]);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            // Segments always outnumber fields by one, e.g. "a<?x?>b" gives segments ["a", "b"]
            // and field ["x"].
            segments.append(texts[i].mid(from, m.capturedStart() - from));
            fields.append(m.captured(1));
            from = m.capturedEnd();
        }
        segments.append(texts[i].mid(from));
        m_details.push_back(
            std::make_unique<Detail>(this, names[i].toUpper(), fullName, segments, fields));
    }
}

void BasicReportExpert::bind(const QString& name, const QVariant& value)
{
    // Invalid, null and false values bind to an empty string, which evaluate treats as a false
    // condition.
    if (!value.isValid() || Variants::isNull(value) ||
        (value.typeId() == QMetaType::Bool && !value.toBool()))
        binding.setValue(name, QString());
    else
        binding.setValue(name, value);
}

void BasicReportExpert::bindFile(const QString& name, const QString& path)
{
    QFile file(path);
    // An unreadable file binds an empty string instead of throwing.
    if (!file.open(QIODevice::ReadOnly)) {
        binding.setValue(name, QString());
        return;
    }
    binding.setValue(name, trimControls(decodeTemplateBytes(file.readAll())));
}

Detail* BasicReportExpert::findDetail(const QString& name, bool fullOnly) const
{
    const QString upper = name.toUpper();
    for (const auto& detail : m_details) {
        // Names compare upper-cased; without fullOnly, the first detail in load order matching
        // either full or short name wins.
        if (detail->fullName() == upper || (!fullOnly && detail->shortName() == upper))
            return detail.get();
    }
    return nullptr;
}

QString BasicReportExpert::fieldValue(const QString& expression)
{
    const RenderDepth depth(*this);
    if (depth.exhausted())
        return QString();
    QString value = evaluate(expression);
    // Output is counted after evaluation, so a single oversized value can exceed kMaxOutput before
    // the next check stops rendering.
    m_output += value.size();
    return value;
}

QString BasicReportExpert::evaluate(const QString& expression)
{
    static const QRegularExpression reference(QStringLiteral("^\\[(.*?)\\]$"), kOptions);
    // The optional else is lazy: "if x then a else b" captures " x ", " a " and " b ", and without
    // else the second branch is empty.
    static const QRegularExpression ifThen(QStringLiteral("^if(.+?)then(.+?)(else(.+?))??$"),
                                           kOptions);
    static const QRegularExpression ternary(QStringLiteral("^(.+?)\\?(.+?):(.+?)$"), kOptions);

    // A bound name takes precedence over any parsing of the expression.
    const int index = binding.indexOfName(expression);
    if (index >= 0)
        return Variants::toText(binding.valueAt(index));
    // Without "[" and any case of "if", the expression is literal text.
    if (!expression.contains(QLatin1Char('[')) &&
        !expression.toUpper().contains(QLatin1String("IF")))
        return trimControls(expression);
    QRegularExpressionMatch m = reference.match(expression);
    if (m.hasMatch())
        return processDetail(trimControls(m.captured(1)));
    m = ifThen.match(expression);
    QString condition, first, second;
    if (m.hasMatch()) {
        condition = m.captured(1);
        first = m.captured(2);
        second = m.captured(4);
    } else {
        m = ternary.match(expression);
        if (!m.hasMatch())
            return trimControls(expression);
        condition = m.captured(1);
        first = m.captured(2);
        second = m.captured(3);
    }
    // Condition and branch go back through fieldValue, so each may itself be a name, reference or
    // conditional and counts toward the limits.
    const QString value = fieldValue(trimControls(condition));
    // Only an empty value or exactly "0" is false; "00" counts as true.
    if (value.isEmpty() || value == QLatin1String("0"))
        return fieldValue(trimControls(second));
    return fieldValue(trimControls(first));
}

QString BasicReportExpert::warning(const QString& name) const
{
    return QCoreApplication::translate("BasicReportExpert",
                                       "Обращение к несуществующему detail-у %1 в шаблоне %2")
        .arg(name, templateFile);
}

QString BasicReportExpert::processDetail(const QString& name)
{
    const RenderDepth depth(*this);
    if (depth.exhausted())
        return QString();
    if (Detail* detail = findDetail(name)) {
        QString text = detail->text();
        m_output += text.size();
        return text;
    }
    // A missing detail yields warning text or nothing, depending on warnIfDetailNotExists.
    return warnIfDetailNotExists ? warning(name) : QString();
}

void BasicReportExpert::process(const QString& name)
{
    // Opens a RenderDepth so the outermost call resets the budget; the detail text is appended as
    // one report item, even if it holds line breaks.
    const RenderDepth depth(*this);
    if (Detail* detail = findDetail(name))
        report.append(detail->text());
    else if (warnIfDetailNotExists)
        report.append(warning(name));
}

void BasicReportExpert::beginOutput()
{
    report.clear();
    process(QStringLiteral("HEADER"));
}

void BasicReportExpert::endOutput()
{
    process(QStringLiteral("FOOTER"));
    QString header = customHeader;
    // customHeader comes first, then each CUSTOMHEADER detail in load order, joined by \r\n.
    for (const auto& detail : m_details) {
        if (detail->shortName() == QLatin1String("CUSTOMHEADER")) {
            if (!header.isEmpty())
                header += QLatin1String("\r\n");
            header += detail->text();
        }
    }
    if (!header.isEmpty())
        report = splitLines(replaceFirstIgnoringCase(reportText(), QStringLiteral("</head>"),
                                                     header + QStringLiteral("\r\n</head>")));
    QString footer = customFooter;
    for (const auto& detail : m_details) {
        // Each later CUSTOMFOOTER detail is prepended: customFooter "F" with details D1, D2 gives
        // "D2\r\nD1\r\nF".
        if (detail->shortName() == QLatin1String("CUSTOMFOOTER"))
            footer = footer.isEmpty() ? detail->text()
                                      : detail->text() + QStringLiteral("\r\n") + footer;
    }
    if (!footer.isEmpty())
        report = splitLines(replaceFirstIgnoringCase(reportText(), QStringLiteral("</body>"),
                                                     footer + QStringLiteral("\r\n</body>")));
}

void BasicReportExpert::clear()
{
    report.clear();
    // Dropping the details lets the same template load again without the duplicate-detail error.
    m_details.clear();
    binding.clear();
}

QString BasicReportExpert::reportText() const
{
    QString text;
    // Every item gets a trailing \r\n, the last included.
    for (const QString& item : report)
        text += item + QLatin1String("\r\n");
    return text;
}

} // namespace zarvic::core
