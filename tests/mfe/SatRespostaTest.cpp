#include "mfe/SatResposta.h"

#include "base/FileIO.h"
#include "cfe/CFe.h"
#include "cfe/CFeCanc.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

using namespace quillet;
using namespace quillet::mfe;

namespace {

std::string base64(const std::string& bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::string amostra() {
    return base::readFileBytes(std::string(QUILLET_TEST_DATA) + "/cfe/CFe-autorizado-v006-SP-2015.xml");
}

} // namespace

TEST(SatResposta, SplitsTheAnswerLine) {
    const struct {
        const char* linha;
        int sessao, retorno, erro;
        const char* mensagem;
        int sefaz;
        const char* mensagemSefaz;
    } casos[] = {
        {"000042|06000|0000|Emitido com sucesso|0|Autorizado|QUJD|x", 42, 6000, 0, "Emitido com sucesso", 0,
         "Autorizado"},
        {"000042|06001|1234| Código de ativação inválido |999| Rejeição ", 42, 6001, 1234,
         "Código de ativação inválido", 999, "Rejeição"},
        {"000042|06001|ABCD|mensagem|12|sefaz", 42, 6001, 0, "ABCD", 0, "12"},
        {"só um campo", 0, 0, 0, "só um campo", 0, ""},
        {"", 0, 0, 0, "", 0, ""},
        {"1|7000", 1, 7000, 0, "1|7000", 0, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.linha);
        TSATResposta r;
        r.codigoSEFAZ = 5; // cleared first
        r.setRetornoStr(c.linha);
        EXPECT_EQ(r.RetornoStr, c.linha);
        EXPECT_EQ(r.numeroSessao, c.sessao);
        EXPECT_EQ(r.codigoDeRetorno, c.retorno);
        EXPECT_EQ(r.codigoDeErro, c.erro);
        EXPECT_EQ(r.mensagemRetorno, c.mensagem);
        EXPECT_EQ(r.codigoSEFAZ, c.sefaz);
        EXPECT_EQ(r.mensagemSEFAZ, c.mensagemSefaz);
    }
    TSATResposta vazios;
    vazios.setRetornoStr("a||b|");
    EXPECT_EQ(vazios.RetornoLst, (std::vector<std::string>{"a", "", "b", ""}));
}

TEST(SatResposta, DecodesTheAuthorizedCouponKeepingItsBytes) {
    const std::string xml = amostra();
    TSATResposta r;
    r.setRetornoStr("000042|06000|0000|Emitido com sucesso|0000|Autorizado|" + base64(xml) + "|20150718154423");
    cfe::TCFe cupom;
    decodificaRetorno6000(r, cupom);
    EXPECT_EQ(cupom.infCFe.ID, "35150708723218000186599000040190000215133408");
    EXPECT_EQ(cupom.ide.nCFe, 21);
    EXPECT_EQ(cupom.asXMLString(), xml); // it had a declaration: unchanged

    // Without a declaration one is put in front.
    const std::string semDeclaracao = xml.substr(xml.find("?>") + 2);
    r.setRetornoStr("1|06000|0000|Emitido com sucesso|0|x|" + base64(semDeclaracao));
    decodificaRetorno6000(r, cupom);
    EXPECT_EQ(cupom.asXMLString(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + semDeclaracao);

    // A 7000 answer given to the sale decoder changes nothing.
    r.setRetornoStr("1|07000|0000|Cupom cancelado com sucesso|0|x|" + base64("<lixo/>"));
    decodificaRetorno6000(r, cupom);
    EXPECT_EQ(cupom.ide.nCFe, 21);

    r.setRetornoStr("1|06000|0000|Emitido com sucesso|0|x|não é base64!");
    EXPECT_THROW(decodificaRetorno6000(r, cupom), std::runtime_error);
    r.setRetornoStr("1|06000|0000|Emitido com sucesso|0|x");
    EXPECT_THROW(decodificaRetorno6000(r, cupom), std::runtime_error);
}

TEST(SatResposta, DecodesTheCancellation) {
    const std::string xml = base::readFileBytes(std::string(QUILLET_TEST_DATA) + "/cfe/cfe-canc-autorizado.xml");
    TSATResposta r;
    r.setRetornoStr("000043|07000|0000|Cupom cancelado com sucesso|0000|Autorizado|" + base64(xml));
    cfe::TCFeCanc canc;
    decodificaRetorno7000(r, canc);
    EXPECT_TRUE(canc.infCFe.chCanc.starts_with("CFe"));
    EXPECT_EQ(canc.asXMLString(), xml);
}

TEST(SatResposta, Base64Decoding) {
    EXPECT_EQ(decodificaBase64("UMOjbw=="), "Pão");
    EXPECT_EQ(decodificaBase64("YWJj\r\nZGVm"), "abcdef");
    for (const char* ruim : {"", "YWJ", "Y=Jj", "YW=j", "====", "YWJj====", "*WJj"}) {
        SCOPED_TRACE(ruim);
        EXPECT_THROW(decodificaBase64(ruim), std::runtime_error);
    }
}
