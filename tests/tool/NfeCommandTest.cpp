#include "tool/NfeCommand.h"

#include "nfe/Textos.h"
#include "support/Processo.h"
#include "support/TempDir.h"
#include "support/Xmlsec.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <sstream>

using nlohmann::json;
using quillet::test::TempDir;

namespace {

struct Execucao {
    int status;
    std::string out;
    std::string err;
};

Execucao nfe(std::vector<std::string> args) {
    std::vector<std::string_view> v(args.begin(), args.end());
    std::ostringstream out, err;
    const int status = quillet::tool::nfeCommand(v, out, err);
    return {status, out.str(), err.str()};
}

Execucao bench(std::vector<std::string> args) {
    std::vector<std::string_view> v(args.begin(), args.end());
    std::ostringstream out, err;
    const int status = quillet::tool::benchCommand(v, out, err);
    return {status, out.str(), err.str()};
}

// The test certificates and an unsigned NFC-e written by the tool's own library are made once.
class NfeCommand : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_pasta = new TempDir;
        quillet::test::executarScript(QUILLET_NFE_CERTIFICADOS, s_pasta->path());
    }
    static void TearDownTestSuite() {
        delete s_pasta;
        s_pasta = nullptr;
    }
    static std::string caminho(const char* nome) { return (s_pasta->path() / nome).string(); }
    static std::string dado(const char* nome) { return std::string(QUILLET_TEST_DATA) + "/nfe/" + nome; }
    static inline TempDir* s_pasta = nullptr;
};

// An unsigned NFC-e of the test issuer, as the writer makes it (the key matches "nfe key" below).
const char* kNfce =
    "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" "
    "Id=\"NFe35261212345678000195650010000000421420000009\"><ide><cUF>35</cUF><cNF>42000000</cNF><natOp>Venda "
    "Consumidor</natOp><mod>65</mod><serie>1</serie><nNF>42</nNF><dhEmi>2026-12-15T10:15:00-03:00</dhEmi><tpNF>1</tpNF>"
    "<idDest>1</idDest><cMunFG>3550308</cMunFG><tpImp>4</tpImp><tpEmis>1</tpEmis><cDV>9</cDV><tpAmb>2</tpAmb><finNFe>1"
    "</finNFe><indFinal>1</indFinal><indPres>1</indPres><procEmi>0</procEmi><verProc>4.0</verProc></ide><emit><CNPJ>"
    "12345678000195</CNPJ><xNome>EMPRESA TESTE LTDA</xNome><enderEmit><xLgr>Rua das Flores</xLgr><nro>100</nro>"
    "<xBairro>Centro</xBairro><cMun>3550308</cMun><xMun>Sao Paulo</xMun><UF>SP</UF><CEP>01001000</CEP><cPais>1058"
    "</cPais><xPais>BRASIL</xPais></enderEmit><IE>111222333444</IE><CRT>1</CRT></emit><det nItem=\"1\"><prod><cProd>1"
    "</cProd><cEAN>SEM GTIN</cEAN><xProd>P&#227;o &amp; caf&#233;</xProd><NCM>19059090</NCM><CFOP>5102</CFOP><uCom>UN"
    "</uCom><qCom>1.0000</qCom><vUnCom>7.0000000000</vUnCom><vProd>7.00</vProd><cEANTrib>SEM GTIN</cEANTrib><uTrib>UN"
    "</uTrib><qTrib>1.0000</qTrib><vUnTrib>7.0000000000</vUnTrib><indTot>1</indTot></prod><imposto><ICMS><ICMSSN102>"
    "<orig>0</orig><CSOSN>102</CSOSN></ICMSSN102></ICMS></imposto></det><total><ICMSTot><vBC>0.00</vBC><vICMS>0.00"
    "</vICMS><vICMSDeson>0.00</vICMSDeson><vFCP>0.00</vFCP><vBCST>0.00</vBCST><vST>0.00</vST><vFCPST>0.00</vFCPST>"
    "<vFCPSTRet>0.00</vFCPSTRet><vProd>7.00</vProd><vFrete>0.00</vFrete><vSeg>0.00</vSeg><vDesc>0.00</vDesc><vII>0.00"
    "</vII><vIPI>0.00</vIPI><vIPIDevol>0.00</vIPIDevol><vPIS>0.00</vPIS><vCOFINS>0.00</vCOFINS><vOutro>0.00</vOutro>"
    "<vNF>7.00</vNF></ICMSTot></total><transp><modFrete>9</modFrete></transp><pag><detPag><tPag>01</tPag><vPag>7.00"
    "</vPag></detPag></pag></infNFe></NFe>";

// A cancellation lot of the NFC-e of key kChaveEvento, its author the CNPJ given.
constexpr const char* kChaveEvento = "35261212345678000195650010000000421420000009";

std::string cancelamento(const std::string& cnpj) {
    const std::string chave = kChaveEvento;
    return "<envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><idLote>1</idLote><evento "
           "versao=\"1.00\"><infEvento Id=\"ID110111" +
           chave + "01\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>" + cnpj + "</CNPJ><chNFe>" + chave +
           "</chNFe><dhEvento>2026-12-15T10:20:00-03:00</dhEvento><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento>"
           "<verEvento>1.00</verEvento><detEvento versao=\"1.00\"><descEvento>Cancelamento</descEvento><nProt>"
           "135260000000001</nProt><xJust>Cancelamento por erro de digitacao</xJust></detEvento></infEvento></evento>"
           "</envEvento>";
}

} // namespace

TEST_F(NfeCommand, ChaveLeituraEUso) {
    const Execucao k = nfe({"key", "SP", "2612", "12.345.678/0001-95", "65", "1", "42", "1", "42000000"});
    EXPECT_EQ(k.status, 0) << k.err;
    EXPECT_EQ(k.out, "35261212345678000195650010000000421420000009\n");
    EXPECT_EQ(nfe({"key", "35", "2612", "12ABC34501DE35", "65", "1", "1", "1", "1"}).out.size(), 45u);
    EXPECT_EQ(nfe({"key", "SP", "2613", "12345678000195", "65", "1", "42", "1", "42000000"}).status, 2);
    EXPECT_EQ(nfe({"key", "SP"}).status, 2);
    EXPECT_EQ(nfe({}).status, 2);
    EXPECT_EQ(nfe({"desconhecido"}).status, 2);

    const Execucao r = nfe({"read", dado("nfeProc-55-PR-hom-2017.xml")});
    ASSERT_EQ(r.status, 0) << r.err;
    const json j = json::parse(r.out);
    EXPECT_EQ(j["infNFe"]["Id"], "NFe41170706117473000150550010000463202612756525");
    EXPECT_EQ(j["infNFe"]["ide"]["nNF"], 46320);
    EXPECT_TRUE(j["infNFe"]["det"].is_array());
    EXPECT_EQ(j["infNFe"]["det"][0]["nItem"], 1);
    EXPECT_EQ(j["procNFe"]["nProt"], "141170000487910");
    EXPECT_EQ(nfe({"read", caminho("nao-existe.xml")}).status, 1);
}

TEST_F(NfeCommand, AssinaConfereValidaEGeraQrCode) {
    quillet::test::writeFile(caminho("nfce.xml"), kNfce);
    const Execucao s = nfe({"sign", "--pfx", caminho("ecnpj-legado.pfx"), "--senha", "1234", caminho("nfce.xml")});
    ASSERT_EQ(s.status, 0) << s.err;
    EXPECT_TRUE(s.out.ends_with("</Signature></NFe>"));
    const auto xmlsec = quillet::test::verificarTodasComXmlsec(s.out, {caminho("ca.pem")});
    EXPECT_EQ(xmlsec.status, 0) << xmlsec.texto;
    EXPECT_EQ(xmlsec.assinaturas, 1);
    quillet::test::writeFile(caminho("assinada.xml"), s.out);

    const Execucao v = nfe({"verify", caminho("assinada.xml")});
    EXPECT_EQ(v.status, 0) << v.err;
    EXPECT_EQ(json::parse(v.out)[0]["elemento"], "infNFe");
    const Execucao ok = nfe({"validate", caminho("assinada.xml")});
    EXPECT_EQ(ok.status, 0) << ok.err;

    std::string alterado = s.out;
    alterado.replace(alterado.find("<vProd>7.00</vProd>"), 19, "<vProd>7.01</vProd>");
    quillet::test::writeFile(caminho("alterada.xml"), alterado);
    const Execucao falha = nfe({"verify", caminho("alterada.xml")});
    EXPECT_EQ(falha.status, 1);
    EXPECT_NE(falha.err.find("infNFe"), std::string::npos) << falha.err;

    std::string invalido = s.out;
    invalido.replace(invalido.find("<CFOP>5102</CFOP>"), 17, "<CFOP>51O2</CFOP>");
    quillet::test::writeFile(caminho("invalida.xml"), invalido);
    const Execucao naoValida = nfe({"validate", caminho("invalida.xml")});
    EXPECT_EQ(naoValida.status, 1);
    EXPECT_NE(naoValida.err.find("CFOP"), std::string::npos) << naoValida.err;

    const Execucao q2 = nfe({"qrcode", caminho("assinada.xml"), "--versao", "2", "--csc-id", "1", "--csc", "ABC"});
    EXPECT_EQ(q2.status, 0) << q2.err;
    EXPECT_TRUE(q2.out.starts_with("https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p="
                                   "35261212345678000195650010000000421420000009|2|2|1|"));
    const Execucao semCsc = nfe({"qrcode", caminho("assinada.xml"), "--versao", "2"});
    EXPECT_EQ(semCsc.status, 1);
    EXPECT_NE(semCsc.err.find("CSC"), std::string::npos);
    EXPECT_EQ(
        nfe({"qrcode", caminho("assinada.xml"), "--versao", "3"}).out,
        "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=35261212345678000195650010000000421420000009|3|2\n");
    EXPECT_EQ(nfe({"qrcode", caminho("assinada.xml"), "--versao", "4"}).status, 2);

    // A wrong password is a reported failure that does not repeat the password.
    const Execucao senha = nfe({"sign", "--pfx", caminho("ecnpj-aes.pfx"), "--senha", "xyz987", caminho("nfce.xml")});
    EXPECT_EQ(senha.status, 1);
    EXPECT_EQ(senha.err.find("xyz987"), std::string::npos);
    EXPECT_EQ(nfe({"sign", caminho("nfce.xml")}).status, 2);
}

// `validate` names the package that validated: the shipped one, or one the shop unpacked in the
// folder --schemas names, which wins over it.
TEST_F(NfeCommand, ValidateDizOPacote) {
    const Execucao embarcado = nfe({"validate", dado("nfeProc-55-PR-hom-2017.xml")});
    ASSERT_EQ(embarcado.status, 0) << embarcado.err;
    const json e = json::parse(embarcado.out);
    EXPECT_EQ(e["valido"], true);
    EXPECT_EQ(e["pacote"], "PL_010d_v1.02");
    EXPECT_EQ(e["leiaute"], "4.00");
    EXPECT_EQ(e["pastaDaLoja"], false);
    EXPECT_EQ(e["descricao"], "PL_010d_v1.02 (leiaute 4.00)");

    const auto pasta = s_pasta->path() / "loja" / "PL_010h_v1.03";
    std::filesystem::create_directories(pasta);
    for (const auto& a : std::filesystem::directory_iterator(std::string(QUILLET_SCHEMAS) + "/PL_010d_v1.02"))
        std::filesystem::copy(a.path(), pasta / a.path().filename(), std::filesystem::copy_options::overwrite_existing);
    const Execucao loja = nfe({"validate", "--schemas", pasta.string(), dado("nfeProc-55-PR-hom-2017.xml")});
    ASSERT_EQ(loja.status, 0) << loja.err;
    const json l = json::parse(loja.out);
    EXPECT_EQ(l["pacote"], "PL_010h_v1.03");
    EXPECT_EQ(l["pastaDaLoja"], true);
    EXPECT_EQ(l["schema"], (pasta / "procNFe_v4.00.xsd").string());
}

TEST_F(NfeCommand, EventoEBench) {
    const std::string evento = cancelamento("12345678000195");
    quillet::test::writeFile(caminho("evento.xml"), evento);
    const Execucao s = [&] {
        const quillet::test::VariavelDoTeste senha("QUILLET_SENHA_PFX", "1234");
        return nfe({"sign", "--pfx", caminho("ecnpj-aes.pfx"), caminho("evento.xml")});
    }();
    ASSERT_EQ(s.status, 0) << s.err;
    const auto xmlsec = quillet::test::verificarTodasComXmlsec(s.out, {caminho("ca.pem")});
    EXPECT_EQ(xmlsec.status, 0) << xmlsec.texto;
    quillet::test::writeFile(caminho("evento-assinado.xml"), s.out);
    EXPECT_EQ(nfe({"verify", caminho("evento-assinado.xml")}).status, 0);
    const Execucao v = nfe({"validate", caminho("evento-assinado.xml")});
    ASSERT_EQ(v.status, 0) << v.err;
    EXPECT_EQ(json::parse(v.out)["pacote"], "Evento_Canc_v1.01");
    EXPECT_EQ(json::parse(v.out)["leiaute"], "1.00");

    const Execucao b = bench({"verify", caminho("evento-assinado.xml"), "3"});
    EXPECT_EQ(b.status, 0) << b.err;
    EXPECT_TRUE(b.out.starts_with("per_doc_ms=")) << b.out;
    EXPECT_NE(b.out.find(" docs_per_s="), std::string::npos);
    EXPECT_NE(b.out.find(" setup_ms="), std::string::npos);
    EXPECT_EQ(bench({"sign", caminho("evento.xml"), "2"}).status, 2); // no certificate
    EXPECT_EQ(bench({"parse", dado("nfeProc-55-PR-hom-2017.xml"), "2"}).status, 0);
    EXPECT_EQ(bench({"nada", caminho("evento.xml"), "2"}).status, 2);
}

TEST_F(NfeCommand, VerificaCadaDocumentoDeUmArquivoComVarios) {
    // Two signed NFC-e one after the other, as `read` takes them (the second of another number).
    quillet::test::writeFile(caminho("nfce.xml"), kNfce);
    std::string outra = kNfce;
    outra.replace(outra.find("<nNF>42</nNF>"), 13, "<nNF>43</nNF>");
    quillet::test::writeFile(caminho("outra.xml"), outra);
    const Execucao a = nfe({"sign", "--pfx", caminho("ecnpj-aes.pfx"), "--senha", "1234", caminho("nfce.xml")});
    const Execucao b = nfe({"sign", "--pfx", caminho("ecnpj-aes.pfx"), "--senha", "1234", caminho("outra.xml")});
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    quillet::test::writeFile(caminho("duas.xml"),
                             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" + a.out + "\r\n" + b.out + "\r\n");
    const Execucao v = nfe({"verify", caminho("duas.xml")});
    ASSERT_EQ(v.status, 0) << v.err;
    const json j = json::parse(v.out);
    ASSERT_EQ(j.size(), 2u);
    EXPECT_EQ(j[0]["documento"], 1);
    EXPECT_EQ(j[1]["documento"], 2);
    EXPECT_EQ(j[1]["elemento"], "infNFe");

    // The second document's change is found and named.
    std::string alterada = b.out;
    alterada.replace(alterada.find("<nNF>43</nNF>"), 13, "<nNF>44</nNF>");
    quillet::test::writeFile(caminho("duas-alteradas.xml"), a.out + "\n" + alterada);
    const Execucao f = nfe({"verify", caminho("duas-alteradas.xml")});
    EXPECT_EQ(f.status, 1);
    EXPECT_NE(f.err.find("documento 2 de 2"), std::string::npos) << f.err;
    EXPECT_NE(f.err.find(std::string(quillet::nfe::textos::kAssinaturaInvalida) + "infNFe"), std::string::npos)
        << f.err;
}

TEST_F(NfeCommand, AssinarConfereOCnpjEAValidadeComoOComponente) {
    quillet::test::writeFile(caminho("nfce.xml"), kNfce);
    std::string cnpjInvalido = kNfce;
    cnpjInvalido.replace(cnpjInvalido.find("<CNPJ>12345678000195"), 20, "<CNPJ>12345678000196");
    quillet::test::writeFile(caminho("cnpj-invalido.xml"), cnpjInvalido);
    const std::string eventoDeOutro = cancelamento("11222333000181");
    quillet::test::writeFile(caminho("evento-de-outro.xml"), eventoDeOutro);

    const struct {
        const char* caso;
        const char* pfx;
        const char* documento;
        std::string_view texto; // the start of the error
    } casos[] = {
        {"another company's certificate", "so-campo.pfx", "nfce.xml", quillet::nfe::textos::kCnpjDiferente},
        {"the document's CNPJ is invalid", "ecnpj-aes.pfx", "cnpj-invalido.xml",
         quillet::nfe::textos::kErroCnpjDocumento},
        {"an expired certificate", "expirado.pfx", "nfce.xml", quillet::nfe::textos::kCertificadoExpirado},
        {"an event of another author", "ecnpj-aes.pfx", "evento-de-outro.xml", quillet::nfe::textos::kCnpjDiferente},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        const Execucao r = nfe({"sign", "--pfx", caminho(c.pfx), "--senha", "1234", caminho(c.documento)});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.err.starts_with("quillet-tool: " + std::string(c.texto))) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // The same root under another branch is the same company.
    std::string filial = kNfce;
    filial.replace(filial.find("<CNPJ>12345678000195"), 20, "<CNPJ>12345678000276");
    quillet::test::writeFile(caminho("filial.xml"), filial);
    EXPECT_EQ(nfe({"sign", "--pfx", caminho("ecnpj-aes.pfx"), "--senha", "1234", caminho("filial.xml")}).status, 0);
}

TEST_F(NfeCommand, QrCodeComOEnderecoDaTabelaDeServicos) {
    quillet::test::writeFile(caminho("nfce.xml"), kNfce);
    const Execucao s = nfe({"sign", "--pfx", caminho("ecnpj-aes.pfx"), "--senha", "1234", caminho("nfce.xml")});
    ASSERT_EQ(s.status, 0) << s.err;
    quillet::test::writeFile(caminho("qr.xml"), s.out);
    const std::string chave = "35261212345678000195650010000000421420000009";
    const std::string v3 = "?p=" + chave + "|3|2\n";

    // The built-in table; a program folder's NFeServicos.ini over it; an address given outright.
    EXPECT_EQ(nfe({"qrcode", caminho("qr.xml"), "--versao", "3"}).out,
              "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode" + v3);
    TempDir home;
    quillet::test::writeFile(home / "NFeServicos.ini", "[NFCe_SP_H]\r\nURL-QRCode_3.00=https://qr3.sp.test/nfce\r\n");
    EXPECT_EQ(nfe({"qrcode", caminho("qr.xml"), "--versao", "3", "--home", home.path().string()}).out,
              "https://qr3.sp.test/nfce" + v3);
    // Version 2 is not served by a key of version 3: the built-in entry answers.
    EXPECT_TRUE(nfe({"qrcode", caminho("qr.xml"), "--versao", "2", "--csc-id", "1", "--csc", "ABC", "--home",
                     home.path().string()})
                    .out.starts_with("https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p="));
    EXPECT_EQ(nfe({"qrcode", caminho("qr.xml"), "--versao", "3", "--url", "https://outro.test/qr"}).out,
              "https://outro.test/qr" + v3);
    EXPECT_EQ(nfe({"qrcode", caminho("qr.xml"), "--versao", "3", "--url", "x", "--home", home.path().string()}).status,
              2);
}
