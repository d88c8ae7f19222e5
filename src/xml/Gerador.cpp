#include "xml/Gerador.h"

#include "base/Cp1252.h"
#include "base/FileIO.h"
#include "base/TextHelpers.h"
#include "xml/Erros.h"
#include "xml/TextoXML.h"
#include "xml/Validacoes.h"

#include <algorithm>
#include <cstdio>

namespace quillet::xml {
namespace {

// True when `nome` begins with one of the prefixes.
bool combinaPrefixo(const std::vector<std::string>& prefixos, std::string_view nome) {
    for (const std::string& prefixo : prefixos) {
        if (nome.starts_with(prefixo)) return true;
    }
    return false;
}

// Copies the pieces between matches into a new string and moves past each match, so a replacement
// that itself contains `de` is not scanned again. `de` must not be empty: the search would match
// at the same place without end.
void trocarTodos(std::string& s, std::string_view de, std::string_view para) {
    std::string out;
    std::size_t i = 0;
    for (std::size_t p; (p = s.find(de, i)) != std::string::npos; i = p + de.size()) {
        out.append(s, i, p - i);
        out.append(para);
    }
    out.append(s, i);
    s = std::move(out);
}

// Zeros after the sign, up to `tamanho` characters in all: "5" gives "005", "-5" gives "-05".
void preencherZeros(std::string& s, int tamanho) {
    // Counted in characters, as in the size check of wCampo, not in bytes.
    const auto n = static_cast<int>(base::utf8Length(s));
    if (n >= tamanho) return;
    const std::size_t apos = (!s.empty() && s[0] == '-') ? 1 : 0;
    s.insert(apos, static_cast<std::size_t>(tamanho - n), '0');
}

int casasDecimais(TTipoCampo tipo) {
    switch (tipo) {
    case TTipoCampo::tcDe2:
        return 2;
    case TTipoCampo::tcDe3:
        return 3;
    case TTipoCampo::tcDe4:
        return 4;
    case TTipoCampo::tcDe6:
        return 6;
    case TTipoCampo::tcDe8:
        return 8;
    case TTipoCampo::tcDe10:
        return 10;
    default:
        return -1;
    }
}

// The message shows the caller's value, not `dt`, because textoDeData may pass just the time part.
base::DateTime::Parts decodificar(base::DateTime dt, const Valor& valor) {
    const auto p = dt.decode();
    if (!p) throw ConversionError("'" + valor.comoTexto() + "' não é uma data válida");
    return *p;
}

} // namespace

// Prefix, ignore lists and the other options stay, so they can be set once for several documents.
// The level returns to zero, or a group left open would indent the next document.
void TGerador::limpar() {
    m_xml.clear();
    m_alertas.clear();
    m_tagNivel.clear();
    m_idNivel.clear();
    m_opcoes.nivelIdentacao = 0;
}

std::vector<std::string> TGerador::separarLista(std::string_view lista) {
    std::vector<std::string> itens;
    std::size_t inicio = 0;
    while (inicio <= lista.size()) {
        std::size_t fim = lista.find('|', inicio);
        if (fim == std::string_view::npos) fim = lista.size();
        // Empty pieces are dropped because combinaPrefixo finds an empty prefix at the start of
        // any name. "|a||b|" gives "a" and "b".
        if (fim > inicio) itens.emplace_back(lista.substr(inicio, fim - inicio));
        inicio = fim + 1;
    }
    return itens;
}

void TGerador::escreverLinha(std::initializer_list<std::string_view> partes) {
    std::size_t total = 2;
    for (const std::string_view parte : partes)
        total += parte.size();
    if (m_xml.capacity() < m_xml.size() + total) m_xml.reserve(std::max(2 * m_xml.capacity(), m_xml.size() + total));
    if (m_opcoes.identarXML) {
        const int nivel = std::max(0, m_opcoes.nivelIdentacao);
        m_xml.append(static_cast<std::size_t>(nivel) * static_cast<std::size_t>(std::max(0, m_opcoes.tamanhoIdentacao)),
                     ' ');
    }
    for (const std::string_view parte : partes)
        m_xml.append(parte);
    if (m_opcoes.identarXML) m_xml.append("\r\n");
}

void TGerador::wGrupo(std::string_view tag, std::string_view id, bool identar) {
    const bool fim = tag.starts_with('/');
    std::string comPrefixo;
    // The "/" is split off before the prefix goes in, so the prefix lands on the name itself. The
    // ignore lists are compared with this prefixed name.
    std::string_view nome = fim ? tag.substr(1) : tag;
    if (!m_prefixo.empty()) {
        comPrefixo.append(m_prefixo).append(nome);
        nome = comPrefixo;
    }
    // Runs for ends too: an end called without an id empties m_idNivel.
    m_idNivel.assign(id);
    for (char& c : m_idNivel) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }

    // A start enters the path whole, attributes included, while its end brings just the name.
    // Starts with attributes therefore belong in the ignore list, or they stay in the path; names
    // beginning with "det" are cut by prefix instead.
    if (!combinaPrefixo(m_ignorarTagNivel, nome)) {
        if (!fim) {
            m_tagNivel.append("<").append(nome).append(">");
        } else if (nome.starts_with("det")) {
            // Item starts carry their number ("<det nItem="1">"), so the end cuts at any "<det".
            const std::size_t p = m_tagNivel.find("<det");
            if (p != std::string::npos) m_tagNivel.erase(p);
        } else {
            // Accepts the name only between angle brackets, so "ide" is not found inside a longer
            // name. One match is removed and the search stops.
            for (std::size_t p = m_tagNivel.find(nome); p != std::string::npos; p = m_tagNivel.find(nome, p + 1)) {
                if (p > 0 && m_tagNivel[p - 1] == '<' && p + nome.size() < m_tagNivel.size() &&
                    m_tagNivel[p + nome.size()] == '>') {
                    m_tagNivel.erase(p - 1, nome.size() + 2);
                    break;
                }
            }
        }
    }

    // The level drops before an end is written and rises after a start, so both stand at the same
    // depth with the content one deeper. `identar` must be the same in both calls of a pair.
    if (fim && identar) {
        --m_opcoes.nivelIdentacao;
        if (combinaPrefixo(m_ignorarTagIdentacao, nome)) --m_opcoes.nivelIdentacao;
    }
    // Path and level are kept even when only validating, since alerts show the path.
    if (!m_opcoes.somenteValidar) escreverLinha({fim ? "</" : "<", nome, ">"});
    if (!fim && identar) ++m_opcoes.nivelIdentacao;
}

std::string TGerador::textoDeData(TTipoCampo tipo, const Valor& valor, bool& vazio) const {
    const base::DateTime dt = valor.comoDataHora();
    char buf[32];
    switch (tipo) {
    case TTipoCampo::tcHor:
    case TTipoCampo::tcHorCFe: {
        const auto p = decodificar(dt.timePart(), valor);
        vazio = p.hour == 0 && p.minute == 0 && p.second == 0;
        std::snprintf(buf, sizeof buf, tipo == TTipoCampo::tcHor ? "%02d:%02d:%02d" : "%02d%02d%02d", p.hour, p.minute,
                      p.second);
        return buf;
    }
    default:
        break;
    }
    vazio = dt.datePart().isZero();
    if (vazio) return {};
    const auto p = decodificar(dt, valor);
    switch (tipo) {
    case TTipoCampo::tcDat:
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", p.year, p.month, p.day);
        break;
    case TTipoCampo::tcDatCFe:
        std::snprintf(buf, sizeof buf, "%04d%02d%02d", p.year, p.month, p.day);
        break;
    case TTipoCampo::tcDatVcto:
        std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", p.day, p.month, p.year);
        break;
    case TTipoCampo::tcDatHor:
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute,
                      p.second);
        break;
    default: // tcDatHorCFe
        std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d", p.year, p.month, p.day, p.hour, p.minute, p.second);
        break;
    }
    return buf;
}

void TGerador::wCampo(TTipoCampo tipo, std::string_view idBruto, std::string_view tagBruta, int min, int max,
                      int ocorrencias, const Valor& valor, std::string_view descricao, bool parseTextoXML,
                      std::string_view atributoBruto) {
    if (ocorrencias < 0) return;
    const std::string_view id = base::trim(idBruto);
    const std::string_view atributo = base::trim(atributoBruto);
    std::string comPrefixo;
    std::string_view tag = base::trim(tagBruta);
    if (!m_prefixo.empty()) {
        comPrefixo.append(m_prefixo).append(tag);
        tag = comPrefixo;
    }
    const bool obrigatorio = ocorrencias > 0;
    int tamMin = min;
    int tamMax = max;

    std::string conteudo;
    bool vazio = false;
    switch (tipo) {
    case TTipoCampo::tcStr:
    case TTipoCampo::tcEsp:
        if (const auto* texto = std::get_if<std::string>(&valor.variante())) {
            conteudo = base::trim(*texto);
        } else {
            conteudo = base::trim(valor.comoTexto());
        }
        vazio = conteudo.empty();
        if (tipo == TTipoCampo::tcEsp && !ehNumero(conteudo)) wAlerta(id, tag, descricao, kMsgConteudoInvalido);
        break;
    case TTipoCampo::tcInt: {
        const std::int64_t v = valor.comoInteiro().value_or(0);
        conteudo = std::to_string(v);
        vazio = v == 0 && !obrigatorio;
        preencherZeros(conteudo, tamMin);
        break;
    }
    case TTipoCampo::tcDat:
    case TTipoCampo::tcDatHor:
    case TTipoCampo::tcHor:
    case TTipoCampo::tcDatCFe:
    case TTipoCampo::tcHorCFe:
    case TTipoCampo::tcDatVcto:
    case TTipoCampo::tcDatHorCFe:
        conteudo = textoDeData(tipo, valor, vazio);
        break;
    case TTipoCampo::tcDe2:
    case TTipoCampo::tcDe3:
    case TTipoCampo::tcDe4:
    case TTipoCampo::tcDe6:
    case TTipoCampo::tcDe8:
    case TTipoCampo::tcDe10: {
        const int casas = casasDecimais(tipo);
        if (!m_opcoes.suprimirDecimais) ++tamMin, ++tamMax;
        const bool semDecimais = m_opcoes.suprimirDecimais && valor.ehInteiro();
        // A value that is not a number is written as zero.
        conteudo = valor.comoDecimal(semDecimais ? 0 : casas).value_or(Valor(0).comoDecimal(casas).value());
        if (m_opcoes.decimalChar != '.') std::replace(conteudo.begin(), conteudo.end(), '.', m_opcoes.decimalChar);
        vazio = valor.ehZero() && !obrigatorio;
        preencherZeros(conteudo, tamMin);
        break;
    }
    case TTipoCampo::tcBoolStr: {
        const auto* b = std::get_if<bool>(&valor.variante());
        conteudo = (b ? *b : valor.comoInteiro().value_or(0) != 0) ? "true" : "false";
        break;
    }
    case TTipoCampo::tcStrOrig:
        conteudo = valor.comoTexto();
        vazio = conteudo.empty();
        break;
    case TTipoCampo::tcNumStr:
        conteudo = base::trim(valor.comoTexto());
        vazio = conteudo.empty();
        if (!vazio) preencherZeros(conteudo, tamMin);
        break;
    }
    if (vazio) conteudo.clear();

    const auto tamanho = static_cast<long>(base::utf8Length(conteudo));
    std::string mensagem;
    if (obrigatorio && vazio && tamMin > 0) {
        mensagem = kMsgNenhumValor;
    } else if (!vazio && tamanho < tamMin) {
        mensagem = kMsgTamanhoMenor;
    }
    if (tamanho > tamMax) mensagem = kMsgTamanhoMaior;
    if (!mensagem.empty() && mensagem != kMsgNenhumValor && !vazio) mensagem += " [" + valor.comoTexto() + "]";
    if (!mensagem.empty()) wAlerta(id, tag, descricao, mensagem);

    if (m_opcoes.somenteValidar) return;
    const std::string_view espaco = atributo.empty() ? "" : " ";
    if (obrigatorio && vazio) {
        if (m_opcoes.tagVaziaNoFormatoResumido) {
            escreverLinha({"<", tag, espaco, atributo, "/>"});
        } else {
            escreverLinha({"<", tag, espaco, atributo, "></", tag, ">"});
        }
    } else if (obrigatorio || !vazio) {
        if (parseTextoXML && !dispensaFiltro(conteudo)) {
            conteudo =
                filtrarTextoXML(conteudo, m_opcoes.retirarAcentos, m_opcoes.retirarEspacos, m_opcoes.quebraLinha);
        }
        escreverLinha({"<", tag, espaco, atributo, ">", conteudo, "</", tag, ">"});
    }
}

void TGerador::wCampoCNPJCPF(std::string_view id1, std::string_view id2, std::string_view cnpjcpf, bool obrigatorio,
                             bool preencheZeros) {
    std::string numero = somenteNumeros(base::trim(cnpjcpf));
    const std::size_t digitos = numero.size();
    const int ocorrencias = obrigatorio ? 1 : 0;
    if (digitos >= 1 && digitos <= 11) {
        if (preencheZeros && digitos != 11) numero.insert(0, 11 - digitos, '0');
        wCampo(TTipoCampo::tcStr, id2, "CPF", 0, 11, ocorrencias, numero, "CPF");
        if (!validarCPF(numero)) wAlerta(id2, "CPF", "CPF", kMsgConteudoInvalido);
    } else {
        // An empty number is never zero-filled: a mandatory one is written "<CNPJ/>".
        if (preencheZeros && digitos != 14 && digitos > 0)
            numero.insert(0, 14 - std::min<std::size_t>(digitos, 14), '0');
        wCampo(TTipoCampo::tcStr, id1, "CNPJ", 0, 14, ocorrencias, numero, "CNPJ");
        if (digitos > 0 && !validarCNPJ(numero)) wAlerta(id1, "CNPJ", "CNPJ", kMsgConteudoInvalido);
    }
    if (numero.size() != 0 && numero.size() != 11 && numero.size() != 14) {
        std::string ids(id1);
        ids.append("-").append(id2);
        wAlerta(ids, "CNPJ-CPF", "CNPJ/CPF", kMsgConteudoInvalido);
    }
}

void TGerador::wCampoCNPJ(std::string_view id, std::string_view cnpj, int cPais, bool obrigatorio) {
    // For another country the number is ignored: occurrence 1 gives the empty element even when
    // `obrigatorio` is false, and minimum 0 avoids an alert.
    if (cPais != 1058) {
        wCampo(TTipoCampo::tcStr, id, "CNPJ", 0, 0, 1, "", "CNPJ");
        return;
    }
    // Not zero-filled, unlike in wCampoCNPJCPF: 13 digits raise the alert for a size below the
    // minimum.
    const std::string numero = somenteNumeros(cnpj);
    wCampo(TTipoCampo::tcEsp, id, "CNPJ", 14, 14, obrigatorio ? 1 : 0, numero, "CNPJ");
    if (!numero.empty() && !validarCNPJ(numero)) wAlerta(id, "CNPJ", "CNPJ", kMsgConteudoInvalido);
}

// Follows the same path as wCampoCNPJ, with 11 digits in place of 14.
void TGerador::wCampoCPF(std::string_view id, std::string_view cpf, int cPais, bool obrigatorio) {
    if (cPais != 1058) {
        wCampo(TTipoCampo::tcStr, id, "CPF", 0, 0, 1, "", "CPF");
        return;
    }
    const std::string numero = somenteNumeros(cpf);
    wCampo(TTipoCampo::tcEsp, id, "CPF", 11, 11, obrigatorio ? 1 : 0, numero, "CPF");
    if (!numero.empty() && !validarCPF(numero)) wAlerta(id, "CPF", "CPF", kMsgConteudoInvalido);
}

void TGerador::wAlerta(std::string_view id, std::string_view tag, std::string_view descricao, std::string_view alerta) {
    if (base::trim(alerta).empty()) return;
    // Starts from a copy of the format, so a change of formatoAlerta affects later alerts only.
    std::string linha = m_opcoes.formatoAlerta;
    trocarTodos(linha, "%TAGNIVEL%", m_tagNivel);
    trocarTodos(linha, "%TAG%", tag);
    trocarTodos(linha, "%ID%", id);
    trocarTodos(linha, "%MSG%", alerta);
    trocarTodos(linha, "%DESCRICAO%", base::trim(descricao));
    m_alertas.push_back(std::move(linha));
}

// Adds no indentation, line end or escaping. Groups opened this way do not reach the level path or
// the indentation.
void TGerador::wTexto(std::string_view texto) {
    if (!m_opcoes.somenteValidar) m_xml.append(texto);
}

// The conversion works on a copy, so m_xml stays UTF-8 and writing may go on after a save. The
// final CR LF goes to the file only.
void TGerador::salvarArquivo(const std::filesystem::path& caminhoArquivo) const {
    base::writeFileAtomic(caminhoArquivo, base::toCp1252(m_xml) + "\r\n");
}

} // namespace quillet::xml
