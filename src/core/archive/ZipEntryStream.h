#pragma once

#include <QIODevice>

struct zip_file;

namespace zarvic::core {

// One entry of an open ZipArchive as a sequential, read-only device: reads give the entry's
// bytes, inflated when it is compressed, as libzip hands them on. A read fails (returns -1,
// failed() true, errorString() set) when the entry is damaged (libzip checks the CRC on
// reaching the end), or once it has given more than its stated size or than the limit. Made by
// ZipArchive::openEntry; must not outlive the archive's closing.
class ZipEntryStream : public QIODevice
{
public:
    // Takes `file` over. `stated`: the entry's stated size (-1: unknown); `limit` -1: none.
    ZipEntryStream(zip_file* file, qint64 stated, qint64 limit);
    // The same for a stored entry opened raw: the stream checks the stated CRC-32 itself (with
    // libdeflate's, several times as fast as the one libzip uses) when the data end.
    ZipEntryStream(zip_file* file, qint64 stated, qint64 limit, quint32 crc);
    ~ZipEntryStream() override;

    bool isSequential() const override { return true; }
    // True once a read has failed.
    bool failed() const { return m_failed; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    qint64 fail(const QString& error);

    zip_file* m_file;
    qint64 m_stated;
    qint64 m_limit;
    qint64 m_total = 0;
    bool m_failed = false;
    bool m_checkCrc = false; // the stream, not libzip, checks the CRC
    quint32 m_statedCrc = 0;
    quint32 m_crc = 0;
};

} // namespace zarvic::core
