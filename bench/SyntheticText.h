#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

// Russian texts for synthetic packages: questions of a banking course with their answer
// options, teaching slides, hints, solutions, names of acts and documents. Everything comes
// from one seeded generator, so the same seed gives the same texts on every machine.
class SyntheticText
{
public:
    explicit SyntheticText(std::uint64_t seed);

    // Uniform in [0, n); n > 0.
    std::uint32_t below(std::uint32_t n);
    // Uniform in [lo, hi].
    int between(int lo, int hi) { return lo + int(below(std::uint32_t(hi - lo + 1))); }

    // A sentence of `words` words (about 7 characters each), capitalised, ending with a full stop.
    QString sentence(int words);
    // Sentences until the text is at least `chars` characters long.
    QString prose(int chars);
    // A question: the stem, then `options` lines "1) ..." (CR LF between lines).
    QString question(int options);
    // A teaching slide in HTML of about `chars` characters of prose: from 300 characters up a
    // heading, paragraphs and a list, below that one paragraph; when `image` is not empty, a
    // picture "file:///_IMG_/<image>".
    QString slide(int chars, const QString& image);
    QString hint();
    // A worked solution naming the right option.
    QString solution(int answer);
    // Short names: a course, a theme, a test section, a folder, a person.
    QString courseName();
    QString themeName();
    QString folderName();
    QString personName();
    // m_names of acts: a code, a federal law, a bank letter.
    QString codeName();
    QString lawName();
    QString letterName();

    // A document of exactly `bytes` bytes: the text of a law as HTML in UTF-8.
    QByteArray textDocument(qint64 bytes);
    // A document of exactly `bytes` bytes laid out like a word-processor file: runs of UTF-16LE
    // text (about half of the bytes), pictures that do not compress (about a third) and
    // formatting tables of small numbers and zero padding (the rest).
    QByteArray mixedDocument(qint64 bytes);
    // `bytes` bytes that do not compress.
    QByteArray noise(qint64 bytes);

private:
    std::uint64_t next();
    const QString& pick(const QStringList& words);

    std::uint64_t m_state;
};
