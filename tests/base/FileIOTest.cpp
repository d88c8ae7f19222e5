#include "base/FileIO.h"
#include "base/Sistema.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace quillet::base;

namespace {

fs::path pastaTemporaria() {
    const fs::path p =
        fs::temp_directory_path() / ("quillet-fileio-" + std::to_string(quillet::base::so::idDoProcesso()));
    fs::create_directories(p);
    return p;
}

} // namespace

TEST(FileIO, ReplacesFileAndLeavesNoTemporaryBehind) {
    const fs::path pasta = pastaTemporaria();
    const fs::path arquivo = pasta / "a.xml";
    // The length is given because a plain literal would end at the NUL, after 8 of the 14 bytes.
    writeFileAtomic(arquivo, std::string("primeiro\0bytes", 14));
    writeFileAtomic(arquivo, "segundo");
    EXPECT_EQ(readFileBytes(arquivo), "segundo");
    EXPECT_EQ(std::distance(fs::directory_iterator(pasta), fs::directory_iterator()), 1);
    fs::remove_all(pasta);
}

TEST(FileIO, ReportsMissingFilesAndFoldersInPortuguese) {
    const fs::path pasta = pastaTemporaria();
    try {
        (void)readFileBytes(pasta / "nao-existe.xml");
        FAIL() << "sem exceção";
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find("não foi possível abrir"), std::string::npos) << e.what();
    }
    EXPECT_THROW(writeFileAtomic(pasta / "sem-pasta" / "a.xml", "x"), FileError);
    fs::remove_all(pasta);
}

TEST(FileIO, DecodesUtf16WithoutDroppingBadUnits) {
    EXPECT_EQ(utf16ToUtf8(std::string("A\0\xE9\0", 4), false), "Aé");
    EXPECT_EQ(utf16ToUtf8(std::string("\0A\0\xE9", 4), true), "Aé");
    EXPECT_EQ(utf16ToUtf8(std::string("\x3D\xD8\x00\xDE", 4), false), "\xF0\x9F\x98\x80"); // U+1F600
    EXPECT_EQ(utf16ToUtf8(std::string("\x3D\xD8"
                                      "A",
                                      3),
                          false),
              "\xEF\xBF\xBD\xEF\xBF\xBD");
}
