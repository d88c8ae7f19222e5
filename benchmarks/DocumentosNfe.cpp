// Writes the documents of the NF-e speed measurements into a folder, with a PFX given on the
// command line: nfe-50.xml (an unsigned NF-e of 50 items) and nfeProc-500.xml (a signed and
// authorized NF-e of 500 items inside nfeProc). Used by scripts/bench-nfe.
#include "nfe/NotasFiscais.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

using namespace quillet;
using namespace quillet::nfe;

namespace {

Money dinheiro(double v) {
    return Money::fromDoubleOrZero(v);
}

void preencher(TNFe& nfe, int itens) {
    Tide& ide = nfe.Ide;
    ide.cUF = 35;
    ide.cMunFG = 3550308;
    ide.natOp = "Venda de Mercadorias";
    ide.serie = 1;
    ide.nNF = 1234;
    ide.cNF = 73918264;
    ide.dhEmi = ide.dhSaiEnt = base::DateTime::fromParts({2026, 12, 15, 10, 15, 0, 0}).value();
    ide.idDest = 1;
    ide.indPres = 1;
    ide.verProc = "Quillet 4.2";
    nfe.Emit.CNPJCPF = "12345678000195";
    nfe.Emit.xNome = "EMPRESA TESTE LTDA";
    nfe.Emit.IE = "111222333444";
    nfe.Emit.CRT = 3;
    nfe.Emit.EnderEmit = {"Rua das Flores", "100", "",       "Centro",    3550308, "Sao Paulo", "SP",
                          1001000,          1058,  "BRASIL", "1133334444"};
    nfe.Dest.CNPJCPF = "11222333000181";
    nfe.Dest.xNome = "CLIENTE CONTRIBUINTE SA";
    nfe.Dest.indIEDest = 1;
    nfe.Dest.IE = "123456789";
    nfe.Dest.EnderDest = {"Av Paulista", "200",   "",   "Bela Vista", 3550308, "Sao Paulo",
                          "SP",          1310100, 1058, "BRASIL",     ""};
    Money total;
    for (int i = 1; i <= itens; ++i) {
        TDetCollectionItem& d = nfe.Det.emplace_back();
        d.nItem = i;
        d.Prod.cProd = "P" + std::to_string(i);
        d.Prod.cEAN = d.Prod.cEANTrib = "SEM GTIN";
        d.Prod.xProd = "Mercadoria de teste numero " + std::to_string(i);
        d.Prod.NCM = "84713012";
        d.Prod.CFOP = "5102";
        d.Prod.uCom = d.Prod.uTrib = "UN";
        d.Prod.qCom = d.Prod.qTrib = dinheiro(2);
        d.Prod.vUnCom = d.Prod.vUnTrib = 12.5;
        d.Prod.vProd = dinheiro(25);
        TImposto& t = d.Imposto;
        t.vTotTrib = dinheiro(4.5);
        t.ICMS.CST = xml::TCSTIcms::cst00;
        t.ICMS.vBC = dinheiro(25);
        t.ICMS.pICMS = dinheiro(18);
        t.ICMS.vICMS = dinheiro(4.5);
        t.PIS.CST = xml::TCstPis::pis01;
        t.PIS.vBC = dinheiro(25);
        t.PIS.pPIS = dinheiro(1.65);
        t.PIS.vPIS = dinheiro(0.41);
        t.COFINS.CST = xml::TCstCofins::cof01;
        t.COFINS.vBC = dinheiro(25);
        t.COFINS.pCOFINS = dinheiro(7.6);
        t.COFINS.vCOFINS = dinheiro(1.9);
        total += d.Prod.vProd;
    }
    TICMSTot& tot = nfe.Total.ICMSTot;
    tot.vBC = total;
    tot.vICMS = dinheiro(4.5 * itens);
    tot.vProd = total;
    tot.vPIS = dinheiro(0.41 * itens);
    tot.vCOFINS = dinheiro(1.9 * itens);
    tot.vNF = total;
    nfe.Transp.modFrete = 9;
    TDetPag& p = nfe.pag.detPag.emplace_back();
    p.tPag = "01";
    p.vPag = total;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "uso: nfe-bench-docs PASTA ARQUIVO.pfx SENHA\n";
        return 2;
    }
    const std::filesystem::path pasta = argv[1];
    TNFeComponent c;
    c.Configuracoes.ArquivoPFX = argv[2];
    c.Configuracoes.Senha = argv[3];
    c.Configuracoes.Salvar = false;

    NotaFiscal& cinquenta = c.NotasFiscais.Add();
    preencher(cinquenta.NFe, 50);
    std::ofstream(pasta / "nfe-50.xml", std::ios::binary) << cinquenta.GerarXML();

    NotaFiscal& quinhentos = c.NotasFiscais.Add();
    preencher(quinhentos.NFe, 500);
    if (auto r = quinhentos.Assinar(); !r) {
        std::cerr << r.error() << '\n';
        return 1;
    }
    TProcNFe& prot = quinhentos.NFe.procNFe;
    prot.tpAmb = 2;
    prot.verAplic = "SP_NFE_PL009_V4";
    prot.chNFe = quinhentos.NFe.infNFe.ID.substr(3);
    prot.dhRecbto = quinhentos.NFe.Ide.dhEmi;
    prot.nProt = "13526000000000123";
    prot.digVal = quinhentos.NFe.signature.DigestValue;
    prot.cStat = 100;
    prot.xMotivo = "Autorizado o uso da NF-e";
    std::ofstream(pasta / "nfeProc-500.xml", std::ios::binary) << quinhentos.GerarXML();
    return 0;
}
