// The period's archive: which files of the document folders belong to a period, where they go in
// the archive, and the ZIP written with libzip.
#include "mail/ArquivoXml.h"
#include "config/ProgramFolder.h"
#include "config/Settings.h"

#include "support/MailFixtures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <set>

using namespace quillet;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

const std::string kHoje = "2026-01-10"; // the day the files were written, unless a test says otherwise

std::string key(int n) {
    std::string k = "3525110872321800018659900004019000" + std::to_string(1000000000 + n);
    return k.substr(0, 44);
}

struct Arquivo : ::testing::Test {
    Arquivo() { config::createFolderTree(home()); }
    fs::path home() const { return dir.path(); }
    fs::path autorizados() const { return config::resolvePath(home(), "xml/cfe/Autorizados"); }
    fs::path cancelados() const { return config::resolvePath(home(), "xml/cfe/Cancelados"); }
    fs::path pasta(config::Key k) const { return settings.folder(k); }

    std::set<std::string> names(const mail::ColetaPeriodo& c) const {
        std::set<std::string> out;
        for (const auto& d : c.documentos)
            out.insert(d.nome);
        return out;
    }

    test::TempDir dir;
    config::Settings settings = config::Settings::defaults(home());
    mail::Periodo novembro{2025y / 11 / 1, 2025y / 11 / 30};
};

} // namespace

TEST_F(Arquivo, ADocumentBelongsToThePeriodByTheEmissionDateItCarries) {
    struct Case {
        const char* emitido;
        bool dentro;
    } cases[] = {
        {"2025-11-01", true},  {"2025-11-30", true},  {"2025-12-01", false},
        {"2025-10-31", false}, {"2024-11-15", false}, {"2026-11-30", false},
    };
    std::set<std::string> expected;
    int n = 0;
    for (const Case& c : cases) {
        const std::string file = key(++n) + ".xml";
        // Written today, outside the period: only the date inside decides.
        test::putFile(autorizados() / file, test::cfeXml(c.emitido, key(n)), kHoje);
        if (c.dentro) expected.insert("CFe/" + file);
    }
    // Copied or touched within the period, but issued outside it.
    test::putFile(autorizados() / (key(50) + ".xml"), test::cfeXml("2025-12-02", key(50)), "2025-11-20");
    const auto coleta = mail::coletarDocumentos(settings, novembro);
    EXPECT_EQ(names(coleta), expected);
    for (const auto& d : coleta.documentos)
        EXPECT_FALSE(d.pelaModificacao) << d.nome;
}

TEST_F(Arquivo, AFileThatCannotBeReadBelongsByItsModificationDay) {
    test::putFile(autorizados() / "cortado-dentro.xml", "<CFe><infCFe><ide><dEmi>2025", "2025-11-30");
    test::putFile(autorizados() / "cortado-fora.xml", "<CFe><infCFe><ide><dEmi>2025", "2025-12-01");
    test::putFile(pasta(config::Key::PathSalvarNFe) / "sem-data.xml", test::nfeProcXml("ontem", "55", "100", key(1)),
                  "2025-11-02");
    const auto coleta = mail::coletarDocumentos(settings, novembro);
    EXPECT_EQ(names(coleta), (std::set<std::string>{"CFe/cortado-dentro.xml", "NFe/sem-data.xml"}));
    for (const auto& d : coleta.documentos)
        EXPECT_TRUE(d.pelaModificacao) << d.nome;
}

TEST_F(Arquivo, EveryKindGoesToItsFolderAndOnlyAuthorizedDocumentsAreTaken) {
    using config::Key;
    const std::map<std::string, fs::path> taken = {
        {"CFe/" + key(1) + ".xml",
         test::putFile(autorizados() / (key(1) + ".xml"), test::cfeXml("2025-11-05", key(1)), kHoje)},
        // Cancelled in November, a sale of October: the cancellation's own date counts.
        {"CFe/CFe" + key(2) + ".xml", test::putFile(cancelados() / ("CFe" + key(2) + ".xml"),
                                                    test::cfeCancXml("2025-11-03", "2025-10-31", key(2)), kHoje)},
        {"NFCe/" + key(3) + "-nfe.xml", test::putFile(pasta(Key::PathSalvarNFCe) / (key(3) + "-nfe.xml"),
                                                      test::nfeProcXml("2025-11-10", "65", "100", key(3)), kHoje)},
        {"NFe/" + key(4) + "-nfe.xml", test::putFile(pasta(Key::PathSalvarNFe) / (key(4) + "-nfe.xml"),
                                                     test::nfeProcXml("2025-11-11", "55", "100", key(4)), kHoje)},
        // Authorized with alerts (120) is authorized.
        {"NFCe/" + key(11) + "-nfe.xml", test::putFile(pasta(Key::PathSalvarNFCe) / (key(11) + "-nfe.xml"),
                                                       test::nfeProcXml("2025-11-13", "65", "120", key(11)), kHoje)},
        // Denied use: processed, its number is spent, the accountant needs it too.
        {"NFe/" + key(5) + "-nfe.xml", test::putFile(pasta(Key::PathSalvarNFe) / (key(5) + "-nfe.xml"),
                                                     test::nfeProcXml("2025-11-12", "55", "302", key(5)), kHoje)},
        {"Eventos/" + key(3) + "-procEventoNFe.xml",
         test::putFile(pasta(Key::PathEventoNFCe) / (key(3) + "-procEventoNFe.xml"),
                       test::procEventoXml("2025-11-10", "135", key(3)), kHoje)},
        {"Eventos/" + key(4) + "-procEventoNFe.xml",
         test::putFile(pasta(Key::PathEvento) / (key(4) + "-procEventoNFe.xml"),
                       test::procEventoXml("2025-11-29", "135", key(4)), kHoje)},
        {"CFe/" + key(6) + ".XML",
         test::putFile(autorizados() / (key(6) + ".XML"), test::cfeXml("2025-11-06", key(6)), kHoje)},
    };
    // Left out: not authorized, not registered, not a document, not XML, in a sub-folder.
    test::putFile(pasta(Key::PathSalvarNFCe) / (key(7) + "-nfe.xml"), test::nfeSemProtocoloXml("2025-11-15", key(7)),
                  "2025-11-15");
    test::putFile(pasta(Key::PathSalvarNFCe) / (key(8) + "-nfe.xml"),
                  test::nfeProcXml("2025-11-15", "65", "539", key(8)), "2025-11-15");
    test::putFile(pasta(Key::PathEvento) / "rejeitado.xml", test::procEventoXml("2025-11-15", "573", key(4)),
                  "2025-11-15");
    test::putFile(pasta(Key::PathEvento) / "1-ped-eve.xml", "<envEvento versao=\"1.00\"><idLote>1</idLote></envEvento>",
                  "2025-11-15");
    test::putFile(autorizados() / (key(9) + ".txt"), test::cfeXml("2025-11-05", key(9)), "2025-11-05");
    test::putFile(autorizados() / "antigos" / (key(10) + ".xml"), test::cfeXml("2025-11-05", key(10)), "2025-11-05");

    const auto made = mail::gerarArquivoPeriodo(settings, novembro, 2026y / 1 / 10);
    ASSERT_TRUE(made) << made.error();
    ASSERT_TRUE(made->zip);
    EXPECT_EQ(*made->zip, config::resolvePath(home(), "tmp") / "XMLs-26_01_10.Zip");
    std::map<std::string, std::string> expected;
    for (const auto& [name, file] : taken)
        expected[name] = test::readFile(file);
    EXPECT_EQ(test::readZip(*made->zip), expected);

    std::set<std::string> ignored;
    for (const auto& i : made->coleta.ignorados) {
        ignored.insert(i.origem.filename().string());
        EXPECT_FALSE(i.motivo.empty());
    }
    EXPECT_EQ(ignored,
              (std::set<std::string>{key(7) + "-nfe.xml", key(8) + "-nfe.xml", "rejeitado.xml", "1-ped-eve.xml"}));
}

TEST_F(Arquivo, AnEmptyPeriodMakesNoArchiveAndRemovesTodaysOldOne) {
    const fs::path old = mail::caminhoDoArquivo(home(), 2026y / 1 / 10);
    test::writeFile(old, "arquivo de outra captura");
    test::putFile(autorizados() / (key(1) + ".xml"), test::cfeXml("2025-12-05", key(1)), kHoje);
    const auto made = mail::gerarArquivoPeriodo(settings, novembro, 2026y / 1 / 10);
    ASSERT_TRUE(made) << made.error();
    EXPECT_FALSE(made->zip);
    EXPECT_TRUE(made->coleta.documentos.empty());
    EXPECT_FALSE(fs::exists(old));
}

TEST_F(Arquivo, AFolderNamedTwiceIsSearchedOnceAndClashingNamesAreAllKept) {
    using config::Key;
    settings.set(Key::PathEvento, pasta(Key::PathEventoNFCe).string());
    test::putFile(pasta(Key::PathEventoNFCe) / "evento.xml", test::procEventoXml("2025-11-10", "135", key(1)), kHoje);
    // The same name in another folder: a different event, and a plain copy of the first.
    test::putFile(pasta(Key::PathCanNFe) / "evento.xml", test::procEventoXml("2025-11-11", "135", key(2)), kHoje);
    test::putFile(pasta(Key::PathCanNFCe) / "evento.xml", test::procEventoXml("2025-11-10", "135", key(1)), kHoje);
    const auto coleta = mail::coletarDocumentos(settings, novembro);
    EXPECT_EQ(names(coleta), (std::set<std::string>{"Eventos/evento.xml", "Eventos/evento-2.xml"}));
}

TEST_F(Arquivo, EmptyFolderSettingsAreSearchedWhereTheWorkflowsWriteNotInTheProgramFolder) {
    using config::Key;
    for (Key k : {Key::PathSalvarNFCe, Key::PathSalvarNFe, Key::PathEventoNFCe, Key::PathEvento, Key::PathCanNFCe,
                  Key::PathCanNFe})
        settings.set(k, "");
    // The default save folders; the events fall back to them.
    const fs::path nfce = home() / "Notas/NFCe/Emitidas", nfe = home() / "Notas/NFe/Emitidas";
    test::putFile(nfce / (key(1) + "-nfe.xml"), test::nfeProcXml("2025-11-10", "65", "100", key(1)), kHoje);
    test::putFile(nfce / ("110111" + key(1) + "01-procEventoNFe.xml"), test::procEventoXml("2025-11-11", "135", key(1)),
                  kHoje);
    test::putFile(nfe / (key(2) + "-nfe.xml"), test::nfeProcXml("2025-11-12", "55", "100", key(2)), kHoje);
    test::putFile(nfe / ("110111" + key(2) + "01-procEventoNFe.xml"), test::procEventoXml("2025-11-13", "135", key(2)),
                  kHoje);
    // A copy left in the program folder itself is nobody's document folder.
    test::putFile(home() / (key(3) + "-nfe.xml"), test::nfeProcXml("2025-11-14", "65", "100", key(3)), kHoje);

    const auto coleta = mail::coletarDocumentos(settings, novembro);
    EXPECT_EQ(names(coleta), (std::set<std::string>{
                                 "NFCe/" + key(1) + "-nfe.xml",
                                 "Eventos/110111" + key(1) + "01-procEventoNFe.xml",
                                 "NFe/" + key(2) + "-nfe.xml",
                                 "Eventos/110111" + key(2) + "01-procEventoNFe.xml",
                             }));
    for (const auto& p : mail::pastasDocumentos(settings))
        EXPECT_NE(fs::weakly_canonical(p.pasta), fs::weakly_canonical(home())) << p.pasta;
}
