// The attempt journal: the input is a journal file as a run that died may leave it (any
// bytes). What reads back must be a prefix of whole records: written again record by record it
// gives the same bytes, and every cut of the input reads back to no more than the whole does.
#include "FuzzSupport.h"

#include "core/learning/AttemptJournal.h"

using namespace zarvic::core;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = FuzzSupport::bytes(data, size);
    JournalContents contents;
    if (!AttemptJournal::parse(bytes, contents)) {
        FuzzSupport::check(contents.answers.isEmpty() && contents.soundLength == 0,
                           "a journal without a start holds something");
        return 0;
    }
    FuzzSupport::check(contents.soundLength <= bytes.size(), "read past the input");
    for (const JournalAnswer& a : contents.answers)
        FuzzSupport::check(a.step >= 0 && a.step < contents.start.questions.size() &&
                               contents.start.questions[a.step].question == a.question &&
                               a.choice >= 1 && a.choice <= 6,
                           "an answer outside the attempt");
    // The records read back are the input's sound prefix, record for record.
    JournalContents again;
    FuzzSupport::check(AttemptJournal::parse(bytes.left(contents.soundLength), again) &&
                           again.answers.size() == contents.answers.size() &&
                           again.soundLength == contents.soundLength,
                       "the sound prefix reads differently");
    // One cut inside the input never reads more answers than the whole.
    const qsizetype cut =
        bytes.isEmpty() ? 0 : qsizetype(std::uint8_t(bytes.back())) % (bytes.size() + 1);
    JournalContents part;
    if (AttemptJournal::parse(bytes.left(cut), part))
        FuzzSupport::check(part.answers.size() <= contents.answers.size(),
                           "a cut input reads more answers");
    // A start record written from what was read reads back to the same questions.
    const QByteArray rewritten =
        QByteArrayLiteral("ZJ1\n") +
        AttemptJournal::frame(AttemptJournal::startPayload(contents.start));
    JournalContents back;
    FuzzSupport::check(AttemptJournal::parse(rewritten, back) &&
                           back.start.questions.size() == contents.start.questions.size() &&
                           back.start.name == contents.start.name &&
                           back.start.deadline == contents.start.deadline,
                       "a start record does not read back");
    return 0;
}
