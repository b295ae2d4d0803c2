#include "core/utf8.h"

#include "core/pdf_text.h"

#include <cstdint>
#include <cstring>

// OSTREVANE_PLAIN_UTF8 builds the byte-at-a-time check alone, for bench/utf8_whole.sh.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(OSTREVANE_PLAIN_UTF8)
#include <immintrin.h>
#define OSTREVANE_UTF8_SSSE3 1
#endif

namespace ostrevane::core {

std::size_t code_point_count(std::string_view utf8) {
    constexpr std::uint64_t ONES = 0x0101010101010101ULL;
    constexpr std::uint64_t HIGHS = 0x8080808080808080ULL;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = p + utf8.size();
    std::size_t count = 0;
    for (; end - p >= 8; p += 8) {
        std::uint64_t x;
        std::memcpy(&x, p, 8);
        // Continuation bytes are 10xxxxxx; one bit per such byte, summed by one multiplication.
        const std::uint64_t continuations = (x & ~(x << 1) & HIGHS) >> 7;
        count += 8 - static_cast<std::size_t>((continuations * ONES) >> 56);
    }
    for (; p < end; ++p) count += (*p & 0xC0) != 0x80;
    return count;
}

namespace detail {

bool strict_utf8_scalar(std::string_view s) {
    return for_each_utf8_code_point(s, /*allow_surrogates=*/false, [](char32_t) {});
}

}  // namespace detail

#ifdef OSTREVANE_UTF8_SSSE3
namespace {

// The lookup method of Keiser and Lemire ("Validating UTF-8 in less than one instruction per
// byte", 2021). Each byte is judged together with the byte before it: three table look-ups, by
// the high and low half of the byte before and the high half of the byte itself, each give the
// set of faults that part allows; their intersection is the set of faults present. A
// continuation after a continuation is a fault unless the byte two before began a three- or
// four-byte sequence, or the byte three before a four-byte one.
constexpr std::uint8_t TOO_SHORT = 1 << 0;       // a lead or ASCII byte where a continuation must be
constexpr std::uint8_t TOO_LONG = 1 << 1;        // a continuation after ASCII
constexpr std::uint8_t OVERLONG_3 = 1 << 2;      // E0 80..9F
constexpr std::uint8_t TOO_LARGE = 1 << 3;       // F4 90..BF, F5.. 90..BF
constexpr std::uint8_t SURROGATE = 1 << 4;       // ED A0..BF
constexpr std::uint8_t OVERLONG_2 = 1 << 5;      // C0, C1 and a continuation
constexpr std::uint8_t TOO_LARGE_1000 = 1 << 6;  // F5.. 80..8F
constexpr std::uint8_t OVERLONG_4 = 1 << 6;      // F0 80..8F
constexpr std::uint8_t TWO_CONTS = 1 << 7;       // a continuation after a continuation
constexpr std::uint8_t CARRY = TOO_SHORT | TOO_LONG | TWO_CONTS;

__attribute__((target("ssse3"))) __m128i table(std::uint8_t t0, std::uint8_t t1, std::uint8_t t2, std::uint8_t t3,
                                               std::uint8_t t4, std::uint8_t t5, std::uint8_t t6, std::uint8_t t7,
                                               std::uint8_t t8, std::uint8_t t9, std::uint8_t t10, std::uint8_t t11,
                                               std::uint8_t t12, std::uint8_t t13, std::uint8_t t14, std::uint8_t t15) {
    return _mm_setr_epi8(static_cast<char>(t0), static_cast<char>(t1), static_cast<char>(t2), static_cast<char>(t3),
                         static_cast<char>(t4), static_cast<char>(t5), static_cast<char>(t6), static_cast<char>(t7),
                         static_cast<char>(t8), static_cast<char>(t9), static_cast<char>(t10), static_cast<char>(t11),
                         static_cast<char>(t12), static_cast<char>(t13), static_cast<char>(t14), static_cast<char>(t15));
}

struct Tables {
    __m128i by_high_of_first, by_low_of_first, by_high_of_second;
};

// Judges one block of sixteen bytes after `previous`, adding any fault to `error`.
__attribute__((target("ssse3"))) inline void check_block(const Tables& t, __m128i input, __m128i& previous,
                                                         __m128i& error) {
    const __m128i nibble = _mm_set1_epi8(0x0F);
    __m128i prev1 = _mm_alignr_epi8(input, previous, 15);
    __m128i faults = _mm_and_si128(
        _mm_and_si128(_mm_shuffle_epi8(t.by_high_of_first, _mm_and_si128(_mm_srli_epi16(prev1, 4), nibble)),
                      _mm_shuffle_epi8(t.by_low_of_first, _mm_and_si128(prev1, nibble))),
        _mm_shuffle_epi8(t.by_high_of_second, _mm_and_si128(_mm_srli_epi16(input, 4), nibble)));
    // Bytes two after a lead of E0..FF, or three after one of F0..FF, must be continuations:
    // the saturating subtraction leaves the high bit set exactly there.
    __m128i prev2 = _mm_alignr_epi8(input, previous, 14);
    __m128i prev3 = _mm_alignr_epi8(input, previous, 13);
    __m128i expected = _mm_or_si128(_mm_subs_epu8(prev2, _mm_set1_epi8(static_cast<char>(0xE0 - 0x80))),
                                    _mm_subs_epu8(prev3, _mm_set1_epi8(static_cast<char>(0xF0 - 0x80))));
    expected = _mm_and_si128(expected, _mm_set1_epi8(static_cast<char>(0x80)));
    error = _mm_or_si128(error, _mm_xor_si128(expected, faults));
    previous = input;
}

__attribute__((target("ssse3"))) bool strict_utf8_ssse3(std::string_view s) {
    Tables t;
    t.by_high_of_first =
        table(TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG,  // ASCII
              TWO_CONTS, TWO_CONTS, TWO_CONTS, TWO_CONTS,                                      // continuation
              TOO_SHORT | OVERLONG_2,                                                          // C_
              TOO_SHORT,                                                                       // D_
              TOO_SHORT | OVERLONG_3 | SURROGATE,                                              // E_
              TOO_SHORT | TOO_LARGE | TOO_LARGE_1000 | OVERLONG_4);                            // F_
    t.by_low_of_first =
        table(CARRY | OVERLONG_3 | OVERLONG_2 | OVERLONG_4,  // _0
              CARRY | OVERLONG_2,                           // _1
              CARRY, CARRY,                                 // _2, _3
              CARRY | TOO_LARGE,                            // _4
              CARRY | TOO_LARGE | TOO_LARGE_1000, CARRY | TOO_LARGE | TOO_LARGE_1000,
              CARRY | TOO_LARGE | TOO_LARGE_1000, CARRY | TOO_LARGE | TOO_LARGE_1000,
              CARRY | TOO_LARGE | TOO_LARGE_1000, CARRY | TOO_LARGE | TOO_LARGE_1000,
              CARRY | TOO_LARGE | TOO_LARGE_1000, CARRY | TOO_LARGE | TOO_LARGE_1000,  // _5 to _C
              CARRY | TOO_LARGE | TOO_LARGE_1000 | SURROGATE,                          // _D
              CARRY | TOO_LARGE | TOO_LARGE_1000, CARRY | TOO_LARGE | TOO_LARGE_1000);  // _E, _F
    t.by_high_of_second =
        table(TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT,  // ASCII
              TOO_LONG | OVERLONG_2 | TWO_CONTS | OVERLONG_3 | TOO_LARGE_1000 | OVERLONG_4,            // 8_
              TOO_LONG | OVERLONG_2 | TWO_CONTS | OVERLONG_3 | TOO_LARGE,                              // 9_
              TOO_LONG | OVERLONG_2 | TWO_CONTS | SURROGATE | TOO_LARGE,                               // A_
              TOO_LONG | OVERLONG_2 | TWO_CONTS | SURROGATE | TOO_LARGE,                               // B_
              TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT);                                             // leads

    __m128i previous = _mm_setzero_si128();  // as if ASCII came before
    __m128i error = _mm_setzero_si128();
    std::size_t at = 0;
    for (; at + 16 <= s.size(); at += 16) {
        check_block(t, _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + at)), previous, error);
    }
    // The rest, then a block of zeros: ASCII after the last byte shows a sequence cut short.
    alignas(16) char tail[16] = {};
    if (s.size() > at) std::memcpy(tail, s.data() + at, s.size() - at);
    check_block(t, _mm_load_si128(reinterpret_cast<const __m128i*>(tail)), previous, error);
    check_block(t, _mm_setzero_si128(), previous, error);
    return _mm_movemask_epi8(_mm_cmpeq_epi8(error, _mm_setzero_si128())) == 0xFFFF;
}

}  // namespace
#endif

bool is_strict_utf8(std::string_view bytes) {
#ifdef OSTREVANE_UTF8_SSSE3
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (ssse3) return strict_utf8_ssse3(bytes);
#endif
    return detail::strict_utf8_scalar(bytes);
}

}  // namespace ostrevane::core
