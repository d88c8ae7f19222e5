#include "Apoio.h"

#include "nfe/NFeW.h"

#include <gtest/gtest.h>

using namespace quillet::nfe;
using namespace quillet::nfe::teste;

TEST(NFeW, Rascunho) {
    TNFeComponent c;
    configurar(c, 65, "/tmp/x/out");
    NotaFiscal& n = c.NotasFiscais.Add();
    preencherNFCe(n.NFe);
    std::cout << n.GerarXML() << "\n" << n.Alertas << "\n";
    TNFeComponent c2;
    configurar(c2, 55, "/tmp/x/out");
    NotaFiscal& n2 = c2.NotasFiscais.Add();
    preencherNFe(n2.NFe);
    std::cout << n2.GerarXML() << "\n" << n2.Alertas << "\n";
    auto r = n2.Assinar();
    std::cout << (r ? "ok" : r.error()) << "\n" << n2.XMLOriginal << "\n";
    auto r1 = n.Assinar();
    std::cout << (r1 ? "ok" : r1.error()) << "\n" << n.XMLOriginal << "\n";
    auto v = n.Validar();
    std::cout << (v ? "valido" : v.error()) << "\n";
    auto v2 = n2.Validar();
    std::cout << (v2 ? "valido" : v2.error()) << "\n";
}
