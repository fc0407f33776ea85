#pragma once

#include <QString>
#include <QStringList>

namespace zarvic::core {

// An author's report of what the player will drop or misread in a package: references it drops
// or re-homes, questions without answer option lines, documents with a file type but no blob,
// values that do not decipher and archive entries it will not extract. One line per finding,
// "RECORD: problem". Throws ZarvicError when the package cannot be read at all.
namespace ContentChecker {
QStringList check(const QString& packageFile);
} // namespace ContentChecker

} // namespace zarvic::core
