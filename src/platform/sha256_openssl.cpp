/*
 * Hashes data incrementally through OpenSSL's EVP interface: the constructor starts the context,
 * update feeds it, and finish closes it, after which no further update is allowed.
 */
#include "platform/platform.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace ostrevane::platform {

struct Sha256::State {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    ~State() { EVP_MD_CTX_free(context); }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
    // The null test comes first, so initialisation never sees a missing context. If this throws,
    // state_ is already built and its destructor frees the context.
    if (state_->context == nullptr || EVP_DigestInit_ex(state_->context, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 is unavailable");
    }
}

Sha256::~Sha256() = default;

void Sha256::update(std::string_view data) {
    if (EVP_DigestUpdate(state_->context, data.data(), data.size()) != 1) throw std::runtime_error("SHA-256 update failed");
}

std::array<unsigned char, 32> Sha256::finish() {
    std::array<unsigned char, 32> digest{};
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(state_->context, digest.data(), &size) != 1 || size != digest.size()) {
        throw std::runtime_error("SHA-256 final failed");
    }
    return digest;
}

}  // namespace ostrevane::platform
