#pragma once

#include "base/Base64.h"
#include "nfe/NotasFiscais.h"
#include "support/TempDir.h"
#include "support/Xmlsec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace quillet::nfe::teste {

// The certificates made by gerar-certificados.sh, once per test program.
struct Certificados {
    std::filesystem::path pasta;
    std::filesystem::path ca() const { return pasta / "ca.pem"; }
    std::filesystem::path aes() const { return pasta / "ecnpj-aes.pfx"; }
    std::filesystem::path legado() const { return pasta / "ecnpj-legado.pfx"; }
    std::filesystem::path soCampo() const { return pasta / "so-campo.pfx"; }
    std::filesystem::path ecpf() const { return pasta / "ecpf.pfx"; }
    std::filesystem::path alfa() const { return pasta / "alfa.pfx"; }
};

inline const Certificados& certificados() {
    static test::TempDir pasta;
    static const Certificados c = [] {
        test::executarScript(QUILLET_NFE_CERTIFICADOS, pasta.path());
        return Certificados{pasta.path()};
    }();
    return c;
}

inline const std::string kSenha = "1234";

struct Saida {
    int status = -1;
    std::string texto; // standard output and standard error together
};

// Runs a shell command and collects what it prints.
inline Saida executar(const std::string& comando) {
    auto [status, texto] = test::executarComando(comando);
    return {status, std::move(texto)};
}

inline base::DateTime dataHora(int ano, int mes, int dia, int h, int m, int s) {
    return base::DateTime::fromParts({ano, mes, dia, h, m, s, 0}).value();
}

inline base::Money dinheiro(double v) {
    return base::Money::fromDoubleOrZero(v);
}

// An issuer in São Paulo under the test certificate's CNPJ.
inline void preencherEmitente(TNFe& nfe) {
    nfe.Ide.cUF = 35;
    nfe.Ide.cMunFG = 3550308;
    nfe.Emit.CNPJCPF = "12.345.678/0001-95";
    nfe.Emit.xNome = "EMPRESA TESTE LTDA";
    nfe.Emit.xFant = "Padaria Teste";
    nfe.Emit.IE = "111222333444";
    TEndereco& e = nfe.Emit.EnderEmit;
    e.xLgr = "Rua das Flores";
    e.nro = "100";
    e.xBairro = "Centro";
    e.cMun = 3550308;
    e.xMun = "Sao Paulo";
    e.UF = "SP";
    e.CEP = 1001000;
    e.fone = "1133334444";
    nfe.infRespTec = {"11222333000181", "Suporte Quillet", "suporte@quillet.test", "1133334444", "", ""};
}

// A cash and card NFC-e of `itens` items, Simples Nacional, without a consumer.
inline void preencherNFCe(TNFe& nfe, int itens = 2) {
    preencherEmitente(nfe);
    Tide& ide = nfe.Ide;
    ide.natOp = "Venda Consumidor";
    ide.modelo = 65;
    ide.serie = 1;
    ide.nNF = 42;
    ide.cNF = 42000000;
    ide.dhEmi = dataHora(2026, 12, 15, 10, 15, 0);
    ide.tpImp = 4;
    ide.indFinal = 1;
    ide.indPres = 1;
    ide.verProc = "4.0";
    nfe.Emit.CRT = 1;
    Money total;
    for (int i = 1; i <= itens; ++i) {
        TDetCollectionItem& d = nfe.Det.emplace_back();
        d.nItem = i;
        d.Prod.cProd = std::to_string(1000 + i);
        d.Prod.cEAN = d.Prod.cEANTrib = "SEM GTIN";
        d.Prod.xProd = "Produto " + std::to_string(i);
        d.Prod.NCM = "19059090";
        d.Prod.CFOP = "5102";
        d.Prod.uCom = d.Prod.uTrib = "UN";
        d.Prod.qCom = d.Prod.qTrib = dinheiro(2);
        d.Prod.vUnCom = d.Prod.vUnTrib = 3.5;
        d.Prod.vProd = dinheiro(7);
        d.Imposto.ICMS.CSOSN = xml::TCSOSNIcms::csosn102;
        total += d.Prod.vProd;
    }
    nfe.Total.ICMSTot.vProd = total;
    nfe.Total.ICMSTot.vNF = total;
    nfe.Transp.modFrete = 9;
    TDetPag& dinheiroPag = nfe.pag.detPag.emplace_back();
    dinheiroPag.tPag = "01";
    dinheiroPag.vPag = total - dinheiro(5);
    TDetPag& cartao = nfe.pag.detPag.emplace_back();
    cartao.tPag = "03";
    cartao.vPag = dinheiro(5);
    cartao.card.tpIntegra = 2;
    cartao.card.tBand = "99";
    nfe.InfAdic.infCpl = "Venda: 123";
}

// An interstate NF-e of `itens` items to a contributor, regime normal, with IPI, PIS, COFINS,
// the tax-reform groups and their totals.
inline void preencherNFe(TNFe& nfe, int itens = 3) {
    preencherEmitente(nfe);
    Tide& ide = nfe.Ide;
    ide.natOp = "Venda de Mercadorias";
    ide.modelo = 55;
    ide.serie = 1;
    ide.nNF = 1234;
    ide.cNF = 0;
    ide.dhEmi = ide.dhSaiEnt = dataHora(2026, 12, 15, 10, 15, 0);
    ide.idDest = 2;
    ide.indFinal = 0;
    ide.indPres = 0;
    ide.verProc = "3.10.43";
    nfe.Emit.CRT = 3;
    TDest& d = nfe.Dest;
    d.CNPJCPF = "11.222.333/0001-81";
    d.xNome = "CLIENTE CONTRIBUINTE SA";
    d.indIEDest = 1;
    d.IE = "123456789";
    d.EnderDest = {"Av Brasil", "200",    "Sala 3", "Boa Vista", 2611606,     "Recife",
                   "PE",        50050000, 1058,     "BRASIL",    "0000000000"};
    Money total;
    Money ibs;
    Money cbs;
    for (int i = 1; i <= itens; ++i) {
        TDetCollectionItem& det = nfe.Det.emplace_back();
        det.nItem = i;
        TProd& p = det.Prod;
        p.cProd = "P" + std::to_string(i);
        p.cEAN = p.cEANTrib = "SEM GTIN";
        p.xProd = "Mercadoria numero " + std::to_string(i);
        p.NCM = "84713012";
        p.CFOP = "6102";
        p.uCom = p.uTrib = "UN";
        p.qCom = p.qTrib = dinheiro(1);
        p.vUnCom = p.vUnTrib = 100;
        p.vProd = dinheiro(100);
        TImposto& imp = det.Imposto;
        imp.ICMS.CST = xml::TCSTIcms::cst00;
        imp.ICMS.vBC = dinheiro(100);
        imp.ICMS.pICMS = dinheiro(12);
        imp.ICMS.vICMS = dinheiro(12);
        imp.vTotTrib = dinheiro(12);
        imp.IPI.CST = "99";
        imp.PIS.CST = xml::TCstPis::pis99;
        imp.COFINS.CST = xml::TCstCofins::cof99;
        imp.IBSCBS.CST = "000";
        imp.IBSCBS.cClassTrib = "000001";
        TgIBSCBS& g = imp.IBSCBS.gIBSCBS;
        g.vBC = dinheiro(100);
        g.gIBSUF.pIBSUF = dinheiro(0.1);
        g.gIBSUF.vIBSUF = dinheiro(0.1);
        g.vIBS = dinheiro(0.1);
        g.gCBS.pCBS = dinheiro(0.9);
        g.gCBS.vCBS = dinheiro(0.9);
        total += p.vProd;
        ibs += g.vIBS;
        cbs += g.gCBS.vCBS;
    }
    TICMSTot& t = nfe.Total.ICMSTot;
    t.vBC = total;
    t.vICMS = dinheiro(12.0 * itens);
    t.vProd = total;
    t.vNF = total;
    t.vTotTrib = t.vICMS;
    TIBSCBSTot& ti = nfe.Total.IBSCBSTot;
    ti.vBCIBSCBS = total;
    ti.gIBS.gIBSUF.vIBSUF = ibs;
    ti.gIBS.vIBS = ibs;
    ti.gCBS.vCBS = cbs;
    nfe.Transp.modFrete = 1;
    nfe.Transp.Vol.emplace_back();
    TDetPag& pag = nfe.pag.detPag.emplace_back();
    pag.tPag = "01";
    pag.vPag = total;
    nfe.InfAdic.infCpl = "Pedido 77;";
}

// Stands in for the service table, which belongs to the web-service layer: one address per state,
// environment and QR-code version, so that a test sees what was asked for.
inline Result<std::string, std::string> enderecoDeTeste(std::string_view entrada, int cUF, int tpAmb, int versao) {
    const std::string base = "https://nfce" + std::to_string(cUF) + (tpAmb == 1 ? ".prod" : ".hom") + ".teste/";
    if (entrada == kUrlQRCode) return base + "qrcode/v" + std::to_string(versao);
    if (entrada == kUrlConsultaNFCe) return base + "consulta";
    return fail("entrada desconhecida: " + std::string(entrada));
}

// A component configured like the workflows configure it, saving into `pasta`.
inline void configurar(TNFeComponent& c, int modelo, const std::filesystem::path& pasta,
                       const std::filesystem::path& pfx = {}) {
    TConfiguracoesNFe& cfg = c.Configuracoes;
    cfg.ModeloDF = modelo;
    cfg.tpImp = modelo == 65 ? 4 : 1;
    cfg.ArquivoPFX = pfx.empty() ? certificados().aes() : pfx;
    cfg.Senha = kSenha;
    cfg.PathSalvar = pasta;
    cfg.IdCSC = "000001";
    cfg.CSC = "123456789012345678901234567890123456";
    cfg.EnderecosNFCe = enderecoDeTeste;
}

} // namespace quillet::nfe::teste

namespace quillet::nfe::teste {

// The xmlsec1 command's verdict on every signature of `xml`, the test CA trusted (and
// `caDaSefaz`, when given, for the authority's signed protocol); status 0 only when each one
// verifies.
inline Saida verificarComXmlsec(const std::string& xml, const std::filesystem::path& caDaSefaz = {}) {
    std::vector<std::filesystem::path> cas{certificados().ca()};
    if (!caDaSefaz.empty()) cas.push_back(caDaSefaz);
    const test::SaidaXmlsec s = test::verificarTodasComXmlsec(xml, cas);
    return {s.status, s.texto};
}

// xmllint's verdict on `xml` against a schema of the shipped default package.
inline Saida validarComXmllint(const std::string& xml, const std::string& schema = "nfe_v4.00.xsd",
                               const std::string& pacote = "PL_010d_v1.02") {
    test::TempDir pasta;
    test::writeFile(pasta / "doc.xml", xml);
    return executar("xmllint --noout --schema " +
                    test::aspas(std::string(QUILLET_SCHEMAS) + "/" + pacote + "/" + schema) + " " +
                    test::aspas(test::caminhoNoComando(pasta / "doc.xml")));
}

// A cancellation request for the key, with `eventos` events (nSeqEvento 1, 2, ...), unsigned.
inline std::string envEventoCancelamento(const std::string& chave, int eventos = 1) {
    std::string xml = "<envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><idLote>1</idLote>";
    for (int i = 1; i <= eventos; ++i) {
        const std::string seq = (i < 10 ? "0" : "") + std::to_string(i);
        xml += "<evento versao=\"1.00\"><infEvento Id=\"ID110111" + chave + seq +
               "\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>12345678000195</CNPJ><chNFe>" + chave +
               "</chNFe><dhEvento>2026-12-15T10:20:00-03:00</dhEvento><tpEvento>110111</tpEvento><nSeqEvento>" +
               std::to_string(i) +
               "</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\"><descEvento>Cancelamento"
               "</descEvento><nProt>135260000000001</nProt><xJust>Cancelamento por erro de digitacao do operador"
               "</xJust></detEvento></infEvento></evento>";
    }
    return xml + "</envEvento>";
}

} // namespace quillet::nfe::teste
