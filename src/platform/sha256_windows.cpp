/*
 * Hashes data incrementally through Windows CNG. The constructor opens the algorithm provider and
 * creates a hash object from it, update feeds that object, and finish reads the digest and ends
 * the sequence.
 */
#include "platform/platform.h"

#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <stdexcept>

namespace ostrevane::platform {

// The classic CNG sequence: MinGW's headers lack the ready-made SHA-256 algorithm handle.
struct Sha256::State {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    // The hash goes before the provider it was created from. Null tests cover a constructor that
    // failed between the two steps.
    ~State() {
        if (hash != nullptr) BCryptDestroyHash(hash);
        if (algorithm != nullptr) BCryptCloseAlgorithmProvider(algorithm, 0);
    }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&state_->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) ||
        !BCRYPT_SUCCESS(BCryptCreateHash(state_->algorithm, &state_->hash, nullptr, 0, nullptr, 0, 0))) {
        throw std::runtime_error("SHA-256 is unavailable");
    }
}

Sha256::~Sha256() = default;

void Sha256::update(std::string_view data) {
    // The count is 32 bits wide: large inputs go in pieces.
    while (!data.empty()) {
        // At most 1 GiB per call, which fits a ULONG: 2.5 GiB goes as 1, 1 and 0.5 GiB.
        const std::size_t piece = std::min<std::size_t>(data.size(), std::size_t{1} << 30);
        // The API takes a non-const pointer but only reads the input.
        auto* bytes = reinterpret_cast<PUCHAR>(const_cast<char*>(data.data()));
        if (!BCRYPT_SUCCESS(BCryptHashData(state_->hash, bytes, static_cast<ULONG>(piece), 0))) {
            throw std::runtime_error("SHA-256 update failed");
        }
        data.remove_prefix(piece);
    }
}

std::array<unsigned char, 32> Sha256::finish() {
    std::array<unsigned char, 32> digest{};
    if (!BCRYPT_SUCCESS(BCryptFinishHash(state_->hash, digest.data(), static_cast<ULONG>(digest.size()), 0))) {
        throw std::runtime_error("SHA-256 final failed");
    }
    return digest;
}

}  // namespace ostrevane::platform
