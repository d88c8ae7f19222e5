#pragma once

// Reads rendered receipts back with tools that share no code with the renderer: poppler's
// pdftotext, pdfinfo, pdfimages and pdftoppm, and zbar's zbarimg for the symbols.
#include "cfe/CFe.h"
#include "cfe/CFeCanc.h"
#include "print/QtRuntime.h"
#include "support/Comando.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace quillet::print::teste {

inline std::string dado(const char* nome) {
    return std::string(QUILLET_TEST_DATA) + "/cfe/" + nome;
}

inline cfe::TCFe cupom(const char* nome) {
    cfe::TCFe c;
    c.loadFromFile(dado(nome));
    return c;
}

inline cfe::TCFeCanc cancelamento(const char* nome) {
    cfe::TCFeCanc c;
    c.loadFromFile(dado(nome));
    return c;
}

inline std::string aspas(const std::filesystem::path& p) {
    return test::aspas(test::caminhoNoComando(p));
}

// Standard output of a shell command; the test fails when it exits non-zero, unless
// `podeFalhar` (zbarimg exits 4 when it finds no symbol).
inline std::string executar(const std::string& comando, bool podeFalhar = false) {
    auto [status, out] = test::saidaDoComando("{ " + comando + "; } 2>/dev/null");
    if (!podeFalhar) {
        EXPECT_EQ(status, 0) << comando;
    }
    return out;
}

// The text in reading order with the layout kept, one receipt line per text line.
inline std::string textoPdf(const std::filesystem::path& pdf) {
    return executar("pdftotext -layout -enc UTF-8 " + aspas(pdf) + " -");
}

// The text of one page (from 1).
inline std::string textoPagina(const std::filesystem::path& pdf, int pagina) {
    const std::string n = std::to_string(pagina);
    return executar("pdftotext -layout -enc UTF-8 -f " + n + " -l " + n + " " + aspas(pdf) + " -");
}

inline std::string infoPdf(const std::filesystem::path& pdf) {
    return executar("pdfinfo " + aspas(pdf));
}

inline int imagensPdf(const std::filesystem::path& pdf) {
    const std::string lista = executar("pdfimages -list " + aspas(pdf));
    return static_cast<int>(std::count(lista.begin(), lista.end(), '\n')) - 2; // two heading lines
}

inline std::vector<std::string> linhas(const std::string& texto) {
    std::vector<std::string> out;
    std::istringstream in(texto);
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

// The symbols of a page (the first by default) at 300 dpi: QR codes as their raw bytes (a byte-order mark
// included), Code 128 as their digits; sorted, since zbar reports them in no fixed order.
struct Simbolos {
    std::vector<std::string> qr;
    std::vector<std::string> code128;
};

inline Simbolos simbolosPdf(const std::filesystem::path& pdf, int pagina = 1) {
    const std::filesystem::path png = pdf.parent_path() / (pdf.stem().string() + "-raster");
    const std::string n = std::to_string(pagina);
    executar("pdftoppm -r 300 -png -singlefile -f " + n + " -l " + n + " " + aspas(pdf) + " " + aspas(png));
    const std::string imagem = aspas(png.string() + ".png");
    Simbolos s;
    s.qr = linhas(executar("zbarimg -q --raw -Sdisable -Sqrcode.enable -Sqrcode.binary " + imagem, true));
    s.code128 = linhas(executar("zbarimg -q --raw -Sdisable -Scode128.enable " + imagem, true));
    std::sort(s.qr.begin(), s.qr.end());
    std::sort(s.code128.begin(), s.code128.end());
    return s;
}

// Every test runs Qt on the offscreen platform.
class ComQt : public ::testing::Test {
protected:
    static void SetUpTestSuite() { garantirAplicacaoQt(); }
};

} // namespace quillet::print::teste
