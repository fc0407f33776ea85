#pragma once

#include <QByteArray>

namespace zarvic::core {

// The text of an index as the record walk passes through it. The document is parsed in place,
// so the values of a record lie within its own span of the text; once the walk has moved past
// a span, nothing reads it again, and its memory pages are given back to the system (their
// contents read as zeros from then on). The pages stay mapped and are freed with the text.
// Opening a package holds the whole index in memory; this keeps that copy from adding its full
// size to the peak. Elsewhere than on Linux nothing is released.
class IndexText
{
public:
    // `text` must stay allocated (and not be reallocated) while this object is used.
    explicit IndexText(QByteArray& text);
    // Gives back the whole pages before `position`, a pointer into the text, in steps of at
    // least a megabyte; positions outside the text are ignored.
    void releaseBefore(const char* position);

private:
    char* m_begin;
    char* m_end;
    char* m_released;
};

} // namespace zarvic::core
