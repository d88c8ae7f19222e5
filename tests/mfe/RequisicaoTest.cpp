#include "mfe/Requisicao.h"
#include "mfe/ControleMfe.h"

#include "config/IniFile.h"
#include "support/FakeClock.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <set>

using namespace quillet;
using namespace quillet::mfe;

TEST(Requisicao, SaleRequestHasTheExactFrame) {
    Requisicao r;
    r.identificador = 1234;
    r.metodo = "EnviarDadosVenda";
    r.parametros = {{"numeroSessao", "42", "int"},
                    {"codigoDeAtivacao", "12345678", "string"},
                    {"dadosVenda", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFe><x>Pão</x></CFe>", "string", true},
                    {"nrDocumento", "1234", "string"}};
    EXPECT_EQ(textoRequisicao(r), "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\r\n"
                                  "<Integrador>\r\n"
                                  "  <Identificador>\r\n"
                                  "    <Valor>1234</Valor>\r\n"
                                  "  </Identificador>\r\n"
                                  "  <Componente Nome=\"MF-e\">\r\n"
                                  "    <Metodo Nome=\"EnviarDadosVenda\">\r\n"
                                  "      <Parametros>\r\n"
                                  "        <Parametro>\r\n"
                                  "          <Nome>numeroSessao</Nome>\r\n"
                                  "          <!--int-->\r\n"
                                  "          <Valor>42</Valor>\r\n"
                                  "        </Parametro>\r\n"
                                  "        <Parametro>\r\n"
                                  "          <Nome>codigoDeAtivacao</Nome>\r\n"
                                  "          <!--string-->\r\n"
                                  "          <Valor>12345678</Valor>\r\n"
                                  "        </Parametro>\r\n"
                                  "        <Parametro>\r\n"
                                  "          <Nome>dadosVenda</Nome>\r\n"
                                  "          <!--string-->\r\n"
                                  "          <Valor><![CDATA[<?xml version=\"1.0\" "
                                  "encoding=\"UTF-8\"?><CFe><x>P\xC3\xA3o</x></CFe>]]></Valor>\r\n"
                                  "        </Parametro>\r\n"
                                  "        <Parametro>\r\n"
                                  "          <Nome>nrDocumento</Nome>\r\n"
                                  "          <!--string-->\r\n"
                                  "          <Valor>1234</Valor>\r\n"
                                  "        </Parametro>\r\n"
                                  "      </Parametros>\r\n"
                                  "    </Metodo>\r\n"
                                  "  </Componente>\r\n"
                                  "</Integrador>\r\n");
}

TEST(Requisicao, PaymentRequestKeepsItsOwnDeclarationAndIndent) {
    Requisicao r;
    r.identificador = 7;
    r.componente = Componente::VFPe;
    r.metodo = "EnviarPagamento";
    r.chaveAcessoValidador = "chave&<x>";
    r.parametros = {{"OrigemPagamento", "PEDIDO N- 1234", "string"}, {"Bandeira", "São \"Elo\""}};
    const std::string t = textoRequisicao(r);
    EXPECT_TRUE(t.starts_with("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Integrador>\r\n")) << t;
    EXPECT_NE(
        t.find("  <Componente Nome=\"VFP-e\">\r\n    <Metodo Nome=\"EnviarPagamento\">\r\n      <Construtor>\r\n"
               "<Parametros>\r\n          <Parametro>\r\n            <Nome>chaveAcessoValidador</Nome>\r\n"
               "            <Valor>chave&amp;&lt;x&gt;</Valor>\r\n          </Parametro>\r\n        </Parametros>\r\n"
               "      </Construtor>\r\n      <Parametros>\r\n"),
        std::string::npos)
        << t;
    EXPECT_NE(t.find("          <!--string-->\r\n          <Valor>PEDIDO N- 1234</Valor>\r\n"), std::string::npos);
    EXPECT_NE(t.find("<Valor>S\xE3o \"Elo\"</Valor>"), std::string::npos); // Windows-1252, quotes kept

    r.metodo = "VerificarStatusValidador";
    EXPECT_NE(textoRequisicao(r).find("standalone=\"yes\""), std::string::npos);
    EXPECT_NE(textoRequisicao(r).find("      <Construtor>\r\n        <Parametros>\r\n"), std::string::npos);
}

TEST(Requisicao, CdataPayloadWithItsOwnTerminatorStaysWellFormed) {
    Requisicao r;
    r.metodo = "CancelarUltimaVenda";
    r.parametros = {{"dadosCancelamento", "<a>x]]>y</a>", "string", true}};
    EXPECT_NE(textoRequisicao(r).find("<Valor><![CDATA[<a>x]]]]><![CDATA[>y</a>]]></Valor>"), std::string::npos);
}

TEST(ControleMfe, SessionNumbersGrowAndTheTraceIsKept) {
    test::TempDir dir;
    const auto ini = dir / "CFe.ini";
    test::FakeClock relogio;
    // Noon of 1 January 2020 UTC: that day in every time zone.
    relogio.setWallStart(std::chrono::system_clock::time_point(std::chrono::seconds(1577880000)));
    test::writeFile(ini, "[Geral]\r\ncbNFe=1\r\n");
    EXPECT_EQ(getNumeroSessao(ini, relogio), 1);
    EXPECT_EQ(config::IniFile::load(ini)->read("CONTROLEMFE", "SESSAO"), "1");

    test::writeFile(ini, "[CONTROLEMFE]\r\nSESSAO=41\r\n[Geral]\r\ncbNFe=1\r\n");
    const int sessao = getNumeroSessao(ini, relogio);
    EXPECT_EQ(sessao, 42);
    setControleMfe(ini, sessao, 1234, "VD", relogio);
    const auto lido = config::IniFile::load(ini);
    EXPECT_EQ(lido->read("CONTROLEMFE", "SESSAO"), "42");
    EXPECT_EQ(lido->read("CONTROLEMFE", "IDENTIFICADOR"), "1234");
    EXPECT_EQ(lido->read("CONTROLEMFE", "TIPOMOVIMENTO"), "VD");
    // The clock's time, dd/mm/yyyy hh:nn:ss.
    const auto data = lido->read("CONTROLEMFE", "DATA").value_or("");
    EXPECT_TRUE(data.starts_with("01/01/2020 ")) << data;
    EXPECT_EQ(data.size(), 19u);
    EXPECT_EQ(lido->read("Geral", "cbNFe"), "1");
}

// Six digits: the count wraps after 999999, never repeats a session a pending sale waits for,
// and a damaged value does not send it back to the numbers the MF-e has seen.
TEST(ControleMfe, SessionNumbersStayInTheirRangeAndSkipPendingOnes) {
    test::TempDir dir;
    const auto ini = dir / "CFe.ini";
    test::FakeClock relogio;
    relogio.setWallStart(std::chrono::system_clock::time_point(std::chrono::seconds(1577880000)));
    const struct {
        const char* sessao;
        std::set<int> pendentes;
        int esperado;
    } casos[] = {
        {"999999", {}, 1},
        {"999998", {999999, 1}, 2},
        {"41", {42, 43}, 44},
        {"0", {}, 1},
        // Not a number, or out of range: the count goes on from the clock.
        {"abc", {}, static_cast<int>(1577880000LL % 999999) + 1},
        {"2147483647", {}, static_cast<int>(1577880000LL % 999999) + 1},
        {"-5", {}, static_cast<int>(1577880000LL % 999999) + 1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.sessao);
        test::writeFile(ini, std::string("[CONTROLEMFE]\r\nSESSAO=") + c.sessao + "\r\n");
        EXPECT_EQ(getNumeroSessao(ini, relogio, c.pendentes), c.esperado);
        EXPECT_EQ(config::IniFile::load(ini)->read("CONTROLEMFE", "SESSAO"), std::to_string(c.esperado));
    }
}
