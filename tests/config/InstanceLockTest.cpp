#include "config/InstanceLock.h"

#include "support/TempDir.h"

#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

using quillet::config::InstanceLock;

TEST(InstanceLock, OneProgramPerFolder) {
    quillet::test::TempDir dir;
    {
        InstanceLock first(dir.path());
        EXPECT_TRUE(first.held());
        InstanceLock second(dir.path());
        EXPECT_FALSE(second.held());
        EXPECT_EQ(second.holder().rfind("PID " + std::to_string(::getpid()) + " em ", 0), 0u) << second.holder();
    }
    EXPECT_TRUE(InstanceLock(dir.path()).held()); // released with the first

    // Another process holds it until it ends, however it ends.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        InstanceLock held(dir.path());
        (void)!::write(ready[1], held.held() ? "1" : "0", 1);
        ::pause();
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, '1');
    EXPECT_FALSE(InstanceLock(dir.path()).held());
    ::kill(other, SIGKILL); // a crash leaves the file behind, not the lock
    ::waitpid(other, nullptr, 0);
    EXPECT_TRUE(InstanceLock(dir.path()).held());

    // A lock file cut short (a power cut while it was written) does not keep anyone out.
    quillet::test::writeFile(dir / "quillet.lock", "");
    InstanceLock recovered(dir.path());
    EXPECT_TRUE(recovered.held());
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
}
