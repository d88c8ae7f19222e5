#include "Mfe.h"

#include "ChaveAcesso.h"
#include "DadosRecebidos.h"
#include "Resposta.h"

#include "base/Base64.h"
#include "base/TextHelpers.h"
#include "cfe/CFe.h"
#include "cfe/CFeCanc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace quillet::sim {
namespace {

using base::Money;

constexpr std::string_view kErroValidacao = "Erro de validação do conteúdo";

std::string somenteDigitos(std::string_view texto) {
    std::string d;
    for (char c : texto) {
        if (c >= '0' && c <= '9') d += c;
    }
    return d;
}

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
long long centavos(Money m) {
    return (m.raw() >= 0 ? m.raw() + 50 : m.raw() - 50) / 100;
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

RetornoMfe MfeSimulado::enviarDadosVenda(const Requisicao& r, base::DateTime agora) {
    auto recusa = [&](std::string_view motivo) {
        return RetornoMfe{linhaRecusa(r, "06010", kErroValidacao, motivo),
                          {},
                          0,
                          "06010 " + std::string(kErroValidacao) + ": " + std::string(motivo)};
    };
    const std::string dados = r.parametro("dadosVenda");
    if (base::trim(dados).empty()) return recusa("dadosVenda vazio");
    cfe::TCFe cfe;
    if (auto lido = lerDadosVenda(dados, cfe); !lido) return recusa("dadosVenda ilegível: " + lido.error());
    if (cfe.ide.nserieSAT != 0 || !cfe.infCFe.ID.empty()) return recusa("dadosVenda traz um CF-e já emitido");
    if (cfe.Det.empty()) return recusa("CF-e sem itens");

    const bool simples = std::any_of(cfe.Det.begin(), cfe.Det.end(), [](const cfe::TDetCollectionItem& d) {
        return d.Imposto.ICMS.CSOSN != xml::TCSOSNIcms::csosnVazio;
    });
    cfe.Emit.cRegTrib = simples ? xml::TRegTrib::RTSimplesNacional : xml::TRegTrib::RTRegimeNormal;

    std::vector<long long> bases;
    for (cfe::TDetCollectionItem& d : cfe.Det) {
        cfe::TProd& p = d.Prod;
        const long long vProd = centavosDe(p.qCom.toDouble() * p.vUnCom, p.EhCombustivel);
        p.vProd = deCentavos(vProd);
        bases.push_back(vProd - centavos(p.vDesc) + centavos(p.vOutro));
    }
    cfe::TTotal& t = cfe.Total;
    const auto rateioDesc = ratear(bases, centavos(t.DescAcrEntr.vDescSubtot));
    const auto rateioAcr = ratear(bases, centavos(t.DescAcrEntr.vAcresSubtot));
    t.ICMSTot = {};
    long long vCFe = 0;
    for (std::size_t i = 0; i < cfe.Det.size(); ++i) {
        cfe::TProd& p = cfe.Det[i].Prod;
        cfe::TImposto& imp = cfe.Det[i].Imposto;
        p.vRatDesc = deCentavos(rateioDesc[i]);
        p.vRatAcr = deCentavos(rateioAcr[i]);
        const long long vItem = bases[i] - rateioDesc[i] + rateioAcr[i];
        p.vItem = deCentavos(vItem);
        if (imp.ICMS.pICMS > Money())
            imp.ICMS.vICMS = deCentavos(centavosDe(vItem / 100.0 * imp.ICMS.pICMS.toDouble() / 100));
        if (imp.PIS.vBC > Money() && imp.PIS.pPIS > Money()) {
            imp.PIS.vPIS = deCentavos(centavosDe(imp.PIS.vBC.toDouble() * imp.PIS.pPIS.toDouble()));
        } else if (imp.PIS.qBCProd > Money() && imp.PIS.vAliqProd > Money()) {
            imp.PIS.vPIS = deCentavos(centavosDe(imp.PIS.qBCProd.toDouble() * imp.PIS.vAliqProd.toDouble()));
        }
        if (imp.COFINS.vBC > Money() && imp.COFINS.pCOFINS > Money()) {
            imp.COFINS.vCOFINS = deCentavos(centavosDe(imp.COFINS.vBC.toDouble() * imp.COFINS.pCOFINS.toDouble()));
        } else if (imp.COFINS.qBCProd > Money() && imp.COFINS.vAliqProd > Money()) {
            imp.COFINS.vCOFINS =
                deCentavos(centavosDe(imp.COFINS.qBCProd.toDouble() * imp.COFINS.vAliqProd.toDouble()));
        }
        t.ICMSTot.vProd += p.vProd;
        t.ICMSTot.vDesc += p.vDesc;
        t.ICMSTot.vOutro += p.vOutro;
        t.ICMSTot.vICMS += imp.ICMS.vICMS;
        t.ICMSTot.vPIS += imp.PIS.vPIS;
        t.ICMSTot.vCOFINS += imp.COFINS.vCOFINS;
        t.ICMSTot.vPISST += imp.PISST.vPIS;
        t.ICMSTot.vCOFINSST += imp.COFINSST.vCOFINS;
        vCFe += vItem;
    }
    t.vCFe = deCentavos(vCFe);
    Money pago;
    for (const cfe::TMPCollectionItem& mp : cfe.Pagto.Items)
        pago += mp.vMP;
    cfe.Pagto.vTroco = pago > t.vCFe ? pago - t.vCFe : Money();

    cfe::Tide& ide = cfe.ide;
    ide.cUF = m_config.cUF;
    ide.cNF = cNFAleatorio();
    ide.modelo = 59;
    ide.nserieSAT = m_config.nserieSAT;
    ide.nCFe = proximoNumero();
    ide.setDhEmi(agora);
    ide.tpAmb = m_config.producao ? xml::TTipoAmbiente::taProducao : xml::TTipoAmbiente::taHomologacao;
    ide.assinaturaQRCODE = base64Aleatorio(256);

    const EmitenteSim& e = m_config.emitente;
    cfe::TEmit& emit = cfe.Emit;
    emit.CNPJ = somenteDigitos(emit.CNPJ).empty() ? e.cnpj : somenteDigitos(emit.CNPJ);
    if (somenteDigitos(emit.IE).empty()) emit.IE = e.ie;
    emit.xNome = e.xNome;
    emit.xFant = e.xFant;
    emit.EnderEmit = {e.xLgr, e.nro, e.xCpl, e.xBairro, e.xMun, e.cep};

    const auto dia = agora.decode().value_or(base::DateTime::Parts{});
    const std::string chave =
        montarChave({ide.cUF, dia.year, dia.month, emit.CNPJ, 59, ide.nserieSAT, ide.nCFe, ide.cNF});
    ide.cDV = chave.back() - '0';
    cfe.infCFe.ID = chave;
    if (cfe.infCFe.versaoDadosEnt.isZero()) cfe.infCFe.versaoDadosEnt = Money::fromRaw(700);
    cfe.infCFe.versao = cfe.infCFe.versaoDadosEnt;
    cfe.infCFe.versaoSB = 10000;
    cfe.signature.DigestValue = base64Aleatorio(32);
    cfe.signature.SignatureValue = base64Aleatorio(256);
    cfe.signature.X509Certificate = base64Aleatorio(96);

    const std::string documento = cfe.gerarXML(false);
    m_cupons[chave] = {cfe.infCFe.versao.toDouble(),     ide.dhEmi(), emit.CNPJ, emit.IE, emit.IM,
                       somenteDigitos(cfe.Dest.CNPJCPF), t.vCFe,      false};

    char numero[16];
    std::snprintf(numero, sizeof numero, "%06d", ide.nCFe);
    RetornoMfe retorno;
    retorno.chave = chave;
    retorno.nCFe = ide.nCFe;
    retorno.linha = sessaoDe(r) + "|06000|0000|Emitido com sucesso|0000|Autorizado|" + base::encodeBase64(documento) +
                    "|" + carimbo(agora) + "|CFe" + chave + "|" + comCasas(t.vCFe) + "|" +
                    somenteDigitos(cfe.Dest.CNPJCPF) + "|" + ide.assinaturaQRCODE;
    retorno.resumo =
        "06000 CF-e " + std::string(numero) + " autorizado, chave " + chave + ", total " + comCasas(t.vCFe);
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
    cfe::TCFeCanc pedido;
    if (auto lido = lerDadosCancelamento(dados, pedido); !lido) {
        return recusa("07010", kErroValidacao, "dadosCancelamento ilegível: " + lido.error());
    }
    const std::string chaveParametro(base::trim(r.parametro("chave")));
    std::string chave = pedido.infCFe.chCanc.starts_with("CFe") ? pedido.infCFe.chCanc.substr(3) : pedido.infCFe.chCanc;
    if (chave.empty()) chave = chaveParametro;
    if (!chaveValida(chave)) return recusa("07007", "Chave de acesso inválida", "chCanc " + pedido.infCFe.chCanc);
    if (!chaveParametro.empty() && chaveParametro != chave) {
        return recusa("07007", "Chave de acesso inválida", "chave " + chaveParametro + " difere de chCanc");
    }
    const auto cupom = m_cupons.find(chave);
    if (cupom != m_cupons.end() && cupom->second.cancelado) return recusa("07007", "CF-e já cancelado", chave);

    const EmitenteSim& e = m_config.emitente;
    cfe::TCFeCanc canc;
    canc.infCFe.chCanc = "CFe" + chave;
    canc.ide.CNPJ = pedido.ide.CNPJ;
    canc.ide.signAC = pedido.ide.signAC;
    canc.ide.numeroCaixa = pedido.ide.numeroCaixa;
    canc.Emit.xNome = e.xNome;
    canc.Emit.xFant = e.xFant;
    canc.Emit.EnderEmit = {e.xLgr, e.nro, e.xCpl, e.xBairro, e.xMun, e.cep};
    if (cupom != m_cupons.end()) {
        const CupomEmitido& c = cupom->second;
        canc.infCFe.versao = c.versao;
        canc.infCFe.setDhEmi(c.dhEmi);
        canc.Emit.CNPJ = c.cnpjEmitente;
        canc.Emit.IE = c.ieEmitente;
        canc.Emit.IM = c.imEmitente;
        canc.Dest.CNPJCPF = c.destinatario;
        canc.Total.vCFe = c.vCFe;
    } else {
        canc.infCFe.versao = 0.07;
        canc.Emit.CNPJ = chave.substr(6, 14); // the issuer's CNPJ stands in the key
        canc.Emit.IE = e.ie;
        canc.Dest.CNPJCPF = pedido.Dest.CNPJCPF;
    }

    cfe::TideCanc& ide = canc.ide;
    ide.cUF = m_config.cUF;
    ide.cNF = cNFAleatorio();
    ide.modelo = 59;
    ide.nserieSAT = m_config.nserieSAT;
    ide.nCFe = proximoNumero();
    ide.setDhEmi(agora);
    ide.assinaturaQRCODE = base64Aleatorio(256);
    const auto dia = agora.decode().value_or(base::DateTime::Parts{});
    canc.infCFe.ID = montarChave({ide.cUF, dia.year, dia.month, canc.Emit.CNPJ, 59, ide.nserieSAT, ide.nCFe, ide.cNF});
    ide.cDV = canc.infCFe.ID.back() - '0';
    canc.signature.DigestValue = base64Aleatorio(32);
    canc.signature.SignatureValue = base64Aleatorio(256);
    canc.signature.X509Certificate = base64Aleatorio(96);

    const std::string documento = canc.gerarXML(false);
    if (cupom != m_cupons.end()) cupom->second.cancelado = true;

    RetornoMfe retorno;
    retorno.chave = canc.infCFe.ID;
    retorno.nCFe = ide.nCFe;
    retorno.linha = sessaoDe(r) + "|07000|0000|Cupom cancelado com sucesso|0000|Autorizado|" +
                    base::encodeBase64(documento) + "|" + carimbo(agora) + "|CFe" + canc.infCFe.ID + "|" +
                    comCasas(canc.Total.vCFe) + "|" + canc.Dest.CNPJCPF + "|" + ide.assinaturaQRCODE;
    retorno.resumo = "07000 cupom " + chave + " cancelado, chave do cancelamento " + canc.infCFe.ID;
    return retorno;
}

} // namespace quillet::sim
