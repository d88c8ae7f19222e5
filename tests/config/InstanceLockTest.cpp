#include "config/InstanceLock.h"

#include "base/Sistema.h"
#include "support/Processo.h"
#include "support/TempDir.h"

#ifndef _WIN32
#include <sys/mount.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <cstdlib>

using quillet::config::InstanceLock;

TEST(InstanceLock, OneProgramPerFolder) {
    quillet::test::TempDir dir;
    {
        InstanceLock first(dir.path());
        EXPECT_TRUE(first.held());
        InstanceLock second(dir.path());
        EXPECT_FALSE(second.held());
        EXPECT_EQ(second.holder().rfind("PID " + std::to_string(quillet::base::so::idDoProcesso()) + " em ", 0), 0u)
            << second.holder();
    }
    EXPECT_TRUE(InstanceLock(dir.path()).held()); // released with the first

    // Another process holds it until it ends, however it ends.
    {
        const quillet::test::VariavelDoTeste pasta("QUILLET_TRAVA_TESTE", quillet::base::so::utf8(dir.path()));
        quillet::test::OutroProcesso outro("InstanceLockOutro.DISABLED_TomaEQuebra", dir / "soltar");
        ASSERT_TRUE(quillet::test::esperarArquivo(dir / "pronto")) << "the other process did not take the lock";
        EXPECT_FALSE(InstanceLock(dir.path()).held());
        EXPECT_EQ(outro.terminar(), 9); // a crash leaves the file behind, not the lock
    }
    EXPECT_TRUE(InstanceLock(dir.path()).held());

    // A lock file cut short (a power cut while it was written) does not keep anyone out.
    quillet::test::writeFile(dir / "quillet.lock", "");
    InstanceLock recovered(dir.path());
    EXPECT_TRUE(recovered.held());
}

// The other process of the test above: takes the lock, says so, and when told ends as a crash does,
// with nothing let go by the program itself.
TEST(InstanceLockOutro, DISABLED_TomaEQuebra) {
    const auto pasta = quillet::base::so::variavel("QUILLET_TRAVA_TESTE");
    ASSERT_TRUE(pasta);
    const std::filesystem::path dir = quillet::base::so::caminho(*pasta);
    InstanceLock held(dir);
    ASSERT_TRUE(held.held()) << held.error();
    quillet::test::writeFile(dir / "pronto", "");
    ASSERT_TRUE(quillet::test::esperarArquivo(dir / "soltar", std::chrono::seconds(60)));
    std::_Exit(9);
}

// Deleting the lock file while a program runs must not let a second one in, and a folder the
// program cannot write is reported as such, not as "already running".
TEST(InstanceLock, HoldsWhenTheFileIsDeletedAndExplainsAReadOnlyFolder) {
    quillet::test::TempDir dir;
    InstanceLock first(dir.path());
    ASSERT_TRUE(first.held());
    std::filesystem::remove(dir / "quillet.lock");
    InstanceLock second(dir.path());
    EXPECT_FALSE(second.held());
    EXPECT_TRUE(second.heldByAnother());
    EXPECT_NE(second.error().find("já está em execução"), std::string::npos);

#ifdef _WIN32
    GTEST_SKIP() << "a folder's rights on Windows are its ACL, which Wine does not enforce: the read-only "
                    "folder is tested on Linux";
#else
    // Root writes into folders without the write permission, so there the folder becomes a
    // read-only file system of its own, as a program folder on a read-only mount would be.
    quillet::test::TempDir ro;
    const bool root = ::geteuid() == 0;
    if (root) {
        if (::mount("tmpfs", ro.path().c_str(), "tmpfs", MS_RDONLY, "size=64k") != 0)
            GTEST_SKIP() << "root writes into read-only folders and cannot mount one here";
    } else {
        std::filesystem::permissions(ro.path(),
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    }
    InstanceLock third(ro.path());
    EXPECT_FALSE(third.held());
    EXPECT_FALSE(third.heldByAnother());
    EXPECT_NE(third.error().find("precisa permitir gravação"), std::string::npos) << third.error();
    if (root)
        ::umount(ro.path().c_str());
    else
        std::filesystem::permissions(ro.path(), std::filesystem::perms::owner_all);
#endif
}
