// The simulated authority's rules on what a document says: each fixture document changed to break
// one rule alone, signed by the document layer and sent through the web services over TLS, is
// refused with that rule's code and leaves nothing authorized; the fixtures kept as they are, and
// changed in ways the rules allow, are authorized.
#include "Apoio.h"

#include "Regras.h"
#include "base/LocalTime.h"
#include "nfe/ChaveAcesso.h"

namespace quillet::sefaz::teste {
namespace {

using nfe::teste::dinheiro;
using Ajuste = std::function<void(nfe::TNFe&)>;

struct CasoRegra {
    const char* nome;
    int modelo;
    Ajuste ajuste;
    int cStat;            // 100: authorized
    int nItem = 0;        // the item the reason names ("[nItem:N]"), for the item rules
    int cNF = 0;          // the numeric code; 0: the fixture's
    bool horario = false; // the simulator checks the issue time
};

void PrintTo(const CasoRegra& c, std::ostream* os) {
    *os << c.nome;
}

// --- Changes to the fixtures -----------------------------------------------------------------

// The NFC-e's payments: cash and a card of 5.00 (the card with its group), and the change.
Ajuste pagamentos(double dinheiroPago, double troco = 0) {
    return [=](nfe::TNFe& n) {
        n.pag.detPag[0].vPag = dinheiro(dinheiroPago);
        n.pag.vTroco = dinheiro(troco);
    };
}

// The NF-e's customer in another place.
Ajuste destinoEm(const char* uf, int cMun, const char* xMun, int idDest) {
    return [=](nfe::TNFe& n) {
        n.Dest.EnderDest.UF = uf;
        n.Dest.EnderDest.cMun = cMun;
        n.Dest.EnderDest.xMun = xMun;
        n.Ide.idDest = idDest;
    };
}

// The NF-e's customer abroad: no CNPJ, a foreign id, the country.
void noExterior(nfe::TNFe& n) {
    n.Dest.CNPJCPF.clear();
    n.Dest.idEstrangeiro = "A1234567";
    n.Dest.indIEDest = 9;
    n.Dest.IE.clear();
    n.Dest.EnderDest.UF = "EX";
    n.Dest.EnderDest.cMun = 9999999;
    n.Dest.EnderDest.xMun = "EXTERIOR";
    n.Dest.EnderDest.CEP = 0;
    n.Dest.EnderDest.cPais = 1600;
    n.Dest.EnderDest.xPais = "CHINA";
}

// Every NF-e item at the rate `pICMS`, the totals following.
Ajuste aliquota(double pICMS, xml::TOrigemMercadoria orig = xml::TOrigemMercadoria::oeNacional) {
    return [=](nfe::TNFe& n) {
        base::Money total;
        for (nfe::TDetCollectionItem& d : n.Det) {
            d.Imposto.ICMS.orig = orig;
            d.Imposto.ICMS.pICMS = dinheiro(pICMS);
            d.Imposto.ICMS.vICMS = dinheiro(pICMS); // on a base of 100.00
            total += d.Imposto.ICMS.vICMS;
        }
        n.Total.ICMSTot.vICMS = total;
    };
}

// The NF-e to a final consumer without state registration, as the difference of rates between the
// states asks: each item with ICMSUFDest at `pICMSInter`, or none when it is 0.
Ajuste consumidorFinalDeOutroEstado(double pICMSInter) {
    return [=](nfe::TNFe& n) {
        n.Ide.indFinal = 1;
        n.Dest.indIEDest = 9;
        n.Dest.IE.clear();
        if (pICMSInter == 0) return;
        for (nfe::TDetCollectionItem& d : n.Det) {
            nfe::TICMSUFDest& u = d.Imposto.ICMSUFDest;
            u.vBCUFDest = dinheiro(100);
            u.pICMSUFDest = dinheiro(20.5);
            u.pICMSInter = dinheiro(pICMSInter);
            u.pICMSInterPart = dinheiro(100);
            u.vICMSUFDest = dinheiro(20.5 - pICMSInter);
        }
    };
}

// Issued `minutos` from now (the simulator's clock), with this computer's offset.
Ajuste emitidaDaquiA(int minutos) {
    return [=](nfe::TNFe& n) {
        n.Ide.dhEmi = base::localDateTime(std::chrono::system_clock::now() + std::chrono::minutes(minutos));
        // From the day the Simples Nacional must write the tax reform's group on, the NFC-e carries
        // it: the rules of these rows are the only ones judged.
        for (nfe::TDetCollectionItem& d : n.Det) {
            nfe::TIBSCBS& g = d.Imposto.IBSCBS;
            g.CST = "000";
            g.cClassTrib = "000001";
            g.gIBSCBS.vBC = d.Prod.vProd;
        }
    };
}

// An access key of the sale's coupon of model `modelo` (65 NFC-e, 59 CF-e, 55 NF-e), issued in São
// Paulo the day before.
std::string chaveDoModelo(int modelo) {
    const std::string base = "352612" + std::string(modelo == 59 ? "08723218000186" : "12345678000195") +
                             std::to_string(modelo) + "001000000042142000000";
    return base + std::to_string(nfe::calcularDigitoChave(base));
}

// The NF-e of purpose `finNFe` references the coupon of model `modelo` by its key; model 2 is an
// ECF coupon (refECF).
Ajuste referencia(int finNFe, int modelo) {
    return [=](nfe::TNFe& n) {
        n.Ide.finNFe = finNFe;
        nfe::TNFref& ref = n.Ide.NFref.emplace_back();
        if (modelo == 2) {
            ref.RefECF = {"2C", 1, 4219};
        } else {
            ref.refNFe = chaveDoModelo(modelo);
        }
    };
}

// Item `nItem` of the NF-e (interstate) enters a sale a coupon already holds.
Ajuste cfopDeCupom(int nItem) {
    return [=](nfe::TNFe& n) { n.Det[static_cast<std::size_t>(nItem - 1)].Prod.CFOP = "6929"; };
}

Ajuste juntos(Ajuste a, Ajuste b) {
    return [=](nfe::TNFe& n) {
        a(n);
        b(n);
    };
}

const CasoRegra kCasos[] = {
    // The fixtures as the authority takes them, and changes the rules allow.
    {"NfceAsItIs", 65, {}, 100},
    {"NfeAsItIs", 55, {}, 100},
    {"NfceWithChange", 65, pagamentos(10, 1), 100},
    {"NfceItemDiscountInTheTotals", 65,
     [](nfe::TNFe& n) {
         n.Det[1].Prod.vDesc = dinheiro(1);
         n.Total.ICMSTot.vDesc = dinheiro(1);
         n.Total.ICMSTot.vNF = dinheiro(13);
         n.pag.detPag[0].vPag = dinheiro(8);
     },
     100},
    {"NfeFreightInTheTotal", 55,
     [](nfe::TNFe& n) {
         n.Det[0].Prod.vFrete = dinheiro(10);
         n.Total.ICMSTot.vFrete = dinheiro(10);
         n.Total.ICMSTot.vNF = dinheiro(310);
         n.pag.detPag[0].vPag = dinheiro(310);
     },
     100},
    {"NfeWithoutPayment", 55,
     [](nfe::TNFe& n) {
         n.pag.detPag[0].tPag = "90";
         n.pag.detPag[0].vPag = {};
     },
     100},
    {"NfeToRioAt12", 55, juntos(destinoEm("RJ", 3304557, "Rio de Janeiro", 2), aliquota(12)), 100},
    {"NfeOfImportedGoodsAt4", 55, aliquota(4, xml::TOrigemMercadoria::oeEstrangeiraImportacaoDireta), 100},
    {"NfeToAFinalConsumerWithTheDestinationGroup", 55, consumidorFinalDeOutroEstado(7), 100},
    {"NfeToAnAlphanumericCnpj", 55, [](nfe::TNFe& n) { n.Dest.CNPJCPF = "12.ABC.345/01DE-35"; }, 100},
    {"NfceToAConsumerOfValidCpf", 65, [](nfe::TNFe& n) { n.Dest.CNPJCPF = "529.982.247-25"; }, 100},
    {"NfceIssuedNow", 65, emitidaDaquiA(0), 100, 0, 0, true},
    {"NfeIssuedTenMinutesAgo", 55, emitidaDaquiA(-10), 100, 0, 0, true},
    {"NfeReferencingAnotherNfe", 55, referencia(1, 55), 100},
    {"ComplementReferencingAnNfce", 55, referencia(2, 65), 100},
    {"ReturnReferencingACfe", 55, referencia(4, 59), 100},
    {"CreditNoteReferencingAnNfce", 55, referencia(5, 65), 100},
    {"ComplementOfCfop6929ReferencingAnEcfCoupon", 55, juntos(referencia(2, 2), cfopDeCupom(2)), 100},

    // ide
    {"IssuedInTheFuture703", 65, emitidaDaquiA(10), 703, 0, 0, true},
    {"NfceIssuedLate704", 65, emitidaDaquiA(-10), 704, 0, 0, true},
    {"CodeEqualToTheNumber897", 65, {}, 897, 0, 42},
    {"CodeOfEqualDigits897", 65, {}, 897, 0, 33333333},
    {"Code12345678_897", 55, {}, 897, 0, 12345678},
    {"Code87654321_897", 55, {}, 897, 0, 87654321},
    {"NfceNotToAFinalConsumer716", 65, [](nfe::TNFe& n) { n.Ide.indFinal = 0; }, 716},
    {"NfceInterstate726", 65, [](nfe::TNFe& n) { n.Ide.idDest = 2; }, 726},
    {"NfeReferencingAnNfce679", 55, referencia(1, 65), 679},
    {"NfeReferencingACfe679", 55, referencia(1, 59), 679},
    {"AdjustmentReferencingAnNfce679", 55, referencia(3, 65), 679},
    {"NfeReferencingAnEcfCoupon924", 55, referencia(1, 2), 924},
    {"AdjustmentReferencingAnEcfCoupon924", 55, referencia(3, 2), 924},
    // The first reference in the document's order decides.
    {"NfeReferencingAnNfeThenAnEcfCoupon924", 55, juntos(referencia(1, 55), referencia(1, 2)), 924},
    {"NfeReferencingAnEcfCouponThenAnNfce924", 55, juntos(referencia(1, 2), referencia(1, 65)), 924},
    // The reference is judged with the document's identification, before its items' CFOPs.
    {"NfeOfCfop6929ReferencingAnNfce679", 55, juntos(referencia(1, 65), cfopDeCupom(1)), 679},

    // dest
    {"CnpjCheckDigit208", 55, [](nfe::TNFe& n) { n.Dest.CNPJCPF = "11.222.333/0001-82"; }, 208},
    {"AlphanumericCnpjCheckDigit208", 55, [](nfe::TNFe& n) { n.Dest.CNPJCPF = "12.ABC.345/01DE-36"; }, 208},
    {"CpfCheckDigit237", 65, [](nfe::TNFe& n) { n.Dest.CNPJCPF = "529.982.247-24"; }, 237},
    {"CpfOfEqualDigits237", 65, [](nfe::TNFe& n) { n.Dest.CNPJCPF = "111.111.111-11"; }, 237},
    {"CustomersNameInHomologation598", 55, [](nfe::TNFe& n) { n.Dest.xNome = "CLIENTE CONTRIBUINTE SA"; }, 598},
    {"InternalOperationToAnotherState773", 55,
     juntos(destinoEm("PE", 2611606, "Recife", 1),
            [](nfe::TNFe& n) {
                for (nfe::TDetCollectionItem& d : n.Det)
                    d.Prod.CFOP = "5102";
            }),
     773},
    {"InterstateOperationInTheSameState772", 55, destinoEm("SP", 3550308, "Sao Paulo", 2), 772},
    {"InterstateOperationAbroad771", 55, noExterior, 771},

    // det
    {"FirstItemInHomologation373", 65, [](nfe::TNFe& n) { n.Det[0].Prod.xProd = "Produto 1"; }, 373},
    {"NcmOfZeros778", 65, [](nfe::TNFe& n) { n.Det[1].Prod.NCM = "00000000"; }, 778, 2},
    {"NcmOfTwoDigits778", 55, [](nfe::TNFe& n) { n.Det[2].Prod.NCM = "00"; }, 778, 3},
    {"StateCfopInAnInterstateOperation521", 55, [](nfe::TNFe& n) { n.Det[1].Prod.CFOP = "5102"; }, 521, 2},
    {"InterstateCfopInAnInternalOperation523", 55, destinoEm("SP", 3550308, "Sao Paulo", 1), 523, 1},
    {"ForeignCfopInAnInterstateOperation520", 55, [](nfe::TNFe& n) { n.Det[2].Prod.CFOP = "7102"; }, 520, 3},
    {"InterstateCfopAbroad520", 55, juntos(noExterior, [](nfe::TNFe& n) { n.Ide.idDest = 3; }), 520, 1},
    {"ComplementOfCfop6929ReferencingAnNfce375", 55, juntos(referencia(2, 65), cfopDeCupom(2)), 375, 2},
    {"ReturnOfCfop6929ReferencingAnNfce375", 55, juntos(referencia(4, 65), cfopDeCupom(3)), 375, 3},
    {"RateOf12ToPernambuco698", 55, aliquota(12), 698, 1},
    {"RateOf7ToRio698", 55, juntos(destinoEm("RJ", 3304557, "Rio de Janeiro", 2), aliquota(7)), 698, 1},
    {"DestinationGroupRate698", 55, consumidorFinalDeOutroEstado(12), 698, 1},
    {"ImportedGoodsAt7_697", 55, aliquota(7, xml::TOrigemMercadoria::oeEstrangeiraAdquiridaBrasil), 697, 1},
    {"FinalConsumerWithoutTheDestinationGroup694", 55, consumidorFinalDeOutroEstado(0), 694, 1},

    // total
    {"IcmsBase531", 55, [](nfe::TNFe& n) { n.Total.ICMSTot.vBC = dinheiro(250); }, 531},
    {"IcmsTotal532", 55, [](nfe::TNFe& n) { n.Total.ICMSTot.vICMS = dinheiro(36); }, 532},
    {"ProductsTotal564", 65,
     [](nfe::TNFe& n) {
         n.Total.ICMSTot.vProd = dinheiro(14.01);
         n.Total.ICMSTot.vNF = dinheiro(14.01);
         n.pag.detPag[0].vPag = dinheiro(9.01);
     },
     564},
    {"ItemOutsideTheTotalSummed564", 65, [](nfe::TNFe& n) { n.Det[1].Prod.indTot = 0; }, 564},
    {"DiscountTotal535", 65,
     [](nfe::TNFe& n) {
         n.Det[0].Prod.vDesc = dinheiro(1);
         n.Total.ICMSTot.vNF = dinheiro(13);
         n.pag.detPag[0].vPag = dinheiro(8);
     },
     535},
    {"DocumentTotal610", 55,
     [](nfe::TNFe& n) {
         n.Total.ICMSTot.vFrete = dinheiro(10);
         n.Det[0].Prod.vFrete = dinheiro(10);
     },
     610},

    // pag
    {"PaymentsBelowTheTotal865", 65, pagamentos(8.99), 865},
    {"PaymentsAboveWithoutChange866", 65, pagamentos(10), 866},
    {"WrongChange869", 65, pagamentos(10, 0.5), 869},
    {"ChangeWithoutPaymentsAbove869", 65, pagamentos(9, 1), 869},
    {"CardWithoutItsGroup391", 65, [](nfe::TNFe& n) { n.pag.detPag[1].card = {}; }, 391},
};

class Regras : public ::testing::TestWithParam<CasoRegra> {};

TEST_P(Regras, TheDocumentIsJudgedByTheAuthoritysRules) {
    const CasoRegra& caso = GetParam();
    OpcoesAmbiente o;
    o.conferirHorario = caso.horario;
    Ambiente amb(o);
    nfe::TNFeComponent comp;
    TConfiguracoesWebServices c;
    amb.configurar(comp, c, caso.modelo);
    TWebServices ws(comp, c, semObservador(), amb.relogio);
    const std::string xml = assinada(comp, 42, caso.cNF, caso.ajuste);
    const RetornoAutorizacao r = ws.autorizar(xml);
    if (caso.cStat == 100) {
        EXPECT_EQ(r.desfecho, Desfecho::Sucesso) << r.cStat << " " << r.mensagem;
        EXPECT_EQ(amb.sim->autorizadas(), 1u);
        return;
    }
    EXPECT_EQ(r.desfecho, Desfecho::Recusado) << r.mensagem;
    EXPECT_EQ(r.cStat, caso.cStat) << r.mensagem;
    EXPECT_TRUE(r.mensagem.starts_with("Rejeicao: ")) << r.mensagem;
    if (caso.nItem > 0) {
        EXPECT_TRUE(r.mensagem.ends_with(" [nItem:" + std::to_string(caso.nItem) + "]")) << r.mensagem;
    }
    ASSERT_EQ(r.documentos.size(), 1u);
    EXPECT_FALSE(r.documentos[0].confirmado);
    EXPECT_EQ(amb.sim->autorizadas(), 0u);
    EXPECT_FALSE(amb.sim->nfeProc(r.documentos[0].chave).has_value());
}

INSTANTIATE_TEST_SUITE_P(Regras, Regras, ::testing::ValuesIn(kCasos),
                         [](const auto& caso) { return std::string(caso.param.nome); });

// The readings the rules stand on, where a slip would pass a wrong document or refuse a right one.
TEST(RegrasLeitura, AmountsAreReadExactly) {
    const struct {
        const char* texto;
        int casas;
        std::optional<long long> valor;
    } casos[] = {
        {"12.50", 2, 1250},        {"12.5", 2, 1250},          {"12", 2, 1200},
        {"0.1000", 2, 10},         {"7.0000", 4, 70000},       {"0.125", 2, std::nullopt},
        {"1,50", 2, std::nullopt}, {"", 2, std::nullopt},      {".5", 2, std::nullopt},
        {"5.", 2, std::nullopt},   {"-1.00", 2, std::nullopt},
    };
    for (const auto& c : casos)
        EXPECT_EQ(sefazsim::decimal(c.texto, c.casas), c.valor) << c.texto;
}

TEST(RegrasLeitura, IssueTimesAreInstantsWithTheirOffset) {
    using namespace std::chrono;
    const auto utc = sys_days{2027y / 1 / 2} + 19h + 20min;
    EXPECT_EQ(sefazsim::instanteDe("2027-01-02T16:20:00-03:00"), utc);
    EXPECT_EQ(sefazsim::instanteDe("2027-01-02T14:20:00-05:00"), utc);
    EXPECT_EQ(sefazsim::instanteDe("2027-01-03T00:50:00+05:30"), utc);
    EXPECT_EQ(sefazsim::instanteDe("2027-01-02T19:20:00+00:00"), utc);
    for (const char* errado : {"2027-01-02T16:20:00", "2027-02-29T10:00:00-03:00", "2027-01-02 16:20:00-03:00",
                               "2027-01-02T24:00:00-03:00", "2027-01-02T16:20:00Z"})
        EXPECT_FALSE(sefazsim::instanteDe(errado)) << errado;
}

TEST(RegrasLeitura, CheckDigitsOfCpfAndCnpj) {
    EXPECT_TRUE(sefazsim::cpfValido("52998224725"));
    EXPECT_FALSE(sefazsim::cpfValido("52998224724"));
    EXPECT_FALSE(sefazsim::cpfValido("11111111111")); // its digits add up, but no CPF is all one digit
    EXPECT_FALSE(sefazsim::cpfValido("5299822472"));
    EXPECT_TRUE(sefazsim::cnpjValido("11222333000181"));
    EXPECT_TRUE(sefazsim::cnpjValido("12ABC34501DE35"));
    EXPECT_FALSE(sefazsim::cnpjValido("12ABC34501DE36"));
    EXPECT_FALSE(sefazsim::cnpjValido("12abc34501de35")); // letters are upper case
    EXPECT_FALSE(sefazsim::cnpjValido("00000000000000")); // its digits add up too
    EXPECT_FALSE(sefazsim::cnpjValido("12ABC34501DE3A"));
}

} // namespace
} // namespace quillet::sefaz::teste
