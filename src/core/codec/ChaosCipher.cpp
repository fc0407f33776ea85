#include "ChaosCipher.h"

void InitChaos(const char* key, int keyLength, ChaosState& state)
{
    const int length = keyLength % 256;
    for (int i = 0; i < 256; ++i)
        state.s[i] = std::uint8_t(i);
    if (length <= 0)
        return;
    std::uint8_t j = 0;
    for (int i = 0; i < 256; ++i) {
        j = std::uint8_t(j + state.s[i] + std::uint8_t(key[i % length]));
        std::uint8_t t = state.s[i];
        state.s[i] = state.s[j];
        state.s[j] = t;
    }
}

void InitChaos(const QByteArray& key, ChaosState& state)
{
    InitChaos(key.constData(), int(key.size()), state);
}

void ApplyChaos(const std::uint8_t* data, std::uint8_t* out, qint64 len, qint64 start, ChaosState& state)
{
    std::uint8_t* s = state.s;
    std::uint8_t i = 0;
    std::uint8_t j = 0;
    for (qint64 k = start; k < len; ++k) {
        i = std::uint8_t(i + 1);
        const std::uint8_t si = s[i];
        j = std::uint8_t(j + si);
        const std::uint8_t sj = s[j];
        s[i] = sj;
        s[j] = si;
        out[k - start] = data[k] ^ std::uint8_t(si + sj);
    }
}

void ApplyChaos(QByteArray& data, ChaosState& state)
{
    auto* p = reinterpret_cast<std::uint8_t*>(data.data());
    ApplyChaos(p, p, data.size(), 0, state);
}
