#include "nimbleworks/packedassets/AesCtr.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <climits>
#include <memory>

namespace nw::packedassets
{
bool aesCtrXcrypt (const Key& key, std::uint64_t nonce, std::span<std::uint8_t> buffer)
{
    if (buffer.empty())
        return true;

    std::array<unsigned char, 16> counter {};
    for (int i = 0; i < 8; ++i)
        counter[(size_t) i] = (unsigned char) (nonce >> (8 * i));

    // One context per call, so any number of threads can decipher at once.
    const std::unique_ptr<EVP_CIPHER_CTX, decltype (&EVP_CIPHER_CTX_free)> context (EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);

    if (context == nullptr
        || EVP_EncryptInit_ex (context.get(), EVP_aes_256_ctr(), nullptr, key.data(), counter.data()) != 1)
        return false;

    // OpenSSL takes int lengths; the counter carries on across updates.
    constexpr std::size_t maxChunk = std::size_t (1) << 30;

    for (std::size_t done = 0; done < buffer.size();)
    {
        const auto chunk = std::min (maxChunk, buffer.size() - done);
        int produced = 0;

        if (EVP_EncryptUpdate (context.get(), buffer.data() + done, &produced, buffer.data() + done, (int) chunk) != 1
            || produced != (int) chunk)
            return false;

        done += chunk;
    }

    return true;
}
} // namespace nw::packedassets
