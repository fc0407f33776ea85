/*
 * Turns a PDF held in memory into one TextPage per page that has text, through poppler's C++
 * interface. pdfToText silences poppler's debug output once per process. It refuses data too long
 * for poppler's int length, as well as damaged or locked files. It then walks at most kMaxPages
 * pages, which share one budget of kMaxTextChars characters.
 */
#include "core/search/PdfText.h"

#include "core/base/ZarvicError.h"

#include <QCoreApplication>

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-page.h>

#include <limits>
#include <memory>
#include <mutex>

namespace zarvic::core {

namespace {
QString tr(const char* text)
{
    return QCoreApplication::translate("TextExtractor", text);
}

// Poppler's complaints about damaged files would go to the terminal: the error that matters
// reaches the caller as an exception.
void quiet(const std::string&, void*) {}

QString fromPoppler(const poppler::ustring& text)
{
    // poppler::ustring holds UTF-16 code units, so its buffer is read as QChar directly, with its
    // size counted in units.
    return QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size()));
}
} // namespace

QList<TextPage> pdfToText(const QByteArray& data)
{
    static std::once_flag silenced;
    std::call_once(silenced, [] { poppler::set_debug_error_function(quiet, nullptr); });
    if (data.size() > std::numeric_limits<int>::max())
        throw ZarvicError(tr("документ PDF слишком велик"));
    const std::unique_ptr<poppler::document> doc(
        poppler::document::load_from_raw_data(data.constData(), int(data.size())));
    if (!doc)
        throw ZarvicError(tr("документ PDF поврежден"));
    if (doc->is_locked())
        throw ZarvicError(tr("документ PDF защищен паролем"));
    QList<TextPage> pages;
    qsizetype left = TextExtractor::kMaxTextChars;
    const int count = std::min(doc->pages(), TextExtractor::kMaxPages);
    // Example: with a budget of 100 and a first page of 70 characters, the second page is cut to
    // 30 before trimming; once left reaches 0 the loop stops.
    for (int i = 0; i < count && left > 0; ++i) {
        const std::unique_ptr<poppler::page> page(doc->create_page(i));
        if (!page)
            continue;
        QString text = fromPoppler(page->text(poppler::rectf(), poppler::page::raw_order_layout))
                           .left(left)
                           .trimmed();
        if (text.isEmpty())
            continue;
        left -= text.size();
        pages.append(TextPage{i + 1, text});
    }
    return pages;
}

} // namespace zarvic::core
