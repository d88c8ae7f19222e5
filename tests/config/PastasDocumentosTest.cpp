// Where the NFC-e and NF-e and their events are kept, for the workflows, the web services and the
// accountant's archive alike.
#include "config/PastasDocumentos.h"
#include "config/ProgramFolder.h"
#include "config/Settings.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace quillet::config;
namespace fs = std::filesystem;

TEST(PastasDocumentos, EmptySettingsFallBackAndRelativeOnesLiveUnderTheProgramFolder) {
    quillet::test::TempDir dir;
    const fs::path home = dir.path();
    createFolderTree(home);
    fs::create_directories(home / "DOCS");
    Settings s = Settings::defaults(home);
    EXPECT_EQ(pastaDosXml(s, 65), home / "Notas/NFCe/Emitidas"); // defaults
    EXPECT_EQ(pastaDosEventos(s, 55), home / "Notas/NFe/Eventos");

    // A folder named from the root: on Windows only a drive makes a path absolute.
#ifdef _WIN32
#define kFora "C:/srv/"
#else
#define kFora "/srv/"
#endif
    struct Case {
        const char* salvar; // PathSalvarNFCe and PathSalvarNFe
        const char* evento; // PathEventoNFCe and PathEvento
        fs::path xml65, eventos65, xml55, eventos55;
    } cases[] = {
        {"", "", home / "Notas/NFCe/Emitidas", home / "Notas/NFCe/Emitidas", home / "Notas/NFe/Emitidas",
         home / "Notas/NFe/Emitidas"},
        // Not the process's working folder: the program folder, matching an existing folder's case.
        {"docs", "", home / "DOCS", home / "DOCS", home / "DOCS", home / "DOCS"},
        {"", kFora "eventos", home / "Notas/NFCe/Emitidas", kFora "eventos", home / "Notas/NFe/Emitidas",
         kFora "eventos"},
        {kFora "notas", "docs\\eventos", kFora "notas", home / "DOCS/eventos", kFora "notas", home / "DOCS/eventos"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.salvar) + " | " + c.evento);
        for (Key k : {Key::PathSalvarNFCe, Key::PathSalvarNFe})
            s.set(k, c.salvar);
        for (Key k : {Key::PathEventoNFCe, Key::PathEvento})
            s.set(k, c.evento);
        EXPECT_EQ(pastaDosXml(s, 65), c.xml65);
        EXPECT_EQ(pastaDosEventos(s, 65), c.eventos65);
        EXPECT_EQ(pastaDosXml(s, 55), c.xml55);
        EXPECT_EQ(pastaDosEventos(s, 55), c.eventos55);
    }
    s.set(Key::PathCanNFe, "");
    EXPECT_EQ(pastaConfigurada(s, Key::PathCanNFe), std::nullopt);
}
