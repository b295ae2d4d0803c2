#pragma once

// The bytes of a whole file in memory: what _bytes reads, what the writers produce, what a
// document is parsed from. Up to 100 MiB each, so the storage comes from the platform's
// large-buffer allocation, where filling a fresh buffer costs little more than copying into it.
// Move-only: a copy of a file's bytes should be visible in the code, as Bytes(view).

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

namespace ostrevane::core {

class Bytes {
public:
    Bytes() noexcept = default;
    explicit Bytes(std::string_view content);
    Bytes(Bytes&& other) noexcept;
    Bytes& operator=(Bytes&& other) noexcept;
    Bytes(const Bytes&) = delete;
    Bytes& operator=(const Bytes&) = delete;
    ~Bytes();

    const char* data() const noexcept { return data_; }
    char* data() noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }
    std::size_t capacity() const noexcept { return capacity_; }
    bool empty() const noexcept { return size_ == 0; }

    std::string_view view() const noexcept { return {data_, size_}; }
    operator std::string_view() const noexcept { return view(); }  // NOLINT: a view of the content
    std::string str() const { return std::string(view()); }

    // Room for `capacity` bytes in all, keeping the content.
    void reserve(std::size_t capacity);
    void append(std::string_view more);
    void append(char c) { append(std::string_view(&c, 1)); }
    // Declares the first `size` bytes of the storage, filled through data(), as the content.
    void set_size(std::size_t size);

    friend bool operator==(const Bytes& a, std::string_view b) noexcept { return a.view() == b; }
    friend std::ostream& operator<<(std::ostream& out, const Bytes& b) { return out << b.view(); }

private:
    void release() noexcept;

    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace ostrevane::core
