#include "config/SecretBox.h"

#include "base/Base64.h"
#include "base/FileIO.h"
#include "base/Sistema.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace quillet::config {
namespace {

constexpr std::size_t kNonce = 12;
constexpr std::size_t kTag = 16;

struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

} // namespace

std::filesystem::path SecretBox::defaultKeyFile() {
    if (const auto env = base::so::variavel("QUILLET_KEY_FILE")) return base::so::caminho(*env);
    const std::filesystem::path config = base::so::pastaDeConfiguracao();
    return (config.empty() ? std::filesystem::path(".") / ".config" : config) / "quillet" / "machine.key";
}

Result<SecretBox, std::string> SecretBox::openExisting(const std::filesystem::path& keyFile) {
    std::error_code ec;
    if (!std::filesystem::exists(keyFile, ec))
        return fail("Chave de proteção não encontrada: '" + base::so::utf8(keyFile) + "'");
    return open(keyFile);
}

Result<SecretBox, std::string> SecretBox::open(const std::filesystem::path& keyFile) {
    std::array<unsigned char, 32> key{};
    const std::string where = "chave de proteção '" + base::so::utf8(keyFile) + "'";
    std::error_code ec;
    if (!std::filesystem::exists(keyFile, ec)) {
        if (keyFile.has_parent_path()) std::filesystem::create_directories(keyFile.parent_path(), ec);
        if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) return fail("Falha ao gerar a " + where);
        // Only this user may read it: the file's mode on POSIX, the user's own protection on
        // Windows. Created only if absent: if another process created the key meanwhile, that one
        // is used.
        const auto criada = base::so::criarExclusivo(
            keyFile, base::so::proteger(std::string_view(reinterpret_cast<const char*>(key.data()), key.size())));
        if (!criada) return fail("Falha ao criar a " + where + ": " + criada.error());
        if (*criada) return SecretBox(key);
    }
    std::string bytes;
    try {
        bytes = base::readFileBytes(keyFile);
    } catch (const base::FileError& e) {
        return fail("Falha ao abrir a " + where + ": " + e.what());
    }
    const auto aberta = base::so::desproteger(bytes);
    if (!aberta || aberta->size() != key.size()) return fail("A " + where + " está danificada");
    std::copy(aberta->begin(), aberta->end(), reinterpret_cast<char*>(key.data()));
    return SecretBox(key);
}

std::string SecretBox::seal(std::string_view plain) const {
    std::vector<unsigned char> out(kNonce + plain.size() + kTag);
    RAND_bytes(out.data(), static_cast<int>(kNonce));
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, m_key.data(), out.data());
    EVP_EncryptUpdate(ctx.get(), out.data() + kNonce, &len, reinterpret_cast<const unsigned char*>(plain.data()),
                      static_cast<int>(plain.size()));
    EVP_EncryptFinal_ex(ctx.get(), out.data() + kNonce + len, &len);
    EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTag), out.data() + kNonce + plain.size());
    return std::string(kMarker) +
           base::encodeBase64(std::string_view(reinterpret_cast<const char*>(out.data()), out.size()));
}

std::optional<std::string> SecretBox::unseal(std::string_view stored) const {
    if (!isSealed(stored)) return std::string(stored);
    const auto sealed = base::decodeBase64(stored.substr(kMarker.size()));
    if (!sealed || sealed->size() < kNonce + kTag) return std::nullopt;
    // nonce, cipher text, tag
    const auto* bytes = reinterpret_cast<const unsigned char*>(sealed->data());
    const std::size_t textSize = sealed->size() - kNonce - kTag;
    std::string plain(textSize, '\0');
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, m_key.data(), bytes);
    EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &len, bytes + kNonce,
                      static_cast<int>(textSize));
    std::vector<unsigned char> tag(bytes + kNonce + textSize, bytes + sealed->size());
    EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTag), tag.data());
    if (EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + len, &len) != 1) {
        return std::nullopt;
    }
    return plain;
}

} // namespace quillet::config
