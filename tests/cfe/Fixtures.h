#pragma once

#include "cfe/CFe.h"

#include <string>

namespace quillet::cfe::teste {

inline std::string dado(const char* nome) {
    return std::string(QUILLET_TEST_DATA) + "/cfe/" + nome;
}

inline Money dinheiro(double v) {
    return Money::fromDoubleOrZero(v);
}

// The installation data and one sale of a Simples Nacional issuer without municipal registration:
// one non-fuel item with an NCM, CSOSN 102, PIS and COFINS CST 99 without amounts, one cash
// payment with acquirer 999 and a complementary text.
inline TCFe vendaSimples() {
    TCFe cfe;
    cfe.infCFe.versaoDadosEnt = Money::fromRaw(700);
    cfe.ide.CNPJ = "16716114000172";
    cfe.ide.signAC = "SGR-SAT";
    cfe.ide.numeroCaixa = 1;
    cfe.Emit.CNPJ = "08723218000186";
    cfe.Emit.IE = "111.111.111.111";
    cfe.Emit.indRatISSQN = xml::TindRatISSQN::irNao;
    TDetCollectionItem& item = cfe.Det.emplace_back();
    item.nItem = 1;
    item.Prod.cProd = "001";
    item.Prod.xProd = "PÃO DE QUEIJO";
    item.Prod.NCM = "19059090";
    item.Prod.CFOP = "5.102";
    item.Prod.uCom = "UN";
    item.Prod.qCom = dinheiro(2);
    item.Prod.vUnCom = 3.5;
    item.Imposto.ICMS.CSOSN = xml::TCSOSNIcms::csosn102;
    item.Imposto.PIS.CST = xml::TCstPis::pis99;
    item.Imposto.COFINS.CST = xml::TCstCofins::cof99;
    TMPCollectionItem& mp = cfe.Pagto.New();
    mp.vMP = dinheiro(7);
    mp.cAdmC = 999;
    cfe.InfAdic.infCpl = "Volte sempre";
    return cfe;
}

} // namespace quillet::cfe::teste
