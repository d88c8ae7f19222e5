#include "nfe/NFeR.h"

#include "base/TextHelpers.h"
#include "nfe/NFeCampos.h"
#include "xml/Leitor.h"
#include "xml/TextoXML.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <type_traits>

namespace quillet::nfe {
namespace {

using xml::TTipoCampo;

char minuscula(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool igualSemCaixa(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (minuscula(a[i]) != minuscula(b[i])) return false;
    }
    return true;
}

// The first occurrences of every tag name in one group, found in one pass over its text, so that
// each field or group is located without searching the text again. Positions answer the same
// questions the engine's searches do: the first "<tag>", the first "<tag " (a start tag with
// attributes) and the first "</tag>".
class Indice {
public:
    static constexpr std::size_t npos = std::string_view::npos;

    explicit Indice(std::string_view texto) {
        std::size_t i = 0;
        while ((i = texto.find('<', i)) != npos) {
            const bool fim = i + 1 < texto.size() && texto[i + 1] == '/';
            const std::size_t inicioNome = i + (fim ? 2 : 1);
            std::size_t j = inicioNome;
            while (j < texto.size() && texto[j] != '>' && texto[j] != ' ' && texto[j] != '/' && texto[j] != '\t' &&
                   texto[j] != '\r' && texto[j] != '\n')
                ++j;
            if (j >= texto.size()) break;
            const std::string_view nome = texto.substr(inicioNome, j - inicioNome);
            if (!nome.empty() && nome[0] != '!' && nome[0] != '?') {
                Entrada& e = entrada(nome);
                if (fim) {
                    if (texto[j] == '>' && e.fim == npos) e.fim = i;
                } else if (texto[j] == '>') {
                    if (e.exato == npos) e.exato = i;
                } else if (texto[j] == ' ') {
                    if (e.comAtributos == npos) e.comAtributos = i;
                }
            }
            i = j;
        }
    }

    struct Entrada {
        std::string_view nome;
        std::size_t exato = npos, comAtributos = npos, fim = npos;
    };

    // The entry of exactly this name; null when the group has no such tag.
    [[nodiscard]] const Entrada* exato(std::string_view nome) const {
        for (const Entrada& e : m_entradas) {
            if (e.nome == nome) return &e;
        }
        return nullptr;
    }
    // The first "<tag>" and "</tag>" whatever the case of the name, as the field search does.
    void semCaixa(std::string_view nome, std::size_t& inicio, std::size_t& fim) const {
        inicio = fim = npos;
        for (const Entrada& e : m_entradas) {
            if (!igualSemCaixa(e.nome, nome)) continue;
            inicio = std::min(inicio, e.exato);
            fim = std::min(fim, e.fim);
        }
    }

private:
    // Names are found through a small open-addressing table: a large group holds thousands of
    // tags of a hundred names.
    Entrada& entrada(std::string_view nome) {
        std::uint32_t h = 2166136261u;
        for (const char c : nome)
            h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
        for (std::size_t k = h % kSlots;; k = (k + 1) % kSlots) {
            const std::uint16_t slot = m_slots[k];
            if (slot == 0) {
                if (m_entradas.size() >= kSlots / 2) break; // full: fall back to the list
                m_entradas.push_back(Entrada{nome});
                m_slots[k] = static_cast<std::uint16_t>(m_entradas.size());
                return m_entradas.back();
            }
            if (m_entradas[slot - 1u].nome == nome) return m_entradas[slot - 1u];
        }
        for (Entrada& e : m_entradas) {
            if (e.nome == nome) return e;
        }
        return m_entradas.emplace_back(Entrada{nome});
    }
    static constexpr std::size_t kSlots = 512;
    std::array<std::uint16_t, kSlots> m_slots{};
    std::vector<Entrada> m_entradas;
};

// Walks the element list of NFeCampos.h and reads what the document holds, with the engine's
// search rules (TLeitor) applied to views of the one document text: a group is the view from its
// first start tag to its first end tag inside the group above, a field the first one of its name
// inside the group being visited. Nothing is copied but the values read.
class Leitor {
public:
    static constexpr bool kEscreve = false;

    explicit Leitor(std::string_view grupo) : m_grupo(grupo), m_indice(std::make_unique<Indice>(grupo)) {}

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
                valor = std::get<base::DateTime>(xml::TLeitor::campoDe(m_grupo, tipo, tag).variante());
            }
        }
    }

    void dataHora(const char*, const char* tag, int, base::DateTime& valor, const char*) {
        if (conteudo(tag).empty()) {
            valor = {};
            return;
        }
        valor = std::get<base::DateTime>(xml::TLeitor::campoDe(m_grupo, TTipoCampo::tcDatHor, tag).variante());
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
        const std::string_view achado = extrair(tag);
        if (achado.empty()) return;
        Leitor dentro(achado);
        corpo_em(dentro, corpo);
    }

    // The items of a list, walked once over the group above: each item starts at the first
    // "<tag>" or "<tag " after the end of the previous one and ends at its first "</tag>".
    template <class T, class F> void lista(const char* tag, const char*, std::vector<T>& itens, F&& corpo) {
        if (extrair(tag).empty()) return;
        const std::string fecha = std::string("</") + tag + ">";
        // Room for every item at once: the items are large and a growing vector would move them.
        std::size_t quantos = 0;
        for (std::size_t p = m_grupo.find(fecha); p != std::string_view::npos; p = m_grupo.find(fecha, p + 1))
            ++quantos;
        itens.reserve(itens.size() + quantos);
        std::size_t pos = 0;
        for (;;) {
            const std::string_view item = xml::TLeitor::extrairGrupo(m_grupo.substr(pos), tag);
            if (item.empty()) break;
            const std::size_t inicio = static_cast<std::size_t>(item.data() - m_grupo.data());
            pos = inicio + item.size();
            if (!item.ends_with(fecha)) break; // a start without its end is not a list item
            T& novo = itens.emplace_back();
            Leitor dentro(item);
            if constexpr (requires { novo.nItem; }) {
                novo.nItem = base::parseInteger(base::trim(xml::TLeitor::atributoDe(item, "nItem"))).value_or(0);
            }
            if constexpr (requires { novo.xCampo; }) novo.xCampo = xml::TLeitor::atributoDe(item, "xCampo");
            corpo_em(dentro, [&] { corpo(novo); });
        }
    }

private:
    // Runs `corpo`, whose visits go to this walker, on the group `dentro`.
    template <class F> void corpo_em(Leitor& dentro, F&& corpo) {
        std::swap(m_grupo, dentro.m_grupo);
        std::swap(m_indice, dentro.m_indice);
        corpo();
        std::swap(m_grupo, dentro.m_grupo);
        std::swap(m_indice, dentro.m_indice);
    }

    // TLeitor::conteudoDe through the index.
    std::string_view conteudo(std::string_view tag) const {
        std::size_t s = 0;
        std::size_t e = 0;
        m_indice->semCaixa(tag, s, e);
        if (e == Indice::npos) return {};
        std::size_t de = 0;
        if (s != Indice::npos && s <= e) {
            de = s + tag.size() + 2;
        } else if (s == Indice::npos) {
            const std::size_t maior = e == 0 ? Indice::npos : m_grupo.rfind('>', e - 1);
            de = maior == Indice::npos ? 0 : maior + 1;
        } else {
            return {};
        }
        return e >= de ? base::trim(m_grupo.substr(de, e - de)) : std::string_view();
    }

    // TLeitor::extrairGrupo through the index.
    std::string_view extrair(std::string_view tag) const {
        const Indice::Entrada* e = m_indice->exato(tag);
        if (!e) return {};
        std::size_t limite = m_grupo.size();
        if (e->fim != Indice::npos) limite = e->fim + tag.size() + 3;
        std::size_t inicio = e->exato < limite ? e->exato : Indice::npos;
        if (inicio == Indice::npos && e->comAtributos < limite) inicio = e->comAtributos;
        if (inicio == Indice::npos) return xml::TLeitor::extrairGrupo(m_grupo, tag); // "<tag:" and the like
        std::string_view g = m_grupo.substr(inicio, limite - inicio);
        while (!g.empty() && static_cast<unsigned char>(g.back()) <= ' ')
            g.remove_suffix(1);
        return g;
    }

    std::string_view m_grupo;
    std::unique_ptr<Indice> m_indice;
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
    Leitor leitor(infNFe);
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
        Leitor leitorProt(prot);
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
