#include "nfe/NFeR.h"

#include "base/TextHelpers.h"
#include "nfe/NFeCampos.h"
#include "xml/Leitor.h"
#include "xml/TextoXML.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <type_traits>

namespace quillet::nfe {
namespace {

using xml::TTipoCampo;

char minuscula(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Every tag of a document, found in one pass over its text: for each tag name, the positions of
// its start tags "<tag>", of its start tags with attributes "<tag " and of its end tags "</tag>",
// in document order. A group of the document is a range of positions, so the first occurrence of a
// name inside any group is a binary search, and no group is ever searched or scanned again. Names
// are kept twice: as written (groups are found by exact name, as TLeitor::rExtrai does) and in
// lower case (fields are found without regard to case, as TLeitor::rCampo does).
class IndiceDocumento {
public:
    static constexpr std::size_t npos = std::string_view::npos;
    using Posicoes = std::vector<std::uint32_t>;
    struct Nome {
        Posicoes exato, comAtributos, fim;
    };

    explicit IndiceDocumento(std::string_view texto) : m_texto(texto) {
        std::size_t i = 0;
        std::string minusculo;
        while ((i = texto.find('<', i)) != npos) {
            const bool ehFim = i + 1 < texto.size() && texto[i + 1] == '/';
            const std::size_t inicioNome = i + (ehFim ? 2 : 1);
            std::size_t j = inicioNome;
            while (j < texto.size() && texto[j] != '>' && texto[j] != ' ' && texto[j] != '/' && texto[j] != '\t' &&
                   texto[j] != '\r' && texto[j] != '\n')
                ++j;
            if (j >= texto.size()) break;
            const std::string_view nome = texto.substr(inicioNome, j - inicioNome);
            if (!nome.empty() && nome[0] != '!' && nome[0] != '?') {
                const auto pos = static_cast<std::uint32_t>(i);
                minusculo.assign(nome);
                for (char& c : minusculo)
                    c = minuscula(c);
                Nome& exato = m_exatos.nome(nome);
                Nome& semCaixa = m_minusculos.nome(minusculo);
                if (ehFim) {
                    if (texto[j] == '>') {
                        exato.fim.push_back(pos);
                        semCaixa.fim.push_back(pos);
                    }
                } else if (texto[j] == '>') {
                    exato.exato.push_back(pos);
                    semCaixa.exato.push_back(pos);
                } else if (texto[j] == ' ') {
                    exato.comAtributos.push_back(pos);
                }
            }
            i = j;
        }
    }

    [[nodiscard]] std::string_view texto() const { return m_texto; }
    [[nodiscard]] const Nome* exato(std::string_view nome) const { return m_exatos.achar(nome); }
    [[nodiscard]] const Nome* semCaixa(std::string_view nome) const {
        char buf[64];
        if (nome.size() > sizeof buf) return nullptr;
        for (std::size_t k = 0; k < nome.size(); ++k)
            buf[k] = minuscula(nome[k]);
        return m_minusculos.achar(std::string_view(buf, nome.size()));
    }

    // The first position in [de, ate); npos when none.
    static std::size_t primeira(const Posicoes& p, std::size_t de, std::size_t ate) {
        const auto it = std::lower_bound(p.begin(), p.end(), static_cast<std::uint32_t>(de));
        return it != p.end() && *it < ate ? *it : npos;
    }

private:
    // Names through a small open-addressing table: a document holds thousands of tags of a few
    // hundred names. The lower-case names own their text; the exact ones are views of the document.
    class Tabela {
    public:
        Nome& nome(std::string_view n) {
            std::size_t k = hash(n) % kSlots;
            for (;; k = (k + 1) % kSlots) {
                const std::uint16_t slot = m_slots[k];
                if (slot == 0) break;
                if (m_nomes[slot - 1u] == n) return m_valores[slot - 1u];
            }
            if (m_valores.size() + 1 >= kSlots / 2) return m_excesso; // absurd documents share one bucket
            m_nomes.emplace_back(n);
            m_valores.emplace_back();
            m_slots[k] = static_cast<std::uint16_t>(m_valores.size());
            return m_valores.back();
        }
        const Nome* achar(std::string_view n) const {
            for (std::size_t k = hash(n) % kSlots;; k = (k + 1) % kSlots) {
                const std::uint16_t slot = m_slots[k];
                if (slot == 0) return nullptr;
                if (m_nomes[slot - 1u] == n) return &m_valores[slot - 1u];
            }
        }

    private:
        static std::size_t hash(std::string_view n) {
            std::uint32_t h = 2166136261u;
            for (const char c : n)
                h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
            return h;
        }
        static constexpr std::size_t kSlots = 4096;
        std::vector<std::uint16_t> m_slots = std::vector<std::uint16_t>(kSlots, 0);
        std::deque<std::string> m_nomes;
        std::deque<Nome> m_valores;
        Nome m_excesso;
    };

    std::string_view m_texto;
    Tabela m_exatos;
    Tabela m_minusculos;
};

// Walks the element list of NFeCampos.h and reads what the document holds, with the engine's
// search rules (TLeitor) applied to ranges of the one indexed document text: a group is the range
// from its first start tag to its first end tag inside the group above, a field the first one of
// its name inside the group being visited. Nothing is copied but the values read.
class Leitor {
public:
    static constexpr bool kEscreve = false;

    explicit Leitor(const IndiceDocumento& indice) : m_indice(indice), m_inicio(0), m_fim(indice.texto().size()) {}

    template <class T> void campo(TTipoCampo tipo, const char*, const char* tag, int, int, int, T& valor, const char*) {
        const std::string_view bruto = conteudo(tag);
        if constexpr (std::is_same_v<T, std::string>) {
            valor = bruto.empty() ? std::string() : xml::reverterFiltroTextoXML(bruto);
        } else {
            if (bruto.empty()) return; // absent: the default stays
            if constexpr (std::is_same_v<T, int>) {
                valor = base::parseInteger(xml::somenteNumeros(bruto)).value_or(0);
            } else if constexpr (std::is_same_v<T, base::Money>) {
                valor = base::Money::fromDoubleOrZero(xml::lerNumeroDecimal(bruto).value_or(0.0));
            } else if constexpr (std::is_same_v<T, double>) {
                valor = xml::lerNumeroDecimal(bruto).value_or(0.0);
            } else {
                valor = std::get<base::DateTime>(xml::TLeitor::campoDe(grupoAtual(), tipo, tag).variante());
            }
        }
    }

    // The offset the document holds is kept with the local time: rewritten, the document says
    // the same instant, and its QR code and print the same time.
    void dataHora(const char*, const char* tag, int, DataHora& valor, const char*) {
        const std::string_view texto = conteudo(tag);
        if (texto.empty()) {
            valor = {};
            return;
        }
        if (const auto lido = lerDataHoraComFuso(texto)) {
            valor = *lido;
            return;
        }
        valor = std::get<base::DateTime>(xml::TLeitor::campoDe(grupoAtual(), TTipoCampo::tcDatHor, tag).variante());
    }

    template <class E, class ParaTexto, class ParaMembro>
    void codigo(const char*, const char* tag, int, int, int, E& valor, ParaTexto, ParaMembro paraMembro, const char*) {
        const std::string_view texto = conteudo(tag);
        if (!texto.empty()) valor = paraMembro(texto, nullptr);
    }

    void cnpjCpf(const char*, const char*, std::string& valor, bool) {
        std::string_view numero = conteudo("CNPJ");
        if (numero.empty()) numero = conteudo("CPF");
        valor = xml::reverterFiltroTextoXML(numero);
    }

    template <class F> void grupo(const char* tag, const char*, bool, F&& corpo) {
        const auto [inicio, fim] = extrair(tag, m_inicio);
        if (inicio == IndiceDocumento::npos) return;
        entrar(inicio, fim, corpo);
    }

    // The items of a list, walked once over the group above: each item starts at the first
    // "<tag>" or "<tag " after the end of the previous one and ends at its first "</tag>".
    template <class T, class F> void lista(const char* tag, const char*, std::vector<T>& itens, F&& corpo) {
        const IndiceDocumento::Nome* nome = m_indice.exato(tag);
        if (!nome) return;
        // Room for every item at once: the items are large and a growing vector would move them.
        const auto de = std::lower_bound(nome->fim.begin(), nome->fim.end(), static_cast<std::uint32_t>(m_inicio));
        const auto ate = std::lower_bound(de, nome->fim.end(), static_cast<std::uint32_t>(m_fim));
        itens.reserve(itens.size() + static_cast<std::size_t>(ate - de));
        std::size_t pos = m_inicio;
        for (;;) {
            const auto [inicio, fim] = extrair(tag, pos);
            if (inicio == IndiceDocumento::npos) break;
            pos = fim;
            const std::string_view item = m_indice.texto().substr(inicio, fim - inicio);
            if (!item.ends_with('>') || item.find("</", item.size() - std::strlen(tag) - 3) == std::string_view::npos)
                break; // a start without its end is not a list item
            T& novo = itens.emplace_back();
            if constexpr (requires { novo.nItem; }) {
                novo.nItem = base::parseInteger(base::trim(xml::TLeitor::atributoDe(item, "nItem"))).value_or(0);
            }
            if constexpr (requires { novo.xCampo; }) novo.xCampo = xml::TLeitor::atributoDe(item, "xCampo");
            entrar(inicio, fim, [&] { corpo(novo); });
        }
    }

private:
    std::string_view grupoAtual() const { return m_indice.texto().substr(m_inicio, m_fim - m_inicio); }

    template <class F> void entrar(std::size_t inicio, std::size_t fim, F&& corpo) {
        const std::size_t antesInicio = m_inicio;
        const std::size_t antesFim = m_fim;
        m_inicio = inicio;
        m_fim = fim;
        corpo();
        m_inicio = antesInicio;
        m_fim = antesFim;
    }

    // TLeitor::conteudoDe on the current group, through the index.
    std::string_view conteudo(std::string_view tag) const {
        const IndiceDocumento::Nome* nome = m_indice.semCaixa(tag);
        if (!nome) return {};
        const std::size_t e = IndiceDocumento::primeira(nome->fim, m_inicio, m_fim);
        if (e == IndiceDocumento::npos) return {};
        const std::size_t s = IndiceDocumento::primeira(nome->exato, m_inicio, m_fim);
        const std::string_view texto = m_indice.texto();
        std::size_t de = 0;
        if (s != IndiceDocumento::npos && s <= e) {
            de = s + tag.size() + 2;
        } else if (s == IndiceDocumento::npos) {
            const std::size_t maior = e == m_inicio ? IndiceDocumento::npos : texto.rfind('>', e - 1);
            de = maior == IndiceDocumento::npos || maior < m_inicio ? m_inicio : maior + 1;
        } else {
            return {};
        }
        return e >= de ? base::trim(texto.substr(de, e - de)) : std::string_view();
    }

    // TLeitor::extrairGrupo on the current group from `de` on, through the index: the range of
    // the group, or npos when absent.
    std::pair<std::size_t, std::size_t> extrair(std::string_view tag, std::size_t de) const {
        constexpr auto npos = IndiceDocumento::npos;
        const IndiceDocumento::Nome* nome = m_indice.exato(tag);
        if (!nome) return {npos, npos};
        const std::size_t fim = IndiceDocumento::primeira(nome->fim, de, m_fim);
        const std::size_t limite = fim == npos ? m_fim : fim + tag.size() + 3;
        std::size_t inicio = IndiceDocumento::primeira(nome->exato, de, limite);
        if (inicio == npos) inicio = IndiceDocumento::primeira(nome->comAtributos, de, limite);
        if (inicio == npos) return {npos, npos};
        std::size_t ate = limite;
        while (ate > inicio && static_cast<unsigned char>(m_indice.texto()[ate - 1]) <= ' ')
            --ate;
        return {inicio, ate};
    }

    const IndiceDocumento& m_indice;
    std::size_t m_inicio;
    std::size_t m_fim;
};

} // namespace

bool TNFeR::lerXml(std::string_view documento) {
    const std::string_view infNFe = xml::TLeitor::extrairGrupo(documento, "infNFe");
    if (infNFe.empty()) return false;
    // The attributes of the start tag only, not of the groups inside.
    const std::string_view inicio = infNFe.substr(0, infNFe.find('>') + 1);
    m_nfe.infNFe.ID = xml::TLeitor::atributoDe(inicio, "Id");
    if (const auto v = xml::lerNumeroDecimal(xml::TLeitor::atributoDe(inicio, "versao")))
        m_nfe.infNFe.versao = Money::fromDoubleOrZero(*v);

    campos::Regras regras;
    regras.versao = m_nfe.infNFe.versao;
    const IndiceDocumento indice(infNFe);
    Leitor leitor(indice);
    campos::infNFe(leitor, m_nfe, regras);

    const std::size_t fimInfNFe = static_cast<std::size_t>(infNFe.data() - documento.data()) + infNFe.size();
    xml::TLeitor l;
    l.setArquivo(std::string(documento.substr(fimInfNFe)));

    if (!l.rExtrai(1, "infNFeSupl").empty()) {
        m_nfe.infNFeSupl.qrCode = l.rCampoStr("qrCode");
        m_nfe.infNFeSupl.urlChave = l.rCampoStr("urlChave");
    }
    // The document's own signature, not one of an event or a protocol that may follow it.
    const std::size_t fimNFe = documento.find("</NFe>", fimInfNFe);
    const std::string_view nfe = fimNFe == std::string_view::npos ? documento : documento.substr(0, fimNFe);
    if (const std::size_t s = nfe.find("<Signature", fimInfNFe); s != std::string_view::npos) {
        l.setGrupo(std::string(nfe.substr(s)));
        m_nfe.signature.URI = l.rAtributo("URI");
        m_nfe.signature.DigestValue = l.rCampoStr("DigestValue");
        m_nfe.signature.SignatureValue = l.rCampoStr("SignatureValue");
        m_nfe.signature.X509Certificate = l.rCampoStr("X509Certificate");
    }

    if (const std::string_view prot =
            xml::TLeitor::extrairGrupo(xml::TLeitor::extrairGrupo(documento, "protNFe"), "infProt");
        !prot.empty()) {
        const IndiceDocumento indiceProt(prot);
        Leitor leitorProt(indiceProt);
        campos::protNFe(leitorProt, m_nfe.procNFe, regras);
    }

    const std::size_t inicioEvento = documento.find("<retEvento", fimInfNFe);
    if (inicioEvento != std::string_view::npos) {
        const std::size_t fim = documento.find("</retEvento>", inicioEvento);
        if (fim != std::string_view::npos) {
            TRetEvento& e = m_nfe.retEvento;
            e.XML = std::string(documento.substr(inicioEvento, fim + 12 - inicioEvento));
            l.setArquivo(e.XML);
            if (!l.rExtrai(1, "infEvento").empty()) {
                e.tpAmb = l.rCampoInt("tpAmb");
                e.verAplic = l.rCampoStr("verAplic");
                e.cOrgao = l.rCampoInt("cOrgao");
                e.cStat = l.rCampoInt("cStat");
                e.xMotivo = l.rCampoStr("xMotivo");
                e.chNFe = l.rCampoStr("chNFe");
                e.tpEvento = l.rCampoStr("tpEvento");
                e.xEvento = l.rCampoStr("xEvento");
                e.nSeqEvento = l.rCampoInt("nSeqEvento");
                e.dhRegEvento = l.rCampoData(TTipoCampo::tcDatHor, "dhRegEvento");
                e.nProt = l.rCampoStr("nProt");
            }
        }
    }
    return true;
}

} // namespace quillet::nfe
