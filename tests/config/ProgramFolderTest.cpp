#include "config/ProgramFolder.h"
#include "config/IniFile.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace quillet::config;
using quillet::test::TempDir;
namespace fs = std::filesystem;

TEST(ProgramFolder, CreatesTheWholeTreeOnceAndLeavesExistingFoldersAlone) {
    TempDir dir;
    createFolderTree(dir.path());
    EXPECT_EQ(folderTree().size(), 19u);
    for (auto folder : folderTree())
        EXPECT_TRUE(fs::is_directory(dir / folder)) << folder;

    quillet::test::writeFile(dir / "Vendas" / "1234.ini", "[Venda]\r\nStatus=0\r\n");
    const auto before = fs::last_write_time(dir / "Vendas");
    createFolderTree(dir.path());
    EXPECT_EQ(fs::last_write_time(dir / "Vendas"), before);
    EXPECT_TRUE(fs::exists(dir / "Vendas" / "1234.ini"));
}

TEST(ProgramFolder, NamesThatDifferOnlyInCaseReachTheSameFolder) {
    TempDir dir;
    fs::create_directories(dir / "XML" / "CFE" / "Pagamentos"); // an older install's spelling
    createFolderTree(dir.path());
    // Reused, not duplicated (listed, since a file system that ignores case finds "xml" anyway).
    std::vector<std::string> nomes;
    for (const auto& e : fs::directory_iterator(dir.path()))
        if (equalsNoCase(e.path().filename().string(), "xml")) nomes.push_back(e.path().filename().string());
    EXPECT_EQ(nomes, std::vector<std::string>{"XML"});
    EXPECT_TRUE(fs::is_directory(dir / "XML" / "CFE" / "Autorizados"));
    EXPECT_EQ(resolvePath(dir.path(), "xml\\cfe\\pagamentos"), dir / "XML" / "CFE" / "Pagamentos");
    EXPECT_EQ(resolvePath(dir.path(), "XML/cfe/Status"), dir / "XML" / "CFE" / "Status");

    quillet::test::writeFile(dir / "Log.txt", "x");
    EXPECT_EQ(resolvePath(dir.path(), "log.txt"), dir / "Log.txt");
    // Missing parts keep the spelling asked for.
    EXPECT_EQ(resolvePath(dir.path(), "Vendas\\NfCe12.ini"), dir / "Vendas" / "NfCe12.ini");
}

TEST(ProgramFolder, ExplicitHomeWinsAndIsCreated) {
    TempDir dir;
    // The folder given explicitly does not exist yet; it is used instead of the program's own
    // location and created on the way.
    const auto home = resolveProgramFolder(dir / "casa", "/usr/bin/quilletd");
    ASSERT_TRUE(home);
    EXPECT_EQ(*home, dir / "casa");
    EXPECT_TRUE(fs::is_directory(*home));
}

TEST(ProgramFolder, LeftoverTemporariesOfInterruptedWritesAreRemoved) {
    quillet::test::TempDir dir;
    quillet::config::createFolderTree(dir.path());
    quillet::test::writeFile(dir / ".CFe.ini.a1B2c3", "meia gravação");
    quillet::test::writeFile(dir / "Vendas/.1234.ini.XyZ789", "meia gravação");
    quillet::test::writeFile(dir / "Vendas/1234.ini", "[Venda]\r\n");
    quillet::test::writeFile(dir / ".gitignore", "*");
    quillet::test::writeFile(dir / "Integrador/Input/.EnviarVenda1.xml.abcdef", "x");
    // Folders outside the tree that are written atomically too: the outbox, the NFC-e offline
    // queue, the daemon's PDFs.
    const char* fora[] = {"ResultadosPendentes/.000000000001-1234.txt.Qw3rTy",
                          "Notas/NFCe/Contingencia/.20260101120000-1234.xml.a1b2c3", "pdf/.chave.pdf.zz99ZZ"};
    for (const char* f : fora)
        quillet::test::writeFile(dir / f, "meia gravação");
    quillet::test::writeFile(dir / "ResultadosPendentes/000000000001-1234.txt", "1234\n;0;;;;x");
    EXPECT_EQ(quillet::config::removeLeftoverTemporaries(dir.path(), {dir / "Integrador/Input"}), 6u);
    EXPECT_TRUE(std::filesystem::exists(dir / "Vendas/1234.ini"));
    EXPECT_TRUE(std::filesystem::exists(dir / "ResultadosPendentes/000000000001-1234.txt"));
    EXPECT_TRUE(std::filesystem::exists(dir / ".gitignore"));
    EXPECT_FALSE(std::filesystem::exists(dir / "Vendas/.1234.ini.XyZ789"));
    for (const char* f : fora)
        EXPECT_FALSE(std::filesystem::exists(dir / f)) << f;
}
