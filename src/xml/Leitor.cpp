#include "xml/Leitor.h"

#include "base/Cp1252.h"
#include "base/FileIO.h"
#include "base/TextHelpers.h"
#include "xml/Erros.h"
#include "xml/TextoXML.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <limits>
#include <sstream>

namespace quillet::xml {
namespace {

std::string_view aparaDireita(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
        s.remove_suffix(1);
    return s;
}

// Bytes of a text file to UTF-8, by its byte-order mark.
std::string textoDoArquivo(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xFE")) return base::utf16ToUtf8(bytes.substr(2), false);
    if (bytes.starts_with("\xFE\xFF")) return base::utf16ToUtf8(bytes.substr(2), true);
    return base::decodeUtf8OrCp1252(bytes);
}

// Ends each line with CR LF, whether it ended in CR, LF, both or nothing: "a", LF, "b" gives "a",
// CR LF, "b", CR LF. Empty text stays empty.
std::string juntarLinhas(std::string_view texto) {
    std::string out;
    out.reserve(texto.size() + 2);
    std::size_t i = 0;
    while (i < texto.size()) {
        std::size_t fim = texto.find_first_of("\r\n", i);
        if (fim == std::string_view::npos) fim = texto.size();
        out.append(texto.substr(i, fim - i));
        out.append("\r\n");
        // Steps over the LF of a CR LF pair, which would otherwise count as a second, empty line.
        if (fim < texto.size() && texto[fim] == '\r' && fim + 1 < texto.size() && texto[fim + 1] == '\n') ++fim;
        i = fim + 1;
    }
    return out;
}

// "<" + nome + fim, built without temporaries (and without a false -Wrestrict of GCC 12).
std::string marca(std::string_view inicio, std::string_view nome, std::string_view fim = {}) {
    std::string s;
    s.reserve(inicio.size() + nome.size() + fim.size());
    s.append(inicio).append(nome).append(fim);
    return s;
}

char minuscula(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool igualSemCaixa(std::string_view texto, std::size_t pos, std::string_view palavra) {
    // Keeps the loop inside the text: a word that would run past the end does not match.
    if (pos + palavra.size() > texto.size()) return false;
    for (std::size_t k = 0; k < palavra.size(); ++k) {
        if (minuscula(texto[pos + k]) != minuscula(palavra[k])) return false;
    }
    return true;
}

bool espacoXml(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The first "<tag" followed by XML whitespace (a start tag with attributes, which a writer may
// have put on lines of their own).
std::size_t buscarAberturaComAtributos(std::string_view t, std::string_view tag) {
    const std::string abre = marca("<", tag);
    for (std::size_t p = buscar(t, abre); p != std::string_view::npos; p = buscar(t, abre, p + 1)) {
        const std::size_t depois = p + abre.size();
        if (depois < t.size() && espacoXml(t[depois])) return p;
    }
    return std::string_view::npos;
}

// The attribute name `nome` ("Id", "Reference URI", either ending in "=" or not) in `g` from
// `de`: each blank of the name matches any run of XML whitespace, and "=" may have whitespace
// before it. Returns where the match starts and sets `fim` behind it.
std::size_t buscarNomeDeAtributo(std::string_view g, std::string_view nome, std::size_t de, std::size_t& fim) {
    const bool comIgual = nome.ends_with('=');
    if (comIgual) nome.remove_suffix(1);
    nome = base::trim(nome);
    const std::size_t espaco = nome.find(' ');
    const std::string_view primeira = nome.substr(0, espaco);
    for (std::size_t p = buscar(g, primeira, de); p != std::string_view::npos; p = buscar(g, primeira, p + 1)) {
        std::size_t i = p + primeira.size();
        std::size_t k = primeira.size();
        bool casou = true;
        while (casou && k < nome.size()) {
            if (nome[k] == ' ') {
                if (i >= g.size() || !espacoXml(g[i])) casou = false;
                while (i < g.size() && espacoXml(g[i]))
                    ++i;
                while (k < nome.size() && nome[k] == ' ')
                    ++k;
            } else if (i < g.size() && g[i] == nome[k]) {
                ++i;
                ++k;
            } else {
                casou = false;
            }
        }
        if (!casou) continue;
        std::size_t j = i;
        while (j < g.size() && espacoXml(g[j]))
            ++j;
        if (j < g.size() && g[j] == '=') {
            fim = j + 1;
            return p;
        }
        // Without "=" the name followed by a blank is a match too, as it always was.
        if (!comIgual && j > i) {
            fim = i + 1;
            return p;
        }
    }
    return std::string_view::npos;
}

// The first "<tag>" and the first "</tag>" of the group, in one pass over its "<" characters,
// without regard to case. Stops once both are known.
void localizarCampo(std::string_view g, std::string_view tag, std::size_t& s, std::size_t& e) {
    constexpr auto npos = std::string_view::npos;
    s = e = npos;
    if (tag.empty()) return;
    const char minusculo = minuscula(tag[0]);
    const char maiusculo = minusculo >= 'a' && minusculo <= 'z' ? static_cast<char>(minusculo - 'a' + 'A') : minusculo;
    std::size_t i = 0;
    while ((i = proximaMarca(g, i, minusculo, maiusculo)) != npos) {
        if (s == npos && igualSemCaixa(g, i + 1, tag) && i + 1 + tag.size() < g.size() &&
            g[i + 1 + tag.size()] == '>') {
            s = i;
        } else if (e == npos && i + 1 < g.size() && g[i + 1] == '/' && igualSemCaixa(g, i + 2, tag) &&
                   i + 2 + tag.size() < g.size() && g[i + 2 + tag.size()] == '>') {
            e = i;
        }
        if (s != npos && e != npos) break;
        ++i;
    }
}

[[noreturn]] void erroData(std::string_view conteudo, const char* oque) {
    throw ConversionError("'" + std::string(conteudo) + "' não é uma " + oque + " válida");
}

// Digits at 1-based characters [de, de + n) of the text; ConversionError when they are not.
int numeroEm(std::string_view conteudo, std::size_t de, std::size_t n, const char* oque) {
    // Zero is tested first because de - 1 would wrap. Two digits at 9 in "2015-01-3" need 10
    // characters where there are 9, so it raises.
    if (de == 0 || de - 1 + n > conteudo.size()) erroData(conteudo, oque);
    int v = 0;
    for (std::size_t i = de - 1; i < de - 1 + n; ++i) {
        const char c = conteudo[i];
        if (c < '0' || c > '9') erroData(conteudo, oque);
        v = v * 10 + (c - '0');
    }
    return v;
}

// numeroEm checks only that there are digits; the calendar is checked here. "20151340" gets this
// far as year 2015, month 13, day 40 and then raises.
base::DateTime data(std::string_view conteudo, int ano, int mes, int dia) {
    const auto d = base::DateTime::fromDate(ano, mes, dia);
    if (!d) erroData(conteudo, "data");
    return *d;
}

base::DateTime hora(std::string_view conteudo, int h, int n, int s) {
    const auto t = base::DateTime::fromTime(h, n, s);
    if (!t) erroData(conteudo, "hora");
    return *t;
}

base::DateTime lerData(TTipoCampo tipo, std::string_view c) {
    switch (tipo) {
    case TTipoCampo::tcDat:
        return data(c, numeroEm(c, 1, 4, "data"), numeroEm(c, 6, 2, "data"), numeroEm(c, 9, 2, "data"));
    case TTipoCampo::tcDatCFe:
        return data(c, numeroEm(c, 1, 4, "data"), numeroEm(c, 5, 2, "data"), numeroEm(c, 7, 2, "data"));
    case TTipoCampo::tcDatVcto:
        return data(c, numeroEm(c, 7, 4, "data"), numeroEm(c, 4, 2, "data"), numeroEm(c, 1, 2, "data"));
    case TTipoCampo::tcHor:
        return hora(c, numeroEm(c, 1, 2, "hora"), numeroEm(c, 4, 2, "hora"), numeroEm(c, 7, 2, "hora"));
    case TTipoCampo::tcHorCFe:
        return hora(c, numeroEm(c, 1, 2, "hora"), numeroEm(c, 3, 2, "hora"), numeroEm(c, 5, 2, "hora"));
    case TTipoCampo::tcDatHorCFe:
        return data(c, numeroEm(c, 1, 4, "data"), numeroEm(c, 5, 2, "data"), numeroEm(c, 7, 2, "data"))
            .withTimeOf(hora(c, numeroEm(c, 9, 2, "data"), numeroEm(c, 11, 2, "data"), numeroEm(c, 13, 2, "data")));
    default:
        break; // tcDatHor
    }
    if (c.find('/') != std::string_view::npos) {
        // Day first: "dd/mm/yyyy hh:nn:ss".
        const base::DateTime d =
            data(c, numeroEm(c, 7, 4, "data"), numeroEm(c, 4, 2, "data"), numeroEm(c, 1, 2, "data"));
        if (c.size() <= 10) return d;
        return d.withTimeOf(
            hora(c, numeroEm(c, 12, 2, "data"), numeroEm(c, 15, 2, "data"), numeroEm(c, 18, 2, "data")));
    }
    const base::DateTime d = data(c, numeroEm(c, 1, 4, "data"), numeroEm(c, 6, 2, "data"), numeroEm(c, 9, 2, "data"));
    if (c.size() <= 10) return d;
    return d.withTimeOf(hora(c, numeroEm(c, 12, 2, "data"), numeroEm(c, 15, 2, "data"), numeroEm(c, 18, 2, "data")));
}

} // namespace

std::optional<double> lerNumeroDecimal(std::string_view texto) {
    std::string s(base::trim(texto));
    std::replace(s.begin(), s.end(), ',', '.');
    auto separadores = std::count(s.begin(), s.end(), '.');
    while (separadores-- > 1)
        s.erase(s.find('.'), 1);
    return base::parseDecimal(s);
}

// Each stored text gets a new generation number, by which rExtrai notices that a remembered
// position belongs to an older text. Levels must be changed through here for that to hold.
void TLeitor::guardarNivel(int nivel, std::string texto) {
    m_nivel[static_cast<std::size_t>(nivel)] = std::move(texto);
    m_geracao[static_cast<std::size_t>(nivel)] = ++m_contador;
}

// Deeper levels keep the texts of the previous document until rExtrai replaces them, so extraction
// has to start again at level 1.
void TLeitor::setArquivo(std::string texto) {
    guardarNivel(0, std::move(texto));
    m_grupo.clear();
}

void TLeitor::carregarArquivo(const std::filesystem::path& caminhoArquivo) {
    // Decoding comes first because juntarLinhas looks for one-byte line breaks, which UTF-16 does
    // not have.
    setArquivo(juntarLinhas(textoDoArquivo(base::readFileBytes(caminhoArquivo))));
}

void TLeitor::carregarArquivo(std::istream& entrada) {
    std::ostringstream bytes;
    // Reads from the stream's current position to its end.
    bytes << entrada.rdbuf();
    setArquivo(juntarLinhas(textoDoArquivo(bytes.str())));
}

// Returns a reference, to a shared empty string when the index is out of range. The text behind it
// changes when that level is stored again.
const std::string& TLeitor::nivel(int indice) const {
    static const std::string kVazio;
    return indice >= 0 && indice < kNiveis ? m_nivel[static_cast<std::size_t>(indice)] : kVazio;
}

std::string_view TLeitor::extrairGrupo(std::string_view fonte, std::string_view tagInicio, std::string_view tagFim) {
    if (tagFim.empty()) tagFim = tagInicio;
    std::string_view t = fonte;
    const std::string fechamento = marca("</", tagFim, ">");
    std::size_t fim = buscar(t, fechamento);
    if (fim != std::string_view::npos) {
        fim += fechamento.size();
    } else {
        const std::string prefixado = marca("</", tagFim, ":");
        fim = buscar(t, prefixado);
        if (fim != std::string_view::npos) fim += prefixado.size();
    }
    if (fim != std::string_view::npos) t = t.substr(0, fim);

    std::size_t comeco = buscar(t, marca("<", tagInicio, ">"));
    if (comeco == std::string_view::npos) comeco = buscarAberturaComAtributos(t, tagInicio);
    if (comeco == std::string_view::npos) comeco = buscar(t, marca("<", tagInicio, ":"));
    if (comeco == std::string_view::npos) return {};
    return aparaDireita(t.substr(comeco));
}

std::string TLeitor::rExtrai(int nivel, std::string_view tagInicio, std::string_view tagFim, int item) {
    m_grupo.clear();
    if (nivel < 1 || nivel >= kNiveis) return {};
    if (tagFim.empty()) tagFim = tagInicio;
    const auto acima = static_cast<std::size_t>(nivel - 1);
    const std::string_view fonte = m_nivel[acima];
    const std::string fechamento = marca("</", tagFim, ">");

    // Later items start behind the end tags of the earlier ones.
    std::size_t inicio = 0;
    int pulados = 1;
    const Continuacao& c = m_continuacao;
    if (item > 1 && c.nivel == nivel && c.geracao == m_geracao[acima] && c.tagFim == tagFim && c.item <= item) {
        pulados = c.item;
        inicio = c.inicio;
    }
    while (pulados < item && inicio < fonte.size()) {
        const std::size_t p = buscar(fonte, fechamento, inicio);
        inicio = p == std::string_view::npos ? fonte.size() : p + fechamento.size();
        ++pulados;
    }
    if (pulados < item) inicio = fonte.size();
    m_continuacao = {nivel, m_geracao[acima], std::string(tagFim), item, inicio};

    const std::string_view achado = extrairGrupo(fonte.substr(inicio), tagInicio, tagFim);
    if (achado.empty()) {
        guardarNivel(nivel, {});
        return {};
    }
    std::string resultado(achado);
    guardarNivel(nivel, resultado);
    m_grupo = resultado;
    return resultado;
}

std::string_view TLeitor::conteudoDe(std::string_view g, std::string_view tagBruta, std::string_view tagParada) {
    const std::string_view tag = base::trim(tagBruta);
    constexpr auto npos = std::string_view::npos;

    std::size_t s = npos;
    std::size_t e = npos;
    if (tagParada.empty()) {
        localizarCampo(g, tag, s, e);
    } else {
        s = buscarSemCaixa(g, marca("<", tag, ">"));
        e = buscarSemCaixa(g, marca("<", base::trim(tagParada), ">"));
        if (e == npos) e = s;
    }
    // Positions compared as 1-based ones, absent being 0.
    const std::size_t s1 = s == npos ? 0 : s + 1;
    const std::size_t e1 = e == npos ? 0 : e + 1;
    std::string_view conteudo;
    if (e1 >= s1 && e1 > 0) {
        std::size_t de = 0;
        if (s1 > 0) {
            de = s + tag.size() + 2;
        } else {
            const std::size_t maior = e == 0 ? npos : g.rfind('>', e - 1);
            de = maior == npos ? 0 : maior + 1;
        }
        // Without a stop tag the end is the first end tag, found above.
        const std::size_t ate = tagParada.empty() ? e : buscarSemCaixa(g, marca("</", tag, ">"), de);
        if (ate != npos && ate >= de) conteudo = base::trim(g.substr(de, ate - de));
    }
    return conteudo;
}

Valor TLeitor::campoDe(std::string_view g, TTipoCampo tipo, std::string_view tagBruta, std::string_view tagParada) {
    const std::string_view tag = base::trim(tagBruta);
    const std::string_view conteudo = conteudoDe(g, tag, tagParada);
    if (tipo > TTipoCampo::tcDatHorCFe) {
        throw UnsupportedTypeError("Tag <" + maiusculasAscii(tag) + "> com conteúdo inválido. " +
                                   std::string(conteudo));
    }
    switch (tipo) {
    case TTipoCampo::tcStr:
        return Valor(reverterFiltroTextoXML(conteudo));
    case TTipoCampo::tcEsp:
        return Valor(conteudo);
    case TTipoCampo::tcInt: {
        const std::string digitos = somenteNumeros(conteudo);
        const auto v = base::parseInteger(digitos);
        return Valor(std::int64_t{v.value_or(0)});
    }
    case TTipoCampo::tcDe2:
    case TTipoCampo::tcDe3:
    case TTipoCampo::tcDe4:
    case TTipoCampo::tcDe6:
    case TTipoCampo::tcDe8:
    case TTipoCampo::tcDe10:
        return Valor(conteudo.empty() ? 0.0 : lerNumeroDecimal(conteudo).value_or(0.0));
    default:
        return Valor(conteudo.empty() ? base::DateTime() : lerData(tipo, conteudo));
    }
}

Valor TLeitor::rCampo(TTipoCampo tipo, std::string_view tag, std::string_view tagParada) const {
    return campoDe(m_grupo, tipo, tag, tagParada);
}

std::string TLeitor::rCampoStr(std::string_view tag, std::string_view tagParada) const {
    return std::get<std::string>(rCampo(TTipoCampo::tcStr, tag, tagParada).variante());
}

std::string TLeitor::rCampoEsp(std::string_view tag, std::string_view tagParada) const {
    return std::get<std::string>(rCampo(TTipoCampo::tcEsp, tag, tagParada).variante());
}

int TLeitor::rCampoInt(std::string_view tag, std::string_view tagParada) const {
    return static_cast<int>(std::get<std::int64_t>(rCampo(TTipoCampo::tcInt, tag, tagParada).variante()));
}

// `tipo` must be one of the tcDe types; another makes std::get throw std::bad_variant_access, or
// rCampo raise first.
double TLeitor::rCampoDecimal(TTipoCampo tipo, std::string_view tag, std::string_view tagParada) const {
    return std::get<double>(rCampo(tipo, tag, tagParada).variante());
}

// Needs a date or time type, for the same reason. An absent field gives a default DateTime.
base::DateTime TLeitor::rCampoData(TTipoCampo tipo, std::string_view tag, std::string_view tagParada) const {
    return std::get<base::DateTime>(rCampo(tipo, tag, tagParada).variante());
}

std::string TLeitor::rCampoCNPJCPF(std::string_view tagParada) const {
    // An empty CNPJ element counts as absent, so CPF is tried next.
    std::string numero = rCampoStr("CNPJ", tagParada);
    if (numero.empty()) numero = rCampoStr("CPF", tagParada);
    return numero;
}

std::string TLeitor::atributoDe(std::string_view g, std::string_view atributoBruto, std::string_view tag) {
    const std::string_view atributo = base::trim(atributoBruto);
    if (atributo.empty() || atributo == "=") return {};
    constexpr auto npos = std::string_view::npos;
    std::size_t fim = 0;
    std::size_t pos = buscarNomeDeAtributo(g, atributo, 0, fim);
    if (pos == npos) return {};
    if (!tag.empty()) {
        const std::size_t posTag = buscar(g, tag, pos + 1);
        if (posTag != npos && buscarNomeDeAtributo(g, atributo, posTag, fim) == npos) return {};
    }
    const std::string_view resto = base::trim(g.substr(fim));
    const std::size_t aspa = resto.find_first_of("\"'");
    if (aspa == npos) return {};
    const std::size_t fecha = resto.find(resto[aspa], aspa + 1);
    if (fecha == npos) return {};
    return reverterFiltroTextoXML(resto.substr(aspa + 1, fecha - aspa - 1));
}

std::string TLeitor::rAtributo(std::string_view atributo, std::string_view tag) const {
    return atributoDe(m_grupo, atributo, tag);
}

} // namespace quillet::xml
