/*
 * Checks that an atomic write leaves either the complete old file or the complete new one. A hook
 * that runs between writing the temporary file and renaming it lets the tests interrupt the write
 * at its most delicate point, by an exception or by ending the process. The hook is shared by the
 * whole process, so a test that sets it must clear it.
 */
#include "base/AtomicFile.h"

#include "support/TempDir.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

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
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The hook is set in the child's copy of memory only. _exit skips destructors, so the
        // child does not delete the TempDir that the parent still reads.
        base::setBeforeRenameHookForTesting([](const std::filesystem::path&) { ::_exit(9); });
        (void)base::writeFileAtomically(path, std::string(1 << 20, 'x'));
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    // Status 9 proves that the hook ran; 0 would mean that the write finished without reaching it.
    ASSERT_EQ(WEXITSTATUS(status), 9);
    EXPECT_EQ(test::readFile(path), "[Geral]\r\ncbNFe=1\r\n");
}

TEST(AtomicFile, ReportsAFolderThatDoesNotExist) {
    TempDir dir;
    const auto r = base::writeFileAtomically(dir / "nao-existe" / "CFe.ini", "x");
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find("nao-existe"), std::string::npos);
}
