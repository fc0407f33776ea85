#pragma once

#include "core/model/DataBinding.h"

#include <QByteArray>

namespace zarvic::core {

// The content descriptor: name=value settings, enciphered in the index's LOCATION element.
// Every value it holds is a text.
class Config : public DataBinding
{
public:
    // Merges the deciphered descriptor's "name=value" lines: the name is the text before the
    // first "=" (which must not be the first character), the value everything after it. Other
    // lines are skipped.
    void mergeText(const QString& text);
};

} // namespace zarvic::core
