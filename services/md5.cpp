/*
 * Computes an MD5 digest in steps. Update gathers bytes in a 64-byte buffer and passes each full
 * block to Transform, which mixes it into four 32-bit state words. GetDigest and ToString finalize
 * lazily on a padded copy, so more Update calls may follow and a later digest covers every byte
 * fed so far.
 */
#include "md5.h"

#include <cstring>

namespace {

// n must lie in 1..31, because shifting a 32-bit value by 32 is undefined; every kShift entry is
// between 4 and 23.
inline std::uint32_t RotateLeft(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// p[0] becomes the lowest byte, whatever the machine's byte order. StoreLittleEndian is the
// inverse.
inline std::uint32_t LoadLittleEndian(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline void StoreLittleEndian(std::uint32_t v, std::uint8_t* p) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

// Per-round shift amounts and the sine-derived constants of RFC 1321.
const int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                        5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                        4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                        6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

const std::uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

}  // namespace

MD5::MD5() { Init(); }

void MD5::Init() {
    state_[0] = 0x67452301;
    state_[1] = 0xefcdab89;
    state_[2] = 0x98badcfe;
    state_[3] = 0x10325476;
    bitCount_ = 0;
    std::memset(buffer_, 0, sizeof buffer_);
    digest_.fill(0);
    finalized_ = false;
}

void MD5::Update(const std::string& bytes) { Update(bytes.data(), bytes.size()); }

void MD5::Update(const void* bytes, std::size_t length) {
    const std::uint8_t* in = static_cast<const std::uint8_t*>(bytes);
    // The bytes waiting in buffer_ are the byte count modulo 64: after 100 bytes, 36 wait.
    std::size_t used = static_cast<std::size_t>((bitCount_ >> 3) & 63);
    bitCount_ += static_cast<std::uint64_t>(length) << 3;
    // Any cached digest is now stale, so the next GetDigest computes it again.
    finalized_ = false;
    std::size_t space = 64 - used;
    std::size_t i = 0;
    // Example: 36 bytes wait and 30 arrive. 28 of them fill the buffer, which is transformed; no
    // whole block follows, so the last 2 go to buffer_[0]. Full blocks are transformed straight
    // from the input.
    if (length >= space) {
        std::memcpy(buffer_ + used, in, space);
        Transform(buffer_);
        for (i = space; i + 64 <= length; i += 64) Transform(in + i);
        used = 0;
    }
    if (i < length) std::memcpy(buffer_ + used, in + i, length - i);
}

const MD5::Digest& MD5::GetDigest() {
    if (!finalized_) Finalize();
    return digest_;
}

std::string MD5::ToString() {
    static const char kHex[] = "0123456789abcdef";
    const Digest& d = GetDigest();
    std::string text;
    text.reserve(32);
    for (std::uint8_t b : d) {
        text += kHex[b >> 4];
        text += kHex[b & 15];
    }
    return text;
}

void MD5::Finalize() {
    // Pad a copy, so that the running state and count stay as they are.
    MD5 copy(*this);
    std::uint8_t length[8];
    // The length is read before padding, because the copy's Update raises its own count.
    for (int i = 0; i < 8; ++i) length[i] = static_cast<std::uint8_t>(bitCount_ >> (8 * i));
    std::size_t used = static_cast<std::size_t>((bitCount_ >> 3) & 63);
    // Padding brings the count to 56 modulo 64, so the 8 length bytes end a block. With 10 used,
    // 46 bytes of padding give one block; with 60 used, 60 bytes give two. padLength is always in
    // 1..64.
    std::size_t padLength = used < 56 ? 56 - used : 120 - used;
    std::uint8_t padding[64] = {0x80};
    copy.Update(padding, padLength);
    copy.Update(length, 8);
    for (int i = 0; i < 4; ++i) StoreLittleEndian(copy.state_[i], &digest_[4 * i]);
    finalized_ = true;
}

void MD5::Transform(const std::uint8_t block[64]) {
    std::uint32_t m[16];
    for (int i = 0; i < 16; ++i) m[i] = LoadLittleEndian(block + 4 * i);
    std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    // Each group of 16 steps has its own mixing function f and word order g. For example, step 17
    // reads m[(85 + 1) & 15], which is m[6].
    for (int i = 0; i < 64; ++i) {
        std::uint32_t f;
        int g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            g = (5 * i + 1) & 15;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) & 15;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) & 15;
        }
        std::uint32_t next = d;
        d = c;
        c = b;
        b = b + RotateLeft(a + f + kSine[i] + m[g], kShift[i]);
        a = next;
    }
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
}
