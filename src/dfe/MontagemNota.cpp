#include "dfe/MontagemNota.h"

#include "base/ChaveAcesso.h"
#include "base/Cp1252.h"
#include "base/TextHelpers.h"
#include "config/PastasDocumentos.h"
#include "config/Settings.h"
#include "nfe/ChaveAcesso.h"
#include "nfe/NotasFiscais.h"
#include "sale/SaleTables.h"
#include "sefaz/TabelaServicos.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <utility>

namespace quillet::dfe {

namespace {

using base::Money;
using config::Key;

// Rounded to `casas` decimals, ties to even.
double arredondar(double v, int casas) {
    const double f = std::pow(10.0, casas);
    return std::nearbyint(v * f) / f;
}

Money dinheiro(double v) {
    return Money::fromDoubleOrZero(v);
}
Money dinheiro(double v, int casas) {
    return Money::fromDoubleOrZero(arredondar(v, casas));
}

std::string limpo(std::string_view s) {
    return base::filtraAcento(s);
}

std::string maiusculas(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    return s;
}

// A setting or a table field that must be a number: the reason names what it is.
int inteiro(std::string_view texto, const std::string& oque) {
    const auto v = base::parseInteger(base::trim(texto));
    if (!v) throw std::runtime_error("'" + std::string(texto) + "' não é um valor inteiro válido (" + oque + ")");
    return *v;
}

std::string soDigitos(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c >= '0' && c <= '9') out += c;
    }
    return out;
}

// Without blanks at either end, as the layout's text pattern wants (a text ending in a blank is
// refused with code 225).
std::string aparado(std::string_view s) {
    return std::string(base::trim(s));
}

// The layout's card-brand code (tBand) of the brand the ERP named for a payment ("VISA",
// "MASTERCARD", "ELO CREDITO"...): the first brand of the code table whose name the text holds;
// 99 ("Outros") for any other or none. "ELO" is looked for last, being the shortest.
std::string codigoBandeira(std::string_view bandeira) {
    static constexpr std::pair<std::string_view, std::string_view> kBandeiras[] = {
        {"VISA", "01"},   {"MASTER", "02"}, {"AMERICAN", "03"}, {"AMEX", "03"},  {"SOROCRED", "04"},
        {"DINERS", "05"}, {"HIPER", "07"},  {"AURA", "08"},     {"CABAL", "09"}, {"ELO", "06"},
    };
    const std::string texto = maiusculas(std::string(base::trim(bandeira)));
    for (const auto& [nome, codigo] : kBandeiras) {
        if (texto.find(nome) != std::string::npos) return std::string(codigo);
    }
    return "99";
}

// A free text as the layout's text type takes it: no control characters, no blanks at either
// end, at most 128 characters.
std::string textoDoLeiaute(std::string_view texto) {
    std::string limpo;
    for (char c : texto) {
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) limpo += c;
    }
    return std::string(base::trim(base::firstCharacters(base::trim(limpo), 128)));
}

xml::TOrigemMercadoria origemDe(std::string_view origem) {
    const std::string_view o = base::trim(origem);
    if (o.empty() || o == "0") return xml::TOrigemMercadoria::oeNacional;
    if (o == "1") return xml::TOrigemMercadoria::oeEstrangeiraImportacaoDireta;
    return xml::TOrigemMercadoria::oeEstrangeiraAdquiridaBrasil;
}

// GetCSTIcms: the item's CST by its second and third characters ("060" is 60).
xml::TCSTIcms cstDe(std::string_view cst) {
    static constexpr std::string_view kConhecidos[] = {"00", "10", "20", "30", "40", "41",
                                                       "50", "60", "70", "80", "81", "90"};
    if (cst.size() < 3) return xml::TCSTIcms::cstVazio;
    const std::string_view chave = cst.substr(1, 2);
    for (std::string_view k : kConhecidos) {
        if (k == chave) return xml::strToCSTICMS(chave);
    }
    return xml::TCSTIcms::cstVazio;
}

// GetCSTONIcms: the item's CSOSN as it is.
xml::TCSOSNIcms csosnDe(std::string_view csosn) {
    static constexpr std::string_view kConhecidos[] = {"101", "102", "103", "201", "202",
                                                       "203", "300", "400", "500", "900"};
    const std::string_view c = base::trim(csosn);
    for (std::string_view k : kConhecidos) {
        if (k == c) return xml::strToCSOSNIcms(c);
    }
    return xml::TCSOSNIcms::csosnVazio;
}

// Whether the ICMS group the writer picks for this item carries vBC and vICMS: only those count
// in the totals, or the authority finds the totals differ from the items.
bool grupoTemBase(int crt, xml::TCSTIcms cst, xml::TCSOSNIcms csosn) {
    if (crt == 1) return csosn == xml::TCSOSNIcms::csosn900;
    switch (cst) {
    case xml::TCSTIcms::cst00:
    case xml::TCSTIcms::cst10:
    case xml::TCSTIcms::cst20:
    case xml::TCSTIcms::cst70:
    case xml::TCSTIcms::cst90:
        return true;
    default:
        return false;
    }
}

struct Cidade {
    int cUF = 0;
    int cMun = 0;
};

// The issuer's IBGE city code: the state is its first two digits.
Cidade cidadeDoEmitente(const config::Settings& s, std::optional<int> seVazio) {
    const std::string codigo(base::trim(s.text(Key::CodCidade)));
    if (codigo.empty() && seVazio) return {*seVazio / 100000 == 0 ? 23 : *seVazio / 100000, *seVazio};
    const int cMun = inteiro(codigo, "código da cidade do emitente");
    return {inteiro(codigo.substr(0, 2), "código da cidade do emitente"), cMun};
}

void preencherEmitente(nfe::TNFe& nfe, const config::Settings& s, const Cidade& cidade) {
    nfe::TEmit& e = nfe.Emit;
    // The masks go: the layout wants the CNPJ and the IE as the registries issue them.
    e.CNPJCPF = base::retiraMascara(base::trim(s.text(Key::edtEmitCNPJ)));
    e.IE = base::retiraMascara(base::trim(s.text(Key::edtEmitIE)));
    e.xNome = maiusculas(aparado(limpo(s.text(Key::RazaoSocial))));
    e.xFant = aparado(limpo(s.text(Key::Fantasia)));
    e.CRT = s.regTributario() == 1 ? 3 : 1;
    nfe::TEndereco& a = e.EnderEmit;
    // Digits only: the layout's phone is 6 to 14 digits, and shops type it with spaces.
    a.fone = soDigitos(s.text(Key::Fone));
    const std::string cep = base::retiraMascara(base::trim(s.text(Key::CEP)));
    a.CEP = cep.empty() ? 0 : inteiro(cep, "CEP do emitente");
    a.xLgr = aparado(limpo(s.text(Key::Logradouro)));
    a.nro = aparado(s.text(Key::Numero));
    a.xCpl = aparado(limpo(s.text(Key::Complemento)));
    a.xBairro = aparado(limpo(s.text(Key::Bairro)));
    a.cMun = cidade.cMun;
    a.xMun = aparado(s.text(Key::Cidade));
    a.UF = aparado(s.text(Key::Estado));
    a.cPais = 1058;
    a.xPais = "BRASIL";
}

// The tax reform's groups: the item's IBS and CBS over its net value at the configured rates. In
// 2026 they are informative and vNF does not include them.
struct ReformaTributaria {
    std::string cst, cClassTrib;
    double pCBS = 0, pIBSUF = 0, pIBSMun = 0;
};

// Whether the document carries the groups: always for a normal-regime issuer (CRT 3, required since
// 3 August 2026, rejection 1115 without them); for the Simples Nacional (CRT 1) when it is issued
// on or after the day of "InicioIBSCBSSimples" (4 January 2027 unless the shop changed it; empty:
// never). Before that day they are optional for the Simples, and left out.
bool comReforma(int crt, const base::DateTime& dhEmi, const config::Settings& s) {
    if (crt == 3) return true;
    const std::string texto = aparado(s.text(Key::InicioIBSCBSSimples));
    if (texto.empty()) return false;
    // Day and month with or without their leading zero, as staff type them; a four-digit year.
    std::optional<base::DateTime> inicio;
    const std::size_t b1 = texto.find('/');
    const std::size_t b2 = b1 == std::string::npos ? b1 : texto.find('/', b1 + 1);
    if (b1 >= 1 && b1 <= 2 && b2 != std::string::npos && b2 - b1 >= 2 && b2 - b1 <= 3 && texto.size() - b2 == 5) {
        const auto dia = base::parseInteger(texto.substr(0, b1));
        const auto mes = base::parseInteger(texto.substr(b1 + 1, b2 - b1 - 1));
        const auto ano = base::parseInteger(texto.substr(b2 + 1));
        if (dia && mes && ano) inicio = base::DateTime::fromDate(*ano, *mes, *dia);
    }
    if (!inicio) {
        throw std::runtime_error("Data inválida '" + texto +
                                 "' (Simples Nacional: IBS/CBS a partir de, dd/mm/aaaa, Configurações, aba Diversos)");
    }
    return dhEmi.datePart().value() >= inicio->value();
}

ReformaTributaria reformaDe(const config::Settings& s, int crt) {
    ReformaTributaria r;
    r.cst = aparado(s.text(Key::CSTIBSCBS));
    r.cClassTrib = aparado(s.text(Key::cClassTrib));
    auto digitos = [](const std::string& t, std::size_t n) {
        return t.size() == n && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!digitos(r.cst, 3) || !digitos(r.cClassTrib, 6)) {
        throw std::runtime_error(
            std::string("Classificação do IBS/CBS não configurada: ") +
            (crt == 3 ? "o Regime Normal"
                      : "o Simples Nacional, desde " + aparado(s.text(Key::InicioIBSCBSSimples)) + ",") +
            " exige o CST (3 dígitos) e a Classificação Tributária (6 dígitos) em Configurações, aba Diversos");
    }
    auto taxa = [&](Key k, const char* nome) {
        const auto v = base::parseDecimal(base::trim(s.text(k)));
        if (!v || *v < 0 || *v > 100) {
            throw std::runtime_error("Alíquota inválida '" + s.text(k) + "' (" + nome +
                                     ", Configurações, aba Diversos)");
        }
        return *v;
    };
    r.pCBS = taxa(Key::pCBS, "CBS");
    r.pIBSUF = taxa(Key::pIBSUF, "IBS estadual");
    r.pIBSMun = taxa(Key::pIBSMun, "IBS municipal");
    return r;
}

void preencherReforma(nfe::TDetCollectionItem& d, const ReformaTributaria& r, nfe::TIBSCBSTot& tot) {
    nfe::TIBSCBS& t = d.Imposto.IBSCBS;
    t.CST = r.cst;
    t.cClassTrib = r.cClassTrib;
    const double base = (d.Prod.vProd - d.Prod.vDesc).toDouble();
    nfe::TgIBSCBS& g = t.gIBSCBS;
    g.vBC = dinheiro(base, 2);
    g.gIBSUF.pIBSUF = dinheiro(r.pIBSUF);
    g.gIBSUF.vIBSUF = dinheiro(base * r.pIBSUF / 100, 2);
    g.gIBSMun.pIBSMun = dinheiro(r.pIBSMun);
    g.gIBSMun.vIBSMun = dinheiro(base * r.pIBSMun / 100, 2);
    g.vIBS = g.gIBSUF.vIBSUF + g.gIBSMun.vIBSMun;
    g.gCBS.pCBS = dinheiro(r.pCBS);
    g.gCBS.vCBS = dinheiro(base * r.pCBS / 100, 2);
    tot.vBCIBSCBS += g.vBC;
    tot.gIBS.gIBSUF.vIBSUF += g.gIBSUF.vIBSUF;
    tot.gIBS.gIBSMun.vIBSMun += g.gIBSMun.vIBSMun;
    tot.gIBS.vIBS += g.vIBS;
    tot.gCBS.vCBS += g.gCBS.vCBS;
}

// The product and ICMS of an item, alike in both models but for the few fields each fills its way.
// Amounts are rounded to the cents the layout writes, so that the items add up to the totals the
// authority checks them against.
void preencherItem(nfe::TDetCollectionItem& d, const sale::Item& item, int nItem, bool nfce) {
    d.nItem = nItem;
    nfe::TProd& p = d.Prod;
    p.cProd = item.codigo;
    p.cEAN = p.cEANTrib = "SEM GTIN";
    if (nfce) {
        p.xProd = base::firstCharacters(item.descricao, 50);
        p.NCM = base::trim(item.ncm).empty() ? "00000000" : item.ncm;
        p.CFOP = base::trim(item.cfop).empty() ? "5102" : item.cfop;
    } else {
        p.xProd = limpo(item.descricao);
        p.NCM = item.ncm.size() >= 8 ? item.ncm : "00000000";
        p.CFOP = item.cfop;
    }
    p.xProd = aparado(p.xProd);
    p.CEST = "0000000";
    p.uCom = p.uTrib = base::trim(item.unidade).empty() ? "UN" : item.unidade;
    p.qCom = p.qTrib = item.quantidade;
    p.vUnCom = p.vUnTrib = item.valor;
    p.vProd = dinheiro(item.quantidade.toDouble() * item.valor, 2);

    nfe::TICMS& icms = d.Imposto.ICMS;
    icms.orig = origemDe(item.origem);
    icms.CST = cstDe(item.cst);
    icms.CSOSN = csosnDe(item.csosn);
    icms.modBC = 0;
    icms.pICMS = dinheiro(item.icms);
    if (item.icms != 0) {
        icms.vBC = dinheiro(item.total, 2);
        icms.vICMS = dinheiro(item.total * item.icms / 100, 2);
        icms.vCredICMSSN = dinheiro(item.total * item.icms / 100, 2);
    }
    icms.pCredSN = dinheiro(item.icms);
    d.Imposto.vTotTrib = icms.vICMS;
}

// The totals of ICMS that the items' groups carry, and the document's approximate tax.
void somarIcms(nfe::TNFe& nfe) {
    nfe::TICMSTot& t = nfe.Total.ICMSTot;
    for (const auto& d : nfe.Det) {
        const nfe::TICMS& icms = d.Imposto.ICMS;
        if (grupoTemBase(nfe.Emit.CRT, icms.CST, icms.CSOSN)) {
            t.vBC += icms.vBC;
            t.vICMS += icms.vICMS;
        }
        t.vTotTrib += icms.vICMS;
    }
}

// The sale's fiscal coupon as an NF-e of status "1" references it. A CF-e (model 59) keeps its
// coupon number in characters 32 to 37 of its key and is referenced as a coupon (refECF, "2C");
// an NFC-e (65) has no such number there and is referenced by its key (refNFe), as an NF-e (55)
// would be. A key that is missing, broken or of another model has nothing true to reference, so
// the NF-e is not built.
nfe::TNFref referenciaDoCupom(const sale::Venda& venda) {
    std::string chave = aparado(venda.chaveCupom);
    if (chave.starts_with("CFe")) chave = aparado(chave.substr(3));
    if (chave.size() < 44) {
        throw std::runtime_error("Chave do cupom referenciado ausente ou incompleta: '" + chave + "'");
    }
    const auto lida = nfe::ChaveAcesso::ler(chave);
    if (!lida) throw std::runtime_error("Chave do cupom referenciado inválida: '" + chave + "'");
    nfe::TNFref ref;
    switch (lida->modelo()) {
    case 59:
        // A CF-e key keeps its digits-only rule: the letters of an alphanumeric CNPJ are the
        // NF-e's and NFC-e's.
        if (!base::ChaveAcesso::de(lida->texto()))
            throw std::runtime_error("Chave do cupom referenciado inválida: '" + chave + "'");
        ref.RefECF.mod = "2C";
        ref.RefECF.nECF = 1;
        ref.RefECF.nCOO = inteiro(lida->texto().substr(31, 6), "número do cupom na chave");
        return ref;
    case 65:
    case 55:
        ref.refNFe = lida->texto();
        return ref;
    default:
        throw std::runtime_error("A chave do cupom referenciado não é de um CF-e (modelo 59) nem de uma NFC-e "
                                 "(modelo 65): '" +
                                 chave + "'");
    }
}

void contingencia(nfe::Tide& ide, base::DateTime agora, const char* justificativa) {
    if (ide.tpEmis == 2 || ide.tpEmis == 9) {
        ide.dhCont = agora.datePart();
        ide.xJust = justificativa;
    }
}

} // namespace

Result<void, std::string> processaNFCe(nfe::TNFeComponent& componente, const sale::SaleTables& tabelas,
                                       const config::Settings& s, base::DateTime agora) {
    componente.NotasFiscais.Clear();
    try {
        const sale::Venda& venda = tabelas.rxVenda.value();
        nfe::TNFe& nfe = componente.NotasFiscais.Add().NFe;
        const Cidade cidade = cidadeDoEmitente(s, std::nullopt);

        nfe::Tide& ide = nfe.Ide;
        ide.natOp = "Venda Consumidor";
        ide.modelo = 65;
        ide.serie = 1;
        ide.nNF = s.integer(Key::edtSeqNfce) + 1;
        // The number's digits followed by zeros up to eight: 42 gives 42000000.
        std::string cnf = base::firstCharacters(std::to_string(ide.nNF), 8);
        cnf.resize(8, '0');
        ide.cNF = inteiro(cnf, "código numérico");
        ide.dhEmi = agora;
        ide.tpNF = 1;
        ide.idDest = 1;
        ide.cUF = cidade.cUF;
        ide.cMunFG = cidade.cMun;
        ide.tpImp = 4;
        ide.tpEmis = s.integer(Key::FormaEmissao) + 1;
        ide.tpAmb = s.ambiente() == 0 ? 1 : 2;
        ide.finNFe = 1;
        ide.indFinal = 1;
        ide.indPres = 1;
        ide.verProc = "4.0";
        contingencia(ide, agora, "Serviço sem Internet");

        preencherEmitente(nfe, s, cidade);

        nfe::TDest& dest = nfe.Dest;
        dest.CNPJCPF = base::retiraMascara(base::trim(venda.cpfCnpj));
        dest.xNome = aparado(venda.cliente);
        dest.indIEDest = 9;
        dest.IE.clear();
        dest.EnderDest = {};
        dest.EnderDest.fone = "0000000000";

        const bool reforma = comReforma(nfe.Emit.CRT, ide.dhEmi, s);
        const ReformaTributaria rt = reforma ? reformaDe(s, nfe.Emit.CRT) : ReformaTributaria{};
        double soma = 0;
        double somaProd = 0, somaLiquido = 0;
        const std::size_t n = tabelas.rxItens.size();
        for (std::size_t i = 0; i < n; ++i) {
            const sale::Item& item = tabelas.rxItens[i];
            nfe::TDetCollectionItem& d = nfe.Det.emplace_back();
            preencherItem(d, item, static_cast<int>(i + 1), true);
            // Each item's discount rounded to cents; the last one takes what the rounding left
            // of the sale's discount, so the items add up to it.
            double desconto = arredondar(item.descontos, 2);
            soma = arredondar(soma + desconto, 2);
            if (i + 1 == n && n >= 2) {
                if (soma < arredondar(venda.descontos, 2)) desconto = arredondar(desconto + venda.descontos - soma, 2);
                soma = venda.descontos;
            }
            d.Prod.vDesc = dinheiro(desconto);
            somaProd += d.Prod.vProd.toDouble();
            somaLiquido += arredondar(d.Prod.vProd.toDouble() - desconto, 3);
            if (reforma) preencherReforma(d, rt, nfe.Total.IBSCBSTot);
        }
        somarIcms(nfe);
        nfe::TICMSTot& t = nfe.Total.ICMSTot;
        double somaVProd = 0;
        for (const auto& d : nfe.Det)
            somaVProd += d.Prod.vProd.toDouble();
        t.vProd = dinheiro(somaVProd, 3);
        if (soma == 0 && venda.descontos == 0) {
            t.vDesc = Money();
        } else if (soma != 0 && venda.descontos == 0 && arredondar(somaProd, 3) != arredondar(somaLiquido, 3)) {
            t.vDesc = dinheiro(soma);
        } else {
            t.vDesc = dinheiro(venda.descontos);
        }
        t.vNF = dinheiro(venda.valorTotal, 3);
        nfe.Transp.modFrete = 9;

        // The sale carries one card authorization: that of its first card payment, the one the
        // card terminal approved.
        std::string autorizacao = textoDoLeiaute(venda.autorizacao);
        for (const sale::Pagamento& pg : tabelas.rxPgto) {
            nfe::TDetPag& dp = nfe.pag.detPag.emplace_back();
            const std::string codigo(base::trim(pg.codigo));
            const bool cartao = codigo == "03" || codigo == "04";
            dp.tPag = cartao ? codigo : "01";
            dp.vPag = dinheiro(pg.valor, 3);
            if (cartao) {
                // Not integrated: the terminal is not driven by this program, and the sale
                // names no acquirer, so the acquirer's CNPJ stays out.
                dp.card.tpIntegra = 2;
                dp.card.tBand = codigoBandeira(pg.bandeira);
                dp.card.cAut = std::exchange(autorizacao, std::string());
            }
        }
        nfe.pag.vTroco = Money();

        std::string cpl = "Venda: " + std::to_string(venda.venda) + "   ";
        if (venda.mesa != 0) cpl += "Mesa: " + std::to_string(venda.mesa);
        std::string comQuebras;
        for (char c : cpl)
            comQuebras += c == '|' ? std::string("\r\n") : std::string(1, c);
        nfe.InfAdic.infCpl = aparado(comQuebras);
        return {};
    } catch (const std::exception& e) {
        componente.NotasFiscais.Clear();
        return fail("Erro na Emissão do Documento NFC-e\r" + std::string(e.what()));
    }
}

Result<void, std::string> dadosdaNotaFiscal(nfe::TNFeComponent& componente, const sale::SaleTables& tabelas,
                                            const config::Settings& s, const sale::StatusNfe& status,
                                            base::DateTime agora) {
    componente.NotasFiscais.Clear();
    try {
        const sale::Venda& venda = tabelas.rxVenda.value();
        const sale::Cliente cliente = tabelas.rxCliente.value_or(sale::Cliente{});
        nfe::TNFe& nfe = componente.NotasFiscais.Add().NFe;
        const Cidade cidade = cidadeDoEmitente(s, 4400);
        const std::string ufEmitente = aparado(s.text(Key::Estado));

        nfe::Tide& ide = nfe.Ide;
        ide.natOp = "Venda de Mercadorias";
        ide.modelo = 55;
        ide.serie = 1;
        ide.nNF = s.integer(Key::edtSeqNfe) + 1;
        ide.cNF = 0; // drawn by the writer
        ide.dhEmi = ide.dhSaiEnt = agora;
        ide.tpNF = 1;
        // The issue form is the NF-e component's, which always issues normally: "Forma de
        // Emissão" is the NFC-e's, and an NF-e sent as offline (9) or with dhCont is refused.
        ide.tpEmis = componente.Configuracoes.FormaEmissao;
        contingencia(ide, agora, "NF-e emitida sem Internet");
        ide.finNFe = 1;
        ide.tpAmb = componente.Configuracoes.Ambiente;
        ide.indPres = 0;
        ide.cUF = cidade.cUF;
        ide.cMunFG = cidade.cMun;
        ide.idDest = ufEmitente != aparado(cliente.estado) ? 2 : 1;
        ide.verProc = "3.10.43";
        if (status == sale::StatusNfe::Operacao::EmitirComReferencia) ide.NFref.push_back(referenciaDoCupom(venda));

        preencherEmitente(nfe, s, cidade);

        // The consumer: a contributor only with a CNPJ-sized document and an IE.
        nfe::TDest& dest = nfe.Dest;
        const std::size_t tamanho = cliente.cnpj.size();
        const std::string ie = aparado(limpo(cliente.estadual));
        const std::string documento = base::retiraMascara(cliente.cnpj);
        dest.CNPJCPF = documento;
        dest.xNome = aparado(cliente.razao);
        bool contribuinte = false;
        if (tamanho <= 12 || ie.empty()) {
            dest.indIEDest = 9;
            ide.indFinal = 1;
        } else if (tamanho >= 14) {
            dest.indIEDest = 1;
            ide.indFinal = 0;
            dest.IE = base::retiraMascara(ie);
            contribuinte = true;
        } else {
            dest.indIEDest = 2;
            ide.indFinal = documento.size() < 12 ? 1 : 0;
            dest.IE = base::retiraMascara(ie);
        }
        nfe::TEndereco& ed = dest.EnderDest;
        ed.xLgr = aparado(limpo(cliente.endereco));
        ed.nro = std::to_string(cliente.numero);
        ed.xCpl = aparado(limpo(cliente.complemento));
        ed.xBairro = aparado(limpo(cliente.bairro));
        // The municipality: the state's two IBGE digits and the customer's code, unless that code
        // is already the whole seven-digit one.
        const std::string municipio = base::retiraMascara(base::trim(cliente.codMunicipio));
        const int codigoUf = base::ufToCuf(aparado(cliente.estado));
        if (codigoUf < 0) throw std::runtime_error("UF do cliente inválida: '" + cliente.estado + "'");
        const std::string cuf = std::to_string(codigoUf);
        ed.cMun = inteiro(municipio.size() == 7 && municipio.starts_with(cuf) ? municipio : cuf + municipio,
                          "código do município do cliente");
        ed.xMun = aparado(limpo(cliente.cidade));
        ed.UF = aparado(cliente.estado);
        ed.CEP = base::parseInteger(base::retiraMascara(base::trim(cliente.cep))).value_or(0);
        ed.cPais = 1058;
        ed.xPais = "BRASIL";
        ed.fone = "0000000000";

        // The interstate share of ICMS goes to the consumer's state when the consumer pays no ICMS.
        const bool partilha = ide.idDest == 2 && !contribuinte;
        const int ano = agora.decode().value_or(base::DateTime::Parts{}).year;
        const double pInterPart = ano >= 2019 ? 100 : ano == 2018 ? 80 : ano == 2017 ? 60 : ano >= 2015 ? 40 : 0;
        static const std::string_view kSul[] = {"SP", "RJ", "MG", "PR", "RS", "SC"};
        static const std::string_view kNorteNordeste[] = {"ES", "RR", "AP", "PA", "TO", "RO", "AC", "MA",
                                                          "PI", "CE", "RN", "PE", "PB", "SE", "AL", "BA"};
        auto em = [](const auto& lista, std::string_view uf) {
            return std::find(std::begin(lista), std::end(lista), uf) != std::end(lista);
        };

        const bool reforma = comReforma(nfe.Emit.CRT, ide.dhEmi, s);
        const ReformaTributaria rt = reforma ? reformaDe(s, nfe.Emit.CRT) : ReformaTributaria{};
        nfe::TICMSTot& t = nfe.Total.ICMSTot;
        double somaVProd = 0;
        for (std::size_t i = 0; i < tabelas.rxItens.size(); ++i) {
            const sale::Item& item = tabelas.rxItens[i];
            nfe::TDetCollectionItem& d = nfe.Det.emplace_back();
            preencherItem(d, item, static_cast<int>(i + 1), false);
            d.Prod.vDesc = dinheiro(item.descontos);
            d.Prod.vFrete = Money();
            somaVProd += d.Prod.vProd.toDouble();
            if (!base::trim(item.armaDescr).empty()) {
                nfe::TArma& a = d.Prod.arma.emplace_back();
                a.tpArma = base::trim(item.armaTipo) == "0" ? 0 : 1;
                a.nSerie = item.armaSerie;
                a.nCano = s.flag(Key::cbSerCano) ? item.armaCano : ".";
                a.descr = item.armaDescr;
            }
            d.Imposto.IPI.CST = "99";
            d.Imposto.PIS.CST = xml::TCstPis::pis99;
            d.Imposto.COFINS.CST = xml::TCstCofins::cof99;
            if (partilha) {
                nfe::TICMSUFDest& u = d.Imposto.ICMSUFDest;
                const double taxa = item.icms;
                const double base = taxa != 0 ? item.total : 0;
                const std::string origem(base::trim(item.origem));
                const double inter = (origem == "1" || origem == "2" || origem == "6" || origem == "7")    ? 4
                                     : em(kSul, ufEmitente) && em(kNorteNordeste, aparado(cliente.estado)) ? 7
                                                                                                           : 12;
                u.vBCUFDest = dinheiro(base);
                u.pICMSUFDest = dinheiro(taxa);
                u.pICMSInter = dinheiro(inter);
                u.pICMSInterPart = dinheiro(pInterPart);
                const double diferenca = base * (taxa - inter) / 100;
                u.vICMSUFDest = dinheiro(diferenca * pInterPart / 100, 2);
                const double remetente = diferenca * (100 - pInterPart) / 100;
                if (remetente > 0) u.vICMSUFRemet = dinheiro(remetente, 2);
                t.vICMSUFDest += u.vICMSUFDest;
                t.vICMSUFRemet += u.vICMSUFRemet;
            }
            if (reforma) preencherReforma(d, rt, nfe.Total.IBSCBSTot);
        }
        somarIcms(nfe);
        t.vProd = dinheiro(somaVProd, 2);
        t.vDesc = dinheiro(venda.descontos);
        t.vNF = dinheiro(venda.valorTotal, 2);

        nfe.Transp.modFrete = 1;
        nfe.Transp.Vol.emplace_back();

        nfe::TDetPag& dp = nfe.pag.detPag.emplace_back();
        dp.tPag = "01";
        dp.vPag = dinheiro(venda.valorTotal, 2);

        std::string cpl;
        for (Key k : {Key::edtob1, Key::edtob2, Key::edtob3, Key::edtob4, Key::edtob5, Key::edtob6}) {
            const std::string obs = aparado(s.text(k));
            if (!obs.empty()) cpl += obs + ";";
        }
        nfe.InfAdic.infCpl = cpl;
        return {};
    } catch (const std::exception& e) {
        return fail(std::string(e.what()));
    }
}

namespace {

void carregaComum(nfe::TNFeComponent& c, const config::Settings& s) {
    nfe::TConfiguracoesNFe& cfg = c.Configuracoes;
    // Layouts before 4.00 are refused by every authority since 2019: an older choice in the
    // settings ("Versao 200" is its default) gets 4.00 rather than a document nobody accepts.
    cfg.VersaoDF = Money::fromRaw(40000);
    cfg.Ambiente = s.ambiente() == 0 ? 1 : 2;
    cfg.RetirarAcentos = s.flag(Key::RetirarAcentos);
    cfg.ForcarGerarTagRejeicao938 = static_cast<nfe::TForcarGeracaoTag>(s.integer(Key::cbGeracaoTagsRejeicao));
    const std::string pfx = s.text(Key::Caminho);
    cfg.ArquivoPFX =
        pfx.empty() || std::filesystem::path(pfx).is_absolute() ? std::filesystem::path(pfx) : s.home() / pfx;
    cfg.Senha = s.text(Key::Senha);
    cfg.PathSchemas = s.folder(Key::PathSchemasNFe);
    cfg.Salvar = true;
}

} // namespace

void carregaDadosNFCe(nfe::TNFeComponent& c, const config::Settings& s) {
    carregaComum(c, s);
    nfe::TConfiguracoesNFe& cfg = c.Configuracoes;
    cfg.ModeloDF = 65;
    cfg.tpImp = 4;
    cfg.FormaEmissao = s.integer(Key::FormaEmissao) + 1;
    cfg.IdCSC = s.text(Key::edtCodToken);
    cfg.CSC = s.text(Key::edtNumToken);
    cfg.VersaoQRCode = s.integer(Key::VersaoQRCode) == 1 ? 3 : 2;
    // The QR-code and consultation addresses of the service table, so that the shop's
    // NFeServicos.ini changes them as it changes the endpoints.
    cfg.EnderecosNFCe = sefaz::enderecosNFCe(s.home());
    cfg.PathSalvar = config::pastaDosXml(s, 65);
}

void carregaDadosNFe(nfe::TNFeComponent& c, const config::Settings& s) {
    carregaComum(c, s);
    nfe::TConfiguracoesNFe& cfg = c.Configuracoes;
    cfg.ModeloDF = 55;
    cfg.tpImp = 1;
    cfg.FormaEmissao = 1; // always normal: the NF-e has no offline contingency here
    cfg.IdCSC.clear();
    cfg.CSC.clear();
    cfg.PathSalvar = config::pastaDosXml(s, 55);
}

} // namespace quillet::dfe
