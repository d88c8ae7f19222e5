#include "cfe/CFeR.h"

#include "base/TextHelpers.h"
#include "xml/Erros.h"
#include "xml/TextoXML.h"

namespace quillet::cfe {

using enum xml::TTipoCampo;

namespace {

// Raw Money units are ten-thousandths, so 800 is 0.08 and 700 is 0.07. Comparing Money with Money
// keeps the layout tests exact, without floating-point rounding.
constexpr Money kVersao008 = Money::fromRaw(800);
constexpr Money kVersao007 = Money::fromRaw(700);

Money dinheiro(double valor) {
    return Money::fromDoubleOrZero(valor);
}

// "CFe3515..." or "cfe3515..." to "3515...": upper-cased with every "CFE" removed.
std::string chaveSemPrefixo(std::string_view id) {
    std::string s = xml::maiusculasAscii(id);
    for (std::size_t p; (p = s.find("CFE")) != std::string::npos;)
        s.erase(p, 3);
    return s;
}

} // namespace

bool TCFeR::lerXml() {
    // A copy of its own, because lerItens replaces the reader's document while it still holds
    // views into this text, and lerAssinatura needs the whole of it at the end.
    const std::string documento = m_leitor.arquivo();
    // lerItens needs the document's quote character to cut out the item number and to rebuild the
    // item's opening tag. It is judged by the versao attribute; without a single quote there,
    // double quotes are assumed.
    m_aspa = xml::buscar(documento, "versao='") != std::string::npos ? '\'' : '"';
    // Must come before any group is read. When nothing is cleared, items, payments and notes are
    // added to those already in the model, since their readers append.
    if (xml::buscar(documento, "<nserieSAT>") != std::string::npos) m_cfe.clear();

    lerInfCFe();
    lerIde();
    lerEmit();
    lerDest();
    lerEntrega();
    lerItens(documento);
    lerTotal();
    lerPgto();
    lerInfAdic();
    // Complements lerInfAdic, which reads notes only up to 0.07, so no note is read by both. The
    // version compared is the model's, which is an earlier one if this document carried no
    // readable versao.
    if (m_cfe.infCFe.versao >= kVersao008) lerObsFiscoDoDocumento();
    lerAssinatura(documento);
    return true;
}

void TCFeR::lerInfCFe() {
    auto& l = m_leitor;
    if (l.rExtrai(1, "infCFe").empty()) return;
    TInfCFe& inf = m_cfe.infCFe;
    // The key is replaced even by an empty one, while the three numbers below keep their earlier
    // value when the attribute does not parse.
    inf.ID = chaveSemPrefixo(l.rAtributo("Id"));
    if (const auto v = xml::lerNumeroDecimal(l.rAtributo("versao"))) inf.versao = dinheiro(*v);
    if (const auto v = base::parseInteger(base::trim(l.rAtributo("versaoSB")))) inf.versaoSB = *v;
    if (const auto v = xml::lerNumeroDecimal(l.rAtributo("versaoDadosEnt"))) inf.versaoDadosEnt = dinheiro(*v);
}

void TCFeR::lerIde() {
    auto& l = m_leitor;
    if (l.rExtrai(1, "ide").empty()) return;
    // Unlike in lerEmit, no field is tested before it is assigned: an ide group that is present
    // replaces all the earlier identification, including the installation's CNPJ, signAC and
    // numeroCaixa.
    Tide& ide = m_cfe.ide;
    ide.cUF = l.rCampoInt("cUF");
    ide.cNF = l.rCampoInt("cNF");
    ide.modelo = l.rCampoInt("mod");
    ide.nserieSAT = l.rCampoInt("nserieSAT");
    ide.nCFe = l.rCampoInt("nCFe");
    // Two elements feed one stored date-time; each setter leaves the other half alone.
    ide.setDEmi(l.rCampoData(tcDatCFe, "dEmi"));
    ide.setHEmi(l.rCampoData(tcHorCFe, "hEmi"));
    ide.cDV = l.rCampoInt("cDV");
    ide.tpAmb = xml::strToTpAmb(l.rCampoStr("tpAmb"));
    ide.CNPJ = l.rCampoEsp("CNPJ");
    ide.signAC = l.rCampoStr("signAC");
    ide.assinaturaQRCODE = l.rCampoStr("assinaturaQRCODE");
    ide.numeroCaixa = l.rCampoInt("numeroCaixa");
}

void TCFeR::lerEmit() {
    auto& l = m_leitor;
    if (l.rExtrai(1, "emit").empty()) return;
    TEmit& e = m_cfe.Emit;
    // Blank text does not overwrite: issuer data set up beforehand survives a document that omits
    // it. The three codes below follow the same rule but test for empty without trimming.
    auto seHouver = [](std::string& campo, std::string lido) {
        if (!base::trim(lido).empty()) campo = std::move(lido);
    };
    seHouver(e.CNPJ, l.rCampoCNPJCPF());
    seHouver(e.xNome, l.rCampoStr("xNome"));
    seHouver(e.xFant, l.rCampoStr("xFant"));
    seHouver(e.IE, l.rCampoStr("IE"));
    seHouver(e.IM, l.rCampoStr("IM"));
    if (const std::string t = l.rCampoStr("cRegTrib"); !t.empty()) e.cRegTrib = xml::strToRegTrib(t);
    if (const std::string t = l.rCampoStr("cRegTribISSQN"); !t.empty()) e.cRegTribISSQN = xml::strToRegTribISSQN(t);
    if (const std::string t = l.rCampoStr("indRatISSQN"); !t.empty()) e.indRatISSQN = xml::strToIndRatISSQN(t);
    // Selects the address, so the issuer's own fields had to be read above. An address that is
    // present replaces the earlier one field by field, with no test for blanks.
    if (l.rExtrai(2, "enderEmit").empty()) return;
    TenderEmit& end = e.EnderEmit;
    end.xLgr = l.rCampoStr("xLgr");
    end.nro = l.rCampoStr("nro");
    end.xCpl = l.rCampoStr("xCpl");
    end.xBairro = l.rCampoStr("xBairro");
    end.xMun = l.rCampoStr("xMun");
    end.CEP = l.rCampoInt("CEP");
}

void TCFeR::lerDest() {
    auto& l = m_leitor;
    if (l.rExtrai(1, "dest").empty()) return;
    m_cfe.Dest.CNPJCPF = l.rCampoCNPJCPF();
    m_cfe.Dest.xNome = l.rCampoStr("xNome");
}

void TCFeR::lerEntrega() {
    auto& l = m_leitor;
    if (l.rExtrai(1, "entrega").empty()) return;
    TEntrega& e = m_cfe.Entrega;
    e.xLgr = l.rCampoStr("xLgr");
    e.nro = l.rCampoStr("nro");
    e.xCpl = l.rCampoStr("xCpl");
    e.xBairro = l.rCampoStr("xBairro");
    e.xMun = l.rCampoStr("xMun");
    e.UF = l.rCampoStr("UF");
}

void TCFeR::lerItens(const std::string& documento) {
    constexpr std::string_view kInicio = "<det nItem=";
    const std::size_t primeiro = xml::buscar(documento, kInicio);
    if (primeiro == std::string::npos) return;
    // The items end where the totals begin; limiting the area keeps an unclosed last item from
    // taking in the rest of the document. Without a "<total" the area runs to the end.
    std::size_t fimArea = xml::buscar(documento, "<total", primeiro);
    if (fimArea == std::string::npos) fimArea = documento.size();
    const std::string_view area = std::string_view(documento).substr(0, fimArea);

    // Each block from "<det nItem=" through its "</det>" is cut off the front of the area in turn.
    std::size_t pos = primeiro;
    while ((pos = xml::buscar(area, kInicio, pos)) != std::string::npos) {
        std::size_t fim = xml::buscar(area, "</det>", pos);
        // The 6 is the length of "</det>". A block without an end tag takes the rest of the area,
        // which also ends the loop.
        fim = fim == std::string::npos ? area.size() : fim + 6;
        const std::string_view bloco = area.substr(pos, fim - pos);
        pos = fim;

        // For <det nItem="12"> the remainder starts at the first quote: abre is 0, fecha is 3, and
        // the 2 characters from position 1 give "12".
        const std::string_view aposNome = bloco.substr(kInicio.size());
        const std::size_t abre = aposNome.find(m_aspa);
        // When there is no opening quote the npos is passed on, as npos + 1 would wrap to 0 and
        // search from the start.
        const std::size_t fecha = abre == std::string_view::npos ? abre : aposNome.find(m_aspa, abre + 1);
        const std::string_view numero =
            fecha == std::string_view::npos ? std::string_view() : aposNome.substr(abre + 1, fecha - abre - 1);
        const auto nItem = base::parseInteger(numero);
        // Missing quotes leave numero empty and end here as well. The groups and items read before
        // this one are already in the model when the exception leaves.
        if (!nItem) throw xml::ConversionError("'" + std::string(numero) + "' não é um valor inteiro válido");

        // With the block as the reader's whole document, the group levels in lerItem can match
        // nothing of a neighbouring item.
        m_leitor.setArquivo(std::string(bloco));
        // The opening tag is rebuilt with the same quote and number as in the text; the closing
        // name is given separately because "</det>" carries no attribute.
        m_leitor.rExtrai(1, "det nItem=" + std::string(1, m_aspa) + std::string(numero) + m_aspa, "det");
        lerItem(*nItem);
    }
    // Without this the groups still to come, from total on, would be looked for inside the last
    // item.
    m_leitor.setArquivo(documento);
}

void TCFeR::lerItem(int nItem) {
    auto& l = m_leitor;
    // The reference stays valid because nothing else is added to Det until this item is finished.
    TDetCollectionItem& item = m_cfe.Det.emplace_back();
    item.nItem = nItem;
    // Read while det itself is the selected group; the next extraction narrows the reads to prod.
    item.infAdProd = l.rCampoStr("infAdProd");

    if (!l.rExtrai(2, "prod").empty()) {
        TProd& p = item.Prod;
        p.cProd = l.rCampoStr("cProd");
        p.cEAN = l.rCampoStr("cEAN");
        p.xProd = l.rCampoStr("xProd");
        p.NCM = l.rCampoStr("NCM");
        if (m_cfe.infCFe.versao >= kVersao008) p.CEST = l.rCampoStr("CEST");
        p.CFOP = l.rCampoEsp("CFOP");
        p.uCom = l.rCampoStr("uCom");
        p.qCom = dinheiro(l.rCampoDecimal(tcDe4, "qCom"));
        // Kept as double because the unit price is read with up to ten decimals, more than the
        // four that Money holds.
        p.vUnCom = l.rCampoDecimal(tcDe10, "vUnCom");
        p.vProd = dinheiro(l.rCampoDecimal(tcDe2, "vProd"));
        p.indRegra = xml::strToIndRegra(l.rCampoStr("indRegra"));
        p.vDesc = dinheiro(l.rCampoDecimal(tcDe2, "vDesc"));
        p.vOutro = dinheiro(l.rCampoDecimal(tcDe2, "vOutro"));
        p.vItem = dinheiro(l.rCampoDecimal(tcDe2, "vItem"));
        p.vRatDesc = dinheiro(l.rCampoDecimal(tcDe2, "vRatDesc"));
        p.vRatAcr = dinheiro(l.rCampoDecimal(tcDe2, "vRatAcr"));
        // No element is read for the fuel flag: it is derived from the rule, so an item with
        // irTruncamento comes back as fuel and any other as not fuel.
        p.EhCombustivel = p.indRegra == xml::TindRegra::irTruncamento;
        for (int i = 1; !l.rExtrai(3, "obsFiscoDet", "", i).empty(); ++i) {
            p.obsFiscoDet.push_back({l.rAtributo("xCampoDet"), l.rCampoStr("xTextoDet")});
        }
    }

    if (l.rExtrai(2, "imposto").empty()) return;
    TImposto& imp = item.Imposto;
    // Has to precede the tax groups, each of which moves the reader one level deeper.
    imp.vItem12741 = dinheiro(l.rCampoDecimal(tcDe2, "vItem12741"));
    if (!l.rExtrai(3, "ICMS").empty()) {
        TICMS& icms = imp.ICMS;
        icms.orig = xml::strToOrig(l.rCampoStr("Orig"));
        icms.CST = xml::strToCSTICMS(l.rCampoStr("CST"));
        // Going through an integer normalises the text before the lookup: "0102" becomes "102".
        // indIncFisc below is handled the same way.
        icms.CSOSN = xml::strToCSOSNIcms(std::to_string(l.rCampoInt("CSOSN")));
        icms.pICMS = dinheiro(l.rCampoDecimal(tcDe2, "pICMS"));
        icms.vICMS = dinheiro(l.rCampoDecimal(tcDe2, "vICMS"));
    }
    if (!l.rExtrai(3, "PIS").empty()) {
        TPIS& pis = imp.PIS;
        pis.CST = xml::strToCstPis(l.rCampoStr("CST"));
        pis.vBC = dinheiro(l.rCampoDecimal(tcDe2, "vBC"));
        pis.pPIS = dinheiro(l.rCampoDecimal(tcDe4, "pPIS"));
        pis.vPIS = dinheiro(l.rCampoDecimal(tcDe2, "vPIS"));
        pis.qBCProd = dinheiro(l.rCampoDecimal(tcDe4, "qBCProd"));
        pis.vAliqProd = dinheiro(l.rCampoDecimal(tcDe4, "vAliqProd"));
    }
    if (!l.rExtrai(3, "PISST").empty()) {
        TPISST& st = imp.PISST;
        // The model's vBc and pPis differ in case from the elements vBC and pPIS.
        st.vBc = dinheiro(l.rCampoDecimal(tcDe2, "vBC"));
        st.pPis = dinheiro(l.rCampoDecimal(tcDe4, "pPIS"));
        st.qBCProd = dinheiro(l.rCampoDecimal(tcDe4, "qBCProd"));
        st.vAliqProd = dinheiro(l.rCampoDecimal(tcDe4, "vAliqProd"));
        st.vPIS = dinheiro(l.rCampoDecimal(tcDe2, "vPIS"));
    }
    if (!l.rExtrai(3, "COFINS").empty()) {
        TCOFINS& cofins = imp.COFINS;
        cofins.CST = xml::strToCstCofins(l.rCampoStr("CST"));
        cofins.vBC = dinheiro(l.rCampoDecimal(tcDe2, "vBC"));
        cofins.pCOFINS = dinheiro(l.rCampoDecimal(tcDe4, "pCOFINS"));
        cofins.qBCProd = dinheiro(l.rCampoDecimal(tcDe4, "qBCProd"));
        cofins.vAliqProd = dinheiro(l.rCampoDecimal(tcDe4, "vAliqProd"));
        cofins.vCOFINS = dinheiro(l.rCampoDecimal(tcDe2, "vCOFINS"));
    }
    if (!l.rExtrai(3, "COFINSST").empty()) {
        TCOFINSST& st = imp.COFINSST;
        st.vBC = dinheiro(l.rCampoDecimal(tcDe2, "vBC"));
        st.pCOFINS = dinheiro(l.rCampoDecimal(tcDe4, "pCOFINS"));
        st.qBCProd = dinheiro(l.rCampoDecimal(tcDe4, "qBCProd"));
        st.vAliqProd = dinheiro(l.rCampoDecimal(tcDe4, "vAliqProd"));
        st.vCOFINS = dinheiro(l.rCampoDecimal(tcDe2, "vCOFINS"));
    }
    if (!l.rExtrai(3, "ISSQN").empty()) {
        TISSQN& iss = imp.ISSQN;
        iss.vDeducISSQN = dinheiro(l.rCampoDecimal(tcDe2, "vDeducISSQN"));
        iss.vBC = dinheiro(l.rCampoDecimal(tcDe2, "vBC"));
        iss.vAliq = dinheiro(l.rCampoDecimal(tcDe2, "vAliq"));
        iss.vISSQN = dinheiro(l.rCampoDecimal(tcDe2, "vISSQN"));
        iss.cMunFG = l.rCampoInt("cMunFG");
        iss.cListServ = l.rCampoStr("cListServ");
        iss.cServTribMun = l.rCampoStr("cServTribMun");
        iss.cNatOp = l.rCampoInt("cNatOp");
        iss.indIncFisc = xml::strToIndIncentivo(std::to_string(l.rCampoInt("indIncFisc")));
    }
}

void TCFeR::lerTotal() {
    auto& l = m_leitor;
    if (l.rExtrai(1, "total").empty()) return;
    TTotal& t = m_cfe.Total;
    auto de2 = [&](std::string_view tag) { return dinheiro(l.rCampoDecimal(tcDe2, tag)); };
    // These two belong to total itself and are read before a subgroup is selected. Names such as
    // vPIS and vCOFINS occur in both ICMSTot and ISSQNtot, so each set of reads must stay under
    // its own extraction.
    t.vCFe = de2("vCFe");
    t.vCFeLei12741 = de2("vCFeLei12741");
    if (!l.rExtrai(2, "ICMSTot").empty()) {
        TICMSTot& i = t.ICMSTot;
        i.vICMS = de2("vICMS");
        i.vProd = de2("vProd");
        i.vDesc = de2("vDesc");
        i.vPIS = de2("vPIS");
        i.vCOFINS = de2("vCOFINS");
        i.vPISST = de2("vPISST");
        i.vCOFINSST = de2("vCOFINSST");
        i.vOutro = de2("vOutro");
    }
    if (!l.rExtrai(2, "ISSQNtot").empty()) {
        TISSQNtot& i = t.ISSQNtot;
        i.vBC = de2("vBC");
        i.vISS = de2("vISS");
        i.vPIS = de2("vPIS");
        i.vCOFINS = de2("vCOFINS");
        i.vPISST = de2("vPISST");
        i.vCOFINSST = de2("vCOFINSST");
    }
    if (!l.rExtrai(2, "DescAcrEntr").empty()) {
        t.DescAcrEntr.vDescSubtot = de2("vDescSubtot");
        t.DescAcrEntr.vAcresSubtot = de2("vAcresSubtot");
    }
}

void TCFeR::lerPgto() {
    auto& l = m_leitor;
    if (l.rExtrai(1, "pgto").empty()) return;
    // The change is a field of pgto, so it is read before the loop selects the single payments.
    m_cfe.Pagto.vTroco = dinheiro(l.rCampoDecimal(tcDe2, "vTroco"));
    for (int i = 1; !l.rExtrai(2, "MP", "", i).empty(); ++i) {
        TMPCollectionItem& mp = m_cfe.Pagto.New();
        mp.cMP = xml::strToCodigoMP(l.rCampoStr("cMP"));
        mp.vMP = dinheiro(l.rCampoDecimal(tcDe2, "vMP"));
        mp.cAdmC = l.rCampoInt("cAdmC");
    }
}

void TCFeR::lerInfAdic() {
    auto& l = m_leitor;
    if (l.rExtrai(1, "infAdic").empty()) return;
    m_cfe.InfAdic.infCpl = l.rCampoStr("infCpl");
    // Notes inside infAdic are read up to 0.07, and also when no version is set, since that counts
    // as 0. infCpl is read for every layout.
    if (m_cfe.infCFe.versao > kVersao007) return;
    for (int i = 1; !l.rExtrai(2, "obsFisco", "", i).empty(); ++i) {
        TobsFiscoCollectionItem nota{l.rAtributo("xCampo"), l.rCampoStr("xTexto")};
        // The note goes into both lists, so callers find it in the document-level one whatever the
        // layout. The copy must come before the move, which may leave nota empty.
        m_cfe.InfAdic.obsFisco.push_back(nota);
        m_cfe.obsFisco.push_back(std::move(nota));
    }
}

void TCFeR::lerObsFiscoDoDocumento() {
    auto& l = m_leitor;
    // Level 1 looks in the document rather than inside infAdic. These notes go to the
    // document-level list alone; InfAdic.obsFisco is not filled from here.
    for (int i = 1; !l.rExtrai(1, "obsFisco", "", i).empty(); ++i) {
        m_cfe.obsFisco.push_back({l.rAtributo("xCampo"), l.rCampoStr("xTexto")});
    }
}

void TCFeR::lerAssinatura(const std::string& documento) {
    auto& l = m_leitor;
    // Earlier readers leave some inner group selected, so the search is set back to the full text.
    // The four fields are assigned on each read, whether or not the document is signed.
    l.setGrupo(documento);
    xml::TSignature& s = m_cfe.signature;
    s.URI = l.rAtributo("Reference URI=");
    s.DigestValue = l.rCampoStr("DigestValue");
    s.SignatureValue = l.rCampoStr("SignatureValue");
    s.X509Certificate = l.rCampoStr("X509Certificate");
}

} // namespace quillet::cfe
