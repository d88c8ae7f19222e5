/*
 * Turns document bytes into reader text and writer text into document bytes, and moves such bytes
 * to and from disk. declaraUtf8 serves both directions: it decides whether a declaration is
 * removed before reading and whether one must be added after writing.
 */
#include "cfe/CFeBytes.h"

#include "base/Cp1252.h"
#include "base/FileIO.h"

#include <algorithm>

namespace quillet::cfe {

bool declaraUtf8(std::string_view bytes) {
    std::string inicio(bytes.substr(0, 50));
    std::transform(inicio.begin(), inicio.end(), inicio.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    const std::size_t encoding = inicio.find("encoding");
    // The search resumes past the 8 letters of "encoding". In <?xml version="1.0"
    // encoding="UTF-8"?> that word is at 20, so it starts at 28 and finds "utf-8" at 30.
    return encoding != std::string::npos && inicio.find("utf-8", encoding + 8) != std::string::npos;
}

std::string textoParaLeitura(std::string_view bytes) {
    std::string texto = base::decodeUtf8OrCp1252(bytes);
    if (declaraUtf8(bytes)) {
        const std::size_t inicio = texto.find("<?");
        if (inicio != std::string::npos) {
            const std::size_t fim = texto.find("?>", inicio + 2);
            // The 2 takes the closing "?>" along; a declaration without an end is left in the
            // text.
            if (fim != std::string::npos) texto.erase(inicio, fim + 2 - inicio);
        }
    }
    return texto;
}

std::string bytesDoDocumento(std::string_view textoEscrito) {
    constexpr std::string_view kDeclaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    const bool ascii = std::all_of(textoEscrito.begin(), textoEscrito.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // ASCII is the same in Windows-1252 and UTF-8: no round trip needed.
    const std::string utf8 = ascii ? std::string() : base::fromCp1252(base::toCp1252(textoEscrito));
    // This view may point into utf8, which must therefore live until the bytes are copied below.
    const std::string_view texto = ascii ? textoEscrito : std::string_view(utf8);
    if (declaraUtf8(texto)) return std::string(texto);
    std::string bytes;
    bytes.reserve(kDeclaracao.size() + texto.size());
    bytes.append(kDeclaracao).append(texto);
    return bytes;
}

std::string lerBytesDoArquivo(const std::filesystem::path& arquivo) {
    std::string bytes = base::readFileBytes(arquivo);
    // substr(2) drops the byte-order mark, and the flag is true for big-endian (FE FF).
    if (bytes.starts_with("\xFF\xFE")) return base::utf16ToUtf8(std::string_view(bytes).substr(2), false);
    if (bytes.starts_with("\xFE\xFF")) return base::utf16ToUtf8(std::string_view(bytes).substr(2), true);
    return bytes;
}

void gravarBytesNoArquivo(const std::filesystem::path& arquivo, std::string_view bytes) {
    std::error_code erro;
    // With the error_code overload a failed existence test yields false instead of throwing, so
    // the write is still attempted.
    if (bytes.empty() && std::filesystem::exists(arquivo, erro)) return;
    base::writeFileAtomic(arquivo, bytes);
}

} // namespace quillet::cfe
