/*
 * Builds an author's list of problems in a package. It loads the package tolerantly and lets the
 * loader report each record it drops or reinterprets. It then checks each question's correct
 * answer against the number of option lines in the question text. Finally it checks each document
 * item that names a file type for a matching blob in the archive, and returns one "RECORD:
 * problem" line per finding.
 */
#include "core/authoring/ContentChecker.h"

#include "core/package/Content.h"
#include "core/text/AnswerOptions.h"

#include <QCoreApplication>

namespace zarvic::core {

namespace ContentChecker {
QStringList check(const QString& packageFile)
{
    QStringList findings;
    LoadOptions options;
    options.tolerant = true;
    // Loader findings are collected in the order they are reported, ahead of the findings from the
    // checks below.
    options.report = [&](const QString& record, const QString& problem) {
        findings.append(record + QStringLiteral(": ") + problem);
    };
    Content global;
    global.open(packageFile, options);

    for (LiveTreeNode* q = global.questions.getFirst(); q; q = q->getNextSibling()) {
        const int options = countOptions(q->data().asString(QStringLiteral("QUESTION")));
        const int answer = q->data().asInteger(QStringLiteral("ANSWER"));
        if (options == 0)
            findings.append(
                QStringLiteral("QUESTION QST_ID=%1: ").arg(q->id().toInt()) +
                QCoreApplication::translate(
                    "ContentChecker", "в тексте вопроса нет ни одной строки варианта ответа"));
        else if (answer < 1 || answer > options)
            findings.append(QStringLiteral("QUESTION QST_ID=%1: ").arg(q->id().toInt()) +
                            QCoreApplication::translate(
                                "ContentChecker", "правильный ответ %1 не входит в варианты 1..%2: "
                                                  "на вопрос нельзя ответить верно")
                                .arg(answer)
                                .arg(options));
    }
    for (LiveTreeNode* d = global.docs.getFirst(); d; d = d->getNext()) {
        if (d->tag() != tagItem || d->data().asString(QStringLiteral("FILETYPE")).isEmpty())
            continue;
        const QString lower = Content::blobName(d->id().toInt()).toLower();
        // The blob name is looked up case-insensitively, both whole and without its first two
        // characters, because entry names are kept exactly as stored.
        if (global.unpacker->indexOfLower(lower) < 0 &&
            global.unpacker->indexOfLower(lower.mid(2)) < 0)
            findings.append(
                QStringLiteral("DOC DOC_ID=%1: ").arg(d->id().toInt()) +
                QCoreApplication::translate("ContentChecker",
                                            "у документа указан тип файла %1, но в пакете нет %2")
                    .arg(d->data().asString(QStringLiteral("FILETYPE")),
                         Content::blobName(d->id().toInt())));
    }
    return findings;
}
} // namespace ContentChecker

} // namespace zarvic::core
