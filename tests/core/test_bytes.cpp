#include "core/bytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

using ostrevane::core::Bytes;

namespace {

// A pattern whose every byte depends on its position, so a lost or shifted block shows.
std::string pattern(std::size_t size) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 131 + i / 4099) & 0xFF);
    return s;
}

}  // namespace

// Growing from small blocks of the C heap into huge-page blocks and beyond keeps every byte.
TEST(Bytes, GrowingAcrossBlockKindsKeepsTheContent) {
    const std::string expected = pattern((std::size_t{5} << 20) + 12345);
    Bytes b;
    for (std::size_t at = 0; at < expected.size(); at += 70001) {
        b.append(std::string_view(expected).substr(at, 70001));
    }
    EXPECT_EQ(b.size(), expected.size());
    EXPECT_GE(b.capacity(), b.size());
    EXPECT_TRUE(b == expected);
}

// Filling the storage directly, as a file reader does, then declaring the size.
TEST(Bytes, FilledThroughDataThenSized) {
    const std::string expected = pattern(std::size_t{3} << 20);
    Bytes b;
    b.reserve(expected.size());
    std::memcpy(b.data(), expected.data(), expected.size());
    b.set_size(expected.size());
    EXPECT_TRUE(b == expected);
    b.set_size(10);
    b.reserve(std::size_t{8} << 20);  // growing keeps only the declared content
    EXPECT_EQ(b.view(), std::string_view(expected).substr(0, 10));
    EXPECT_THROW(b.set_size(b.capacity() + 1), std::length_error);
}

TEST(Bytes, MovingHandsOverTheStorage) {
    Bytes a(pattern(std::size_t{2} << 20));
    const char* storage = a.data();
    Bytes b(std::move(a));
    EXPECT_EQ(b.data(), storage);
    EXPECT_TRUE(a.empty());  // NOLINT: the moved-from state is part of the contract
    a = std::move(b);
    EXPECT_EQ(a.data(), storage);
    EXPECT_EQ(a.size(), std::size_t{2} << 20);
    EXPECT_TRUE(Bytes().empty());
    EXPECT_TRUE(Bytes(std::string_view()).view().empty());
}
