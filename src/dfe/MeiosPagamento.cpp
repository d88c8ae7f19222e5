#include "dfe/MeiosPagamento.h"

#include "base/Cp1252.h"
#include "base/TextHelpers.h"

#include <vector>

namespace quillet::dfe {

namespace {

// The words of a text in capitals and without accents: "Cartão de Crédito" gives CARTAO, DE,
// CREDITO.
std::vector<std::string> palavras(std::string_view texto) {
    std::vector<std::string> r;
    std::string atual;
    // The accent filter drops "/", which separates words here ("CARTAO/CREDITO").
    std::string separado(texto);
    for (char& c : separado) {
        if (c == '/') c = ' ';
    }
    for (const char c : base::filtraAcento(separado)) {
        const bool letra = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (letra) {
            atual += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        } else if (!atual.empty()) {
            r.push_back(std::move(atual));
            atual.clear();
        }
    }
    if (!atual.empty()) r.push_back(std::move(atual));
    return r;
}

// Whether the words hold `frase` (words separated by blanks) in a row; a word of the phrase
// ending in "*" takes any word that starts with it.
bool tem(const std::vector<std::string>& texto, std::string_view frase) {
    std::vector<std::string_view> procuradas;
    std::size_t inicio = 0;
    while (inicio < frase.size()) {
        std::size_t fim = frase.find(' ', inicio);
        if (fim == std::string_view::npos) fim = frase.size();
        procuradas.push_back(frase.substr(inicio, fim - inicio));
        inicio = fim + 1;
    }
    for (std::size_t i = 0; i + procuradas.size() <= texto.size(); ++i) {
        bool igual = true;
        for (std::size_t j = 0; igual && j < procuradas.size(); ++j) {
            const std::string_view p = procuradas[j];
            igual = p.ends_with('*') ? std::string_view(texto[i + j]).starts_with(p.substr(0, p.size() - 1))
                                     : texto[i + j] == p;
        }
        if (igual) return true;
    }
    return false;
}

struct Regra {
    std::string_view tPag;
    std::initializer_list<std::string_view> frases;
};

// The more specific phrases first: "CREDITO LOJA" before "CREDITO", "PIX ESTATICO" before "PIX".
const Regra kRegras[] = {
    {"20", {"PIX ESTATICO", "PIX QR ESTATICO", "QR ESTATICO"}},
    {"17", {"PIX"}},
    {"05", {"CREDIARIO", "CREDITO LOJA", "CREDITO DA LOJA", "CREDITO NA LOJA", "CREDITO EM LOJA", "CARNE"}},
    {"10", {"VALE ALIMENTACAO", "ALIMENTACAO", "VA"}},
    {"11", {"VALE REFEICAO", "REFEICAO", "VR"}},
    {"12", {"VALE PRESENTE", "PRESENTE", "GIFT*"}},
    {"13", {"VALE COMBUSTIVEL", "COMBUSTIVEL"}},
    {"15", {"BOLETO*"}},
    {"16", {"DEPOSITO*"}},
    {"18", {"TRANSFERENCIA*", "CARTEIRA DIGITAL", "CARTEIRA", "TED", "WALLET"}},
    {"19", {"CASHBACK", "FIDELIDADE", "PONTOS"}},
    {"03", {"CREDITO", "CREDIT"}},
    {"04", {"DEBITO", "DEBIT"}},
    {"02", {"CHEQUE*"}},
    {"01", {"DINHEIRO", "ESPECIE", "MOEDA"}},
};

} // namespace

MeioPagamento meioDePagamento(std::string_view texto) {
    const std::vector<std::string> p = palavras(texto);
    for (const Regra& r : kRegras) {
        for (const std::string_view frase : r.frases) {
            if (tem(p, frase)) {
                MeioPagamento m;
                m.tPag = std::string(r.tPag);
                m.grupoCartao = r.tPag == "03" || r.tPag == "04" || r.tPag == "17";
                return m;
            }
        }
    }
    // The layout's description: 2 to 60 characters, no blanks at the ends.
    std::string descricao(base::trim(base::firstCharacters(base::trim(texto), 60)));
    if (base::utf8Length(descricao) < 2) descricao = "Outros";
    return {"99", descricao, false};
}

} // namespace quillet::dfe
