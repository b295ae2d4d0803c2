/*
 * Keeps one growable buffer from the platform's large allocator; moves hand the storage over and
 * leave the source empty. Growth fills fresh storage before giving back the old, with the capacity
 * it was allocated with, and size_ never exceeds capacity_.
 */
#include "core/bytes.h"

#include "platform/platform.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace ostrevane::core {

Bytes::Bytes(std::string_view content) {
    reserve(content.size());
    append(content);
}

Bytes::Bytes(Bytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

Bytes& Bytes::operator=(Bytes&& other) noexcept {
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

Bytes::~Bytes() { release(); }

void Bytes::release() noexcept {
    platform::release_large(data_, capacity_);
    data_ = nullptr;
    size_ = 0;
    capacity_ = 0;
}

void Bytes::reserve(std::size_t capacity) {
    if (capacity <= capacity_) return;
    auto* fresh = static_cast<char*>(platform::allocate_large(capacity));
    if (size_ > 0) std::memcpy(fresh, data_, size_);
    // release() zeroes size_ too, so it is kept aside. The old storage goes only after the
    // allocation and copy, so a throwing allocation leaves the content intact.
    const std::size_t size = size_;
    release();
    data_ = fresh;
    size_ = size;
    capacity_ = capacity;
}

void Bytes::append(std::string_view more) {
    if (more.empty()) return;
    // Doubling spares repeated small appends a copy each: 20 bytes onto 90 in a capacity of 100
    // give 200, not 110.
    if (more.size() > capacity_ - size_) reserve(std::max(size_ + more.size(), capacity_ * 2));
    std::memcpy(data_ + size_, more.data(), more.size());
    size_ += more.size();
}

void Bytes::set_size(std::size_t size) {
    if (size > capacity_) throw std::length_error("Bytes::set_size beyond the capacity");
    size_ = size;
}

}  // namespace ostrevane::core
