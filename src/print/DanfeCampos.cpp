#include "print/DanfeCampos.h"

#include "base/TextHelpers.h"
#include "print/Danfe.h"
#include "print/Formatos.h"
#include "xml/Conversao.h"

#include <algorithm>
#include <cstdio>

namespace quillet::print {

bool nfeCancelada(const nfe::TNFe& n) {
    const int s = n.procNFe.cStat;
    if (s == 101 || s == 151 || s == 155) return true;
    const nfe::TRetEvento& e = n.retEvento;
    return (e.tpEvento == "110111" || e.tpEvento == "110112") && (e.cStat == 135 || e.cStat == 155);
}

bool nfeDenegada(const nfe::TNFe& n) {
    const int s = n.procNFe.cStat;
    return s == 110 || s == 301 || s == 302 || s == 303;
}

namespace danfe {

namespace {

std::string aparado(std::string_view s) {
    return std::string(base::trim(s));
}

void acrescentar(std::string& out, std::string_view separador, std::string_view valor) {
    const std::string_view v = base::trim(valor);
    if (v.empty()) return;
    if (!out.empty()) out.append(separador);
    out.append(v);
}

std::string comQuebras(std::string_view s) {
    std::string out(base::trim(s));
    std::replace(out.begin(), out.end(), ';', '\n');
    return out;
}

} // namespace

std::string chave(const nfe::TNFe& n) {
    const std::string& id = n.infNFe.ID;
    return id.starts_with("NFe") ? id.substr(3) : id;
}

std::string numeroNota(int nNF) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%09d", nNF < 0 ? 0 : nNF);
    const std::string d = buf;
    return d.substr(0, d.size() - 6) + "." + d.substr(d.size() - 6, 3) + "." + d.substr(d.size() - 3);
}

std::string serie(int s) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%03d", s < 0 ? 0 : s);
    return buf;
}

std::string logradouro(const nfe::TEndereco& e) {
    std::string out = aparado(e.xLgr);
    acrescentar(out, ", ", e.nro);
    acrescentar(out, " ", e.xCpl);
    return out;
}

std::string enderecoCompleto(const nfe::TEndereco& e) {
    std::string out = logradouro(e);
    acrescentar(out, ", ", e.xBairro);
    acrescentar(out, ", ", e.xMun);
    acrescentar(out, " - ", e.UF);
    return out;
}

std::vector<std::string> enderecoEmitente(const nfe::TEmit& emit) {
    const nfe::TEndereco& e = emit.EnderEmit;
    std::vector<std::string> out;
    if (const std::string rua = logradouro(e); !rua.empty()) out.push_back(rua);
    std::string bairro = aparado(e.xBairro);
    if (e.CEP > 0) acrescentar(bairro, " - ", "CEP: " + formatarCepNFe(e.CEP));
    if (!bairro.empty()) out.push_back(bairro);
    std::string cidade = aparado(e.xMun);
    acrescentar(cidade, " - ", e.UF);
    if (!cidade.empty()) out.push_back(cidade);
    if (const std::string fone = formatarTelefone(e.fone); !fone.empty()) out.push_back("Fone: " + fone);
    return out;
}

Protocolo protocolo(const nfe::TNFe& n) {
    const std::string nProt = aparado(n.procNFe.nProt);
    std::string texto = nProt;
    if (!n.procNFe.dhRecbto.isZero()) texto += " - " + formatarDataHoraNFe(n.procNFe.dhRecbto);
    if (nfeDenegada(n)) return {"PROTOCOLO DE DENEGAÇÃO DE USO", texto, true};
    if (!nProt.empty()) return {"PROTOCOLO DE AUTORIZAÇÃO DE USO", texto, false};
    if (n.Ide.tpEmis != 1)
        return {"PROTOCOLO DE AUTORIZAÇÃO DE USO", "EMITIDA EM CONTINGÊNCIA - Pendente de Autorização", true};
    return {"PROTOCOLO DE AUTORIZAÇÃO DE USO", "NF-E NÃO ENVIADA PARA SEFAZ", true};
}

std::string avisoContingencia(const nfe::TNFe& n) {
    std::string modalidade;
    switch (n.Ide.tpEmis) {
    case 2:
        modalidade = "FS-IA";
        break;
    case 3:
        modalidade = "SCAN";
        break;
    case 4:
        modalidade = "EPEC";
        break;
    case 5:
        modalidade = "FS-DA";
        break;
    case 6:
        modalidade = "SVC-AN";
        break;
    case 7:
        modalidade = "SVC-RS";
        break;
    case 9:
        modalidade = "OFF-LINE";
        break;
    default:
        modalidade = "tpEmis " + std::to_string(n.Ide.tpEmis);
        break;
    }
    std::string out = "EMITIDA EM CONTINGÊNCIA (" + modalidade + ")";
    if (base::trim(n.procNFe.nProt).empty()) out += " - Pendente de Autorização";
    return out;
}

std::string regimeTributario(int crt) {
    std::string out = "CRT: " + std::to_string(crt);
    switch (crt) {
    case 1:
        return out + " - Simples Nacional";
    case 2:
        return out + " - Simples Nacional, excesso de sublimite de receita bruta";
    case 3:
        return out + " - Regime Normal";
    case 4:
        return out + " - Simples Nacional - Microempreendedor Individual (MEI)";
    default:
        return out;
    }
}

std::string modalidadeFrete(int m) {
    switch (m) {
    case 0:
        return "0 - Remetente (CIF)";
    case 1:
        return "1 - Destinatário (FOB)";
    case 2:
        return "2 - Terceiros";
    case 3:
        return "3 - Próprio Remetente";
    case 4:
        return "4 - Próprio Destinatário";
    case 9:
        return "9 - Sem Transporte";
    default:
        return std::to_string(m);
    }
}

Volumes volumes(const nfe::TTransp& t) {
    Volumes v;
    if (t.Vol.empty()) return v;
    long quantidade = 0;
    base::Money bruto, liquido;
    for (const nfe::TVol& vol : t.Vol) {
        quantidade += vol.qVol;
        bruto += vol.pesoB;
        liquido += vol.pesoL;
        if (v.especie.empty()) v.especie = aparado(vol.esp);
        if (v.marca.empty()) v.marca = aparado(vol.marca);
        if (v.numeracao.empty()) v.numeracao = aparado(vol.nVol);
    }
    if (quantidade > 0) v.quantidade = std::to_string(quantidade);
    if (!bruto.isZero()) v.pesoBruto = formatarDecimais(bruto, 3);
    if (!liquido.isZero()) v.pesoLiquido = formatarDecimais(liquido, 3);
    return v;
}

std::array<std::string, kCelulasItem> valoresItem(const nfe::TDetCollectionItem& det, int crt, bool numeroCano) {
    const nfe::TProd& p = det.Prod;
    const nfe::TImposto& imp = det.Imposto;
    std::string descricao = aparado(p.xProd);
    if (!base::trim(det.infAdProd).empty()) descricao += "\n" + comQuebras(det.infAdProd);
    for (const nfe::TRastro& r : p.rastro) {
        descricao += "\nLote: " + aparado(r.nLote) + " Qtd.: " + formatarMascara(r.qLote, ",0.###") +
                     " Fab.: " + formatarData(r.dFab) + " Val.: " + formatarData(r.dVal);
        if (!base::trim(r.cAgreg).empty()) descricao += " Cód. Agreg.: " + aparado(r.cAgreg);
    }
    for (const nfe::TArma& a : p.arma) {
        descricao +=
            "\nArma: " + std::string(a.tpArma == 1 ? "Uso restrito" : "Uso permitido") + " Série: " + aparado(a.nSerie);
        if (numeroCano) descricao += " Cano: " + aparado(a.nCano);
        descricao += " " + aparado(a.descr);
    }
    const bool simples = crt == 1 || crt == 4;
    const std::string_view situacao = simples && imp.ICMS.CSOSN != xml::TCSOSNIcms::csosnVazio
                                          ? xml::csosnIcmsToStr(imp.ICMS.CSOSN)
                                          : xml::cstICMSToStr(imp.ICMS.CST);
    return {aparado(p.cProd),
            descricao,
            aparado(p.NCM),
            std::string(xml::origToStr(imp.ICMS.orig)) + std::string(situacao),
            aparado(p.CFOP),
            aparado(p.uCom),
            formatarMascara(p.qCom, ",0.00##"),
            formatarMascara(p.vUnCom, ",0.00########"),
            formatarValor(p.vProd),
            formatarValor(p.vDesc),
            formatarValor(imp.ICMS.vBC),
            formatarValor(imp.ICMS.vICMS),
            formatarValor(imp.IPI.vIPI),
            formatarValor(imp.ICMS.pICMS),
            formatarValor(imp.IPI.pIPI),
            formatarValor(imp.IBSCBS.gIBSCBS.vIBS),
            formatarValor(imp.IBSCBS.gIBSCBS.gCBS.vCBS)};
}

TotaisReforma totaisReforma(const nfe::TNFe& n) {
    const nfe::TIBSCBSTot& t = n.Total.IBSCBSTot;
    const base::Money is; // no IS group in the model: see the header
    return {formatarValor(t.vBCIBSCBS),
            formatarValor(t.gIBS.gIBSUF.vIBSUF),
            formatarValor(t.gIBS.gIBSMun.vIBSMun),
            formatarValor(t.gIBS.vIBS),
            formatarValor(t.gCBS.vCBS),
            formatarValor(is),
            formatarValor(t.gIBS.vIBS + t.gCBS.vCBS + is)};
}

std::string informacoesComplementares(const nfe::TNFe& n) {
    std::vector<std::string> partes;
    const nfe::TInfAdic& a = n.InfAdic;
    if (!base::trim(a.infAdFisco).empty()) partes.push_back("Inf. Fisco: " + comQuebras(a.infAdFisco));
    if (!base::trim(a.infCpl).empty()) partes.push_back(comQuebras(a.infCpl));
    for (const nfe::TObs& o : a.obsCont)
        partes.push_back(aparado(o.xCampo) + ": " + aparado(o.xTexto));
    for (const nfe::TObs& o : a.obsFisco)
        partes.push_back(aparado(o.xCampo) + ": " + aparado(o.xTexto));
    for (const nfe::TNFref& r : n.Ide.NFref) {
        if (!base::trim(r.refNFe).empty()) partes.push_back("Documento referenciado: " + formatarChave(r.refNFe));
        if (r.RefECF.nECF > 0 || r.RefECF.nCOO > 0) {
            partes.push_back("Cupom fiscal referenciado: modelo " + aparado(r.RefECF.mod) + " ECF " +
                             std::to_string(r.RefECF.nECF) + " COO " + std::to_string(r.RefECF.nCOO));
        }
    }
    if (n.Ide.tpEmis != 1 && !n.Ide.dhCont.isZero()) {
        partes.push_back("Contingência desde " + formatarDataHoraNFe(n.Ide.dhCont) + ": " + aparado(n.Ide.xJust));
    }
    std::string out;
    for (const auto& p : partes) {
        // infCpl often starts or ends with its own separator: no blank lines from that.
        std::string_view t = p;
        while (!t.empty() && t.front() == '\n')
            t.remove_prefix(1);
        while (!t.empty() && t.back() == '\n')
            t.remove_suffix(1);
        if (t.empty()) continue;
        if (!out.empty()) out += '\n';
        out += t;
    }
    return out;
}

} // namespace danfe
} // namespace quillet::print

namespace quillet::print {

DanfeConfig aplicar(DanfeConfig base, const nfe::DanfeSetup& setup) {
    base.margens = setup.margensA4;
    base.mostraPreview = setup.preview;
    base.impressora = setup.impressora;
    base.numCopias = setup.numCopias;
    base.logo = setup.logo;
    base.cancelada = setup.cancelada;
    if (!setup.sistema.empty()) base.sistema = setup.sistema;
    return base;
}

} // namespace quillet::print
