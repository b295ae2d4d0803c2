#include "core/digest.h"

#include "platform/platform.h"

#include <openssl/evp.h>

#include <stdexcept>
#include <system_error>
#include <vector>

namespace ostrevane::core {
namespace {

std::string to_hex(const unsigned char* digest, unsigned int size) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (unsigned int i = 0; i < size; ++i) {
        out.push_back(digits[digest[i] >> 4]);
        out.push_back(digits[digest[i] & 0x0f]);
    }
    return out;
}

}  // namespace

Sha256::Sha256() : ctx_(EVP_MD_CTX_new()) {
    if (ctx_ == nullptr || EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(ctx_), EVP_sha256(), nullptr) != 1) {
        EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(ctx_));
        throw std::runtime_error("SHA-256 is unavailable");
    }
}

Sha256::~Sha256() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(ctx_)); }

void Sha256::update(std::string_view data) {
    if (EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(ctx_), data.data(), data.size()) != 1) {
        throw std::runtime_error("SHA-256 update failed");
    }
}

std::string Sha256::hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(ctx_), digest, &size) != 1) {
        throw std::runtime_error("SHA-256 final failed");
    }
    return to_hex(digest, size);
}

std::string sha256_hex(std::string_view data) {
    Sha256 hash;
    hash.update(data);
    return hash.hex();
}

std::string file_sha256(const std::filesystem::path& path) {
    try {
        platform::InputFile file = platform::InputFile::open(path);
        Sha256 digest;
        std::vector<char> chunk(std::size_t{1} << 16);
        while (std::size_t n = file.read(chunk.data(), chunk.size())) digest.update(std::string_view(chunk.data(), n));
        file.close();
        return digest.hex();
    } catch (const std::system_error& failure) {
        throw std::system_error(failure.code(), path.string());
    }
}

}  // namespace ostrevane::core
