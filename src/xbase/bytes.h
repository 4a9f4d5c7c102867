// Little helpers for reading and writing integers in byte buffers.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace xbase::bytes {

// Builds the value from single bytes, low byte first, so neither the alignment of p nor the
// machine's byte order matters: bytes 34 12 give 0x1234.
inline std::uint16_t le16(const void *p)
{
    const auto *b = static_cast<const unsigned char *>(p);
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

// Each byte is widened before its shift, because a high byte shifted by 24 as a plain int could
// run into the sign bit.
inline std::uint32_t le32(const void *p)
{
    const auto *b = static_cast<const unsigned char *>(p);
    return std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) |
           (std::uint32_t(b[3]) << 24);
}

// Joins two le32 halves, the low one first.
inline std::uint64_t le64(const void *p)
{
    const auto *b = static_cast<const unsigned char *>(p);
    return std::uint64_t(le32(b)) | (std::uint64_t(le32(b + 4)) << 32);
}

inline void putLe16(void *p, std::uint16_t v)
{
    auto *b = static_cast<unsigned char *>(p);
    b[0] = static_cast<unsigned char>(v);
    b[1] = static_cast<unsigned char>(v >> 8);
}

// 0x12345678 is written as the bytes 78 56 34 12.
inline void putLe32(void *p, std::uint32_t v)
{
    auto *b = static_cast<unsigned char *>(p);
    for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
}

inline void putLe64(void *p, std::uint64_t v)
{
    auto *b = static_cast<unsigned char *>(p);
    for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
}

// High byte first, unlike the le functions: bytes 00 00 01 02 give 258.
inline std::uint32_t be32(const void *p)
{
    const auto *b = static_cast<const unsigned char *>(p);
    return (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | b[3];
}

inline void putBe32(void *p, std::uint32_t v)
{
    auto *b = static_cast<unsigned char *>(p);
    b[0] = static_cast<unsigned char>(v >> 24);
    b[1] = static_cast<unsigned char>(v >> 16);
    b[2] = static_cast<unsigned char>(v >> 8);
    b[3] = static_cast<unsigned char>(v);
}

// The bits travel through an integer, and memcpy turns them into a double without breaking the
// aliasing rules.
inline double leDouble(const void *p)
{
    const std::uint64_t u = le64(p);
    double d;
    std::memcpy(&d, &u, sizeof d);
    return d;
}

// The inverse of leDouble; the bit pattern is kept exactly.
inline void putLeDouble(void *p, double d)
{
    std::uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    putLe64(p, u);
}

}  // namespace xbase::bytes
