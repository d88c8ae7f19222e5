#include "cfe/CFeW.h"

#include "base/Cp1252.h"
#include "base/TextHelpers.h"
#include "xml/TextoXML.h"
#include "xml/Validacoes.h"

#include <cstdio>

namespace quillet::cfe {

using enum xml::TTipoCampo;
using xml::kMsgConteudoInvalido;

namespace {

constexpr int O = 0; // optional field
constexpr int M = 1; // mandatory field
// Raw amounts carry four implied decimals, so 800 is version 0.08 and 700 is version 0.07.
// Comparing Money values keeps the version tests exact.
constexpr Money kVersao008 = Money::fromRaw(800);
constexpr Money kVersao007 = Money::fromRaw(700);

int codigoNumerico(std::string_view texto) {
    return base::parseInteger(texto).value_or(0);
}

} // namespace

bool deveGerarAssinatura(TTagAssinatura opcao, const xml::TSignature& s) {
    const bool algum = !s.DigestValue.empty() || !s.SignatureValue.empty() || !s.X509Certificate.empty();
    const bool todos = !s.DigestValue.empty() && !s.SignatureValue.empty() && !s.X509Certificate.empty();
    switch (opcao) {
    case TTagAssinatura::taSempre:
        return true;
    case TTagAssinatura::taNunca:
        return false;
    case TTagAssinatura::taSomenteSeAssinada:
        return todos;
    case TTagAssinatura::taSomenteParaNaoAssinada:
        return !algum;
    }
    return false;
}

// Reducing the key to digits first keeps the prefix from doubling: "CFe123" and "123" both give
// "CFe123". A key without digits gives an empty text, not a bare "CFe", and gerarAssinatura relies
// on that.
std::string idDoDocumento(std::string_view chave) {
    const std::string digitos = xml::somenteNumeros(chave);
    return digitos.empty() ? std::string() : "CFe" + digitos;
}

TCFeW::TCFeW(TCFe& cfe) : m_cfe(cfe) {
    m_gerador.setIgnorarTagNivel("|?xml version|CFe xmlns|infCFe versao|obsCont|obsFisco|");
}

std::string TCFeW::obterNomeArquivo() const {
    return xml::somenteNumeros(m_cfe.infCFe.ID) + "-cfe.xml";
}

// The mode has to be stored before any section runs, because completo() reads it from the member.
// The writer can be reused: each call clears the generator first.
bool TCFeW::gerarXml(bool apenasTagsAplicacao) {
    m_apenasTagsAplicacao = apenasTagsAplicacao;
    m_gerador.limpar();
    const TInfCFe& inf = m_cfe.infCFe;

    m_gerador.wGrupo("CFe");
    std::string infCFe = "infCFe";
    if (completo()) {
        char versaoSB[16];
        // Pads the version to six digits, so 102 becomes 000102. The longest int takes 11
        // characters, which fits the buffer with its terminator.
        std::snprintf(versaoSB, sizeof versaoSB, "%06d", inf.versaoSB);
        // Attributes are joined by hand into the group text, so this code must supply the quotes
        // and the escaping itself. Two decimals turn the raw version 700 into "0.07".
        infCFe += " versao=\"" + inf.versao.toFixedString(2) + "\" versaoDadosEnt=\"" +
                  inf.versaoDadosEnt.toFixedString(2) + "\" versaoSB=\"" + versaoSB + "\" Id=\"" +
                  xml::escaparAtributo(idDoDocumento(inf.ID)) + "\"";
    } else {
        infCFe += " versaoDadosEnt=\"" + inf.versaoDadosEnt.toFixedString(2) + "\"";
    }
    m_gerador.wGrupo(infCFe);
    gerarIde();
    gerarEmit();
    gerarDest();
    gerarEntrega();
    gerarDet();
    gerarTotal();
    gerarPgto();
    gerarInfAdic();
    // From 0.08 on the notes stand directly under infCFe and come from the coupon's own list. Up
    // to 0.07 they come from InfAdic.obsFisco and are written by gerarInfAdic, so filling the list
    // of the other layout has no effect.
    if (inf.versaoDadosEnt >= kVersao008) gerarObsFisco(m_cfe.obsFisco, "ZA01", "ZA02", "ZA03");
    m_gerador.wGrupo("/infCFe");
    // The signature is a sibling of infCFe, so it has to come after that group closes and before
    // CFe does.
    gerarAssinatura();
    m_gerador.wGrupo("/CFe");
    return m_gerador.listaDeAlertas().empty();
}

// Sale data carries only the CNPJ, signAC and the till number from this group. The emission date
// and time are read only for a complete coupon, so a sale can be written before they are known.
void TCFeW::gerarIde() {
    auto& g = m_gerador;
    const Tide& ide = m_cfe.ide;
    g.wGrupo("ide", "B01");
    if (completo()) {
        g.wCampo(tcInt, "B02", "cUF", 2, 2, O, ide.cUF, "Código do UF (Unidade da Federação)");
        // wCampo gets only the type and size limits, so the value itself is checked against the
        // state codes here. The field has already been written by then; the alert only reports it.
        if (!xml::validarCodigoUF(ide.cUF)) {
            g.wAlerta("B02", "cUF", "Código do UF (Unidade da Federação)", kMsgConteudoInvalido);
        }
        g.wCampo(tcInt, "B03", "cNF", 6, 6, O, ide.cNF, "Número da Nota Fiscal Eletrônica");
        g.wCampo(tcInt, "B04", "mod", 2, 2, O, ide.modelo, "Modelo");
        g.wCampo(tcInt, "B05", "nserieSAT", 9, 9, O, ide.nserieSAT, "Série do Documento Fiscal");
        g.wCampo(tcInt, "B06", "nCFe", 6, 6, O, ide.nCFe, "Número do Cupom Fiscal Eletronico");
        g.wCampo(tcDatCFe, "B07", "dEmi", 8, 8, O, ide.dEmi(), "Data de emissão");
        g.wCampo(tcHorCFe, "B08", "hEmi", 6, 6, O, ide.hEmi(), "Hora de emissão");
        g.wCampo(tcInt, "B09", "cDV", 1, 1, O, ide.cDV, "Digito Verificador");
        g.wCampo(tcStr, "B10", "tpAmb", 1, 1, O, xml::tpAmbToStr(ide.tpAmb), "Identificação do Ambiente");
    }
    g.wCampoCNPJCPF("B11", "B11", ide.CNPJ, true, true);
    g.wCampo(tcStr, "B12", "signAC", 1, 344, M, ide.signAC, "Assinatura do Aplicativo Comercial");
    if (completo()) {
        g.wCampo(tcStr, "B13", "assinaturaQRCODE", 344, 344, O, ide.assinaturaQRCODE,
                 "Assinatura Digital para uso em QRCODE");
    }
    g.wCampo(tcInt, "B14", "numeroCaixa", 3, 3, M, ide.numeroCaixa, "Número do Caixa ao qual o SAT está conectado");
    g.wGrupo("/ide");
}

void TCFeW::gerarEmit() {
    auto& g = m_gerador;
    const TEmit& e = m_cfe.Emit;
    g.wGrupo("emit", "C01");
    g.wCampoCNPJCPF("C02", "C02", e.CNPJ, true, true);
    if (completo()) {
        g.wCampo(tcStr, "C03", "xNome", 1, 60, O, e.xNome, "Razão Social ou Nome");
        g.wCampo(tcStr, "C04", "xFant", 1, 60, O, e.xFant, "Razão Social ou Nome");
        const TenderEmit& end = e.EnderEmit;
        g.wGrupo("enderEmit", "C05");
        g.wCampo(tcStr, "C06", "xLgr", 2, 60, O, end.xLgr, "Logradouro");
        g.wCampo(tcStr, "C07", "nro", 1, 60, O, xml::executarAjusteTagNro(m_opcoes.AjustarTagNro, end.nro), "Número");
        g.wCampo(tcStr, "C08", "xCpl", 1, 60, O, end.xCpl, "Complemento (Endereço)");
        g.wCampo(tcStr, "C09", "xBairro", 2, 60, O, end.xBairro, "Bairro");
        g.wCampo(tcStr, "C10", "xMun", 2, 60, O, end.xMun, "Nome do Município");
        g.wCampo(tcInt, "C11", "CEP", 8, 8, O, end.CEP, "CEP");
        g.wGrupo("/enderEmit");
    }
    // Short registrations are blank-filled to 12 for the size check only (the written text is
    // trimmed). An empty one is not, so that it is reported as missing.
    std::string ie = xml::somenteNumeros(e.IE);
    if (!ie.empty() && ie.size() < 12) ie.append(12 - ie.size(), ' ');
    g.wCampo(tcStrOrig, "C12", "IE", 2, 14, M, ie, "Inscrição Estadual");
    // A registration of blanks counts as absent. The flag also governs cRegTribISSQN below, so an
    // issuer without a municipal registration gets no ISSQN regime even when the model holds one.
    const bool temIM = !base::trim(e.IM).empty();
    if (temIM) g.wCampo(tcStr, "C13", "IM", 1, 15, M, e.IM, "Inscrição Municipal");
    if (completo()) {
        g.wCampo(tcInt, "C14", "cRegTrib", 1, 1, M, codigoNumerico(xml::regTribToStr(e.cRegTrib)),
                 "Código de Regime Tributário");
    }
    if (temIM && e.cRegTribISSQN != xml::TRegTribISSQN::RTISSNenhum) {
        g.wCampo(tcInt, "C15", "cRegTribISSQN", 1, 1, M, codigoNumerico(xml::regTribISSQNToStr(e.cRegTribISSQN)),
                 "Regime Especial de Tributação do ISSQN");
    }
    g.wCampo(tcStr, "C16", "indRatISSQN", 1, 1, M, xml::indRatISSQNToStr(e.indRatISSQN),
             "Indicador de rateio do Desconto sobre subtotal entre itens sujeitos à tributação pelo ISSQN.");
    g.wGrupo("/emit");
}

// Unlike entrega, this group is opened for every coupon, including a sale with no identified
// buyer.
void TCFeW::gerarDest() {
    auto& g = m_gerador;
    g.wGrupo("dest", "E01");
    g.wCampoCNPJCPF("E02", "E03", m_cfe.Dest.CNPJCPF, false, true);
    g.wCampo(tcStr, "E04", "xNome", 1, 60, O, m_cfe.Dest.xNome, "Razão Social ou Nome");
    g.wGrupo("/dest");
}

void TCFeW::gerarEntrega() {
    const TEntrega& e = m_cfe.Entrega;
    // Delivery is all or nothing: an empty address skips the group, but once it is opened
    // everything except the complement is mandatory, and gaps raise alerts.
    if (e.vazio()) return;
    auto& g = m_gerador;
    g.wGrupo("entrega", "G01");
    g.wCampo(tcStr, "G02", "xLgr", 2, 60, M, e.xLgr, "Logradouro");
    g.wCampo(tcStr, "G03", "nro", 1, 60, M, xml::executarAjusteTagNro(m_opcoes.AjustarTagNro, e.nro), "Número");
    g.wCampo(tcStr, "G04", "xCpl", 1, 60, O, e.xCpl, "Complemento (Endereço)");
    g.wCampo(tcStr, "G05", "xBairro", 1, 60, M, e.xBairro, "Bairro");
    g.wCampo(tcStr, "G06", "xMun", 2, 60, M, e.xMun, "Nome do Município");
    g.wCampo(tcStr, "G07", "UF", 2, 2, M, e.UF, "Sigla da UF");
    if (!xml::validarUF(e.UF)) g.wAlerta("G07", "UF", "Sigla da UF", kMsgConteudoInvalido);
    g.wGrupo("/entrega");
}

void TCFeW::gerarDet() {
    auto& g = m_gerador;
    // The loop takes items by non-const reference because gerarProd stores indRegra in them. Item
    // numbers are written as the model holds them, without renumbering.
    for (TDetCollectionItem& item : m_cfe.Det) {
        g.wGrupo("det nItem=\"" + std::to_string(item.nItem) + "\"", "H01");
        gerarProd(item.Prod);
        gerarImposto(item.Imposto);
        g.wCampo(tcStr, "V01", "infAdProd", 1, 500, O, item.infAdProd, "Informações adicionais do Produto");
        g.wGrupo("/det");
    }
    // The limit is tested once, after the loop: 501 items are all written and give a single alert.
    if (m_cfe.Det.size() > 500) {
        g.wAlerta("H02", "nItem", "Numero do item", "Número de ocorrências maior que o máximo permitido - Máximo 500");
    }
}

void TCFeW::gerarProd(TProd& p) {
    auto& g = m_gerador;
    p.indRegra = p.EhCombustivel ? xml::TindRegra::irTruncamento : xml::TindRegra::irArredondamento;
    g.wGrupo("prod", "I01");
    g.wCampo(tcStr, "I02", "cProd", 1, 60, M, p.cProd, "Código do produto ou serviço");
    g.wCampo(tcStr, "I03", "cEAN", 8, 14, O, p.cEAN, "Código de Barra do Item");
    g.wCampo(tcStr, "I04", "xProd", 1, 120, M, p.xProd, "Descrição do Produto ou Serviço");
    g.wCampo(tcStr, "I05", "NCM", 2, 8, O, p.NCM, "Código NCM");
    if (m_cfe.infCFe.versaoDadosEnt >= kVersao008) {
        g.wCampo(tcStr, "I05w", "CEST", 7, 7, O, p.CEST, "Código Identificador da Substitução Tributária");
    }
    g.wCampo(tcEsp, "I06", "CFOP", 4, 4, M, xml::somenteNumeros(p.CFOP), "CFOP");
    g.wCampo(tcStr, "I07", "uCom", 1, 6, M, p.uCom, "Unidade Comercial");
    g.wCampo(tcDe4, "I08", "qCom", 5, 15, M, p.qCom, "Quantidade Comercial");
    g.wCampo(p.EhCombustivel ? tcDe3 : tcDe2, "I09", "vUnCom", 3, 15, M, p.vUnCom, "Valor Unitário de Comercialização");
    if (completo()) g.wCampo(tcDe2, "I10", "vProd", 3, 15, M, p.vProd, "Valor Total Bruto dos Produtos ou Serviços");
    g.wCampo(tcStr, "I11", "indRegra", 1, 1, M, xml::indRegraToStr(p.indRegra),
             "Item do Pedido de Compra da DI – adição");
    g.wCampo(tcDe2, "I12", "vDesc", 3, 15, O, p.vDesc, "Valor do desconto");
    g.wCampo(tcDe2, "I13", "vOutro", 3, 15, O, p.vOutro, "Outras Despesas Acessórias");
    if (completo()) {
        g.wCampo(tcDe2, "I14", "vItem", 3, 15, M, p.vItem, "Valor líquido do Item");
        g.wCampo(tcDe2, "I15", "vRatDesc", 3, 15, O, p.vRatDesc, "Rateio do desconto sobre subtotal");
        g.wCampo(tcDe2, "I16", "vRatAcr", 3, 15, O, p.vRatAcr, "Rateio do acréscimo sobre subtotal");
    }
    for (const TobsFiscoDetCollectionItem& nota : p.obsFiscoDet) {
        g.wGrupo("obsFiscoDet xCampoDet=\"" + xml::escaparAtributo(nota.xCampoDet) + "\"", "I18");
        g.wCampo(tcStr, "I19", "xTextoDet", 1, 60, M, nota.xTextoDet, "Conteúdo do Campo");
        g.wGrupo("/obsFiscoDet");
    }
    g.wGrupo("/prod");
}

void TCFeW::gerarTotal() {
    auto& g = m_gerador;
    const TTotal& t = m_cfe.Total;
    g.wGrupo("total", "W01");
    const TICMSTot& icms = t.ICMSTot;
    const Money zero;
    // The group depends on at least one positive amount, but then all eight fields are written as
    // mandatory. A new field in the group needs its own term in this condition, or a coupon
    // holding only that amount would lose it.
    if (completo() && (icms.vICMS > zero || icms.vProd > zero || icms.vDesc > zero || icms.vPIS > zero ||
                       icms.vCOFINS > zero || icms.vPISST > zero || icms.vCOFINSST > zero || icms.vOutro > zero)) {
        g.wGrupo("ICMSTot", "W02");
        g.wCampo(tcDe2, "W03", "vICMS", 3, 15, M, icms.vICMS, "Valor do ICMS");
        g.wCampo(tcDe2, "W04", "vProd", 3, 15, M, icms.vProd, "Valor Total Bruto dos Produtos ou Serviços");
        g.wCampo(tcDe2, "W05", "vDesc", 3, 15, M, icms.vDesc, "Valor do desconto");
        g.wCampo(tcDe2, "W06", "vPIS", 3, 15, M, icms.vPIS, "Valor do PIS");
        g.wCampo(tcDe2, "W07", "vCOFINS", 3, 15, M, icms.vCOFINS, "Valor do COFINS");
        g.wCampo(tcDe2, "W08", "vPISST", 3, 15, M, icms.vPISST, "Valor do PIS ST");
        g.wCampo(tcDe2, "W09", "vCOFINSST", 3, 15, M, icms.vCOFINSST, "Valor do COFINS ST");
        g.wCampo(tcDe2, "W10", "vOutro", 3, 15, M, icms.vOutro, "Outras Despesas Acessórias");
        g.wGrupo("/ICMSTot");
    }
    if (completo()) g.wCampo(tcDe2, "W11", "vCFe", 3, 15, M, t.vCFe, "Valor Total do CF-e");
    const TISSQNtot& iss = t.ISSQNtot;
    if (completo() && (iss.vBC > zero || iss.vISS > zero || iss.vPIS > zero || iss.vCOFINS > zero ||
                       iss.vPISST > zero || iss.vCOFINSST > zero)) {
        g.wGrupo("ISSQNtot", "W12");
        g.wCampo(tcDe2, "W13", "vBC", 3, 15, M, iss.vBC, "Valor da BC do ICMS");
        g.wCampo(tcDe2, "W14", "vISS", 3, 15, M, iss.vISS, "Valor do Imposto sobre Serviço");
        g.wCampo(tcDe2, "W15", "vPIS", 3, 15, M, iss.vPIS, "Valor do PIS");
        g.wCampo(tcDe2, "W16", "vCOFINS", 3, 15, M, iss.vCOFINS, "Valor do COFINS");
        g.wCampo(tcDe2, "W17", "vPISST", 3, 15, M, iss.vPISST, "Valor do PIS ST");
        g.wCampo(tcDe2, "W18", "vCOFINSST", 3, 15, M, iss.vCOFINSST, "Valor do COFINS ST");
        g.wGrupo("/ISSQNtot");
    }
    const TDescAcrEntr& da = t.DescAcrEntr;
    // The discount and surcharge on the subtotal are entered by the application, so this group
    // does not depend on completo(), unlike the computed totals above.
    if (da.vDescSubtot > zero || da.vAcresSubtot > zero) {
        g.wGrupo("DescAcrEntr", "W19");
        g.wCampo(tcDe2, "W20", "vDescSubtot", 3, 15, O, da.vDescSubtot, "Valor de Desconto sobre Subtotal");
        g.wCampo(tcDe2, "W21", "vAcresSubtot", 3, 15, O, da.vAcresSubtot, "Valor de Acréscimo sobre Subtotal");
        g.wGrupo("/DescAcrEntr");
    }
    g.wCampo(tcDe2, "W22", "vCFeLei12741", 3, 15, M, t.vCFeLei12741,
             "Valor aproximado dos tributos do CFe-SAT – Lei 12741/12.");
    g.wGrupo("/total");
}

void TCFeW::gerarPgto() {
    auto& g = m_gerador;
    const TMPCollection& pgto = m_cfe.Pagto;
    g.wGrupo("pgto", "WA01");
    // Too many payments raise one alert and are all still written, so the document stays
    // consistent with the model.
    if (pgto.Items.size() > 10) {
        g.wAlerta("WA02", "MP", "Grupo de informações sobre Pagamento do CFe",
                  "Número de ocorrências maior que o máximo permitido - Máximo 10");
    }
    for (const TMPCollectionItem& mp : pgto.Items) {
        g.wGrupo("MP", "WA02");
        g.wCampo(tcStr, "WA03", "cMP", 2, 2, O, xml::codigoMPToStr(mp.cMP), "Código do Meio de Pagamento");
        g.wCampo(tcDe2, "WA04", "vMP", 3, 15, M, mp.vMP, "Valor do Meio de Pagamento");
        g.wCampo(tcInt, "WA05", "cAdmC", 3, 3, O, mp.cAdmC, "Credenciadora de cartão de débito ou crédito");
        g.wGrupo("/MP");
    }
    if (completo()) g.wCampo(tcDe2, "WA06", "vTroco", 3, 15, M, pgto.vTroco, "Valor do troco");
    g.wGrupo("/pgto");
}

void TCFeW::gerarInfAdic() {
    const TInfAdic& inf = m_cfe.InfAdic;
    if (base::trim(inf.infCpl).empty() && inf.obsFisco.empty()) return;
    auto& g = m_gerador;
    g.wGrupo("infAdic", "Z01");
    {
        // The complementary text keeps its runs of blanks (receipt layouts rely on them).
        struct Restaura {
            xml::TGeradorOpcoes& o;
            bool antes;
            ~Restaura() { o.retirarEspacos = antes; }
        } restaura{g.opcoes(), g.opcoes().retirarEspacos};
        g.opcoes().retirarEspacos = false;
        g.wCampo(tcStr, "Z02", "infCpl", 1, 5000, O, inf.infCpl,
                 "Informações complementares de interesse do contribuinte");
    }
    if (m_cfe.infCFe.versaoDadosEnt <= kVersao007) gerarObsFisco(inf.obsFisco, "Z03", "Z04", "Z05");
    g.wGrupo("/infAdic");
}

// The three identifiers, for the group, the name and the text, are what lets one routine serve
// both places where the notes may stand. They change only the alerts and field ids, not the tags.
void TCFeW::gerarObsFisco(const std::vector<TobsFiscoCollectionItem>& notas, const char* id1, const char* id2,
                          const char* id3) {
    // Tested here so that both callers leave the notes out of sale data.
    if (!completo()) return;
    auto& g = m_gerador;
    if (notas.size() > 10) {
        g.wAlerta(id1, "obsFisco", "Observações de interesse do fisco",
                  "Número de ocorrências maior que o máximo permitido - Máximo 10");
    }
    for (const TobsFiscoCollectionItem& nota : notas) {
        const std::string campo(base::trim(nota.xCampo));
        g.wGrupo("obsFisco xCampo=\"" + xml::escaparAtributo(campo) + "\"", id1);
        // The name travels as an attribute, outside wCampo and its size check, so the limits are
        // applied by hand. Characters are counted, not bytes: "Observação" counts as 10 although
        // it takes 12 bytes in UTF-8.
        if (base::utf8Length(campo) > 20) {
            g.wAlerta(id2, "xCampo", "Identificação do Campo", xml::kMsgTamanhoMaior);
        } else if (campo.empty()) {
            g.wAlerta(id2, "xCampo", "Identificação do Campo", xml::kMsgNenhumValor);
        }
        g.wCampo(tcStr, id3, "xTexto", 1, 60, M, nota.xTexto, "Conteúdo do Campo");
        g.wGrupo("/obsFisco");
    }
}

void TCFeW::gerarAssinatura() {
    if (!deveGerarAssinatura(m_opcoes.GerarTagAssinatura, m_cfe.signature)) return;
    const std::string id = idDoDocumento(m_cfe.infCFe.ID);
    // The reference must match the Id attribute of infCFe, so both are built by idDoDocumento. It
    // has to be set before the block is generated; without digits it stays empty instead of
    // becoming a lone "#".
    m_cfe.signature.URI = id.empty() ? std::string() : "#" + id;
    const auto& o = m_gerador.opcoes();
    // The signature builds its text in a generator of its own. Passing on the indentation settings
    // and the current level lets the block line up with the text it is inserted into.
    m_cfe.signature.gerarXML(o.identarXML, o.tamanhoIdentacao, o.nivelIdentacao);
    m_gerador.wTexto(m_cfe.signature.gerador().arquivoFormatoXML());
}

} // namespace quillet::cfe
