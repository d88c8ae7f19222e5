#include "engine/Outbox.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace quillet;

TEST(Outbox, KeepsLinesInOrderByteForByteAndForgetsThemOncePosted) {
    test::TempDir dir;
    engine::Outbox outbox(dir.path());
    EXPECT_TRUE(outbox.vazia());
    const std::string xml = "1;0;3515;<?xml version=\"1.0\"?>\r\n<CFe>ação</CFe>\r\n;;Emitido com Sucesso";
    ASSERT_TRUE(outbox.guardar(1234, xml));
    ASSERT_TRUE(outbox.guardar(77, ";0;;;;Erro no Cancelamento"));
    ASSERT_TRUE(outbox.guardar(1234, ";0;;;;Reimpresso com Sucesso"));

    // A second outbox over the same folder (a restart) sees the same lines, oldest first.
    engine::Outbox depois(dir.path());
    auto pendentes = depois.pendentes();
    ASSERT_EQ(pendentes.size(), 3u);
    EXPECT_EQ(pendentes[0].venda, 1234);
    EXPECT_EQ(pendentes[0].linha, xml);
    EXPECT_EQ(pendentes[1].venda, 77);
    EXPECT_EQ(pendentes[2].linha, ";0;;;;Reimpresso com Sucesso");

    depois.enviada(pendentes[0]);
    pendentes = depois.pendentes();
    ASSERT_EQ(pendentes.size(), 2u);
    EXPECT_EQ(pendentes[0].venda, 77);
    // The same line for the same sale is kept once.
    ASSERT_TRUE(depois.guardar(77, ";0;;;;Erro no Cancelamento"));
    EXPECT_EQ(depois.pendentes().size(), 2u);
    // A new line still goes behind the ones waiting.
    ASSERT_TRUE(depois.guardar(5, "x"));
    EXPECT_EQ(depois.pendentes().back().venda, 5);
}

TEST(Outbox, FilesItCannotReadStayForAPersonAndAreSkipped) {
    test::TempDir dir;
    engine::Outbox outbox(dir.path());
    ASSERT_TRUE(outbox.guardar(1, "a"));
    test::writeFile(outbox.pasta() / "000000000000-9.txt", "sem número de venda");
    test::writeFile(outbox.pasta() / "leia-me.txt", "9\nnão é uma linha guardada");
    const auto pendentes = outbox.pendentes();
    ASSERT_EQ(pendentes.size(), 1u);
    EXPECT_EQ(pendentes[0].linha, "a");
    EXPECT_TRUE(std::filesystem::exists(outbox.pasta() / "000000000000-9.txt"));
}
