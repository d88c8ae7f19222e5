#include "dfe/MontagemNota.h"

#include "base/ChaveAcesso.h"
#include "base/Cp1252.h"
#include "base/TextHelpers.h"
#include "config/PastasDocumentos.h"
#include "config/Settings.h"
#include "dfe/MeiosPagamento.h"
#include "dfe/TabelaIbpt.h"
#include "dfe/Textos.h"
#include "nfe/ChaveAcesso.h"
#include "nfe/Cnpj.h"
#include "nfe/NotasFiscais.h"
#include "sale/SaleTables.h"
#include "sefaz/TabelaServicos.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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

// The item's ICMS origin: the layout's codes 0 to 8 as the ERP sent them, blank for 0 (national).
// A code the layout lacks is refused rather than guessed: the origin decides the interstate rate
// (4 % for imported goods).
xml::TOrigemMercadoria origemDe(std::string_view origem, const std::string& item) {
    const std::string_view o = base::trim(origem);
    if (o.empty()) return xml::TOrigemMercadoria::oeNacional;
    if (o.size() == 1 && o[0] >= '0' && o[0] <= '8') return static_cast<xml::TOrigemMercadoria>(o[0] - '0');
    throw std::runtime_error(item + ": origem da mercadoria '" + std::string(o) + "' inválida (0 a 8)");
}

// GetCSTIcms: the item's CST by its second and third characters ("060" is 60).
xml::TCSTIcms cstDe(std::string_view cst) {
    static constexpr std::string_view kConhecidos[] = {"00", "10", "20", "30", "40", "41", "50",
                                                       "51", "60", "70", "80", "81", "90"};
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
    case xml::TCSTIcms::cst51:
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

// A day of the settings (dd/mm/aaaa, day and month with or without their leading zero, as staff
// type them); std::nullopt when empty; a text that is no day stops the sale naming the setting.
std::optional<base::DateTime> diaDosAjustes(const config::Settings& s, Key k, const char* nome) {
    const std::string texto = aparado(s.text(k));
    if (texto.empty()) return std::nullopt;
    std::optional<base::DateTime> dia;
    const std::size_t b1 = texto.find('/');
    const std::size_t b2 = b1 == std::string::npos ? b1 : texto.find('/', b1 + 1);
    if (b1 >= 1 && b1 <= 2 && b2 != std::string::npos && b2 - b1 >= 2 && b2 - b1 <= 3 && texto.size() - b2 == 5) {
        const auto d = base::parseInteger(texto.substr(0, b1));
        const auto m = base::parseInteger(texto.substr(b1 + 1, b2 - b1 - 1));
        const auto a = base::parseInteger(texto.substr(b2 + 1));
        if (d && m && a) dia = base::DateTime::fromDate(*a, *m, *d);
    }
    if (!dia) {
        throw std::runtime_error("Data inválida '" + texto + "' (" + nome +
                                 ", dd/mm/aaaa, Configurações, aba Diversos)");
    }
    return dia;
}

// Whether the document carries the groups: always for a normal-regime issuer (CRT 3, required since
// 3 August 2026); for the Simples Nacional (CRT 1) when it is issued on or after the day of
// "InicioIBSCBSSimples" (1 January 2027 unless the shop changed it; empty: never).
bool comReforma(int crt, const base::DateTime& dhEmi, const config::Settings& s) {
    if (crt == 3) return true;
    const auto inicio = diaDosAjustes(s, Key::InicioIBSCBSSimples, "Simples Nacional: IBS/CBS a partir de");
    return inicio && dhEmi.datePart().value() >= inicio->value();
}

// The groups' codes and the rates of the year of issue. A rate the settings leave empty has no
// value to write: the normal regime, which the authority checks, is refused naming the setting,
// never issued at a guessed rate; the Simples Nacional goes without the groups (the rejection of
// their absence is suspended) and the shop is told.
std::optional<ReformaTributaria> reformaDe(const config::Settings& s, int crt, int ano, OpcoesMontagem& o) {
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
    // Documents dated before 2026 carry the groups at 2026's rates, which is what their groups
    // were then.
    const auto chaves = config::chavesDaReforma(std::max(ano, config::kPrimeiroAnoReforma));
    std::string faltam;
    auto taxa = [&](std::optional<Key> k, const char* nome) {
        const std::string texto = k ? aparado(s.text(*k)) : std::string();
        if (texto.empty()) {
            faltam += std::string(faltam.empty() ? "" : ", ") + nome;
            return 0.0;
        }
        const auto v = base::parseDecimal(texto);
        if (!v || *v < 0 || *v > 100) {
            throw std::runtime_error("Alíquota inválida '" + texto + "' (" + nome + " " + std::to_string(ano) +
                                     ", Configurações, aba Diversos)");
        }
        return *v;
    };
    r.pCBS = taxa(chaves ? std::optional(chaves->cbs) : std::nullopt, "CBS");
    r.pIBSUF = taxa(chaves ? std::optional(chaves->ibsUF) : std::nullopt, "IBS estadual");
    r.pIBSMun = taxa(chaves ? std::optional(chaves->ibsMun) : std::nullopt, "IBS municipal");
    if (faltam.empty()) return r;
    const std::string motivo = "Alíquota de " + faltam + " de " + std::to_string(ano) +
                               " não configurada (Configurações, aba Diversos, Reforma Tributária)";
    if (crt == 3) throw std::runtime_error(motivo + ": a nota não é emitida com uma alíquota presumida");
    o.avisos.push_back(motivo + ": o documento do Simples Nacional sai sem os grupos do IBS/CBS");
    return std::nullopt;
}

// PIS and COFINS charge nothing on documents issued from the day they end (1 January 2027 unless
// the shop changed it): the groups stay, as the layout requires them, under the CST of the
// settings ("08", sem incidência).
void pisCofins(nfe::TNFe& nfe, const config::Settings& s) {
    const auto fim = diaDosAjustes(s, Key::InicioSemPISCOFINS, "PIS/COFINS sem cobrança a partir de");
    if (!fim || nfe.Ide.dhEmi.datePart().value() < fim->value()) return;
    const std::string cst = aparado(s.text(Key::CSTPISCOFINS));
    bool okPis = false, okCofins = false;
    const xml::TCstPis pis = xml::strToCstPis(cst, &okPis);
    const xml::TCstCofins cofins = xml::strToCstCofins(cst, &okCofins);
    if (cst.size() != 2 || !okPis || !okCofins) {
        throw std::runtime_error("CST do PIS/COFINS inválido: '" + cst + "' (Configurações, aba Diversos)");
    }
    for (nfe::TDetCollectionItem& d : nfe.Det) {
        d.Imposto.PIS = {};
        d.Imposto.PIS.CST = pis;
        d.Imposto.COFINS = {};
        d.Imposto.COFINS.CST = cofins;
    }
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

// ---- money ------------------------------------------------------------------------------------

// Whole cents of an amount, ties to even.
std::int64_t centavos(double v) {
    return static_cast<std::int64_t>(std::nearbyint(v * 100));
}
std::int64_t centavos(Money m) {
    return centavos(m.toDouble());
}
Money deCentavos(std::int64_t c) {
    return Money::fromRaw(c * 100);
}

// "R$ 1.234,50", as people read money here.
std::string reais(Money m) {
    const std::int64_t c = centavos(m);
    std::string inteiros = std::to_string((c < 0 ? -c : c) / 100);
    for (int i = static_cast<int>(inteiros.size()) - 3; i > 0; i -= 3)
        inteiros.insert(static_cast<std::size_t>(i), ".");
    char fracao[8];
    std::snprintf(fracao, sizeof fracao, ",%02lld", static_cast<long long>((c < 0 ? -c : c) % 100));
    return std::string("R$ ") + (c < 0 ? "-" : "") + inteiros + fracao;
}

// ---- the sale's rules ---------------------------------------------------------------------------

// The most items one document takes (the layout's nItem runs to 990).
constexpr std::size_t kMaximoItens = 990;

// "Item 2 (código 1002)", for the reasons that name an item.
std::string nomeDoItem(std::size_t posicao, const sale::Item& item) {
    return "Item " + std::to_string(posicao) + " (código " + aparado(item.codigo) + ")";
}

bool soDigitosCom(std::string_view s, std::size_t n) {
    return s.size() == n && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The consumer's document as the layout takes it.
struct Documento {
    std::string cnpjCpf;       // 11 digits (CPF) or 14 characters (CNPJ, alphanumeric allowed)
    std::string idEstrangeiro; // a foreigner's document, 5 to 20 characters
};

// A CPF or CNPJ is written only when its check digits hold (an authority refuses a wrong one with
// 237 or 208); a document that is neither, written with letters or other lengths, is a
// foreigner's (idEstrangeiro), never a CNPJ padded with zeros. Digits the ERP stripped of their
// leading zeros are given them back when that makes a valid CPF or CNPJ.
Documento documentoDoConsumidor(std::string_view texto, bool estrangeiro, const char* quem) {
    std::string doc;
    for (const char c : texto) {
        if (c != ' ' && c != '.' && c != '-' && c != '/' && c != '(' && c != ')' && c != '_') doc += c;
    }
    Documento d;
    if (doc.empty()) return d;
    auto invalido = [&](const char* tipo) {
        return std::runtime_error(std::string(tipo) + " " + quem + " inválido: '" + std::string(base::trim(texto)) +
                                  "' (dígitos verificadores não conferem)");
    };
    if (estrangeiro) {
        d.idEstrangeiro = doc;
    } else if (std::all_of(doc.begin(), doc.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        if (doc.size() <= 11) {
            const std::string cpf = std::string(11 - doc.size(), '0') + doc;
            if (nfe::validarCpf(cpf)) {
                d.cnpjCpf = cpf;
                return d;
            }
        }
        if (doc.size() <= 14) {
            const std::string cnpj = std::string(14 - doc.size(), '0') + doc;
            if (nfe::validarCnpj(cnpj)) {
                d.cnpjCpf = cnpj;
                return d;
            }
        }
        throw invalido(doc.size() <= 11 ? "CPF" : "CNPJ");
    } else {
        const std::string maiusculo = maiusculas(doc);
        if (maiusculo.size() == 14 && nfe::validarCnpj(maiusculo)) {
            d.cnpjCpf = maiusculo;
            return d;
        }
        d.idEstrangeiro = doc;
    }
    const std::size_t n = base::utf8Length(d.idEstrangeiro);
    if (!d.idEstrangeiro.empty() && (n < 5 || n > 20)) {
        throw std::runtime_error(std::string("Documento estrangeiro ") + quem + " inválido: '" + d.idEstrangeiro +
                                 "' (de 5 a 20 caracteres)");
    }
    return d;
}

// A rate of the settings, in percent.
double taxaDosAjustes(const config::Settings& s, Key k, const std::string& nome) {
    const auto v = base::parseDecimal(base::trim(s.text(k)));
    if (!v || *v < 0 || *v > 100) {
        throw std::runtime_error("Alíquota inválida '" + s.text(k) + "' (" + nome + ", Configurações)");
    }
    return *v;
}

// The internal ICMS rate of a state, from the settings (the DIFAL's destination rate).
double aliquotaInterna(const config::Settings& s, std::string_view uf) {
    static constexpr std::pair<std::string_view, Key> kChaves[] = {
        {"AC", Key::ICMSInternoAC}, {"AL", Key::ICMSInternoAL}, {"AP", Key::ICMSInternoAP}, {"AM", Key::ICMSInternoAM},
        {"BA", Key::ICMSInternoBA}, {"CE", Key::ICMSInternoCE}, {"DF", Key::ICMSInternoDF}, {"ES", Key::ICMSInternoES},
        {"GO", Key::ICMSInternoGO}, {"MA", Key::ICMSInternoMA}, {"MT", Key::ICMSInternoMT}, {"MS", Key::ICMSInternoMS},
        {"MG", Key::ICMSInternoMG}, {"PA", Key::ICMSInternoPA}, {"PB", Key::ICMSInternoPB}, {"PR", Key::ICMSInternoPR},
        {"PE", Key::ICMSInternoPE}, {"PI", Key::ICMSInternoPI}, {"RJ", Key::ICMSInternoRJ}, {"RN", Key::ICMSInternoRN},
        {"RS", Key::ICMSInternoRS}, {"RO", Key::ICMSInternoRO}, {"RR", Key::ICMSInternoRR}, {"SC", Key::ICMSInternoSC},
        {"SP", Key::ICMSInternoSP}, {"SE", Key::ICMSInternoSE}, {"TO", Key::ICMSInternoTO},
    };
    for (const auto& [sigla, chave] : kChaves) {
        if (sigla == uf) return taxaDosAjustes(s, chave, "ICMS interno de " + std::string(uf));
    }
    throw std::runtime_error("UF de destino inválida: '" + std::string(uf) + "'");
}

// The series a till issues in, 0 to 889 (890 onwards belong to the tax authority's own forms).
int serieDe(const config::Settings& s, Key k, const char* modelo) {
    const std::string texto = aparado(s.text(k));
    const auto n = base::parseInteger(texto.empty() ? "1" : texto);
    if (!n || *n < 0 || *n > 889) {
        throw std::runtime_error("Série da " + std::string(modelo) + " inválida: '" + texto +
                                 "' (de 0 a 889, Configurações, aba Geral)");
    }
    return *n;
}

// Whether the ICMS group of this CST writes the tax's own rate (pICMS).
bool grupoTemAliquota(int crt, xml::TCSTIcms cst, xml::TCSOSNIcms csosn) {
    return grupoTemBase(crt, cst, csosn);
}

// The CFOP of an item by where the goods go: 5xxx inside the state, 6xxx to another state, 7xxx
// abroad (the authority refuses a CFOP that does not follow idDest). A blank CFOP is 5102.
std::string cfopDe(std::string_view cfop, int idDest, const std::string& item) {
    std::string c = aparado(cfop);
    if (c.empty() || c == "0") c = "5102";
    if (!soDigitosCom(c, 4) || c[0] < '5' || c[0] > '7') {
        throw std::runtime_error(item + ": CFOP '" + c + "' inválido para uma venda (4 dígitos, de saída: 5, 6 ou 7)");
    }
    c[0] = idDest == 3 ? '7' : idDest == 2 ? '6' : '5';
    return c;
}

// ---- items ------------------------------------------------------------------------------------

struct Modelo {
    bool nfce = false;
    bool homologacao = false;
    int idDest = 1;
    std::string ufEmitente, ufDestino;
};

// The product and ICMS of an item, alike in both models but for the few fields each fills its way;
// its discount is set by the caller, who spreads the sale's. Amounts are rounded to the cents the
// layout writes, so that the items add up to the totals the authority checks them against.
void preencherItem(nfe::TDetCollectionItem& d, const sale::Item& item, std::size_t posicao, const Modelo& m, int crt) {
    const std::string nome = nomeDoItem(posicao, item);
    d.nItem = static_cast<int>(posicao);
    nfe::TProd& p = d.Prod;
    p.cProd = aparado(item.codigo);
    if (p.cProd.empty()) throw std::runtime_error(nome + ": sem código do produto");
    p.cEAN = p.cEANTrib = "SEM GTIN";
    // The layout takes 120 characters; the NFC-e's receipt line takes 50.
    p.xProd = textoDoLeiaute(base::firstCharacters(m.nfce ? item.descricao : limpo(item.descricao), m.nfce ? 50 : 120));
    if (p.xProd.empty()) throw std::runtime_error(nome + ": sem descrição do produto");
    const std::string ncm = aparado(item.ncm);
    if (!soDigitosCom(ncm, 8) || ncm == "00000000") {
        throw std::runtime_error(nome + ": NCM '" + ncm +
                                 "' inválido; informe no ERP o NCM de 8 dígitos do produto (rejeição 778)");
    }
    p.NCM = ncm;
    p.CEST.clear(); // the sale names none, and "0000000" is no code
    p.CFOP = cfopDe(item.cfop, m.idDest, nome);
    p.uCom = p.uTrib = base::trim(item.unidade).empty() ? "UN" : aparado(item.unidade);
    if (item.quantidade.raw() <= 0) throw std::runtime_error(nome + ": sem quantidade");
    if (!(item.valor > 0)) throw std::runtime_error(nome + ": sem valor unitário");
    p.qCom = p.qTrib = item.quantidade;
    p.vUnCom = p.vUnTrib = item.valor;
    p.vProd = deCentavos(centavos(item.quantidade.toDouble() * item.valor));
    if (p.vProd.isZero()) throw std::runtime_error(nome + ": valor do item zerado (quantidade vezes preço)");

    nfe::TICMS& icms = d.Imposto.ICMS;
    icms.orig = origemDe(item.origem, nome);
    icms.CST = cstDe(item.cst);
    icms.CSOSN = csosnDe(item.csosn);
    if (crt == 3 && icms.CST == xml::TCSTIcms::cstVazio)
        throw std::runtime_error(nome + ": CST do ICMS '" + aparado(item.cst) + "' não reconhecido");
    if (crt == 1 && icms.CSOSN == xml::TCSOSNIcms::csosnVazio)
        throw std::runtime_error(nome + ": CSOSN do ICMS '" + aparado(item.csosn) + "' não reconhecido");
    if (m.nfce) {
        // The NFC-e carries no ICMS charged by substitution on the sale itself.
        using enum xml::TCSTIcms;
        using enum xml::TCSOSNIcms;
        const bool st = crt == 3 ? (icms.CST == cst10 || icms.CST == cst30 || icms.CST == cst70)
                                 : (icms.CSOSN == csosn201 || icms.CSOSN == csosn202 || icms.CSOSN == csosn203);
        if (st) {
            throw std::runtime_error(
                nome + ": " + (crt == 3 ? "CST " + aparado(item.cst) : "CSOSN " + aparado(item.csosn)) +
                " (ICMS cobrado por substituição tributária nesta venda) não é permitido na NFC-e; "
                "emita uma NF-e ou corrija a tributação do produto");
        }
    }
    icms.modBC = 0;
    icms.pCredSN = dinheiro(item.icms);
}

// The ICMS values of an item once its discount is known: the base is its net value; an interstate
// sale charges the interstate rate.
void calcularIcms(nfe::TDetCollectionItem& d, const sale::Item& item, const Modelo& m, int crt) {
    nfe::TICMS& icms = d.Imposto.ICMS;
    const double base = (d.Prod.vProd - d.Prod.vDesc).toDouble();
    double taxa = item.icms;
    if (m.idDest == 2 && taxa != 0 && grupoTemAliquota(crt, icms.CST, icms.CSOSN))
        taxa = aliquotaInterestadual(m.ufEmitente, m.ufDestino, static_cast<int>(icms.orig));
    icms.pICMS = dinheiro(taxa);
    if (item.icms != 0) {
        icms.vBC = dinheiro(base, 2);
        icms.vICMS = dinheiro(base * taxa / 100, 2);
        icms.vCredICMSSN = dinheiro(base * item.icms / 100, 2);
    }
}

// The sale's discount over the items, in cents, so that the items add up exactly to the
// document's (the authority refuses a difference, 535): each item's share as the sale tables
// hold it, rounded to cents; what the rounding left over or took too much goes to the last items.
// The total is the sale's discount, or the items' own when the sale names none.
void espalharDesconto(nfe::TNFe& nfe, const sale::SaleTables& tabelas) {
    std::vector<std::int64_t> produto, desconto;
    std::int64_t soma = 0;
    for (std::size_t i = 0; i < nfe.Det.size(); ++i) {
        produto.push_back(centavos(nfe.Det[i].Prod.vProd));
        desconto.push_back(std::clamp<std::int64_t>(centavos(tabelas.rxItens[i].descontos), 0, produto.back()));
        soma += desconto.back();
    }
    const double descontoVenda = tabelas.rxVenda->descontos;
    if (descontoVenda < 0) throw std::runtime_error("Desconto da venda negativo: " + reais(dinheiro(descontoVenda)));
    const std::int64_t alvo = descontoVenda != 0 ? centavos(descontoVenda) : soma;
    std::int64_t falta = alvo - soma;
    for (std::size_t i = nfe.Det.size(); i-- > 0 && falta != 0;) {
        const std::int64_t passo =
            falta > 0 ? std::min(falta, produto[i] - desconto[i]) : -std::min(-falta, desconto[i]);
        desconto[i] += passo;
        falta -= passo;
    }
    if (falta != 0) {
        throw std::runtime_error("Desconto da venda (" + reais(deCentavos(alvo)) + ") maior que o valor dos produtos");
    }
    for (std::size_t i = 0; i < nfe.Det.size(); ++i)
        nfe.Det[i].Prod.vDesc = deCentavos(desconto[i]);
}

// The approximate taxes of the items (Lei 12.741/2012) by the IBPT table of the issuer's state in
// the program folder; zero, and said, without one. The receipt names the source.
void tributosAproximados(nfe::TNFe& nfe, const config::Settings& s, OpcoesMontagem& o) {
    const TabelaIbpt::Busca busca = TabelaIbpt::daPasta(s.home(), nfe.Emit.EnderEmit.UF);
    if (!busca.tabela) {
        o.avisos.push_back(busca.aviso);
        return;
    }
    double federal = 0, estadual = 0, municipal = 0;
    for (nfe::TDetCollectionItem& d : nfe.Det) {
        const AliquotasIbpt* a = busca.tabela->aliquotas(d.Prod.NCM);
        if (!a) {
            o.avisos.push_back("NCM " + d.Prod.NCM + " do item " + std::to_string(d.nItem) + " não consta da tabela " +
                               busca.arquivo.filename().string() + ": tributos aproximados do item zerados");
            continue;
        }
        using enum xml::TOrigemMercadoria;
        const auto orig = d.Imposto.ICMS.orig;
        const bool importado = orig == oeEstrangeiraImportacaoDireta || orig == oeEstrangeiraAdquiridaBrasil ||
                               orig == oeNacionalConteudoImportacaoSuperior40 ||
                               orig == oeNacionalConteudoImportacaoSuperior70;
        const double valor = (d.Prod.vProd - d.Prod.vDesc).toDouble();
        const double f = arredondar(valor * (importado ? a->federalImportado : a->federalNacional) / 100, 2);
        const double e = arredondar(valor * a->estadual / 100, 2);
        const double m = arredondar(valor * a->municipal / 100, 2);
        d.Imposto.vTotTrib = dinheiro(f + e + m, 2);
        federal += f;
        estadual += e;
        municipal += m;
    }
    const auto hoje = nfe.Ide.dhEmi.datePart();
    if (!busca.tabela->vigenciaFim().isZero() && hoje.value() > busca.tabela->vigenciaFim().value()) {
        o.avisos.push_back("tabela do IBPT " + busca.arquivo.filename().string() + " vencida em " +
                           busca.tabela->vigenciaFim().toIso().substr(0, 10) + ": atualize-a");
    }
    std::string& cpl = nfe.InfAdic.infCpl;
    cpl += std::string(cpl.empty() ? "" : " ") + "Trib aprox " + reais(dinheiro(federal, 2)) + " Federal, " +
           reais(dinheiro(estadual, 2)) + " Estadual, " + reais(dinheiro(municipal, 2)) +
           " Municipal. Fonte: " + (busca.tabela->fonte().empty() ? std::string("IBPT") : busca.tabela->fonte()) + " " +
           busca.tabela->chave() + " " + busca.tabela->versao();
    cpl = aparado(cpl);
}

// ---- totals and payments -----------------------------------------------------------------------

// The totals from the items: vProd and vDesc are their sums; vNF is the layout's sum of the parts
// (the authority refuses any other, 564, 535, 610). The sale's own total must agree within a cent:
// a document whose total is not the sale's would tell the customer and the ERP another price.
void somarTotais(nfe::TNFe& nfe, const sale::Venda& venda) {
    nfe::TICMSTot& t = nfe.Total.ICMSTot;
    for (const auto& d : nfe.Det) {
        t.vProd += d.Prod.vProd;
        t.vDesc += d.Prod.vDesc;
        const nfe::TICMS& icms = d.Imposto.ICMS;
        if (grupoTemBase(nfe.Emit.CRT, icms.CST, icms.CSOSN)) {
            t.vBC += icms.vBC;
            t.vICMS += icms.vICMS;
        }
        t.vTotTrib += d.Imposto.vTotTrib;
    }
    t.vNF = t.vProd - t.vDesc - t.vICMSDeson + t.vST + t.vFCPST + t.vFrete + t.vSeg + t.vOutro + t.vII + t.vIPI +
            t.vIPIDevol;
    const Money daVenda = dinheiro(venda.valorTotal, 2);
    if (std::llabs(centavos(daVenda) - centavos(t.vNF)) > 1) {
        throw std::runtime_error("Total da venda (" + reais(daVenda) + ") diferente do total dos itens (" +
                                 reais(t.vProd) + " menos " + reais(t.vDesc) + " de desconto = " + reais(t.vNF) +
                                 "): corrija a venda no ERP");
    }
}

// The sale's payments as the document declares them: the method the ERP named (PIX is not cash),
// the card group for cards and the dynamic PIX, and the change when they exceed the total; they
// may not fall short of it (865).
void preencherPagamentos(nfe::TNFe& nfe, const sale::SaleTables& tabelas) {
    const Money vNF = nfe.Total.ICMSTot.vNF;
    if (tabelas.rxPgto.empty()) {
        throw std::runtime_error("Venda sem forma de pagamento: o ERP deve informar como a venda de " + reais(vNF) +
                                 " foi paga");
    }
    // The sale carries one card authorization: that of its first card payment, the one the card
    // terminal approved.
    std::string autorizacao = textoDoLeiaute(tabelas.rxVenda->autorizacao);
    Money soma;
    for (const sale::Pagamento& pg : tabelas.rxPgto) {
        const MeioPagamento meio = meioDePagamento(pg.metodo.empty() ? pg.descricao : pg.metodo);
        nfe::TDetPag& dp = nfe.pag.detPag.emplace_back();
        dp.tPag = meio.tPag;
        dp.xPag = meio.xPag;
        // A single payment the ERP sent without its amount paid the whole sale.
        dp.vPag = tabelas.rxPgto.size() == 1 && centavos(pg.valor) == 0 ? vNF : dinheiro(pg.valor, 2);
        if (dp.vPag.raw() < 0) throw std::runtime_error("Pagamento '" + pg.metodo + "' com valor negativo");
        soma += dp.vPag;
        if (meio.grupoCartao) {
            // Not integrated: the terminal is not driven by this program, and the sale names no
            // acquirer, so the acquirer's CNPJ stays out. A PIX has no card brand.
            dp.card.tpIntegra = 2;
            if (dp.tPag != "17") {
                dp.card.tBand = codigoBandeira(pg.bandeira);
                dp.card.cAut = std::exchange(autorizacao, std::string());
            }
        }
    }
    if (soma < vNF) {
        throw std::runtime_error("Pagamentos da venda (" + reais(soma) + ") menores que o total da nota (" +
                                 reais(vNF) + ")");
    }
    nfe.pag.vTroco = soma - vNF;
}

// In contingency: since when, and why.
void contingencia(nfe::Tide& ide, const OpcoesMontagem& o, const char* justificativa) {
    if (ide.tpEmis == 2 || ide.tpEmis == 9) {
        ide.dhCont = o.inicioContingencia ? *o.inicioContingencia : ide.dhEmi;
        ide.xJust = justificativa;
    }
}

// The homologation environment's fixed texts, which the authority requires of every test
// document (373 for the NFC-e's first item, 598 for the recipient).
void textosDeHomologacao(nfe::TNFe& nfe, bool nfce) {
    if (nfe.Ide.tpAmb != 2) return;
    if (nfce && !nfe.Det.empty()) nfe.Det.front().Prod.xProd = std::string(textos::kXProdHomologacao);
    const bool temDestinatario = !nfe.Dest.CNPJCPF.empty() || !nfe.Dest.idEstrangeiro.empty() || !nfce;
    if (temDestinatario) nfe.Dest.xNome = std::string(textos::kXNomeHomologacao);
}

} // namespace

int aliquotaInterestadual(std::string_view ufOrigem, std::string_view ufDestino, int orig) {
    if (orig == 1 || orig == 2 || orig == 3 || orig == 8) return 4;
    static constexpr std::string_view kSulSudeste[] = {"SP", "RJ", "MG", "PR", "RS", "SC"};
    static constexpr std::string_view kNorteNordesteCentroOesteES[] = {"AC", "AP", "AM", "PA", "RO", "RR", "TO",
                                                                       "AL", "BA", "CE", "MA", "PB", "PE", "PI",
                                                                       "RN", "SE", "DF", "GO", "MT", "MS", "ES"};
    auto em = [](const auto& lista, std::string_view uf) {
        return std::find(std::begin(lista), std::end(lista), uf) != std::end(lista);
    };
    return em(kSulSudeste, ufOrigem) && em(kNorteNordesteCentroOesteES, ufDestino) ? 7 : 12;
}

Result<void, std::string> processaNFCe(nfe::TNFeComponent& componente, const sale::SaleTables& tabelas,
                                       const config::Settings& s, OpcoesMontagem& o) {
    componente.NotasFiscais.Clear();
    try {
        const sale::Venda& venda = tabelas.rxVenda.value();
        if (tabelas.rxItens.size() > kMaximoItens) {
            throw std::runtime_error("A venda tem " + std::to_string(tabelas.rxItens.size()) +
                                     " itens; um documento fiscal leva no máximo " + std::to_string(kMaximoItens));
        }
        if (tabelas.rxItens.empty()) throw std::runtime_error("Venda sem itens");
        nfe::TNFe& nfe = componente.NotasFiscais.Add().NFe;
        const Cidade cidade = cidadeDoEmitente(s, std::nullopt);

        nfe::Tide& ide = nfe.Ide;
        ide.natOp = "Venda Consumidor";
        ide.modelo = 65;
        ide.serie = serieDe(s, Key::SerieNFCe, "NFC-e");
        ide.nNF = s.integer(Key::edtSeqNfce) + 1;
        ide.cNF = 0; // drawn by the writer, from a cryptographic source
        ide.dhEmi = nfe::horaNaUf(o.agora, aparado(s.text(Key::Estado)));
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
        contingencia(ide, o, "Serviço sem Internet");

        preencherEmitente(nfe, s, cidade);

        nfe::TDest& dest = nfe.Dest;
        const Documento doc = documentoDoConsumidor(venda.cpfCnpj, false, "do consumidor");
        dest.CNPJCPF = doc.cnpjCpf;
        dest.idEstrangeiro = doc.idEstrangeiro;
        dest.xNome = textoDoLeiaute(base::firstCharacters(venda.cliente, 60));
        dest.indIEDest = 9;
        dest.IE.clear();
        dest.EnderDest = {};
        dest.EnderDest.fone = "0000000000";

        const Modelo m{true, ide.tpAmb == 2, 1, nfe.Emit.EnderEmit.UF, nfe.Emit.EnderEmit.UF};
        for (std::size_t i = 0; i < tabelas.rxItens.size(); ++i)
            preencherItem(nfe.Det.emplace_back(), tabelas.rxItens[i], i + 1, m, nfe.Emit.CRT);
        espalharDesconto(nfe, tabelas);
        const int ano = ide.dhEmi.decode().value_or(base::DateTime::Parts{}).year;
        const auto rt = comReforma(nfe.Emit.CRT, ide.dhEmi, s) ? reformaDe(s, nfe.Emit.CRT, ano, o) : std::nullopt;
        for (std::size_t i = 0; i < nfe.Det.size(); ++i) {
            calcularIcms(nfe.Det[i], tabelas.rxItens[i], m, nfe.Emit.CRT);
            if (rt) preencherReforma(nfe.Det[i], *rt, nfe.Total.IBSCBSTot);
        }
        pisCofins(nfe, s);
        nfe.Transp.modFrete = 9;

        std::string cpl = "Venda: " + std::to_string(venda.venda) + "   ";
        if (venda.mesa != 0) cpl += "Mesa: " + std::to_string(venda.mesa);
        std::string comQuebras;
        for (char c : cpl)
            comQuebras += c == '|' ? std::string("\r\n") : std::string(1, c);
        nfe.InfAdic.infCpl = aparado(comQuebras);
        tributosAproximados(nfe, s, o);
        somarTotais(nfe, venda);
        preencherPagamentos(nfe, tabelas);

        // The consumer is named from the limit the state sets (R$ 10,000.00 unless changed).
        const auto limite = base::parseDecimal(base::trim(s.text(Key::LimiteConsumidorNFCe)));
        if (!limite || *limite <= 0) {
            throw std::runtime_error("Valor inválido '" + s.text(Key::LimiteConsumidorNFCe) +
                                     "' (NFC-e: consumidor identificado a partir de, Configurações, aba Diversos)");
        }
        if (dest.CNPJCPF.empty() && dest.idEstrangeiro.empty() && nfe.Total.ICMSTot.vNF >= dinheiro(*limite, 2)) {
            throw std::runtime_error("NFC-e de " + reais(nfe.Total.ICMSTot.vNF) +
                                     " sem o consumidor identificado: a partir de " + reais(dinheiro(*limite, 2)) +
                                     " o CPF ou CNPJ do consumidor é obrigatório; informe-o na venda");
        }
        textosDeHomologacao(nfe, true);
        return {};
    } catch (const std::exception& e) {
        componente.NotasFiscais.Clear();
        return fail(std::string(textos::kErroEmissaoNfce) + "\r" + std::string(e.what()));
    }
}

Result<void, std::string> dadosdaNotaFiscal(nfe::TNFeComponent& componente, const sale::SaleTables& tabelas,
                                            const config::Settings& s, const sale::StatusNfe& status,
                                            OpcoesMontagem& o) {
    componente.NotasFiscais.Clear();
    try {
        const sale::Venda& venda = tabelas.rxVenda.value();
        const sale::Cliente cliente = tabelas.rxCliente.value_or(sale::Cliente{});
        if (tabelas.rxItens.size() > kMaximoItens) {
            throw std::runtime_error("A venda tem " + std::to_string(tabelas.rxItens.size()) +
                                     " itens; um documento fiscal leva no máximo " + std::to_string(kMaximoItens));
        }
        if (tabelas.rxItens.empty()) throw std::runtime_error("Venda sem itens");
        nfe::TNFe& nfe = componente.NotasFiscais.Add().NFe;
        const Cidade cidade = cidadeDoEmitente(s, 4400);
        const std::string ufEmitente = aparado(s.text(Key::Estado));

        // A customer of another country: the ERP names the country (its BACEN code, not Brazil's
        // 1058) or the state "EX".
        const std::string pais = aparado(cliente.codPais);
        const bool estrangeiro =
            aparado(cliente.estado) == "EX" || (!pais.empty() && pais != "0" && pais != "1058" && pais != "01058");
        const std::string ufCliente = estrangeiro ? std::string("EX") : aparado(cliente.estado);

        nfe::Tide& ide = nfe.Ide;
        ide.natOp = "Venda de Mercadorias";
        ide.modelo = 55;
        ide.serie = serieDe(s, Key::SerieNFe, "NF-e");
        ide.nNF = s.integer(Key::edtSeqNfe) + 1;
        ide.cNF = 0; // drawn by the writer, from a cryptographic source
        ide.dhEmi = ide.dhSaiEnt = nfe::horaNaUf(o.agora, ufEmitente);
        ide.tpNF = 1;
        // The issue form is the NF-e component's, which always issues normally: "Forma de
        // Emissão" is the NFC-e's, and an NF-e sent as offline (9) or with dhCont is refused.
        ide.tpEmis = componente.Configuracoes.FormaEmissao;
        contingencia(ide, o, "NF-e emitida sem Internet");
        ide.finNFe = 1;
        ide.tpAmb = componente.Configuracoes.Ambiente;
        // Issued at the till, with the buyer there.
        ide.indPres = 1;
        ide.cUF = cidade.cUF;
        ide.cMunFG = cidade.cMun;
        ide.idDest = estrangeiro ? 3 : ufEmitente != ufCliente ? 2 : 1;
        ide.verProc = "3.10.43";
        // No reference to the sale's coupon, whatever the status: the authority refuses an NF-e that
        // references an NFC-e, a CF-e or a coupon (679, 924) since December 2026; the workflow
        // cancels the coupon the NF-e replaces.
        (void)status;

        preencherEmitente(nfe, s, cidade);

        // The consumer: a contributor only with a CNPJ-sized document and an IE.
        nfe::TDest& dest = nfe.Dest;
        const std::size_t tamanho = cliente.cnpj.size();
        const std::string ie = aparado(limpo(cliente.estadual));
        const Documento doc = documentoDoConsumidor(cliente.cnpj, estrangeiro, "do cliente");
        if (!estrangeiro && doc.cnpjCpf.empty())
            throw std::runtime_error("Cliente sem CPF ou CNPJ: a NF-e exige o documento do destinatário");
        dest.CNPJCPF = doc.cnpjCpf;
        dest.idEstrangeiro = doc.idEstrangeiro;
        dest.xNome = textoDoLeiaute(base::firstCharacters(cliente.razao, 60));
        bool contribuinte = false;
        if (estrangeiro || tamanho <= 12 || ie.empty()) {
            dest.indIEDest = 9;
            ide.indFinal = 1;
        } else if (tamanho >= 14) {
            dest.indIEDest = 1;
            ide.indFinal = 0;
            dest.IE = base::retiraMascara(ie);
            contribuinte = true;
        } else {
            dest.indIEDest = 2;
            ide.indFinal = doc.cnpjCpf.size() < 12 ? 1 : 0;
            dest.IE = base::retiraMascara(ie);
        }
        nfe::TEndereco& ed = dest.EnderDest;
        ed.xLgr = aparado(limpo(cliente.endereco));
        ed.nro = std::to_string(cliente.numero);
        ed.xCpl = aparado(limpo(cliente.complemento));
        ed.xBairro = aparado(limpo(cliente.bairro));
        if (estrangeiro) {
            // Abroad: the layout's municipality and state of the exterior, the country by its code.
            ed.cMun = 9999999;
            ed.xMun = "EXTERIOR";
            ed.UF = "EX";
            ed.CEP = 0;
            ed.cPais = base::parseInteger(pais).value_or(0);
            ed.xPais.clear(); // the layout's name of the country is not in the sale
        } else {
            // The municipality: the state's two IBGE digits and the customer's code, unless that
            // code is already the whole seven-digit one.
            const std::string municipio = base::retiraMascara(base::trim(cliente.codMunicipio));
            const int codigoUf = base::ufToCuf(ufCliente);
            if (codigoUf < 0) throw std::runtime_error("UF do cliente inválida: '" + cliente.estado + "'");
            const std::string cuf = std::to_string(codigoUf);
            ed.cMun = inteiro(municipio.size() == 7 && municipio.starts_with(cuf) ? municipio : cuf + municipio,
                              "código do município do cliente");
            ed.xMun = aparado(limpo(cliente.cidade));
            ed.UF = ufCliente;
            ed.CEP = base::parseInteger(base::retiraMascara(base::trim(cliente.cep))).value_or(0);
            ed.cPais = 1058;
            ed.xPais = "BRASIL";
        }
        ed.fone = "0000000000";

        const Modelo m{false, ide.tpAmb == 2, ide.idDest, ufEmitente, ufCliente};
        for (std::size_t i = 0; i < tabelas.rxItens.size(); ++i) {
            const sale::Item& item = tabelas.rxItens[i];
            nfe::TDetCollectionItem& d = nfe.Det.emplace_back();
            preencherItem(d, item, i + 1, m, nfe.Emit.CRT);
            d.Prod.vFrete = Money();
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
        }
        espalharDesconto(nfe, tabelas);

        // The interstate sale to a consumer who pays no ICMS owes the destination state the
        // difference between its internal rate and the interstate one (DIFAL), all of it since 2019.
        const bool partilha = ide.idDest == 2 && !contribuinte && dest.indIEDest == 9;
        const double internaDestino = partilha ? aliquotaInterna(s, ufCliente) : 0;
        const int ano = ide.dhEmi.decode().value_or(base::DateTime::Parts{}).year;
        const auto rt = comReforma(nfe.Emit.CRT, ide.dhEmi, s) ? reformaDe(s, nfe.Emit.CRT, ano, o) : std::nullopt;
        nfe::TICMSTot& t = nfe.Total.ICMSTot;
        for (std::size_t i = 0; i < nfe.Det.size(); ++i) {
            nfe::TDetCollectionItem& d = nfe.Det[i];
            const sale::Item& item = tabelas.rxItens[i];
            calcularIcms(d, item, m, nfe.Emit.CRT);
            if (partilha) {
                nfe::TICMSUFDest& u = d.Imposto.ICMSUFDest;
                const int inter = aliquotaInterestadual(ufEmitente, ufCliente, static_cast<int>(d.Imposto.ICMS.orig));
                const bool tributado = item.icms != 0;
                const double base = tributado ? (d.Prod.vProd - d.Prod.vDesc).toDouble() : 0;
                u.vBCUFDest = dinheiro(base, 2);
                u.pICMSUFDest = dinheiro(internaDestino);
                u.pICMSInter = dinheiro(inter);
                u.pICMSInterPart = dinheiro(100);
                u.vICMSUFDest = dinheiro(base * std::max(0.0, internaDestino - inter) / 100, 2);
                t.vICMSUFDest += u.vICMSUFDest;
                t.vICMSUFRemet += u.vICMSUFRemet;
            }
            if (rt) preencherReforma(d, *rt, nfe.Total.IBSCBSTot);
        }
        pisCofins(nfe, s);
        nfe.Transp.modFrete = 1;
        nfe.Transp.Vol.emplace_back();

        std::string cpl;
        for (Key k : {Key::edtob1, Key::edtob2, Key::edtob3, Key::edtob4, Key::edtob5, Key::edtob6}) {
            const std::string obs = aparado(s.text(k));
            if (!obs.empty()) cpl += obs + ";";
        }
        nfe.InfAdic.infCpl = cpl;
        tributosAproximados(nfe, s, o);
        somarTotais(nfe, venda);
        preencherPagamentos(nfe, tabelas);
        textosDeHomologacao(nfe, false);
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
