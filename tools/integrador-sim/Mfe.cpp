#include "Mfe.h"

#include "ChaveAcesso.h"
#include "DadosRecebidos.h"
#include "Resposta.h"

#include "base/Base64.h"
#include "base/TextHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace quillet::sim {
namespace {

using base::Money;

constexpr std::string_view kErroValidacao = "Erro de validação do conteúdo";

// Keeps ASCII digits only, so a masked "12.345-6" gives "123456" and a text without digits gives
// an empty string, which callers take as "not given".
std::string somenteDigitos(std::string_view texto) {
    std::string d;
    for (char c : texto) {
        if (c >= '0' && c <= '9') d += c;
    }
    return d;
}

// Text that is no number, or a negative one, is echoed trimmed instead of refused. Otherwise 42
// becomes "000042"; the width is a minimum, so a longer number keeps all its digits.
std::string sessaoDe(const Requisicao& r) {
    const std::string texto(base::trim(r.parametro("numeroSessao")));
    const auto numero = base::parseInteger(texto);
    if (!numero || *numero < 0) return texto;
    char s[16];
    std::snprintf(s, sizeof s, "%06d", *numero);
    return s;
}

// Amounts are worked in whole cents, as the device writes them.
Money deCentavos(long long c) {
    return Money::fromRaw(c * 100);
}
long long centavosDe(double valor, bool truncar = false) {
    const double c = valor * 100;
    const double folga = c >= 0 ? 1e-7 : -1e-7; // 1.005 * 100 is 100.49999...
    return truncar ? static_cast<long long>(std::trunc(c + folga)) : std::llround(c + folga);
}

// `total` split over the items in proportion to their bases, the last item taking what the
// rounding down left.
std::vector<long long> ratear(const std::vector<long long>& bases, long long total) {
    std::vector<long long> partes(bases.size(), 0);
    long long soma = 0;
    for (long long b : bases)
        soma += std::max(b, 0LL);
    if (partes.empty() || total == 0) return partes;
    long long distribuido = 0;
    for (std::size_t i = 0; i + 1 < bases.size(); ++i) {
        if (soma > 0) {
            partes[i] =
                static_cast<long long>(std::floor(static_cast<long double>(total) * std::max(bases[i], 0LL) / soma));
        }
        distribuido += partes[i];
    }
    partes.back() = total - distribuido;
    return partes;
}

std::string comCasas(Money valor) {
    return valor.toFixedString(2);
}

} // namespace

MfeSimulado::MfeSimulado(MfeConfig config)
    : m_config(std::move(config)), m_proximoNCFe(std::max(m_config.primeiroNCFe, 1)),
      m_aleatorio(std::random_device{}()) {}

int MfeSimulado::cNFAleatorio() {
    return std::uniform_int_distribution<int>(1, 999999)(m_aleatorio);
}

std::string MfeSimulado::base64Aleatorio(std::size_t bytes) {
    std::string b(bytes, '\0');
    std::uniform_int_distribution<int> byte(0, 255);
    for (char& c : b)
        c = static_cast<char>(byte(m_aleatorio));
    return base::encodeBase64(b);
}

std::string MfeSimulado::linhaRecusa(const Requisicao& r, std::string_view codigo, std::string_view mensagem,
                                     std::string_view motivo) {
    return sessaoDe(r) + "|" + std::string(codigo) + "|0000|" + std::string(mensagem) + "|0000|" + std::string(motivo);
}

void MfeSimulado::lembrarSessao(const Requisicao& r, const std::string& linha) {
    if (const auto sessao = base::parseInteger(base::trim(r.parametro("numeroSessao")))) m_sessoes[*sessao] = linha;
}

RetornoMfe MfeSimulado::consultarNumeroSessao(const Requisicao& r) const {
    RetornoMfe retorno;
    const auto consultada = base::parseInteger(base::trim(r.parametro("cNumeroDeSessao")));
    if (const auto it = consultada ? m_sessoes.find(*consultada) : m_sessoes.end(); it != m_sessoes.end()) {
        retorno.linha = it->second;
        retorno.resumo = "sessão " + std::to_string(*consultada) + " encontrada";
    } else {
        retorno.linha = linhaRecusa(r, "11003", "Sessão não existe");
        retorno.resumo = "11003 sessão " + r.parametro("cNumeroDeSessao") + " não existe";
    }
    return retorno;
}

namespace {

// The children of each element the device fills in, in the layout's order.
constexpr std::string_view kInfCFe[] = {"ide", "emit", "dest", "entrega", "det", "total", "pgto", "infAdic"};
constexpr std::string_view kIde[] = {"cUF",   "cNF",  "mod",    "nserieSAT",        "nCFe",       "dEmi", "hEmi", "cDV",
                                     "tpAmb", "CNPJ", "signAC", "assinaturaQRCODE", "numeroCaixa"};
constexpr std::string_view kEmit[] = {"CNPJ", "xNome",    "xFant",         "enderEmit",  "IE",
                                      "IM",   "cRegTrib", "cRegTribISSQN", "indRatISSQN"};
constexpr std::string_view kProd[] = {"cProd",  "cEAN",  "xProd",    "NCM",     "CEST",       "CFOP",
                                      "uCom",   "qCom",  "vUnCom",   "vProd",   "indRegra",   "vDesc",
                                      "vOutro", "vItem", "vRatDesc", "vRatAcr", "obsFiscoDet"};
constexpr std::string_view kIcms[] = {"Orig", "CST", "CSOSN", "pICMS", "vICMS"};
constexpr std::string_view kPis[] = {"CST", "vBC", "pPIS", "qBCProd", "vAliqProd", "vPIS"};
constexpr std::string_view kCofins[] = {"CST", "vBC", "pCOFINS", "qBCProd", "vAliqProd", "vCOFINS"};
constexpr std::string_view kIssqn[] = {"vDeducISSQN", "vBC",          "vAliq",  "vISSQN",    "cMunFG",
                                       "cListServ",   "cServTribMun", "cNatOp", "indIncFisc"};
constexpr std::string_view kTotal[] = {"ICMSTot", "vCFe", "ISSQNtot", "DescAcrEntr", "vCFeLei12741"};
constexpr std::string_view kPgto[] = {"MP", "vTroco"};

long long centavosDoTexto(const xmlNode* pai, std::string_view nome) {
    return centavosDe(xml::decimal(pai, nome));
}

std::string casas(long long centavos) {
    return comCasas(deCentavos(centavos));
}

std::string comZeros(int valor, int digitos) {
    char s[24];
    std::snprintf(s, sizeof s, "%0*d", digitos, valor);
    return s;
}

// Elements named `nome` directly under `pai`.
std::vector<xmlNode*> filhos(const xmlNode* pai, std::string_view nome) {
    std::vector<xmlNode*> r;
    for (xmlNode* n = pai ? pai->children : nullptr; n; n = n->next) {
        if (n->type == XML_ELEMENT_NODE && xml::nomeDe(n) == nome) r.push_back(n);
    }
    return r;
}

// A tax of `grupo` from its base and rate, or its quantity and amount per unit; -1 when it has
// neither (a group with no value of its own, as PISNT or PISSN).
long long tributo(const xmlNode* grupo, std::string_view aliquota) {
    if (!grupo) return -1;
    const double vBC = xml::decimal(grupo, "vBC"), p = xml::decimal(grupo, aliquota);
    if (vBC > 0 && p > 0) return centavosDe(vBC * p);
    const double q = xml::decimal(grupo, "qBCProd"), v = xml::decimal(grupo, "vAliqProd");
    if (q > 0 && v > 0) return centavosDe(q * v);
    if (xml::filho(grupo, "vBC") || xml::filho(grupo, "qBCProd")) return 0;
    return -1;
}

void enderecoDoEmitente(xmlNode* emit, const EmitenteSim& e) {
    if (xmlNode* antigo = xml::filho(emit, "enderEmit")) {
        xmlUnlinkNode(antigo);
        xmlFreeNode(antigo);
    }
    xmlNode* ender = xml::acrescentar(emit, "enderEmit", kEmit);
    char cep[16];
    std::snprintf(cep, sizeof cep, "%08d", e.cep);
    for (const auto& [nome, valor] : {std::pair<const char*, std::string>{"xLgr", e.xLgr},
                                      {"nro", e.nro},
                                      {"xCpl", e.xCpl},
                                      {"xBairro", e.xBairro},
                                      {"xMun", e.xMun},
                                      {"CEP", cep}}) {
        if (!valor.empty()) xml::definir(ender, nome, valor, {});
    }
}

// The signature the device puts after infCFe; its values are random bytes here.
std::string assinatura(const std::string& id, const std::string& digest, const std::string& valor,
                       const std::string& certificado) {
    return "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><CanonicalizationMethod "
           "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/><SignatureMethod "
           "Algorithm=\"http://www.w3.org/2001/04/xmldsig-more#rsa-sha256\"/><Reference URI=\"#" +
           id +
           "\"><Transforms><Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
           "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms><DigestMethod "
           "Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/><DigestValue>" +
           digest + "</DigestValue></Reference></SignedInfo><SignatureValue>" + valor +
           "</SignatureValue><KeyInfo><X509Data><X509Certificate>" + certificado +
           "</X509Certificate></X509Data></KeyInfo></Signature>";
}

// The document's text with the signature as the last child of its root.
std::string assinado(xmlDoc* doc, std::string_view raiz, const std::string& signature) {
    std::string texto = xml::escrever(doc);
    const std::string fim = "</" + std::string(raiz) + ">";
    const auto pos = texto.rfind(fim);
    if (pos != std::string::npos) texto.insert(pos, signature);
    return texto;
}

} // namespace

RetornoMfe MfeSimulado::enviarDadosVenda(const Requisicao& r, base::DateTime agora) {
    auto recusa = [&](std::string_view motivo) {
        return RetornoMfe{linhaRecusa(r, "06010", kErroValidacao, motivo),
                          {},
                          0,
                          "06010 " + std::string(kErroValidacao) + ": " + std::string(motivo)};
    };
    const std::string dados = r.parametro("dadosVenda");
    if (base::trim(dados).empty()) return recusa("dadosVenda vazio");
    auto lido = xml::ler(dados, "CFe");
    if (!lido) return recusa("dadosVenda ilegível: " + lido.error());
    xmlDoc* doc = lido->get();
    xmlNode* inf = xml::filho(xmlDocGetRootElement(doc), "infCFe");
    xmlNode* ide = xml::filho(inf, "ide");
    xmlNode* emit = xml::filho(inf, "emit");
    if (!ide || !emit) return recusa(ide ? "dadosVenda sem emit" : "dadosVenda sem ide");
    // Sale data has no key nor device serial; a document that carries one was issued already.
    if (!xml::atributo(inf, "Id").empty() || !xml::texto(ide, "nserieSAT").empty())
        return recusa("dadosVenda traz um CF-e já emitido");
    const std::vector<xmlNode*> itens = filhos(inf, "det");
    if (itens.empty()) return recusa("CF-e sem itens");

    // The items: their value, the subtotal's discount and increase shared out, their taxes.
    std::vector<long long> bases, vProd;
    bool simples = false;
    for (xmlNode* det : itens) {
        xmlNode* prod = xml::filho(det, "prod");
        if (!prod) return recusa("item sem prod");
        // Fuel is truncated, not rounded: the layout marks it by its indRegra "T".
        const bool truncar = xml::texto(prod, "indRegra") == "T";
        vProd.push_back(centavosDe(xml::decimal(prod, "qCom") * xml::decimal(prod, "vUnCom"), truncar));
        bases.push_back(vProd.back() - centavosDoTexto(prod, "vDesc") + centavosDoTexto(prod, "vOutro"));
        if (xml::filho(xml::unicoFilho(xml::filho(xml::filho(det, "imposto"), "ICMS")), "CSOSN")) simples = true;
    }
    xmlNode* total = xml::filho(inf, "total");
    if (!total) total = xml::acrescentar(inf, "total", kInfCFe);
    xmlNode* descAcr = xml::filho(total, "DescAcrEntr");
    const auto rateioDesc = ratear(bases, centavosDoTexto(descAcr, "vDescSubtot"));
    const auto rateioAcr = ratear(bases, centavosDoTexto(descAcr, "vAcresSubtot"));

    long long tProd = 0, tDesc = 0, tOutro = 0, tICMS = 0, tPIS = 0, tCOFINS = 0, tPISST = 0, tCOFINSST = 0, vCFe = 0;
    long long issBC = 0, issValor = 0;
    bool temIssqn = false;
    for (std::size_t i = 0; i < itens.size(); ++i) {
        xmlNode* prod = xml::filho(itens[i], "prod");
        xmlNode* imposto = xml::filho(itens[i], "imposto");
        const long long vItem = bases[i] - rateioDesc[i] + rateioAcr[i];
        xml::definir(prod, "vProd", casas(vProd[i]), kProd);
        xml::definir(prod, "vItem", casas(vItem), kProd);
        xml::definir(prod, "vRatDesc", casas(rateioDesc[i]), kProd);
        xml::definir(prod, "vRatAcr", casas(rateioAcr[i]), kProd);
        if (xmlNode* icms = xml::unicoFilho(xml::filho(imposto, "ICMS")); icms && xml::decimal(icms, "pICMS") > 0) {
            const long long v = centavosDe(vItem / 100.0 * xml::decimal(icms, "pICMS") / 100);
            xml::definir(icms, "vICMS", casas(v), kIcms);
            tICMS += v;
        }
        const auto imporTributo = [&](xmlNode* grupo, std::string_view aliquota, std::string_view valor,
                                      std::span<const std::string_view> ordem, long long& soma) {
            if (const long long v = tributo(grupo, aliquota); v >= 0) {
                xml::definir(grupo, valor, casas(v), ordem);
                soma += v;
            }
        };
        imporTributo(xml::unicoFilho(xml::filho(imposto, "PIS")), "pPIS", "vPIS", kPis, tPIS);
        imporTributo(xml::filho(imposto, "PISST"), "pPIS", "vPIS", kPis, tPISST);
        imporTributo(xml::unicoFilho(xml::filho(imposto, "COFINS")), "pCOFINS", "vCOFINS", kCofins, tCOFINS);
        imporTributo(xml::filho(imposto, "COFINSST"), "pCOFINS", "vCOFINS", kCofins, tCOFINSST);
        if (xmlNode* iss = xml::filho(imposto, "ISSQN")) {
            temIssqn = true;
            const long long bc = vItem - centavosDoTexto(iss, "vDeducISSQN");
            const long long v = centavosDe(bc / 100.0 * xml::decimal(iss, "vAliq") / 100);
            xml::definir(iss, "vBC", casas(bc), kIssqn);
            xml::definir(iss, "vISSQN", casas(v), kIssqn);
            issBC += bc;
            issValor += v;
        }
        tProd += vProd[i];
        tDesc += centavosDoTexto(prod, "vDesc");
        tOutro += centavosDoTexto(prod, "vOutro");
        vCFe += vItem;
    }
    xmlNode* icmsTot = xml::acrescentar(total, "ICMSTot", kTotal);
    for (const auto& [nome, valor] : {std::pair<const char*, long long>{"vICMS", tICMS},
                                      {"vProd", tProd},
                                      {"vDesc", tDesc},
                                      {"vPIS", tPIS},
                                      {"vCOFINS", tCOFINS},
                                      {"vPISST", tPISST},
                                      {"vCOFINSST", tCOFINSST},
                                      {"vOutro", tOutro}})
        xml::definir(icmsTot, nome, casas(valor), {});
    xml::definir(total, "vCFe", casas(vCFe), kTotal);
    if (temIssqn) {
        xmlNode* issTot = xml::acrescentar(total, "ISSQNtot", kTotal);
        xml::definir(issTot, "vBC", casas(issBC), {});
        xml::definir(issTot, "vISS", casas(issValor), {});
    }
    long long pago = 0;
    xmlNode* pgto = xml::filho(inf, "pgto");
    for (xmlNode* mp : filhos(pgto, "MP"))
        pago += centavosDoTexto(mp, "vMP");
    if (pgto) xml::definir(pgto, "vTroco", casas(std::max(pago - vCFe, 0LL)), kPgto);

    // What the device adds: its identification, the issuer's register, the key.
    const int nCFe = proximoNumero();
    const int cNF = cNFAleatorio();
    const auto dia = agora.decode().value_or(base::DateTime::Parts{});
    char dEmi[16], hEmi[16];
    std::snprintf(dEmi, sizeof dEmi, "%04d%02d%02d", dia.year, dia.month, dia.day);
    std::snprintf(hEmi, sizeof hEmi, "%02d%02d%02d", dia.hour, dia.minute, dia.second);
    const EmitenteSim& e = m_config.emitente;
    const std::string cnpj =
        somenteDigitos(xml::texto(emit, "CNPJ")).empty() ? e.cnpj : somenteDigitos(xml::texto(emit, "CNPJ"));
    const std::string chave = montarChave({m_config.cUF, dia.year, dia.month, cnpj, 59, m_config.nserieSAT, nCFe, cNF});
    const std::string qrcode = base64Aleatorio(256);
    xml::definir(ide, "cUF", std::to_string(m_config.cUF), kIde);
    xml::definir(ide, "cNF", comZeros(cNF, 6), kIde);
    xml::definir(ide, "mod", "59", kIde);
    xml::definir(ide, "nserieSAT", comZeros(m_config.nserieSAT, 9), kIde);
    xml::definir(ide, "nCFe", comZeros(nCFe, 6), kIde);
    xml::definir(ide, "dEmi", dEmi, kIde);
    xml::definir(ide, "hEmi", hEmi, kIde);
    xml::definir(ide, "cDV", std::string(1, chave.back()), kIde);
    xml::definir(ide, "tpAmb", m_config.producao ? "1" : "2", kIde);
    xml::definir(ide, "assinaturaQRCODE", qrcode, kIde);

    xml::definir(emit, "CNPJ", cnpj, kEmit);
    xml::definir(emit, "xNome", e.xNome, kEmit);
    if (!e.xFant.empty()) xml::definir(emit, "xFant", e.xFant, kEmit);
    enderecoDoEmitente(emit, e);
    if (somenteDigitos(xml::texto(emit, "IE")).empty()) xml::definir(emit, "IE", e.ie, kEmit);
    xml::definir(emit, "cRegTrib", simples ? "1" : "3", kEmit);

    std::string versao = xml::atributo(inf, "versaoDadosEnt");
    if (versao.empty()) versao = "0.07";
    xmlUnsetProp(inf, BAD_CAST "versaoDadosEnt"); // set again after Id and versao, the layout's order
    xmlSetProp(inf, BAD_CAST "Id", BAD_CAST("CFe" + chave).c_str());
    xmlSetProp(inf, BAD_CAST "versao", BAD_CAST versao.c_str());
    xmlSetProp(inf, BAD_CAST "versaoDadosEnt", BAD_CAST versao.c_str());
    xmlSetProp(inf, BAD_CAST "versaoSB", BAD_CAST "010000");

    const std::string documento =
        assinado(doc, "CFe", assinatura("CFe" + chave, base64Aleatorio(32), base64Aleatorio(256), base64Aleatorio(96)));
    xmlNode* dest = xml::filho(inf, "dest");
    const std::string destinatario =
        xml::texto(dest, "CNPJ").empty() ? xml::texto(dest, "CPF") : xml::texto(dest, "CNPJ");
    m_cupons[chave] = {versao,
                       dEmi,
                       hEmi,
                       cnpj,
                       xml::texto(emit, "IE"),
                       xml::texto(emit, "IM"),
                       somenteDigitos(destinatario),
                       deCentavos(vCFe),
                       false};

    RetornoMfe retorno;
    retorno.chave = chave;
    retorno.nCFe = nCFe;
    retorno.linha = sessaoDe(r) + "|06000|0000|Emitido com sucesso|0000|Autorizado|" + base::encodeBase64(documento) +
                    "|" + carimbo(agora) + "|CFe" + chave + "|" + casas(vCFe) + "|" + somenteDigitos(destinatario) +
                    "|" + qrcode;
    retorno.resumo = "06000 CF-e " + comZeros(nCFe, 6) + " autorizado, chave " + chave + ", total " + casas(vCFe);
    return retorno;
}

RetornoMfe MfeSimulado::cancelarUltimaVenda(const Requisicao& r, base::DateTime agora) {
    auto recusa = [&](std::string_view codigo, std::string_view mensagem, std::string_view motivo) {
        return RetornoMfe{linhaRecusa(r, codigo, mensagem, motivo),
                          {},
                          0,
                          std::string(codigo) + " " + std::string(mensagem) + ": " + std::string(motivo)};
    };
    const std::string dados = r.parametro("dadosCancelamento");
    if (base::trim(dados).empty()) return recusa("07010", kErroValidacao, "dadosCancelamento vazio");
    auto lido = xml::ler(dados, "CFeCanc");
    if (!lido) return recusa("07010", kErroValidacao, "dadosCancelamento ilegível: " + lido.error());
    const xmlNode* pedido = xml::filho(xmlDocGetRootElement(lido->get()), "infCFe");
    const xmlNode* ideDoPedido = xml::filho(pedido, "ide");
    const xmlNode* destDoPedido = xml::filho(pedido, "dest");
    const std::string chCanc = xml::atributo(pedido, "chCanc");
    const std::string chaveParametro(base::trim(r.parametro("chave")));
    std::string chave = chCanc.starts_with("CFe") ? chCanc.substr(3) : chCanc;
    if (chave.empty()) chave = chaveParametro;
    if (!chaveValida(chave)) return recusa("07007", "Chave de acesso inválida", "chCanc " + chCanc);
    if (!chaveParametro.empty() && chaveParametro != chave) {
        return recusa("07007", "Chave de acesso inválida", "chave " + chaveParametro + " difere de chCanc");
    }
    const auto cupom = m_cupons.find(chave);
    if (cupom != m_cupons.end() && cupom->second.cancelado) return recusa("07007", "CF-e já cancelado", chave);

    // The cancellation names the coupon's data when the device issued it; any other well-formed
    // key is cancelled with the configured issuer and a zero total.
    CupomEmitido c;
    if (cupom != m_cupons.end()) {
        c = cupom->second;
    } else {
        c.versao = "0.07";
        c.cnpjEmitente = chave.substr(6, 14); // the issuer's CNPJ stands in the key
        c.ieEmitente = m_config.emitente.ie;
        c.destinatario = somenteDigitos(xml::texto(destDoPedido, "CNPJ").empty() ? xml::texto(destDoPedido, "CPF")
                                                                                 : xml::texto(destDoPedido, "CNPJ"));
    }
    const int nCFe = proximoNumero();
    const int cNF = cNFAleatorio();
    const auto dia = agora.decode().value_or(base::DateTime::Parts{});
    char dEmi[16], hEmi[16];
    std::snprintf(dEmi, sizeof dEmi, "%04d%02d%02d", dia.year, dia.month, dia.day);
    std::snprintf(hEmi, sizeof hEmi, "%02d%02d%02d", dia.hour, dia.minute, dia.second);
    const std::string id =
        "CFe" + montarChave({m_config.cUF, dia.year, dia.month, c.cnpjEmitente, 59, m_config.nserieSAT, nCFe, cNF});
    const std::string qrcode = base64Aleatorio(256);

    xml::Documento doc(xmlNewDoc(BAD_CAST "1.0"));
    xmlNode* raiz = xmlNewDocNode(doc.get(), nullptr, BAD_CAST "CFeCanc", nullptr);
    xmlDocSetRootElement(doc.get(), raiz);
    xmlNode* inf = xml::acrescentar(raiz, "infCFe");
    xmlSetProp(inf, BAD_CAST "Id", BAD_CAST id.c_str());
    xmlSetProp(inf, BAD_CAST "chCanc", BAD_CAST("CFe" + chave).c_str());
    xmlSetProp(inf, BAD_CAST "versao", BAD_CAST c.versao.c_str());
    if (!c.dEmi.empty()) {
        xml::definir(inf, "dEmi", c.dEmi, {});
        xml::definir(inf, "hEmi", c.hEmi, {});
    }
    xmlNode* ide = xml::acrescentar(inf, "ide");
    for (const auto& [nome, valor] : {std::pair<const char*, std::string>{"cUF", std::to_string(m_config.cUF)},
                                      {"cNF", comZeros(cNF, 6)},
                                      {"mod", "59"},
                                      {"nserieSAT", comZeros(m_config.nserieSAT, 9)},
                                      {"nCFe", comZeros(nCFe, 6)},
                                      {"dEmi", dEmi},
                                      {"hEmi", hEmi},
                                      {"cDV", std::string(1, id.back())},
                                      {"CNPJ", xml::texto(ideDoPedido, "CNPJ")},
                                      {"signAC", xml::texto(ideDoPedido, "signAC")},
                                      {"assinaturaQRCODE", qrcode},
                                      {"numeroCaixa", xml::texto(ideDoPedido, "numeroCaixa")}})
        xml::definir(ide, nome, valor, {});
    xmlNode* emit = xml::acrescentar(inf, "emit");
    const EmitenteSim& e = m_config.emitente;
    xml::definir(emit, "CNPJ", c.cnpjEmitente, kEmit);
    xml::definir(emit, "xNome", e.xNome, kEmit);
    if (!e.xFant.empty()) xml::definir(emit, "xFant", e.xFant, kEmit);
    enderecoDoEmitente(emit, e);
    xml::definir(emit, "IE", c.ieEmitente, kEmit);
    if (!c.imEmitente.empty()) xml::definir(emit, "IM", c.imEmitente, kEmit);
    xmlNode* dest = xml::acrescentar(inf, "dest");
    if (!c.destinatario.empty()) xml::definir(dest, c.destinatario.size() == 14 ? "CNPJ" : "CPF", c.destinatario, {});
    xml::definir(xml::acrescentar(inf, "total"), "vCFe", comCasas(c.vCFe), {});

    const std::string documento =
        assinado(doc.get(), "CFeCanc", assinatura(id, base64Aleatorio(32), base64Aleatorio(256), base64Aleatorio(96)));
    if (cupom != m_cupons.end()) cupom->second.cancelado = true;

    RetornoMfe retorno;
    retorno.chave = id.substr(3);
    retorno.nCFe = nCFe;
    retorno.linha = sessaoDe(r) + "|07000|0000|Cupom cancelado com sucesso|0000|Autorizado|" +
                    base::encodeBase64(documento) + "|" + carimbo(agora) + "|" + id + "|" + comCasas(c.vCFe) + "|" +
                    c.destinatario + "|" + qrcode;
    retorno.resumo = "07000 cupom " + chave + " cancelado, chave do cancelamento " + retorno.chave;
    return retorno;
}

} // namespace quillet::sim
