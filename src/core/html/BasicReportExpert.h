#pragma once

#include "core/html/Detail.h"
#include "core/model/DataBinding.h"

#include <QByteArray>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

namespace zarvic::core {

// The bound values of a template: names compared exactly.
using Binding = DataBinding;

// The template engine. A template is read as lines: "#NAME###" starts the detail NAME, "#END#"
// ends the template, "#//" lines are comments; a detail's text holds placeholders "<?expr?>"
// where expr is a bound name, a detail reference "[NAME]", "if C then A else B" or "C ? A : B",
// or a literal. Callers load, bind, then beginOutput, Process the details in page order and
// endOutput; the page is report (or reportText()).
class BasicReportExpert
{
public:
    BasicReportExpert() = default;
    BasicReportExpert(const BasicReportExpert&) = delete;
    BasicReportExpert& operator=(const BasicReportExpert&) = delete;

    // Throws ZarvicError "File not exists: %s" when the file is missing.
    void loadTemplate(const QString& path);
    // A template compiled into the program by its resource name ("CPROGRESS", "TPROGRESS",
    // "TESTCARD"); templateName becomes that name. Throws ZarvicError when there is none.
    void loadTemplateFromResource(const QString& name);
    // Bytes in Windows-1251 unless they begin with a byte-order mark (UTF-8 or UTF-16).
    // Throws ZarvicError "Повторное создание detail-а %s в шаблоне %s" for a detail loaded twice;
    // the details made before it stay.
    void loadTemplateFromStream(const QByteArray& bytes);
    void loadTemplateFromString(const QString& text);

    // Binds under `name`: unassigned, null and false as the empty text, the rest unchanged.
    void bind(const QString& name, const QVariant& value);
    // Binds the file's text trimmed, or the empty text when the file is missing.
    void bindFile(const QString& name, const QString& path);

    // The first detail whose full name equals `name` upper-cased or, unless fullOnly, whose
    // short name does; null if none.
    Detail* findDetail(const QString& name, bool fullOnly = false) const;
    bool existsDetail(const QString& name) const { return findDetail(name) != nullptr; }
    // Evaluates one placeholder expression. References and conditions nested more than
    // kMaxNesting deep (a detail that refers to itself), and evaluations beyond kMaxEvaluations
    // or beyond kMaxOutput characters produced within one outermost call (details that refer
    // to each other twice over), give the empty text, so every template renders in bounded
    // time and memory.
    QString fieldValue(const QString& expression);
    // The rendered detail, or the warning text (or nothing) when it does not exist.
    QString processDetail(const QString& name);
    // Appends the rendered detail to report as one item (or the warning, or nothing).
    void process(const QString& name);
    // Clears report, then process("HEADER").
    void beginOutput();
    // process("FOOTER"), then splices customHeader/CUSTOMHEADER details before "</head>" and
    // CUSTOMFOOTER details/customFooter before "</body>".
    void endOutput();
    void clear();
    // The page: every item of report followed by CR LF.
    QString reportText() const;

    bool warnIfDetailNotExists = true;
    QString templateFile;
    QString templateName;
    QString customHeader;
    QString customFooter;
    QStringList report;
    Binding binding;

    static constexpr int kMaxNesting = 64;
    static constexpr int kMaxEvaluations = 20000;
    static constexpr qsizetype kMaxOutput = 4 * 1024 * 1024;

private:
    friend class RenderDepth;
    QString warning(const QString& name) const;
    QString evaluate(const QString& expression);
    std::vector<std::unique_ptr<Detail>> m_details;
    int m_depth = 0;        // nested evaluations now running
    int m_evaluations = 0;  // evaluations since the outermost call began
    qsizetype m_output = 0; // characters they produced, nested results counted at each level
};

// Decodes resource or template bytes: a UTF-8 or UTF-16 byte-order mark is honoured, otherwise
// the bytes are Windows-1251.
QString decodeTemplateBytes(const QByteArray& bytes);
// The text of a resource compiled into the program (COMMONCSS, HELP0..HELP4, the templates);
// empty when there is none.
QString resourceText(const QString& name);

} // namespace zarvic::core
