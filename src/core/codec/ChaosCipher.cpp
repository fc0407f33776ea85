#include "core/codec/ChaosCipher.h"

namespace zarvic::core {

void initChaos(const char* key, int keyLength, ChaosState& state)
{
    const int length = keyLength % 256;
    if (length <= 0) {
        for (int i = 0; i < 256; ++i)
            state.s[i] = std::uint8_t(i);
        return;
    }
    // RC4's schedule: j += S[i] + key[i mod length], swap S[i] and S[j]. Every text of a package
    // runs it, so it is kept off the memory round trip: S[i + 1] is read before this step's
    // stores, and taken from the register when the swap has just written it (j == i + 1).
    std::uint32_t s[257];
    for (int i = 0; i < 256; ++i)
        s[i] = std::uint32_t(i);
    s[256] = 0; // read, never used, after the last step
    unsigned j = 0;
    int k = 0; // i mod length without a division per step
    unsigned current = s[0];
    for (unsigned i = 0; i < 256; ++i) {
        const unsigned si = current;
        j = (j + si + std::uint8_t(key[k])) & 0xFF;
        if (++k == length)
            k = 0;
        const unsigned sj = s[j];
        const unsigned next = s[i + 1];
        s[i] = sj;
        s[j] = si;
        current = j == i + 1 ? si : next;
    }
    for (int i = 0; i < 256; ++i)
        state.s[i] = std::uint8_t(s[i]);
}

void initChaos(const QByteArray& key, ChaosState& state)
{
    initChaos(key.constData(), int(key.size()), state);
}

namespace {
// The keystream over the permutation `s` (entries 0..255 of any width). A step reads S[i] and
// S[j], writes them swapped and gives (S[i] + S[j]) mod 256. The next step's S[i + 1] is read
// before this step's stores and taken from the register when the swap has just written it
// (j == i + 1), which keeps the memory round trip out of the chain from one step to the next;
// `s[j]` is written first, and when i == j both writes store the same value.
#define CHAOS_STEP(k)                                                                              \
    {                                                                                              \
        i = (i + 1) & 0xFF;                                                                        \
        const unsigned si = next;                                                                  \
        j = (j + si) & 0xFF;                                                                       \
        const unsigned sj = s[j];                                                                  \
        const unsigned i1 = (i + 1) & 0xFF;                                                        \
        const unsigned ahead = s[i1];                                                              \
        s[j] = Entry(si);                                                                          \
        s[i] = Entry(sj);                                                                          \
        next = j == i1 ? si : ahead;                                                               \
        out[k] = in[k] ^ std::uint8_t(si + sj);                                                    \
    }

template <typename Entry> void run(Entry* s, const std::uint8_t* in, std::uint8_t* out, qint64 n)
{
    unsigned i = 0;
    unsigned j = 0;
    unsigned next = s[1];
    qint64 k = 0;
    // clang-format off
    for (; k + 8 <= n; k += 8, in += 8, out += 8) {
        CHAOS_STEP(0) CHAOS_STEP(1) CHAOS_STEP(2) CHAOS_STEP(3)
        CHAOS_STEP(4) CHAOS_STEP(5) CHAOS_STEP(6) CHAOS_STEP(7)
    }
    // clang-format on
    for (; k < n; ++k, ++in, ++out)
        CHAOS_STEP(0)
}
#undef CHAOS_STEP

// From this length on, the permutation is worth copying into 64-bit entries: the loads and
// stores of one step then never share a machine word with those of the next, which lets the
// processor run the steps about a third faster again than over bytes (measured by zarvic-bench).
constexpr qint64 kWideFrom = 192;
} // namespace

void applyChaos(const std::uint8_t* data, std::uint8_t* out, qint64 len, qint64 start,
                ChaosState& state)
{
    const qint64 n = len - start;
    if (n <= 0)
        return;
    if (n < kWideFrom) {
        run(state.s, data + start, out, n);
        return;
    }
    std::uint64_t wide[256];
    for (int t = 0; t < 256; ++t)
        wide[t] = state.s[t];
    run(wide, data + start, out, n);
    for (int t = 0; t < 256; ++t)
        state.s[t] = std::uint8_t(wide[t]);
}

void applyChaos(QByteArray& data, ChaosState& state)
{
    auto* p = reinterpret_cast<std::uint8_t*>(data.data());
    applyChaos(p, p, data.size(), 0, state);
}

} // namespace zarvic::core
