#pragma once

#include <QByteArray>
#include <cstdint>

namespace zarvic::core {

// The chaos-sequence cipher of the content format.
//
// The key schedule is RC4's. The keystream differs from RC4 in two ways that packages rely
// on: the output byte is (S[i] + S[j]) mod 256 itself (RC4 takes S[(S[i] + S[j]) mod 256]),
// and the indices i and j restart at 0 on every applyChaos call while the permutation carries
// on. So the result depends on how data is divided into calls.
struct ChaosState
{
    std::uint8_t s[256];
};

// Key schedule over `key` (1 to 255 bytes; its length is taken modulo 256).
void initChaos(const char* key, int keyLength, ChaosState& state);
void initChaos(const QByteArray& key, ChaosState& state);

// Writes out[k - start] = data[k] XOR keystream for k = start .. len - 1 (nothing when
// start >= len). `out` may equal `data` + `start` or `data` itself for in-place use when
// start is 0. One call: indices start at 0.
void applyChaos(const std::uint8_t* data, std::uint8_t* out, qint64 len, qint64 start,
                ChaosState& state);

// In-place form over a whole buffer, one call.
void applyChaos(QByteArray& data, ChaosState& state);

} // namespace zarvic::core
