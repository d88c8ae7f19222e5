#include "config/IniFile.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace quillet::config;
using quillet::test::TempDir;

TEST(IniFile, ReadsNamesWithoutRegardToCaseAndFirstOccurrenceWins) {
    // Blanks around the name and the value are dropped, so " 000001 " reads as "000001" with its
    // leading zeros, and the later edtcodtoken=2 is ignored.
    const auto ini = IniFile::parse("[Geral]\r\nedtCodToken = 000001 \r\nedtcodtoken=2\r\n[geral]\r\ncbNFe=1\r\n");
    EXPECT_EQ(ini.read("GERAL", "EDTCODTOKEN"), "000001");
    EXPECT_EQ(ini.read("Geral", "cbNFe"), std::nullopt); // only the first [Geral] counts
    EXPECT_EQ(ini.read("Geral", "x", "padrão"), "padrão");
    EXPECT_FALSE(ini.read("Outra", "edtCodToken"));
}

// Comments, blank lines, lines without an equals sign and unknown keys must survive a write,
// because other programs or users may own them.
TEST(IniFile, KeepsEverythingItDoesNotWrite) {
    const std::string original = "; comentário\r\n"
                                 "[CONTROLEMFE]\r\n"
                                 "NumeroSessao=000123\r\n"
                                 "lixo sem igual\r\n"
                                 "\r\n"
                                 "[Geral]\r\n"
                                 "edtcodtoken=1\r\n"
                                 "Desconhecida = valor com  espaços\r\n"
                                 "\r\n"
                                 "[Email]\r\n"
                                 "edtPorta=465\r\n";
    auto ini = IniFile::parse(original);
    EXPECT_EQ(ini.text(), original); // nothing written: byte for byte

    ini.write("geral", "edtCodToken", "000002");  // existing key: spelling kept
    ini.write("Geral", "cbNFe", "1");             // new key: after the section's last entry
    ini.write("Novo", "Chave", "São Paulo\r\nx"); // new section at the end; no line break inside
    // Lines that were not written keep their bytes, while a written value is encoded, so ã becomes
    // E3. The CR and the LF inside the value become one blank each, since a raw break would start
    // a new line in the file. cbNFe goes above the blank line that closes [Geral], and a blank
    // line is put before [Novo].
    EXPECT_EQ(ini.text(), "; comentário\r\n"
                          "[CONTROLEMFE]\r\n"
                          "NumeroSessao=000123\r\n"
                          "lixo sem igual\r\n"
                          "\r\n"
                          "[Geral]\r\n"
                          "edtcodtoken=000002\r\n"
                          "Desconhecida = valor com  espaços\r\n"
                          "cbNFe=1\r\n"
                          "\r\n"
                          "[Email]\r\n"
                          "edtPorta=465\r\n"
                          "\r\n"
                          "[Novo]\r\n"
                          "Chave=S\xE3o Paulo  x\r\n");
}

TEST(IniFile, RoundTripsWindows1252OnDisk) {
    TempDir dir;
    // E3 and 80 are ã and the euro sign in Windows-1252; in Latin-1 the byte 80 would be a control
    // character.
    quillet::test::writeFile(dir / "CFe.ini", "[Emitente]\nRazaoSocial=Padaria Jo\xE3o \x80\n");
    auto ini = IniFile::load(dir / "CFe.ini");
    ASSERT_TRUE(ini);
    EXPECT_EQ(ini->read("Emitente", "RazaoSocial"), "Padaria João €");
    ini->write("Emitente", "Fantasia", "Pão & Cia ✓");
    ASSERT_TRUE(ini->save(dir / "CFe.ini"));
    // The check mark has no Windows-1252 code and is saved as a question mark. The file was read
    // with bare LF and is saved with CRLF.
    EXPECT_EQ(quillet::test::readFile(dir / "CFe.ini"),
              "[Emitente]\r\nRazaoSocial=Padaria Jo\xE3o \x80\r\nFantasia=P\xE3o & Cia ?\r\n");
    EXPECT_TRUE(IniFile::load(dir / "nao-existe.ini")); // a missing file is an empty one
}

TEST(IniFile, AByteOrderMarkDoesNotHideTheFirstSection) {
    const auto ini = IniFile::parse(
        "\xEF\xBB\xBF[CONTROLEMFE]\r\nSESSAO=41\r\n[Contribuinte]\r\nRazaoSocial=Padaria Jo\xC3\xA3o\r\n");
    EXPECT_EQ(ini.read("CONTROLEMFE", "SESSAO"), "41");
    // The file is UTF-8 after its mark: "João", not "JoÃ£o".
    EXPECT_EQ(ini.read("Contribuinte", "RazaoSocial"), "Padaria Jo\xC3\xA3o");
}
