#include "tool/ConfigCommand.h"

#include "config/SecretBox.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

using nlohmann::json;

namespace {

json dump(const std::filesystem::path& home, const std::filesystem::path& keyFile) {
    std::ostringstream out, err;
    const std::string h = home.string(), k = keyFile.string();
    const std::vector<std::string_view> args{"--home", h, "--key-file", k};
    EXPECT_EQ(quillet::tool::configDump(args, out, err), 0) << err.str();
    return json::parse(out.str());
}

} // namespace

TEST(ConfigDumpCommand, FreshFolderGivesTheDefaultsAsSavingWouldWriteThem) {
    quillet::test::TempDir dir;
    const json j = dump(dir.path(), dir / "machine.key");
    EXPECT_EQ(j["Configuracoes"]["Ambiente"], "0");
    EXPECT_EQ(j["Configuracoes"]["edtLarguraBobina"], "290");
    EXPECT_EQ(j["Configuracoes"]["edtToken"], "");
    EXPECT_EQ(j["POS"]["CODESTABELECIMENTO"], "1");
    EXPECT_EQ(j["Geral"]["RetirarAcentos"], "1");
    EXPECT_EQ(j["Certificado"]["XmlSignLib"], "3");
    EXPECT_EQ(j["WebService"]["TimeOut"], "60000");
    EXPECT_EQ(j["Arquivos"]["PathSalvarNFCe"], (dir / "Notas/NFCe/Emitidas").string());
#ifdef _WIN32
    EXPECT_EQ(j["Integrador"]["PastaOutput"], "C:/Integrador/Output");
#else
    EXPECT_EQ(j["Integrador"]["PastaOutput"], (dir / "Integrador/Output").string());
#endif
    EXPECT_EQ(j["Email"]["edtPorta"], "587");
    EXPECT_FALSE(std::filesystem::exists(dir / "machine.key")); // reading creates no key
    EXPECT_FALSE(std::filesystem::exists(dir / "CFe.ini"));
}

TEST(ConfigDumpCommand, ShowsLoadedValuesAndHidesSecrets) {
    quillet::test::TempDir dir;
    auto box = quillet::config::SecretBox::open(dir / "machine.key").value();
    quillet::test::writeFile(dir / "CFe.ini", "[CONFIGURACOES]\r\nedtToken=" + box.seal("tok-secreto") +
                                                  "\r\nCnpjSoft=11.222.333/0001-81\r\nAmbiente=0x1\r\n"
                                                  "[Certificado]\r\nSenha=senha-em-claro\r\n[geral]\r\ncbnfe=5\r\n");
    const json j = dump(dir.path(), dir / "machine.key");
    EXPECT_EQ(j["Configuracoes"]["edtToken"], "***");
    EXPECT_EQ(j["Certificado"]["Senha"], "***");
    EXPECT_EQ(j["Configuracoes"]["CnpjSoft"], "11222333000181");
    EXPECT_EQ(j["Configuracoes"]["Ambiente"], "1");
    EXPECT_EQ(j["Geral"]["cbNFe"], "1");
    EXPECT_EQ(j.dump().find("tok-secreto"), std::string::npos);
    EXPECT_EQ(j.dump().find("senha-em-claro"), std::string::npos);
}

TEST(ConfigDumpCommand, MissingFolderIsAnError) {
    std::ostringstream out, err;
    const std::vector<std::string_view> args{"--home", "/nao/existe"};
    EXPECT_EQ(quillet::tool::configDump(args, out, err), 1);
    EXPECT_NE(err.str().find("não encontrada"), std::string::npos);
}
