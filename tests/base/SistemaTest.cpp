// What differs between Linux and Windows, tested on both: a durable replace under an open reader,
// the lock held by another process, a file rewritten in place seen as another, accented names.
#include "base/Sistema.h"
#include "base/AtomicFile.h"
#include "base/FileIO.h"
#include "support/Processo.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

using namespace quillet;
namespace so = base::so;
using namespace std::chrono_literals;

namespace {} // namespace

// A replacement lands whole while the program reads the file from another thread (a reader of a
// record or of CFe.ini): every replacement succeeds, and every read sees one version entire.
TEST(Sistema, ADurableReplaceUnderAnOpenReader) {
    test::TempDir dir;
    const auto arquivo = dir / "CFe.ini";
    const std::string recheio(100000, 'x');
    auto versao = [&](int i) { return "versao " + std::to_string(i) + "\n" + recheio; };
    ASSERT_TRUE(base::writeFileAtomically(arquivo, versao(0)));

    std::atomic<bool> fim{false};
    std::atomic<int> leituras{0};
    std::string errado;
    std::thread leitor([&] {
        while (!fim) {
            const auto lido = so::lerArquivo(arquivo);
            if (!lido) {
                errado = lido.error();
                return;
            }
            if (lido->size() < recheio.size() ||
                lido->compare(lido->size() - recheio.size(), recheio.size(), recheio) != 0 ||
                lido->rfind("versao ", 0) != 0) {
                errado = "leitura partida: " + lido->substr(0, 20);
                return;
            }
            ++leituras;
        }
    });
    constexpr int kVezes = 50;
    for (int i = 1; i <= kVezes; ++i) {
        const auto r = base::writeFileAtomically(arquivo, versao(i));
        ASSERT_TRUE(r) << r.error();
    }
    fim = true;
    leitor.join();
    EXPECT_EQ(errado, "");
    EXPECT_GT(leituras.load(), 0);
    EXPECT_EQ(base::readFileBytes(arquivo), versao(kVezes));
    // Nothing of the replacements is left beside it.
    std::size_t arquivos = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        (void)e;
        ++arquivos;
    }
    EXPECT_EQ(arquivos, 1u);
}

// A file rewritten in place, within the same second and at the same size, is another file to the
// waits that look for answers; so is one replaced under the same name.
TEST(Sistema, ARewrittenFileIsSeenAsChanged) {
    test::TempDir dir;
    const auto arquivo = dir / "resposta.xml";
    test::writeFile(arquivo, "primeira");
    const auto antes = so::identidade(arquivo);
    ASSERT_TRUE(antes);
    EXPECT_EQ(antes->tamanho, 8u);
    std::this_thread::sleep_for(20ms);
    {
        std::ofstream out(arquivo, std::ios::binary | std::ios::trunc);
        out << "segunda!";
    }
    const auto reescrito = so::identidade(arquivo);
    ASSERT_TRUE(reescrito);
    EXPECT_NE(*reescrito, *antes);
    ASSERT_TRUE(base::writeFileAtomically(arquivo, "terceira"));
    const auto substituido = so::identidade(arquivo);
    ASSERT_TRUE(substituido);
    EXPECT_NE(substituido->indice, reescrito->indice) << "another file under the same name";
    EXPECT_FALSE(so::identidade(dir.path())) << "a folder is no file";
    EXPECT_FALSE(so::identidade(dir / "nenhum"));
}

// Accented names mean the same file however they are reached: created from UTF-8 text, listed
// back as the same text.
TEST(Sistema, AccentedNamesSurviveTheRoundTrip) {
    test::TempDir dir;
    const std::string nome = "Métudo_Enviar-Erro-Venda-Ação ç.txt";
    const auto arquivo = dir.path() / so::caminho(nome);
    ASSERT_TRUE(base::writeFileAtomically(arquivo, "conteúdo"));
    bool achado = false;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        achado = achado || so::utf8(e.path().filename()) == nome;
    EXPECT_TRUE(achado);
    EXPECT_EQ(base::readFileBytes(so::caminho(so::utf8(arquivo))), "conteúdo");
    EXPECT_EQ(so::utf8(so::caminho("São Paulo/Pasta")), "São Paulo/Pasta");
}

// A file made only if absent: the second maker gets false, the first one's bytes stay.
TEST(Sistema, AnExclusiveFileIsMadeOnce) {
    test::TempDir dir;
    const auto chave = dir / "machine.key";
    const auto primeira = so::criarExclusivo(chave, "chave 1");
    ASSERT_TRUE(primeira) << primeira.error();
    EXPECT_TRUE(*primeira);
    const auto segunda = so::criarExclusivo(chave, "chave 2");
    ASSERT_TRUE(segunda);
    EXPECT_FALSE(*segunda);
    EXPECT_EQ(base::readFileBytes(chave), "chave 1");
    // What is protected opens again for this user, and a damaged text does not.
    const std::string protegido = so::proteger("segredo");
    EXPECT_EQ(so::desproteger(protegido).value_or(""), "segredo");
#ifdef _WIN32
    EXPECT_NE(protegido, "segredo");
    EXPECT_FALSE(so::desproteger("lixo"));
#endif
}

// The lock is one process's: while a second one holds it, this one cannot take it, and learns who
// has it; once the other ends, it can.
TEST(Sistema, TheLockIsHeldByAnotherProcess) {
    test::TempDir dir;
    const auto pronto = dir / "pronto";
    const auto soltar = dir / "soltar";
    const test::VariavelDoTeste pasta("QUILLET_TRAVA_TESTE", so::utf8(dir.path()));
    test::OutroProcesso outro("SistemaFilho.DISABLED_TomaATravaEEspera", soltar);
    ASSERT_TRUE(test::esperarArquivo(pronto)) << "the other process did not take the lock";
    {
        const so::Trava t = so::Trava::tomar(dir.path(), dir / "quillet.lock", "este");
        EXPECT_EQ(t.estado(), so::Trava::Estado::DeOutro) << t.erro();
        EXPECT_EQ(base::readFileBytes(dir / "quillet.lock"), "o outro") << "the holder can be read";
    }
    EXPECT_EQ(outro.terminar(), 0);
    const so::Trava t = so::Trava::tomar(dir.path(), dir / "quillet.lock", "este");
    EXPECT_EQ(t.estado(), so::Trava::Estado::Tomada) << t.erro();
    EXPECT_EQ(base::readFileBytes(dir / "quillet.lock"), "este");
}

// The other process of the test above: takes the lock of the folder it is given, says so, and
// holds it until told to let go.
TEST(SistemaFilho, DISABLED_TomaATravaEEspera) {
    const auto pasta = so::variavel("QUILLET_TRAVA_TESTE");
    ASSERT_TRUE(pasta);
    const std::filesystem::path dir = so::caminho(*pasta);
    const so::Trava t = so::Trava::tomar(dir, dir / "quillet.lock", "o outro");
    ASSERT_EQ(t.estado(), so::Trava::Estado::Tomada) << t.erro();
    test::writeFile(dir / "pronto", "");
    ASSERT_TRUE(test::esperarArquivo(dir / "soltar", 60s));
}

// Local time and its offset agree with each other and with UTC, whatever the zone.
TEST(Sistema, LocalTimeAndItsOffset) {
    const std::time_t agora = std::time(nullptr);
    const std::tm local = so::horaLocal(agora);
    const std::tm utc = so::horaUtc(agora);
    EXPECT_EQ(so::deHoraUtc(utc), agora);
    EXPECT_EQ(so::deHoraUtc(local) - agora, so::deslocamentoLocal(agora) * 60);
    EXPECT_FALSE(so::executavel().empty());
    EXPECT_TRUE(std::filesystem::exists(so::executavel()));
    EXPECT_NE(so::idDoProcesso(), 0);
}
