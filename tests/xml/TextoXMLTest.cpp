#include "xml/TextoXML.h"

#include <gtest/gtest.h>

#include <random>

using namespace quillet::xml;

TEST(FiltrarTextoXML, AppliesItsStepsInOrder) {
    struct Caso {
        const char* entrada;
        bool acentos, espacos;
        const char* quebra;
        const char* esperado;
    };
    const Caso casos[] = {
        {"Pão  &  Cia", true, true, "", "Pao &amp; Cia"},
        {"ÀÆÇÈËÌÏÐÑÒÖ×ØÙÜÝÞß", true, true, "", "AACEEIIDNOOx0UUYbB"},
        {"àæçèëìïðñòö÷øùüýþÿ", true, true, "", "aaceeiionoo/0uuyby"},
        {"a\tb€c", true, true, "", "a b c"},   // not printable ASCII after the mapping: blanks
        {"a\tb€c", false, true, "", "a\tb€c"}, // kept without accent removal
        {"日本", false, true, "", "??"},       // beyond Windows-1252
        {"a\x01"
         "b\x1F"
         "c",
         false, true, "", "a b c"}, // controls XML forbids, even with accents kept
        {"<\"'>", true, true, "", "&lt;&quot;&#39;&gt;"},
        {"a    b", true, false, "", "a    b"},
        {"a\r\nb\rc\nd", true, true, "", "abcd"},
        {"a\r\nb\rc\nd", true, true, ";", "a;b;c;d"},
        {"a \r\n b", true, true, " ", "a   b"}, // blanks collapse before line breaks are replaced
        {"  \r\n x \n ", true, true, "", "x"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.entrada);
        EXPECT_EQ(filtrarTextoXML(c.entrada, c.acentos, c.espacos, c.quebra), c.esperado);
    }
}

TEST(ReverterFiltroTextoXML, DecodesEachReferenceOnce) {
    struct Caso {
        const char* entrada;
        const char* esperado;
    };
    // One pass only: "&amp;lt;" gives "&lt;", not "<". References to zero and to the surrogate
    // D800 stay as text, and so does the decimal "&#233;", although "&#39;" is decoded. Inside
    // CDATA nothing is decoded, but the blanks at both ends go.
    const Caso casos[] = {
        {"A &amp;lt; B", "A &lt; B"},
        {"&lt;x&gt; &quot;y&quot; &#39;z&#39; &amp;", "<x> \"y\" 'z' &"},
        {"caf&#xE9;", "café"},
        {"&#x1F600;", "\xF0\x9F\x98\x80"},
        {"&#xZZ;", "ZZ"},
        {"&#x0;", "&#x0;"},
        {"&#xD800;", "&#xD800;"},
        {"a & b &#x41", "a & b &#x41"},
        {" <![CDATA[ a &amp; <b> ]]> ", "a &amp; <b>"},
        {"&#233;", "&#233;"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.entrada);
        EXPECT_EQ(reverterFiltroTextoXML(c.entrada), c.esperado);
    }
}

TEST(TextoXML, AdjustsStreetNumbersAndFindsText) {
    // Only a value made of digits, once trimmed, is filled to three places; "7A" and "S/N" pass
    // through, as does everything when the flag is false.
    EXPECT_EQ(executarAjusteTagNro(true, "5"), "005");
    EXPECT_EQ(executarAjusteTagNro(true, " 7 "), "007");
    EXPECT_EQ(executarAjusteTagNro(true, "12"), "012");
    EXPECT_EQ(executarAjusteTagNro(true, "1234"), "1234");
    EXPECT_EQ(executarAjusteTagNro(true, "S/N"), "S/N");
    EXPECT_EQ(executarAjusteTagNro(true, "7A"), "7A");
    EXPECT_EQ(executarAjusteTagNro(false, "5"), "5");

    // posLast counts from 1 and uses 0 for "not found": the last "ab" of "xabyab" starts at index
    // 4, hence 5. buscarSemCaixa counts from 0 and uses npos.
    EXPECT_EQ(posLast("ab", "xabyab"), 5u);
    EXPECT_EQ(posLast("zz", "xabyab"), 0u);
    EXPECT_EQ(buscarSemCaixa("xx<CNPJ>1", "<cnpj>"), 2u);
    EXPECT_EQ(buscarSemCaixa("xx<cnpj>1", "<CNPJ>", 3), std::string_view::npos);
    EXPECT_EQ(buscarSemCaixa("ab", "abc"), std::string_view::npos);
    EXPECT_EQ(escaparAtributo("a\"b<&'"), "a&quot;b&lt;&amp;&#39;");
    EXPECT_EQ(escaparAtributo("a\x02\tb"), "a \tb");
}

TEST(TextoXML, FastSearchesAgreeWithAPlainScan) {
    // Small alphabets make matches, near-misses and matches across 16-byte blocks frequent.
    std::mt19937 aleatorio(12345);
    const std::string alfabeto = "<>/aAb";
    auto sortear = [&](std::size_t n) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i)
            s.push_back(alfabeto[aleatorio() % alfabeto.size()]);
        return s;
    };
    for (int rodada = 0; rodada < 20000; ++rodada) {
        const std::string texto = sortear(aleatorio() % 80);
        const std::string agulha = sortear(1 + aleatorio() % 6);
        const std::size_t inicio = aleatorio() % (texto.size() + 2);
        ASSERT_EQ(buscar(texto, agulha, inicio), std::string_view(texto).find(agulha, inicio))
            << texto << " / " << agulha << " @" << inicio;

        std::size_t esperado = std::string_view::npos;
        for (std::size_t i = inicio; i + 1 < texto.size(); ++i) {
            const char c = texto[i + 1];
            if (texto[i] == '<' &&
                (c == 'a' || c == 'A' ||
                 (c == '/' && i + 2 < texto.size() && (texto[i + 2] == 'a' || texto[i + 2] == 'A')))) {
                esperado = i;
                break;
            }
        }
        ASSERT_EQ(proximaMarca(texto, inicio, 'a', 'A'), esperado) << texto << " @" << inicio;
    }
}
