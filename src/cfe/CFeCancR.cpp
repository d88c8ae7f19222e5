#include "cfe/CFeCancR.h"

#include "xml/TextoXML.h"

namespace quillet::cfe {

using enum xml::TTipoCampo;

bool TCFeCancR::lerXml() {
    m_canc.clear();
    auto& l = m_leitor;

    if (!l.rExtrai(1, "infCFe").empty()) {
        TInfCFeCanc& inf = m_canc.infCFe;
        std::string id = xml::maiusculasAscii(l.rAtributo("Id"));
        for (std::size_t p; (p = id.find("CFE")) != std::string::npos;)
            id.erase(p, 3);
        inf.ID = id;
        inf.versao = xml::lerNumeroDecimal(l.rAtributo("versao")).value_or(0);
        inf.chCanc = l.rAtributo("chCanc");
        inf.setDEmi(l.rCampoData(tcDatCFe, "dEmi"));
        inf.setHEmi(l.rCampoData(tcHorCFe, "hEmi"));
    }
    if (!l.rExtrai(1, "ide").empty()) {
        TideCanc& ide = m_canc.ide;
        ide.cUF = l.rCampoInt("cUF");
        ide.cNF = l.rCampoInt("cNF");
        ide.modelo = l.rCampoInt("mod");
        ide.nserieSAT = l.rCampoInt("nserieSAT");
        ide.nCFe = l.rCampoInt("nCFe");
        ide.setDEmi(l.rCampoData(tcDatCFe, "dEmi"));
        ide.setHEmi(l.rCampoData(tcHorCFe, "hEmi"));
        ide.cDV = l.rCampoInt("cDV");
        ide.CNPJ = l.rCampoEsp("CNPJ");
        ide.signAC = l.rCampoStr("signAC");
        ide.assinaturaQRCODE = l.rCampoStr("assinaturaQRCODE");
        ide.numeroCaixa = l.rCampoInt("numeroCaixa");
    }
    if (!l.rExtrai(1, "emit").empty()) {
        TEmitCanc& e = m_canc.Emit;
        e.CNPJ = l.rCampoCNPJCPF();
        e.xNome = l.rCampoStr("xNome");
        e.xFant = l.rCampoStr("xFant");
        e.IE = l.rCampoStr("IE");
        e.IM = l.rCampoStr("IM");
        if (!l.rExtrai(2, "enderEmit").empty()) {
            TenderEmit& end = e.EnderEmit;
            end.xLgr = l.rCampoStr("xLgr");
            end.nro = l.rCampoStr("nro");
            end.xCpl = l.rCampoStr("xCpl");
            end.xBairro = l.rCampoStr("xBairro");
            end.xMun = l.rCampoStr("xMun");
            end.CEP = l.rCampoInt("CEP");
        }
    }
    if (!l.rExtrai(1, "dest").empty()) m_canc.Dest.CNPJCPF = l.rCampoCNPJCPF();
    if (!l.rExtrai(1, "total").empty()) m_canc.Total.vCFe = Money::fromDoubleOrZero(l.rCampoDecimal(tcDe2, "vCFe"));
    if (!l.rExtrai(1, "infAdic").empty()) {
        for (int i = 1; !l.rExtrai(2, "obsFisco", "", i).empty(); ++i) {
            m_canc.InfAdic.obsFisco.push_back({l.rAtributo("xCampo"), l.rCampoStr("xTexto")});
        }
    }

    l.setGrupo(l.arquivo());
    xml::TSignature& s = m_canc.signature;
    s.URI = l.rAtributo("Reference URI=");
    s.DigestValue = l.rCampoStr("DigestValue");
    s.SignatureValue = l.rCampoStr("SignatureValue");
    s.X509Certificate = l.rCampoStr("X509Certificate");
    return true;
}

} // namespace quillet::cfe
