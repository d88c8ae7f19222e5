#pragma once

// Private to CfeJson.cpp: the field list of every CF-e group, walked by one visitor that writes
// JSON and by one that reads it, so both directions always agree.
#include "cfe/CFe.h"
#include "cfe/CFeCanc.h"
#include "xml/Conversao.h"

namespace quillet::tool::visita {

using namespace cfe;
namespace x = quillet::xml;

template <class V> void campos(V& v, TenderEmit& e) {
    v.texto("xLgr", e.xLgr);
    v.texto("nro", e.nro);
    v.texto("xCpl", e.xCpl);
    v.texto("xBairro", e.xBairro);
    v.texto("xMun", e.xMun);
    v.inteiro("CEP", e.CEP);
}

template <class V> void campos(V& v, TobsFiscoCollectionItem& o) {
    v.texto("xCampo", o.xCampo);
    v.texto("xTexto", o.xTexto);
}

template <class V> void campos(V& v, TobsFiscoDetCollectionItem& o) {
    v.texto("xCampoDet", o.xCampoDet);
    v.texto("xTextoDet", o.xTextoDet);
}

template <class V> void campos(V& v, TProd& p) {
    v.texto("cProd", p.cProd);
    v.texto("cEAN", p.cEAN);
    v.texto("xProd", p.xProd);
    v.texto("NCM", p.NCM);
    v.texto("CEST", p.CEST);
    v.texto("CFOP", p.CFOP);
    v.texto("uCom", p.uCom);
    v.logico("EhCombustivel", p.EhCombustivel);
    v.dinheiro("qCom", p.qCom);
    v.real("vUnCom", p.vUnCom);
    v.dinheiro("vProd", p.vProd);
    v.enumeracao("indRegra", p.indRegra, x::indRegraToStr, 2);
    v.dinheiro("vDesc", p.vDesc);
    v.dinheiro("vOutro", p.vOutro);
    v.dinheiro("vItem", p.vItem);
    v.dinheiro("vRatDesc", p.vRatDesc);
    v.dinheiro("vRatAcr", p.vRatAcr);
    v.lista("obsFiscoDet", p.obsFiscoDet);
}

template <class V> void campos(V& v, TImposto& i) {
    v.dinheiro("vItem12741", i.vItem12741);
    v.objeto("ICMS", [&](auto& s) {
        s.enumeracao("orig", i.ICMS.orig, x::origToStr, 9);
        s.enumeracao("CST", i.ICMS.CST, x::cstICMSToStr, 21);
        s.enumeracao("CSOSN", i.ICMS.CSOSN, x::csosnIcmsToStr, 11);
        s.dinheiro("pICMS", i.ICMS.pICMS);
        s.dinheiro("vICMS", i.ICMS.vICMS);
    });
    v.objeto("PIS", [&](auto& s) {
        s.enumeracao("CST", i.PIS.CST, x::cstPisToStr, 33);
        s.dinheiro("vBC", i.PIS.vBC);
        s.dinheiro("pPIS", i.PIS.pPIS);
        s.dinheiro("vPIS", i.PIS.vPIS);
        s.dinheiro("qBCProd", i.PIS.qBCProd);
        s.dinheiro("vAliqProd", i.PIS.vAliqProd);
    });
    v.objeto("PISST", [&](auto& s) {
        s.dinheiro("vBc", i.PISST.vBc);
        s.dinheiro("pPis", i.PISST.pPis);
        s.dinheiro("qBCProd", i.PISST.qBCProd);
        s.dinheiro("vAliqProd", i.PISST.vAliqProd);
        s.dinheiro("vPIS", i.PISST.vPIS);
    });
    v.objeto("COFINS", [&](auto& s) {
        s.enumeracao("CST", i.COFINS.CST, x::cstCofinsToStr, 33);
        s.dinheiro("vBC", i.COFINS.vBC);
        s.dinheiro("pCOFINS", i.COFINS.pCOFINS);
        s.dinheiro("vCOFINS", i.COFINS.vCOFINS);
        s.dinheiro("vAliqProd", i.COFINS.vAliqProd);
        s.dinheiro("qBCProd", i.COFINS.qBCProd);
    });
    v.objeto("COFINSST", [&](auto& s) {
        s.dinheiro("vBC", i.COFINSST.vBC);
        s.dinheiro("pCOFINS", i.COFINSST.pCOFINS);
        s.dinheiro("qBCProd", i.COFINSST.qBCProd);
        s.dinheiro("vAliqProd", i.COFINSST.vAliqProd);
        s.dinheiro("vCOFINS", i.COFINSST.vCOFINS);
    });
    v.objeto("ISSQN", [&](auto& s) {
        s.dinheiro("vDeducISSQN", i.ISSQN.vDeducISSQN);
        s.dinheiro("vBC", i.ISSQN.vBC);
        s.dinheiro("vAliq", i.ISSQN.vAliq);
        s.dinheiro("vISSQN", i.ISSQN.vISSQN);
        s.inteiro("cMunFG", i.ISSQN.cMunFG);
        s.texto("cListServ", i.ISSQN.cListServ);
        s.texto("cServTribMun", i.ISSQN.cServTribMun);
        s.inteiro("cNatOp", i.ISSQN.cNatOp);
        s.enumeracao("indIncFisc", i.ISSQN.indIncFisc, x::indIncentivoToStr, 2);
    });
}

template <class V> void campos(V& v, TDetCollectionItem& d) {
    v.inteiro("nItem", d.nItem);
    v.objeto("Prod", [&](auto& s) { campos(s, d.Prod); });
    v.objeto("Imposto", [&](auto& s) { campos(s, d.Imposto); });
    v.texto("infAdProd", d.infAdProd);
}

template <class V> void campos(V& v, TMPCollectionItem& m) {
    v.enumeracao("cMP", m.cMP, x::codigoMPToStr, 10);
    v.dinheiro("vMP", m.vMP);
    v.inteiro("cAdmC", m.cAdmC);
}

template <class V> void assinatura(V& v, xml::TSignature& s) {
    v.objeto("signature", [&](auto& o) {
        o.texto("URI", s.URI);
        o.texto("DigestValue", s.DigestValue);
        o.texto("SignatureValue", s.SignatureValue);
        o.texto("X509Certificate", s.X509Certificate);
    });
}

template <class V> void campos(V& v, TCFe& c) {
    v.objeto("infCFe", [&](auto& o) {
        o.dinheiro("versao", c.infCFe.versao);
        o.dinheiro("versaoDadosEnt", c.infCFe.versaoDadosEnt);
        o.inteiro("versaoSB", c.infCFe.versaoSB);
        o.texto("ID", c.infCFe.ID);
    });
    v.objeto("ide", [&](auto& o) {
        Tide& i = c.ide;
        o.inteiro("cUF", i.cUF);
        o.inteiro("cNF", i.cNF);
        o.inteiro("modelo", i.modelo);
        o.inteiro("nserieSAT", i.nserieSAT);
        o.inteiro("nCFe", i.nCFe);
        o.emissao(i);
        o.inteiro("cDV", i.cDV);
        o.enumeracao("tpAmb", i.tpAmb, x::tpAmbToStr, 2);
        o.texto("CNPJ", i.CNPJ);
        o.texto("signAC", i.signAC);
        o.texto("assinaturaQRCODE", i.assinaturaQRCODE);
        o.inteiro("numeroCaixa", i.numeroCaixa);
    });
    v.objeto("Emit", [&](auto& o) {
        TEmit& e = c.Emit;
        o.texto("CNPJ", e.CNPJ);
        o.texto("xNome", e.xNome);
        o.texto("xFant", e.xFant);
        o.objeto("EnderEmit", [&](auto& s) { campos(s, e.EnderEmit); });
        o.texto("IE", e.IE);
        o.texto("IM", e.IM);
        o.enumeracao("cRegTrib", e.cRegTrib, x::regTribToStr, 2);
        o.enumeracao("cRegTribISSQN", e.cRegTribISSQN, x::regTribISSQNToStr, 7);
        o.enumeracao("indRatISSQN", e.indRatISSQN, x::indRatISSQNToStr, 2);
    });
    v.objeto("Dest", [&](auto& o) {
        o.texto("CNPJCPF", c.Dest.CNPJCPF);
        o.texto("xNome", c.Dest.xNome);
    });
    v.objeto("Entrega", [&](auto& o) {
        o.texto("xLgr", c.Entrega.xLgr);
        o.texto("nro", c.Entrega.nro);
        o.texto("xCpl", c.Entrega.xCpl);
        o.texto("xBairro", c.Entrega.xBairro);
        o.texto("xMun", c.Entrega.xMun);
        o.texto("UF", c.Entrega.UF);
    });
    v.lista("Det", c.Det);
    v.objeto("Total", [&](auto& o) {
        TTotal& t = c.Total;
        o.objeto("ICMSTot", [&](auto& s) {
            s.dinheiro("vICMS", t.ICMSTot.vICMS);
            s.dinheiro("vProd", t.ICMSTot.vProd);
            s.dinheiro("vDesc", t.ICMSTot.vDesc);
            s.dinheiro("vPIS", t.ICMSTot.vPIS);
            s.dinheiro("vCOFINS", t.ICMSTot.vCOFINS);
            s.dinheiro("vPISST", t.ICMSTot.vPISST);
            s.dinheiro("vCOFINSST", t.ICMSTot.vCOFINSST);
            s.dinheiro("vOutro", t.ICMSTot.vOutro);
        });
        o.dinheiro("vCFe", t.vCFe);
        o.objeto("ISSQNtot", [&](auto& s) {
            s.dinheiro("vBC", t.ISSQNtot.vBC);
            s.dinheiro("vISS", t.ISSQNtot.vISS);
            s.dinheiro("vPIS", t.ISSQNtot.vPIS);
            s.dinheiro("vCOFINS", t.ISSQNtot.vCOFINS);
            s.dinheiro("vPISST", t.ISSQNtot.vPISST);
            s.dinheiro("vCOFINSST", t.ISSQNtot.vCOFINSST);
        });
        o.objeto("DescAcrEntr", [&](auto& s) {
            s.dinheiro("vDescSubtot", t.DescAcrEntr.vDescSubtot);
            s.dinheiro("vAcresSubtot", t.DescAcrEntr.vAcresSubtot);
        });
        o.dinheiro("vCFeLei12741", t.vCFeLei12741);
    });
    v.objeto("Pagto", [&](auto& o) {
        o.lista("Items", c.Pagto.Items);
        o.dinheiro("vTroco", c.Pagto.vTroco);
    });
    v.objeto("InfAdic", [&](auto& o) {
        o.texto("infCpl", c.InfAdic.infCpl);
        o.lista("obsFisco", c.InfAdic.obsFisco);
    });
    v.lista("obsFisco", c.obsFisco);
    assinatura(v, c.signature);
}

template <class V> void campos(V& v, TCFeCanc& c) {
    v.objeto("infCFe", [&](auto& o) {
        o.real("versao", c.infCFe.versao);
        o.texto("ID", c.infCFe.ID);
        o.texto("chCanc", c.infCFe.chCanc);
        o.emissao(c.infCFe);
    });
    v.objeto("ide", [&](auto& o) {
        TideCanc& i = c.ide;
        o.inteiro("cUF", i.cUF);
        o.inteiro("cNF", i.cNF);
        o.inteiro("modelo", i.modelo);
        o.inteiro("nserieSAT", i.nserieSAT);
        o.inteiro("nCFe", i.nCFe);
        o.emissao(i);
        o.inteiro("cDV", i.cDV);
        o.texto("CNPJ", i.CNPJ);
        o.texto("signAC", i.signAC);
        o.texto("assinaturaQRCODE", i.assinaturaQRCODE);
        o.inteiro("numeroCaixa", i.numeroCaixa);
    });
    v.objeto("Emit", [&](auto& o) {
        o.texto("CNPJ", c.Emit.CNPJ);
        o.texto("xNome", c.Emit.xNome);
        o.texto("xFant", c.Emit.xFant);
        o.objeto("EnderEmit", [&](auto& s) { campos(s, c.Emit.EnderEmit); });
        o.texto("IE", c.Emit.IE);
        o.texto("IM", c.Emit.IM);
    });
    v.objeto("Dest", [&](auto& o) { o.texto("CNPJCPF", c.Dest.CNPJCPF); });
    v.objeto("Total", [&](auto& o) { o.dinheiro("vCFe", c.Total.vCFe); });
    v.objeto("InfAdic", [&](auto& o) { o.lista("obsFisco", c.InfAdic.obsFisco); });
    assinatura(v, c.signature);
}

} // namespace quillet::tool::visita
