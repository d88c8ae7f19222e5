#include "Regras.h"

#include "Verificacao.h"

#include <algorithm>
#include <array>
#include <vector>

namespace quillet::sefazsim {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kXProdHomologacao = "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";
constexpr std::string_view kXNomeHomologacao = "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";
// How far the issue time may stand from the authority's clock either way.
constexpr auto kTolerancia = 5min;

// Goods from the South and the Southeast but Espírito Santo to the North, the North-East, the
// Centre-West and Espírito Santo travel at 7 %; any other pair of states at 12 %.
constexpr std::array<std::string_view, 6> kOrigem7 = {"SP", "RJ", "MG", "PR", "RS", "SC"};
constexpr std::array<std::string_view, 21> kDestino7 = {"AC", "AP", "AM", "PA", "RO", "RR", "TO",
                                                        "AL", "BA", "CE", "MA", "PB", "PE", "PI",
                                                        "RN", "SE", "DF", "GO", "MT", "MS", "ES"};

// What the rules look at, found once.
struct Documento {
    const xmlNode* ide = nullptr;
    const xmlNode* dest = nullptr; // nullptr without a customer
    const xmlNode* icmsTot = nullptr;
    const xmlNode* pag = nullptr;
    std::vector<xmlNode*> itens;
    int modelo = 0;
    int tpAmb = 0;
    std::string idDest, indFinal;
    std::string ufEmitente, ufDestino; // ufDestino empty without enderDest
};

using Resultado = std::optional<Recusa>;

Resultado recusa(int cStat, std::string xMotivo) {
    return Recusa{cStat, std::move(xMotivo)};
}

std::string doItem(const xmlNode* det) {
    return " [nItem:" + atributoDe(det, "nItem") + "]";
}

int numero(const std::string& texto) {
    const auto v = decimal(texto, 0);
    return v && *v < 1000000000 ? static_cast<int>(*v) : -1;
}

// An amount in cents; an absent field counts nothing.
long long centavos(const xmlNode* no, std::string_view caminho) {
    return decimal(textoEm(no, caminho), 2).value_or(0);
}

bool contem(const auto& lista, std::string_view valor) {
    return std::find(lista.begin(), lista.end(), valor) != lista.end();
}

// The item's ICMS group (ICMS00, ICMSSN102, ...).
const xmlNode* grupoIcms(const xmlNode* det) {
    return primeiroFilho(filhoDe(filhoDe(det, "imposto"), "ICMS"));
}

// The groups of the normal regime whose pICMS is the operation's rate: ICMS00 ... ICMS90, not the
// Simples Nacional's (ICMSSN900 carries a pICMS of its own) nor ICMSPart and ICMSST.
bool grupoComAliquotaDaOperacao(const xmlNode* grupo) {
    const std::string_view n = nome(grupo);
    return n.size() == 6 && n.starts_with("ICMS") && n[4] >= '0' && n[4] <= '9' && n[5] >= '0' && n[5] <= '9';
}

bool importado(const xmlNode* grupo) {
    const std::string orig = textoEm(grupo, "orig");
    return orig == "1" || orig == "2" || orig == "3" || orig == "8";
}

// --- ide ---------------------------------------------------------------------------------------

Resultado emissaoPosterior(const Documento& d, const ContextoRegras& c) {
    const auto dhEmi = instanteDe(textoEm(d.ide, "dhEmi"));
    if (c.conferirHorario && dhEmi && *dhEmi > c.agora + kTolerancia)
        return recusa(703, "Rejeicao: Data-Hora de Emissao posterior ao horario de recebimento");
    return std::nullopt;
}

Resultado nfceAtrasada(const Documento& d, const ContextoRegras& c) {
    // Only a document sent as it is issued: one issued offline (tpEmis 9) arrives late by nature.
    if (!c.conferirHorario || d.modelo != 65 || textoEm(d.ide, "tpEmis") != "1") return std::nullopt;
    const auto dhEmi = instanteDe(textoEm(d.ide, "dhEmi"));
    if (dhEmi && *dhEmi < c.agora - kTolerancia)
        return recusa(704, "Rejeicao: NFC-e com Data-Hora de emissao atrasada");
    return std::nullopt;
}

Resultado codigoNumerico(const Documento& d, const ContextoRegras&) {
    const std::string cNF = textoEm(d.ide, "cNF");
    const bool repetido = cNF.size() == 8 && std::all_of(cNF.begin(), cNF.end(), [&](char ch) { return ch == cNF[0]; });
    const int codigo = numero(cNF);
    if ((codigo >= 0 && codigo == numero(textoEm(d.ide, "nNF"))) || repetido || cNF == "12345678" || cNF == "87654321")
        return recusa(897, "Rejeicao: Codigo numerico em formato invalido");
    return std::nullopt;
}

Resultado nfceConsumidorFinal(const Documento& d, const ContextoRegras&) {
    if (d.modelo == 65 && d.indFinal != "1")
        return recusa(716, "Rejeicao: NFC-e em operacao nao destinada a consumidor final");
    return std::nullopt;
}

Resultado nfceOperacaoInterna(const Documento& d, const ContextoRegras&) {
    if (d.modelo == 65 && d.idDest != "1")
        return recusa(726, "Rejeicao: NFC-e com operacao interestadual ou com o exterior");
    return std::nullopt;
}

// An NF-e that is neither a complement (2), a return (4) nor a credit or debit note (5, 6) may not
// reference a coupon: the sale a coupon documents is either cancelled and documented by the NF-e
// alone, or its buyer is named on the coupon itself.
bool finalidadeSemCupom(const Documento& d) {
    const std::string fin = textoEm(d.ide, "finNFe");
    return d.modelo == 55 && (fin == "1" || fin == "3");
}

// Positions 21 and 22 of an access key: the model of the document it names.
std::string modeloDaChave(std::string_view chave) {
    return chave.size() == 44 ? std::string(chave.substr(20, 2)) : std::string();
}

Resultado referenciaACupom(const Documento& d, const ContextoRegras&) {
    if (!finalidadeSemCupom(d)) return std::nullopt;
    for (const xmlNode* ref : filhosDe(d.ide, "NFref")) {
        if (filhoDe(ref, "refECF")) return recusa(924, "Rejeicao: Nao permitida a referencia a Cupom Fiscal (refECF)");
        const std::string modelo = modeloDaChave(textoEm(ref, "refNFe"));
        if (modelo == "65" || modelo == "59")
            return recusa(679, "Rejeicao: Nao permitida a referencia a NFC-e ou CF-e em NF-e (refNFe de modelo 65 "
                               "ou 59)");
    }
    return std::nullopt;
}

// --- dest --------------------------------------------------------------------------------------

Resultado cnpjDestinatario(const Documento& d, const ContextoRegras&) {
    if (filhoDe(d.dest, "CNPJ") && !cnpjValido(textoEm(d.dest, "CNPJ")))
        return recusa(208, "Rejeicao: CNPJ do destinatario invalido");
    return std::nullopt;
}

Resultado cpfDestinatario(const Documento& d, const ContextoRegras&) {
    if (filhoDe(d.dest, "CPF") && !cpfValido(textoEm(d.dest, "CPF")))
        return recusa(237, "Rejeicao: CPF do destinatario invalido");
    return std::nullopt;
}

Resultado destinatarioHomologacao(const Documento& d, const ContextoRegras&) {
    if (d.tpAmb == 2 && filhoDe(d.dest, "xNome") && textoEm(d.dest, "xNome") != kXNomeHomologacao)
        return recusa(598, "Rejeicao: NF-e emitida em ambiente de homologacao com Razao Social do destinatario "
                           "diferente de NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
    return std::nullopt;
}

Resultado ufDestino(const Documento& d, const ContextoRegras&) {
    if (d.ufDestino.empty()) return std::nullopt;
    const bool exterior = d.ufDestino == "EX";
    if (d.idDest == "1" && !exterior && d.ufDestino != d.ufEmitente)
        return recusa(773, "Rejeicao: Operacao Interna e UF de destino difere da UF do emitente");
    if (d.idDest == "2" && d.ufDestino == d.ufEmitente)
        return recusa(772, "Rejeicao: Operacao Interestadual e UF de destino igual a UF do emitente");
    if (d.idDest == "2" && exterior) return recusa(771, "Rejeicao: Operacao Interestadual e UF de destino com EX");
    return std::nullopt;
}

// --- det ---------------------------------------------------------------------------------------

Resultado primeiroItemHomologacao(const Documento& d, const ContextoRegras&) {
    if (d.modelo == 65 && d.tpAmb == 2 && !d.itens.empty() &&
        textoEm(d.itens.front(), "prod/xProd") != kXProdHomologacao)
        return recusa(373, "Rejeicao: Descricao do primeiro item diferente de NOTA FISCAL EMITIDA EM AMBIENTE DE "
                           "HOMOLOGACAO - SEM VALOR FISCAL");
    return std::nullopt;
}

Resultado ncm(const Documento& d, const ContextoRegras&) {
    for (const xmlNode* det : d.itens) {
        const std::string n = textoEm(det, "prod/NCM");
        const bool oitoDigitos =
            n.size() == 8 && std::all_of(n.begin(), n.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
        if (!oitoDigitos || n == "00000000") return recusa(778, "Rejeicao: Informado NCM inexistente" + doItem(det));
    }
    return std::nullopt;
}

Resultado cfop(const Documento& d, const ContextoRegras&) {
    for (const xmlNode* det : d.itens) {
        const std::string codigo = textoEm(det, "prod/CFOP");
        const char grupo = codigo.empty() ? ' ' : codigo[0];
        if (grupo == '5' && d.idDest != "1")
            return recusa(521, "Rejeicao: CFOP de Operacao Estadual e UF do emitente difere da UF do destinatario" +
                                   doItem(det));
        if ((grupo == '6' || grupo == '7') && d.idDest == "1")
            return recusa(523, "Rejeicao: CFOP nao e de Operacao Estadual e UF emitente igual a UF destinatario" +
                                   doItem(det));
        if ((grupo == '7' && d.idDest != "3") || (grupo == '6' && d.idDest == "3"))
            return recusa(520, "Rejeicao: CFOP de Operacao com Exterior e UF destinatario difere de EX" + doItem(det));
    }
    return std::nullopt;
}

// CFOP 5929 and 6929 enter in the books a sale an ECF coupon already holds; an NFC-e is no such
// coupon.
Resultado cfopDeCupomComNfce(const Documento& d, const ContextoRegras&) {
    if (d.modelo != 55) return std::nullopt;
    const std::vector<xmlNode*> refs = filhosDe(d.ide, "NFref");
    const bool nfce = std::any_of(refs.begin(), refs.end(),
                                  [](const xmlNode* ref) { return modeloDaChave(textoEm(ref, "refNFe")) == "65"; });
    if (!nfce) return std::nullopt;
    for (const xmlNode* det : d.itens) {
        const std::string codigo = textoEm(det, "prod/CFOP");
        if (codigo == "5929" || codigo == "6929")
            return recusa(375, "Rejeicao: NF-e com CFOP 5929 ou 6929 referenciando NFC-e" + doItem(det));
    }
    return std::nullopt;
}

Resultado aliquotaInterestadual(const Documento& d, const ContextoRegras&) {
    if (d.idDest != "2" || d.ufDestino.empty()) return std::nullopt;
    const long long regional = contem(kOrigem7, d.ufEmitente) && contem(kDestino7, d.ufDestino) ? 7 : 12;
    for (const xmlNode* det : d.itens) {
        const xmlNode* grupo = grupoIcms(det);
        const long long esperada = (importado(grupo) ? 4 : regional) * 10000;
        std::vector<std::string> informadas;
        if (const xmlNode* ufDest = filhoDe(filhoDe(det, "imposto"), "ICMSUFDest"))
            informadas.push_back(textoEm(ufDest, "pICMSInter"));
        if (grupoComAliquotaDaOperacao(grupo) && filhoDe(grupo, "pICMS")) informadas.push_back(textoEm(grupo, "pICMS"));
        for (const std::string& informada : informadas) {
            if (decimal(informada, 4) == esperada) continue;
            if (importado(grupo))
                return recusa(697, "Rejeicao: Aliquota interestadual do ICMS com origem diferente do previsto" +
                                       doItem(det));
            return recusa(698,
                          "Rejeicao: Aliquota interestadual do ICMS incompativel com as UF envolvidas na operacao" +
                              doItem(det));
        }
    }
    return std::nullopt;
}

Resultado icmsUfDestino(const Documento& d, const ContextoRegras&) {
    if (d.idDest != "2" || d.indFinal != "1" || textoEm(d.dest, "indIEDest") != "9") return std::nullopt;
    for (const xmlNode* det : d.itens) {
        if (!filhoDe(filhoDe(det, "imposto"), "ICMSUFDest"))
            return recusa(694, "Rejeicao: Nao informado o grupo de ICMS para a UF de destino" + doItem(det));
    }
    return std::nullopt;
}

// --- total -------------------------------------------------------------------------------------

long long somaDosItens(const Documento& d, const auto& valor) {
    long long soma = 0;
    for (const xmlNode* det : d.itens)
        soma += valor(det);
    return soma;
}

Resultado totalBc(const Documento& d, const ContextoRegras&) {
    if (centavos(d.icmsTot, "vBC") !=
        somaDosItens(d, [](const xmlNode* det) { return centavos(grupoIcms(det), "vBC"); }))
        return recusa(531, "Rejeicao: Total da BC ICMS difere do somatorio dos itens");
    return std::nullopt;
}

Resultado totalIcms(const Documento& d, const ContextoRegras&) {
    if (centavos(d.icmsTot, "vICMS") !=
        somaDosItens(d, [](const xmlNode* det) { return centavos(grupoIcms(det), "vICMS"); }))
        return recusa(532, "Rejeicao: Total do ICMS difere do somatorio dos itens");
    return std::nullopt;
}

Resultado totalProdutos(const Documento& d, const ContextoRegras&) {
    // Items outside the total (indTot 0) are listed but not summed.
    const long long soma = somaDosItens(
        d, [](const xmlNode* det) { return textoEm(det, "prod/indTot") == "1" ? centavos(det, "prod/vProd") : 0; });
    if (centavos(d.icmsTot, "vProd") != soma)
        return recusa(564, "Rejeicao: Total do Produto / Servico difere do somatorio dos itens");
    return std::nullopt;
}

Resultado totalDesconto(const Documento& d, const ContextoRegras&) {
    if (centavos(d.icmsTot, "vDesc") != somaDosItens(d, [](const xmlNode* det) { return centavos(det, "prod/vDesc"); }))
        return recusa(535, "Rejeicao: Total do Desconto difere do somatorio dos itens");
    return std::nullopt;
}

Resultado totalNota(const Documento& d, const ContextoRegras&) {
    auto v = [&](std::string_view campo) { return centavos(d.icmsTot, campo); };
    const long long esperado = v("vProd") - v("vDesc") - v("vICMSDeson") + v("vST") + v("vFCPST") + v("vFrete") +
                               v("vSeg") + v("vOutro") + v("vII") + v("vIPI") + v("vIPIDevol");
    if (v("vNF") != esperado)
        return recusa(610, "Rejeicao: Total da NF difere do somatorio dos Valores compoe o valor Total da NF");
    return std::nullopt;
}

// --- pag ---------------------------------------------------------------------------------------

Resultado pagamentos(const Documento& d, const ContextoRegras&) {
    const std::vector<xmlNode*> formas = filhosDe(d.pag, "detPag");
    // "No payment" (90) carries no amount to match.
    if (formas.empty() ||
        std::any_of(formas.begin(), formas.end(), [](const xmlNode* f) { return textoEm(f, "tPag") == "90"; }))
        return std::nullopt;
    long long pago = 0;
    for (const xmlNode* f : formas)
        pago += centavos(f, "vPag");
    const long long vNF = centavos(d.icmsTot, "vNF");
    const long long troco = centavos(d.pag, "vTroco");
    if (pago < vNF) return recusa(865, "Rejeicao: Total dos pagamentos menor que o total da nota");
    if (pago > vNF && troco == 0)
        return recusa(866, "Rejeicao: Ausencia de troco quando o valor dos pagamentos informados for maior que o "
                           "total da nota");
    if (troco != 0 && troco != pago - vNF) return recusa(869, "Rejeicao: Valor do troco incorreto");
    return std::nullopt;
}

Resultado cartao(const Documento& d, const ContextoRegras&) {
    if (d.modelo != 65) return std::nullopt;
    for (const xmlNode* f : filhosDe(d.pag, "detPag")) {
        const std::string tPag = textoEm(f, "tPag");
        if ((tPag == "03" || tPag == "04" || tPag == "17") && !filhoDe(f, "card"))
            return recusa(391, "Rejeicao: Nao informados os dados do cartao de credito / debito nas Formas de "
                               "Pagamento da Nota Fiscal");
    }
    return std::nullopt;
}

using Regra = Resultado (*)(const Documento&, const ContextoRegras&);

constexpr Regra kRegras[] = {
    &emissaoPosterior,
    &nfceAtrasada,
    &codigoNumerico,
    &nfceConsumidorFinal,
    &nfceOperacaoInterna,
    &referenciaACupom,
    &cnpjDestinatario,
    &cpfDestinatario,
    &destinatarioHomologacao,
    &ufDestino,
    &primeiroItemHomologacao,
    &ncm,
    &cfop,
    &cfopDeCupomComNfce,
    &aliquotaInterestadual,
    &icmsUfDestino,
    &totalBc,
    &totalIcms,
    &totalProdutos,
    &totalDesconto,
    &totalNota,
    &pagamentos,
    &cartao,
};

bool digitos(std::string_view t) {
    return !t.empty() && std::all_of(t.begin(), t.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

// The modulo-11 check digit of `base`, weights 2 to 9 from the right.
int digitoCnpj(std::string_view base) {
    int soma = 0;
    int peso = 2;
    for (std::size_t i = base.size(); i-- > 0;) {
        soma += (base[i] - '0') * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    return resto < 2 ? 0 : 11 - resto;
}

} // namespace

std::optional<Recusa> julgarServicoInutilizacao(int cUF, const ContextoRegras& contexto) {
    using namespace std::chrono;
    // Midnight of 11 November 2026 in Brasília (UTC-3).
    constexpr auto kFim = sys_days{2026y / 11 / 11} + 3h;
    const bool encerrou = cUF == 12 || cUF == 29 || cUF == 35;
    if (encerrou && contexto.agora >= kFim) return Recusa{998, "Servico Desativado"};
    return std::nullopt;
}

std::optional<long long> decimal(std::string_view texto, int casas) {
    const std::size_t ponto = texto.find('.');
    const std::string_view inteira = texto.substr(0, ponto);
    const std::string_view fracao = ponto == std::string_view::npos ? std::string_view() : texto.substr(ponto + 1);
    if (!digitos(inteira) || inteira.size() > 15 || (ponto != std::string_view::npos && !digitos(fracao)))
        return std::nullopt;
    long long v = 0;
    for (const char ch : inteira)
        v = v * 10 + (ch - '0');
    for (int i = 0; i < casas; ++i)
        v = v * 10 + (static_cast<std::size_t>(i) < fracao.size() ? fracao[static_cast<std::size_t>(i)] - '0' : 0);
    // Places beyond `casas` may only be zeros: "7.0000" is 7.00, "0.125" is no amount in cents.
    for (std::size_t i = static_cast<std::size_t>(casas); i < fracao.size(); ++i) {
        if (fracao[i] != '0') return std::nullopt;
    }
    return v;
}

std::optional<std::chrono::system_clock::time_point> instanteDe(std::string_view t) {
    // yyyy-mm-ddThh:mm:ss±hh:mm
    constexpr std::string_view kForma = "dddd-dd-ddTdd:dd:dd#dd:dd";
    if (t.size() != kForma.size()) return std::nullopt;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char f = kForma[i];
        const bool ok = f == 'd' ? (t[i] >= '0' && t[i] <= '9') : f == '#' ? (t[i] == '+' || t[i] == '-') : t[i] == f;
        if (!ok) return std::nullopt;
    }
    auto n = [&](std::size_t p, std::size_t tamanho) {
        int v = 0;
        for (std::size_t i = p; i < p + tamanho; ++i)
            v = v * 10 + (t[i] - '0');
        return v;
    };
    const std::chrono::year_month_day dia{std::chrono::year{n(0, 4)},
                                          std::chrono::month{static_cast<unsigned>(n(5, 2))},
                                          std::chrono::day{static_cast<unsigned>(n(8, 2))}};
    const int h = n(11, 2), m = n(14, 2), s = n(17, 2), fh = n(20, 2), fm = n(23, 2);
    if (!dia.ok() || h > 23 || m > 59 || s > 59 || fh > 14 || fm > 59) return std::nullopt;
    const auto fuso = std::chrono::hours{fh} + std::chrono::minutes{fm};
    const auto local =
        std::chrono::sys_days{dia} + std::chrono::hours{h} + std::chrono::minutes{m} + std::chrono::seconds{s};
    // The local time is ahead of UTC by a positive offset: UTC is the local time less it.
    return std::chrono::system_clock::time_point{t[19] == '+' ? local - fuso : local + fuso};
}

bool cpfValido(std::string_view cpf) {
    if (cpf.size() != 11 || !digitos(cpf) || std::all_of(cpf.begin(), cpf.end(), [&](char ch) { return ch == cpf[0]; }))
        return false;
    for (const std::size_t n : {9u, 10u}) {
        int soma = 0;
        for (std::size_t i = 0; i < n; ++i)
            soma += (cpf[i] - '0') * static_cast<int>(n + 1 - i);
        const int dv = soma * 10 % 11 % 10;
        if (dv != cpf[n] - '0') return false;
    }
    return true;
}

bool cnpjValido(std::string_view cnpj) {
    if (cnpj.size() != 14 || !digitos(cnpj.substr(12)) || cnpj == "00000000000000") return false;
    const bool base = std::all_of(cnpj.begin(), cnpj.begin() + 12,
                                  [](char ch) { return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z'); });
    return base && digitoCnpj(cnpj.substr(0, 12)) == cnpj[12] - '0' && digitoCnpj(cnpj.substr(0, 13)) == cnpj[13] - '0';
}

std::optional<Recusa> julgarRegras(const xmlNode* infNFe, const ContextoRegras& contexto) {
    Documento d;
    d.ide = filhoDe(infNFe, "ide");
    d.dest = filhoDe(infNFe, "dest");
    d.icmsTot = filhoDe(filhoDe(infNFe, "total"), "ICMSTot");
    d.pag = filhoDe(infNFe, "pag");
    d.itens = filhosDe(infNFe, "det");
    d.modelo = numero(textoEm(d.ide, "mod"));
    d.tpAmb = numero(textoEm(d.ide, "tpAmb"));
    d.idDest = textoEm(d.ide, "idDest");
    d.indFinal = textoEm(d.ide, "indFinal");
    d.ufEmitente = textoEm(infNFe, "emit/enderEmit/UF");
    d.ufDestino = textoEm(d.dest, "enderDest/UF");
    for (const Regra regra : kRegras) {
        if (auto r = regra(d, contexto)) return r;
    }
    return std::nullopt;
}

} // namespace quillet::sefazsim
