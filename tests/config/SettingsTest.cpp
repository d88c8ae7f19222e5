#include "config/Settings.h"
#include "config/IniFile.h"
#include "config/SecretBox.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace quillet::config;
using quillet::test::readFile;
using quillet::test::TempDir;
using quillet::test::writeFile;

namespace {

// A temporary program folder with its own key. dir must stay above box, because members are
// initialized in this order and box opens its key file inside dir. CFe.ini is not created, so a
// test that writes none sees a fresh install.
struct Fixture {
    TempDir dir;
    SecretBox box = SecretBox::open(dir / "machine.key").value();
    std::filesystem::path home() const { return dir.path(); }
    std::filesystem::path ini() const { return dir / "CFe.ini"; }
};

} // namespace

TEST(Settings, FreshInstallHasTheDefaults) {
    Fixture f;
    const auto s = Settings::load(f.home(), &f.box);
    EXPECT_EQ(s.ambiente(), 0);
    EXPECT_EQ(s.regTributario(), 0);
    EXPECT_EQ(s.impressao(), 0);
    EXPECT_EQ(s.larguraBobina(), 290);
    EXPECT_EQ(s.text(Key::CODESTABELECIMENTO), "1");
    EXPECT_EQ(s.integer(Key::SSLLib), 2);
    EXPECT_EQ(s.integer(Key::CryptLib), 2);
    EXPECT_EQ(s.integer(Key::HttpLib), 1);
    EXPECT_EQ(s.integer(Key::XmlSignLib), 3);
    EXPECT_EQ(s.integer(Key::SSLType), 4);
    EXPECT_EQ(s.aguardar(), 5000);
    EXPECT_EQ(s.tentativas(), 10);
    EXPECT_EQ(s.intervalo(), 3000);
    EXPECT_EQ(s.timeOut(), 60000);
    EXPECT_TRUE(s.flag(Key::RetirarAcentos));
    EXPECT_FALSE(s.nfeEnabled());
    EXPECT_FALSE(s.nfceEnabled());
    EXPECT_FALSE(s.testMode());
    EXPECT_EQ(s.multPag(), "S");
    EXPECT_EQ(s.text(Key::CnpjSoft), kCnpjSoftPadrao);
    EXPECT_EQ(s.folder(Key::PathSalvarNFe), f.home() / "Notas" / "NFe" / "Emitidas");
    EXPECT_EQ(s.folder(Key::PathEventoNFCe), f.home() / "Notas" / "NFCe" / "Eventos");
#ifdef _WIN32
    EXPECT_EQ(s.folder(Key::PastaInput), std::filesystem::path("C:/Integrador/Input/"));
    EXPECT_EQ(s.folder(Key::PastaOutput), std::filesystem::path("C:/Integrador/Output"));
#else
    EXPECT_EQ(s.folder(Key::PastaInput), f.home() / "Integrador" / "Input");
    EXPECT_EQ(s.folder(Key::PastaOutput), f.home() / "Integrador" / "Output");
#endif
    EXPECT_FALSE(std::filesystem::exists(f.ini())); // loading writes nothing
}

TEST(Settings, ReadsEachKindOfValueWithItsFallback) {
    Fixture f;
    writeFile(f.ini(), "[configuracoes]\r\n"
                       "AMBIENTE=1\r\n"
                       "ModeloImp=0x1\r\n"
                       "RegTributario=abc\r\n"
                       "edtLarguraBobina=302mm\r\n"
                       "Impressao=-1\r\n"
                       "[Geral]\r\n"
                       "cbNFe=7\r\n"
                       "cbNFCe=talvez\r\n"
                       "RetirarAcentos=0\r\n"
                       "edtcodtoken=000001\r\n"
                       "edtSeqNfce=$10\r\n"
                       "[WebService]\r\n"
                       "Aguardar=abc\r\n"
                       "Tentativas=3\r\n"
                       "[POS]\r\n"
                       "MULTPAG=1\r\n"
                       "lixo\r\n");
    const auto s = Settings::load(f.home(), &f.box);
    EXPECT_EQ(s.ambiente(), 1);
    EXPECT_EQ(s.modeloImp(), 1);     // hexadecimal
    EXPECT_EQ(s.regTributario(), 0); // not an integer: default
    EXPECT_EQ(s.larguraBobina(), 290);
    EXPECT_EQ(s.impressao(), -1);  // nothing selected
    EXPECT_TRUE(s.nfeEnabled());   // any integer but 0
    EXPECT_FALSE(s.nfceEnabled()); // not an integer: default off
    EXPECT_FALSE(s.flag(Key::RetirarAcentos));
    EXPECT_EQ(s.text(Key::edtCodToken), "000001");
    EXPECT_EQ(s.integer(Key::edtSeqNfce), 16);
    EXPECT_EQ(s.aguardar(), 5); // the old reader's own fallback for this key
    EXPECT_EQ(s.tentativas(), 3);
    EXPECT_EQ(s.multPag(), "N");
    EXPECT_EQ(s.controleAntifraude(), "S");
}

TEST(Settings, SaveWritesOwnedKeysAndKeepsTheRest) {
    Fixture f;
    writeFile(f.ini(), "[CONTROLEMFE]\r\nNumeroSessao=000042\r\n"
                       "[Integrador]\r\nPastaInput=/mnt/integrador/in\r\n"
                       "[Email]\r\nedtPorta=465\r\n"
                       "[Geral]\r\nEDTCODTOKEN=9\r\nMinhaChave=fica\r\n");
    auto s = Settings::load(f.home(), &f.box);
    s.set(Key::CnpjContribuite, "12.345.678/0001-95");
    s.set(Key::edtToken, "tok-123");
    s.set(Key::edtCodToken, "000001");
    s.setInteger(Key::MULTPAG, 1);
    s.setFlag(Key::cbNFCe, true);
    ASSERT_TRUE(s.save(f.box));

    const std::string text = readFile(f.ini());
    EXPECT_TRUE(
        text.starts_with("[CONTROLEMFE]\r\nNumeroSessao=000042\r\n[Integrador]\r\nPastaInput=/mnt/integrador/in\r\n"
                         "[Email]\r\nedtPorta=465\r\n[Geral]\r\nEDTCODTOKEN=000001\r\nMinhaChave=fica\r\n"))
        << text;
    EXPECT_NE(text.find("CnpjContribuite=12345678000195\r\n"), std::string::npos);
    EXPECT_NE(text.find("MULTPAG=1\r\n"), std::string::npos);
    EXPECT_EQ(text.find("tok-123"), std::string::npos);     // the token is not in clear
    EXPECT_EQ(text.find("PastaOutput"), std::string::npos); // nobody's keys are not added
    EXPECT_EQ(text.find("edtServidor"), std::string::npos); // nor the mailing window's

    const auto back = Settings::load(f.home(), &f.box);
    EXPECT_EQ(back.drvToken(), "tok-123");
    EXPECT_EQ(back.multPag(), "N");
    EXPECT_TRUE(back.nfceEnabled());
    EXPECT_EQ(back.text(Key::CnpjContribuite), "12345678000195");
    EXPECT_EQ(back.folder(Key::PastaInput), "/mnt/integrador/in");
    EXPECT_EQ(back.text(Key::edtPorta), "465");
    const auto ini = IniFile::load(f.ini());
    EXPECT_EQ(ini->read("Geral", "MinhaChave"), "fica");
    EXPECT_TRUE(ini->read("Configuracoes", "edtToken")->starts_with("enc:v1:"));
}

TEST(Settings, SecretsInPlainTextStillLoadAndForeignOnesReadEmpty) {
    Fixture f;
    auto other = SecretBox::open(f.dir / "outra.key").value();
    writeFile(f.ini(), "[Configuracoes]\r\nedtToken=plain-token\r\n"
                       "[Certificado]\r\nSenha=" +
                           other.seal("senha") + "\r\n");
    const auto s = Settings::load(f.home(), &f.box);
    EXPECT_EQ(s.drvToken(), "plain-token");
    EXPECT_EQ(s.text(Key::Senha), "");
    EXPECT_EQ(s.unreadableSecrets(), std::vector<Key>{Key::Senha});
    EXPECT_EQ(s.shownText(Key::edtToken), "***");
    EXPECT_EQ(s.shownText(Key::Senha), "***"); // it is still there, only not readable here

    // Saving on this machine keeps the other machine's value as stored, until a new one is set.
    ASSERT_TRUE(s.save(f.box));
    EXPECT_EQ(other.unseal(*IniFile::load(f.ini())->read("Certificado", "Senha")), "senha");
    auto changed = Settings::load(f.home(), &f.box);
    changed.set(Key::Senha, "nova");
    ASSERT_TRUE(changed.save(f.box));
    EXPECT_EQ(Settings::load(f.home(), &f.box).text(Key::Senha), "nova");
}

TEST(Settings, ANewValueTakesTheForeignSecretsPlaceAndAnEmptyOneKeepsIt) {
    Fixture f;
    auto other = SecretBox::open(f.dir / "outra.key").value();
    const std::string sealed = other.seal("senha-antiga");
    writeFile(f.ini(), "[Email]\r\nedtPassword=" + sealed + "\r\n[Certificado]\r\nSenha=" + sealed + "\r\n");
    auto s = Settings::load(f.home(), &f.box);
    ASSERT_EQ(s.unreadableSecrets(), (std::vector<Key>{Key::Senha, Key::edtPassword}));

    // Emptied again (a screen that sends every field): still the stored value, still unreadable.
    s.set(Key::Senha, "");
    EXPECT_EQ(s.unreadableSecrets(), (std::vector<Key>{Key::Senha, Key::edtPassword}));
    EXPECT_EQ(s.shownText(Key::Senha), "***");
    // Typed anew: readable, and only that key.
    s.set(Key::edtPassword, "senha-nova");
    EXPECT_EQ(s.unreadableSecrets(), std::vector<Key>{Key::Senha});
    EXPECT_EQ(s.text(Key::edtPassword), "senha-nova");

    ASSERT_TRUE(s.save(f.box));
    ASSERT_TRUE(s.saveMail(f.box));
    const auto ini = IniFile::load(f.ini());
    EXPECT_EQ(ini->read("Certificado", "Senha"), sealed);
    EXPECT_EQ(f.box.unseal(*ini->read("Email", "edtPassword")), "senha-nova");
    const auto back = Settings::load(f.home(), &f.box);
    EXPECT_EQ(back.unreadableSecrets(), std::vector<Key>{Key::Senha});
    EXPECT_EQ(back.text(Key::edtPassword), "senha-nova");
}

// saveMail() writes the mail keys and leaves other sections out, so on a fresh install the file
// gets no [Geral]. The password is sealed here as well.
TEST(Settings, MailKeysAreWrittenOnlyByTheMailSave) {
    Fixture f;
    auto s = Settings::load(f.home(), &f.box);
    s.set(Key::edtPassword, "smtp-senha");
    s.set(Key::edtContador, "contador@example.com");
    ASSERT_TRUE(s.saveMail(f.box));
    const std::string text = readFile(f.ini());
    EXPECT_NE(text.find("[Email]"), std::string::npos);
    EXPECT_EQ(text.find("smtp-senha"), std::string::npos);
    EXPECT_EQ(text.find("[Geral]"), std::string::npos);
    EXPECT_EQ(Settings::load(f.home(), &f.box).text(Key::edtPassword), "smtp-senha");
}

TEST(Settings, KeyTableIsInEnumOrderAndNamesAreUniquePerSection) {
    const auto table = keyTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(table[i].name);
        EXPECT_EQ(static_cast<std::size_t>(table[i].key), i);
        for (std::size_t j = i + 1; j < table.size(); ++j) {
            EXPECT_FALSE(equalsNoCase(table[i].section, table[j].section) &&
                         equalsNoCase(table[i].name, table[j].name));
        }
        if (table[i].type == KeyType::Index && !table[i].items.empty()) {
            const auto d = parseSettingInteger(table[i].defaultText);
            ASSERT_TRUE(d);
            EXPECT_LT(static_cast<std::size_t>(*d), table[i].items.size());
        }
    }
}

TEST(Settings, IntegerTextsAsTheSettingsReadThem) {
    EXPECT_EQ(parseSettingInteger("42"), 42);
    EXPECT_EQ(parseSettingInteger(" -7 "), -7);
    EXPECT_EQ(parseSettingInteger("0x1F"), 31);
    EXPECT_EQ(parseSettingInteger("$ff"), 255);
    // The sign comes before the prefix, so -0x10 is -16 while 0x-1 is refused below.
    EXPECT_EQ(parseSettingInteger("-0x10"), -16);
    // Refused texts give nullopt, never a partial number: a bare prefix, a fraction, a double sign
    // and a value beyond 32 bits.
    for (const char* bad : {"", "abc", "0x", "1.5", "99999999999", "--1", "0x-1"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(parseSettingInteger(bad), std::nullopt);
    }
}
