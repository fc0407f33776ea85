#include "core/package/IndexText.h"

#include <QtGlobal>

namespace zarvic::core {

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {
constexpr qsizetype kStep = 1 << 20;

quintptr pageSize()
{
#ifdef Q_OS_LINUX
    static const quintptr size = quintptr(sysconf(_SC_PAGESIZE));
    return size;
#else
    return 4096;
#endif
}

char* alignDown(const char* p)
{
    return reinterpret_cast<char*>(quintptr(p) & ~(pageSize() - 1));
}

char* alignUp(char* p)
{
    return alignDown(p + pageSize() - 1);
}
} // namespace

IndexText::IndexText(QByteArray& text) : m_begin(text.data()), m_end(text.data() + text.size())
{
    // The allocator's header sits before the first byte, so the first whole page after it is
    // the first that may go.
    m_released = alignUp(m_begin);
}

void IndexText::releaseBefore(const char* position)
{
#ifdef Q_OS_LINUX
    if (position < m_begin || position > m_end)
        return;
    char* upTo = alignDown(position);
    if (upTo - m_released < kStep)
        return;
    madvise(m_released, size_t(upTo - m_released), MADV_DONTNEED);
    m_released = upTo;
#else
    Q_UNUSED(position);
#endif
}

} // namespace zarvic::core
