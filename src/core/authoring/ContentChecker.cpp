#include "core/authoring/ContentChecker.h"

#include "core/package/Content.h"
#include "core/text/AnswerOptions.h"

#include <QCoreApplication>

namespace ContentChecker {
QStringList check(const QString& packageFile)
{
    QStringList findings;
    LoadOptions options;
    options.tolerant = true;
    options.report = [&](const QString& record, const QString& problem) {
        findings.append(record + QStringLiteral(": ") + problem);
    };
    Content global;
    global.Open(packageFile, options);

    for (LiveTreeNode* q = global.Questions.GetFirst(); q; q = q->GetNextSibling()) {
        const int options = CountOptions(q->Data().AsString(QStringLiteral("QUESTION")));
        const int answer = q->Data().AsInteger(QStringLiteral("ANSWER"));
        if (options == 0)
            findings.append(
                QStringLiteral("QUESTION QST_ID=%1: ").arg(q->Id().toInt()) +
                QCoreApplication::translate(
                    "ContentChecker", "в тексте вопроса нет ни одной строки варианта ответа"));
        else if (answer < 1 || answer > options)
            findings.append(QStringLiteral("QUESTION QST_ID=%1: ").arg(q->Id().toInt()) +
                            QCoreApplication::translate(
                                "ContentChecker", "правильный ответ %1 не входит в варианты 1..%2: "
                                                  "на вопрос нельзя ответить верно")
                                .arg(answer)
                                .arg(options));
    }
    for (LiveTreeNode* d = global.Docs.GetFirst(); d; d = d->GetNext()) {
        if (d->Tag() != tagItem || d->Data().AsString(QStringLiteral("FILETYPE")).isEmpty())
            continue;
        const QString lower = Content::BlobName(d->Id().toInt()).toLower();
        if (global.Unpacker->indexOfLower(lower) < 0 &&
            global.Unpacker->indexOfLower(lower.mid(2)) < 0)
            findings.append(
                QStringLiteral("DOC DOC_ID=%1: ").arg(d->Id().toInt()) +
                QCoreApplication::translate("ContentChecker",
                                            "у документа указан тип файла %1, но в пакете нет %2")
                    .arg(d->Data().AsString(QStringLiteral("FILETYPE")),
                         Content::BlobName(d->Id().toInt())));
    }
    return findings;
}
} // namespace ContentChecker
