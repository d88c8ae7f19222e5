#include "xml/TextoXML.h"

#include "base/Cp1252.h"
#include "base/TextHelpers.h"
#include "base/XmlEscape.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quillet::xml {
namespace {

// Plain character for each Windows-1252 byte from 0xC0 to 0xFF.
constexpr char kSemAcento[] = "AAAAAAACEEEEIIII"  // C0-CF
                              "DNOOOOOx0UUUUYbB"  // D0-DF
                              "aaaaaaaceeeeiiii"  // E0-EF
                              "onooooo/0uuuuyby"; // F0-FF

// Control characters XML 1.0 does not allow anywhere in a document, not even escaped.
bool proibidoEmXml(char c) {
    // Where char is signed, bytes from 0x80 up are negative and would pass as below 0x20; the cast
    // keeps accented letters from being blanked.
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 && b != '\t' && b != '\n' && b != '\r';
}

bool imprimivel(unsigned char c) {
    return c == 8 || c == 10 || c == 13 || (c >= 32 && c <= 126);
}

char minuscula(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool ehHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool ehAlfanumerico(char c) {
    return ehHex(c) || (c >= 'g' && c <= 'z') || (c >= 'G' && c <= 'Z');
}

} // namespace

// Most fields (numbers, codes, names in capitals) are like this.
bool dispensaFiltro(std::string_view texto) {
    if (texto.empty()) return true;
    if (texto.front() == ' ' || texto.back() == ' ') return false;
    char anterior = 0;
    for (const char c : texto) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 32 || b > 126 || c == '&' || c == '<' || c == '>' || c == '"' || c == '\'' ||
            (c == ' ' && anterior == ' ')) {
            return false;
        }
        anterior = c;
    }
    return true;
}

std::string filtrarTextoXML(std::string_view texto, bool retirarAcentos, bool retirarEspacos,
                            std::string_view quebraLinha) {
    if (dispensaFiltro(texto)) return std::string(texto);
    std::string ansi = base::toCp1252(texto);
    if (retirarAcentos) {
        for (char& c : ansi) {
            const auto b = static_cast<unsigned char>(c);
            if (b >= 0xC0) c = kSemAcento[b - 0xC0];
            if (!imprimivel(static_cast<unsigned char>(c))) c = ' ';
        }
    }
    for (char& c : ansi) {
        if (proibidoEmXml(c)) c = ' ';
    }
    const std::string escapado = base::escapeXml(ansi, base::XmlEscape::Attribute);
    std::string resultado;
    resultado.reserve(escapado.size());
    for (std::size_t i = 0; i < escapado.size(); ++i) {
        const char c = escapado[i];
        if (retirarEspacos && c == ' ' && !resultado.empty() && resultado.back() == ' ' && i > 0 &&
            escapado[i - 1] == ' ') {
            continue;
        }
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < escapado.size() && escapado[i + 1] == '\n') ++i;
            resultado.append(quebraLinha);
            continue;
        }
        resultado.push_back(c);
    }
    return base::fromCp1252(base::trim(resultado));
}

std::string reverterFiltroTextoXML(std::string_view texto) {
    const std::size_t cdata = texto.find("<![CDATA[");
    if (cdata != std::string_view::npos) {
        std::string s(texto);
        s.erase(cdata, 9);
        const std::size_t fim = s.find("]]>");
        if (fim != std::string::npos) s.erase(fim, 3);
        return std::string(base::trim(s));
    }
    static constexpr std::pair<std::string_view, char> kEntidades[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
    std::string out;
    out.reserve(texto.size());
    std::size_t i = 0;
    while (i < texto.size()) {
        const std::size_t amp = texto.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(texto.substr(i));
            break;
        }
        out.append(texto.substr(i, amp - i));
        i = amp;
        const std::string_view resto = texto.substr(amp);
        bool trocado = false;
        for (const auto& [entidade, caractere] : kEntidades) {
            if (resto.starts_with(entidade)) {
                out.push_back(caractere);
                i += entidade.size();
                trocado = true;
                break;
            }
        }
        if (trocado) continue;
        if (resto.starts_with("&#x") || resto.starts_with("&#X")) {
            std::size_t fim = 3;
            while (fim < resto.size() && ehAlfanumerico(resto[fim]))
                ++fim;
            if (fim < resto.size() && resto[fim] == ';') {
                const std::string_view digitos = resto.substr(3, fim - 3);
                bool hex = !digitos.empty();
                char32_t cp = 0;
                for (char c : digitos) {
                    if (!ehHex(c)) {
                        hex = false;
                        break;
                    }
                    if (cp <= 0x10FFFF)
                        cp = cp * 16 + static_cast<char32_t>(c <= '9' ? c - '0' : (minuscula(c) - 'a' + 10));
                }
                if (!hex) {
                    out.append(digitos);
                } else if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
                    out.append(resto.substr(0, fim + 1));
                } else {
                    base::appendUtf8(out, cp);
                }
                i += fim + 1;
                continue;
            }
        }
        out.push_back('&');
        ++i;
    }
    return std::string(base::trim(out));
}

std::string escaparAtributo(std::string_view texto) {
    std::string limpo(texto);
    for (char& c : limpo) {
        if (proibidoEmXml(c)) c = ' ';
    }
    return base::escapeXml(limpo, base::XmlEscape::Attribute);
}

std::string executarAjusteTagNro(bool ajustar, std::string_view nro) {
    std::string s(base::trim(nro));
    // The size test also protects the subtraction, which is unsigned and would wrap for numbers
    // longer than three digits. An empty text is not a number, so it stays empty.
    if (ajustar && ehNumero(s) && s.size() < 3) s.insert(0, 3 - s.size(), '0');
    return s;
}

std::size_t posLast(std::string_view subStr, std::string_view texto) {
    // rfind would report an empty needle at the end of the text; here it counts as absent.
    if (subStr.empty()) return 0;
    const std::size_t pos = texto.rfind(subStr);
    return pos == std::string_view::npos ? 0 : pos + 1;
}

std::string somenteNumeros(std::string_view texto) {
    std::string out;
    for (char c : texto) {
        if (c >= '0' && c <= '9') out.push_back(c);
    }
    return out;
}

bool ehNumero(std::string_view texto) {
    if (texto.empty()) return false;
    for (char c : texto) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Searching is most of the time spent reading a document, so the two searches below test 16
// positions at once where the processor has SSE2 (every x86-64 does), comparing the first and
// last character of the needle (or "<" and the character after it) before looking closer.
std::size_t buscar(std::string_view texto, std::string_view agulha, std::size_t inicio) {
    constexpr auto npos = std::string_view::npos;
    if (inicio > texto.size()) return npos;
    const std::size_t k = agulha.size();
    if (k == 0) return inicio;
    const char* s = texto.data();
    const std::size_t n = texto.size();
    if (n - inicio < k) return npos;
    std::size_t i = inicio;
#if defined(__SSE2__)
    if (k >= 2) {
        // Markup characters are everywhere in a document; anchor on the first and last of the
        // other characters of the needle when it has two ("</total>": "t" and "l").
        auto comum = [](char c) { return c == '<' || c == '>' || c == '/' || c == '=' || c == ' ' || c == '"'; };
        std::size_t p1 = 0;
        while (p1 < k && comum(agulha[p1]))
            ++p1;
        std::size_t p2 = k - 1;
        while (p2 > p1 && comum(agulha[p2]))
            --p2;
        if (p1 >= p2) p1 = 0, p2 = k - 1;
        const __m128i primeiro = _mm_set1_epi8(agulha[p1]);
        const __m128i segundo = _mm_set1_epi8(agulha[p2]);
        for (; i + k - 1 + 16 <= n; i += 16) {
            const __m128i bloco1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + p1));
            const __m128i bloco2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + p2));
            auto mascara = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(bloco1, primeiro), _mm_cmpeq_epi8(bloco2, segundo))));
            while (mascara != 0) {
                const auto bit = static_cast<std::size_t>(__builtin_ctz(mascara));
                if (std::memcmp(s + i + bit, agulha.data(), k) == 0) return i + bit;
                mascara &= mascara - 1;
            }
        }
    }
#endif
    for (; i + k <= n; ++i) {
        const void* p = std::memchr(s + i, agulha[0], n - k + 1 - i);
        if (p == nullptr) return npos;
        i = static_cast<std::size_t>(static_cast<const char*>(p) - s);
        if (std::memcmp(s + i, agulha.data(), k) == 0) return i;
    }
    return npos;
}

std::size_t proximaMarca(std::string_view texto, std::size_t inicio, char a, char b) {
    const char* s = texto.data();
    const std::size_t n = texto.size();
    std::size_t i = inicio;
#if defined(__SSE2__)
    const __m128i menor = _mm_set1_epi8('<');
    const __m128i barra = _mm_set1_epi8('/');
    const __m128i va = _mm_set1_epi8(a);
    const __m128i vb = _mm_set1_epi8(b);
    for (; i + 18 <= n; i += 16) {
        const auto carregar = [&](std::size_t d) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + d));
        };
        const __m128i b0 = carregar(0);
        const __m128i b1 = carregar(1);
        const __m128i b2 = carregar(2);
        const __m128i letra1 = _mm_or_si128(_mm_cmpeq_epi8(b1, va), _mm_cmpeq_epi8(b1, vb));
        const __m128i letra2 = _mm_or_si128(_mm_cmpeq_epi8(b2, va), _mm_cmpeq_epi8(b2, vb));
        const __m128i seguinte = _mm_or_si128(letra1, _mm_and_si128(_mm_cmpeq_epi8(b1, barra), letra2));
        const auto mascara =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(b0, menor), seguinte)));
        if (mascara != 0) return i + static_cast<std::size_t>(__builtin_ctz(mascara));
    }
#endif
    for (; i + 1 < n; ++i) {
        if (s[i] != '<') continue;
        const char c = s[i + 1];
        if (c == a || c == b || (c == '/' && i + 2 < n && (s[i + 2] == a || s[i + 2] == b))) return i;
    }
    return std::string_view::npos;
}

std::size_t buscarSemCaixa(std::string_view texto, std::string_view agulha, std::size_t inicio) {
    if (inicio > texto.size()) return std::string_view::npos;
    if (agulha.empty()) return inicio;
    if (texto.size() - inicio < agulha.size()) return std::string_view::npos;
    const char primeira = minuscula(agulha[0]);
    const bool letra = primeira >= 'a' && primeira <= 'z';
    const std::size_t ultimo = texto.size() - agulha.size();
    std::size_t i = inicio;
    while (i <= ultimo) {
        if (letra) {
            if (minuscula(texto[i]) != primeira) {
                ++i;
                continue;
            }
        } else {
            const void* p = std::memchr(texto.data() + i, primeira, ultimo - i + 1);
            if (!p) return std::string_view::npos;
            i = static_cast<std::size_t>(static_cast<const char*>(p) - texto.data());
        }
        std::size_t k = 1;
        while (k < agulha.size() && minuscula(texto[i + k]) == minuscula(agulha[k]))
            ++k;
        if (k == agulha.size()) return i;
        ++i;
    }
    return std::string_view::npos;
}

std::string maiusculasAscii(std::string_view texto) {
    std::string out(texto);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

} // namespace quillet::xml
