#include "config/SecretBox.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/Base64.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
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
    if (const char* env = std::getenv("QUILLET_KEY_FILE"); env && *env) return env;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "quillet" / "machine.key";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : ".") / ".config" / "quillet" / "machine.key";
}

Result<SecretBox, std::string> SecretBox::openExisting(const std::filesystem::path& keyFile) {
    std::error_code ec;
    if (!std::filesystem::exists(keyFile, ec))
        return fail("Chave de proteção não encontrada: '" + keyFile.string() + "'");
    return open(keyFile);
}

Result<SecretBox, std::string> SecretBox::open(const std::filesystem::path& keyFile) {
    std::array<unsigned char, 32> key{};
    const std::string where = "chave de proteção '" + keyFile.string() + "'";
    int fd = ::open(keyFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        std::error_code ec;
        if (keyFile.has_parent_path()) std::filesystem::create_directories(keyFile.parent_path(), ec);
        if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) return fail("Falha ao gerar a " + where);
        // O_EXCL: if another process created the key meanwhile, use that one.
        const int out = ::open(keyFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (out >= 0) {
            const bool ok =
                ::write(out, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && ::fsync(out) == 0;
            ::close(out);
            if (!ok) {
                ::unlink(keyFile.c_str());
                return fail("Falha ao gravar a " + where + ": " + std::strerror(errno));
            }
            return SecretBox(key);
        }
        if (errno != EEXIST) return fail("Falha ao criar a " + where + ": " + std::strerror(errno));
        fd = ::open(keyFile.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0) return fail("Falha ao abrir a " + where + ": " + std::strerror(errno));
    const ssize_t n = ::read(fd, key.data(), key.size());
    unsigned char extra = 0;
    const ssize_t more = ::read(fd, &extra, 1);
    ::close(fd);
    if (n != static_cast<ssize_t>(key.size()) || more != 0) return fail("A " + where + " está danificada");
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
