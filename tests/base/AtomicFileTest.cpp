#include "base/AtomicFile.h"

#include "base/Sistema.h"
#include "support/Processo.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace quillet;
using quillet::test::TempDir;

namespace {

std::size_t filesIn(const std::filesystem::path& folder) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

} // namespace

TEST(AtomicFile, ReplacesTheFileWhole) {
    TempDir dir;
    const auto path = dir / "CFe.ini";
    ASSERT_TRUE(base::writeFileAtomically(path, "old"));
    ASSERT_TRUE(base::writeFileAtomically(path, "new content"));
    EXPECT_EQ(test::readFile(path), "new content");
    EXPECT_EQ(filesIn(dir.path()), 1u); // no temporary file left behind
}

TEST(AtomicFile, FailureBeforeRenameKeepsTheOldFile) {
    TempDir dir;
    const auto path = dir / "CFe.ini";
    ASSERT_TRUE(base::writeFileAtomically(path, "old"));
    base::setBeforeRenameHookForTesting([](const std::filesystem::path&) { throw std::runtime_error("disco cheio"); });
    const auto r = base::writeFileAtomically(path, "new");
    // Cleared before the first ASSERT, which could leave the test early and let the hook break
    // later writes.
    base::setBeforeRenameHookForTesting(nullptr);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find("disco cheio"), std::string::npos);
    EXPECT_EQ(test::readFile(path), "old");
    EXPECT_EQ(filesIn(dir.path()), 1u);
}

TEST(AtomicFile, ProcessKilledBetweenWriteAndRenameLeavesTheOldFile) {
    TempDir dir;
    const auto path = dir / "CFe.ini";
    ASSERT_TRUE(base::writeFileAtomically(path, "[Geral]\r\ncbNFe=1\r\n"));
    const test::VariavelDoTeste arquivo("QUILLET_ARQUIVO_TESTE", base::so::utf8(path));
    ASSERT_EQ(test::executarEsteTeste("AtomicFileOutro.DISABLED_MorreAntesDeTrocar"), 9);
    EXPECT_EQ(test::readFile(path), "[Geral]\r\ncbNFe=1\r\n");
}

// The other process of the test above: dies between writing the new content and putting it in
// place.
TEST(AtomicFileOutro, DISABLED_MorreAntesDeTrocar) {
    const auto arquivo = base::so::variavel("QUILLET_ARQUIVO_TESTE");
    ASSERT_TRUE(arquivo);
    base::setBeforeRenameHookForTesting([](const std::filesystem::path&) { std::_Exit(9); });
    (void)base::writeFileAtomically(base::so::caminho(*arquivo), std::string(1 << 20, 'x'));
}

TEST(AtomicFile, ReportsAFolderThatDoesNotExist) {
    TempDir dir;
    const auto r = base::writeFileAtomically(dir / "nao-existe" / "CFe.ini", "x");
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find("nao-existe"), std::string::npos);
}
