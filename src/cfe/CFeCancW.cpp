#include "cfe/CFeCancW.h"

#include "base/Cp1252.h"
#include "base/TextHelpers.h"
#include "xml/TextoXML.h"
#include "xml/Validacoes.h"

#include <cstdio>

namespace quillet::cfe {

using enum xml::TTipoCampo;

namespace {

constexpr int O = 0;
constexpr int M = 1;

} // namespace

TCFeCancW::TCFeCancW(TCFeCanc& canc) : m_canc(canc) {
    m_gerador.setIgnorarTagNivel("|?xml version|CFe xmlns|infCFe versao|obsCont|obsFisco|");
}

std::string TCFeCancW::obterNomeArquivo() const {
    return xml::somenteNumeros(m_canc.infCFe.ID) + "-can-cfe.xml";
}

bool TCFeCancW::gerarXml(bool apenasTagsAplicacao) {
    const bool completo = !apenasTagsAplicacao;
    auto& g = m_gerador;
    g.limpar();
    const TInfCFeCanc& inf = m_canc.infCFe;

    // As the text declares UTF-8 itself, bytesDoDocumento puts no second declaration in front of
    // it.
    g.wTexto("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    if (g.opcoes().identarXML) g.wTexto("\r\n");
    g.wGrupo("CFeCanc");
    // The attributes are passed as part of the group's opening text, so their values are escaped
    // here by hand.
    const std::string chCanc = "chCanc=\"" + xml::escaparAtributo(inf.chCanc) + "\"";
    if (completo) {
        // The version is written with two decimals, 0.07 as "0.07"; "0.00" stands in when
        // formatFixed gives no value.
        g.wGrupo("infCFe versao=\"" + base::formatFixed(inf.versao, 2).value_or("0.00") + "\"  Id=\"" +
                 xml::escaparAtributo(idDoDocumento(inf.ID)) + "\"  " + chCanc);
        g.wCampo(tcDatCFe, "A07", "dEmi", 8, 8, O, inf.dEmi(), "Data de emissão");
        g.wCampo(tcHorCFe, "A08", "hEmi", 6, 6, O, inf.hEmi(), "Hora de emissão");
    } else {
        g.wGrupo("infCFe " + chCanc);
    }
    gerarIde(completo);
    gerarEmit(completo);

    g.wGrupo("dest", "E01");
    // A request with versao 0.06 names the consumer, one with 0.07 or 0.08 leaves dest empty. An
    // unset versao is 0 and counts as an old layout. The dest group itself is written in both
    // forms, as is total below.
    if (completo || inf.versao < 0.07) g.wCampoCNPJCPF("E02", "E03", m_canc.Dest.CNPJCPF, false, true);
    g.wGrupo("/dest");

    g.wGrupo("total", "W01");
    if (completo) g.wCampo(tcDe2, "W11", "vCFe", 1, 15, M, m_canc.Total.vCFe, "Valor Total do CF-e");
    g.wGrupo("/total");

    gerarInfAdic(completo);
    g.wGrupo("/infCFe");
    if (deveGerarAssinatura(m_opcoes.GerarTagAssinatura, m_canc.signature)) {
        const std::string id = idDoDocumento(inf.ID);
        // The reference must be set before the signature is written below. Without an ID it stays
        // empty rather than becoming a lone "#". This changes the model's signature, so writing is
        // not free of side effects on the TCFeCanc.
        m_canc.signature.URI = id.empty() ? std::string() : "#" + id;
        const auto& o = g.opcoes();
        // The signature has a generator of its own; it receives this one's indentation settings
        // and level so that its lines match the surrounding document.
        m_canc.signature.gerarXML(o.identarXML, o.tamanhoIdentacao, o.nivelIdentacao);
        g.wTexto(m_canc.signature.gerador().arquivoFormatoXML());
    }
    g.wGrupo("/CFeCanc");
    return g.listaDeAlertas().empty();
}

void TCFeCancW::gerarIde(bool completo) {
    auto& g = m_gerador;
    const TideCanc& ide = m_canc.ide;
    g.wGrupo("ide", "B01");
    if (completo) {
        g.wCampo(tcInt, "B02", "cUF", 2, 2, M, ide.cUF, "Código do UF (Unidade da Federação)");
        // The field call above is given only a length of two digits, so whether the code is a
        // known one is tested separately.
        if (!xml::validarCodigoUF(ide.cUF)) {
            g.wAlerta("B02", "cUF", "Código do UF (Unidade da Federação)", xml::kMsgConteudoInvalido);
        }
        char cNF[24];
        // Padded here and written as text so that the leading zeros count: 42 becomes "000042". A
        // number above 999999 is not cut and exceeds the maximum of 6. The buffer holds the
        // longest int, 11 characters with its sign.
        std::snprintf(cNF, sizeof cNF, "%06d", ide.cNF);
        g.wCampo(tcStr, "B03", "cNF", 6, 6, M, cNF, "Número da Nota Fiscal Eletrônica");
        g.wCampo(tcInt, "B04", "mod", 2, 2, M, ide.modelo, "Modelo");
        g.wCampo(tcInt, "B05", "nserieSAT", 9, 9, M, ide.nserieSAT, "Série do Documento Fiscal");
        g.wCampo(tcInt, "B06", "nCFe", 6, 6, M, ide.nCFe, "Número do Cupom Fiscal Eletronico");
        g.wCampo(tcDatCFe, "B07", "dEmi", 8, 8, M, ide.dEmi(), "Data de emissão");
        g.wCampo(tcHorCFe, "B08", "hEmi", 6, 6, O, ide.hEmi(), "Hora de emissão");
        g.wCampo(tcInt, "B09", "cDV", 1, 1, M, ide.cDV, "Digito Verificador");
    }
    g.wCampoCNPJCPF("B10", "B10", ide.CNPJ, true, true);
    // Minimum and maximum are equal here and for assinaturaQRCODE: the expected length is exact.
    g.wCampo(tcStr, "B11", "signAC", 344, 344, M, ide.signAC, "Assinatura do Aplicativo Comercial");
    if (completo) {
        g.wCampo(tcStr, "B12", "assinaturaQRCODE", 441, 441, M, ide.assinaturaQRCODE,
                 "Assinatura Digital para uso em QRCODE");
    }
    g.wCampo(tcInt, "B13", "numeroCaixa", 3, 3, M, ide.numeroCaixa, "Número do Caixa ao qual o SAT está conectado");
    g.wGrupo("/ide");
}

void TCFeCancW::gerarEmit(bool completo) {
    auto& g = m_gerador;
    const TEmitCanc& e = m_canc.Emit;
    g.wGrupo("emit", "C01");
    if (completo) {
        g.wCampoCNPJCPF("C02", "C02", e.CNPJ, true, true);
        g.wCampo(tcStr, "C03", "xNome", 1, 60, M, e.xNome, "Razão Social ou Nome");
        g.wCampo(tcStr, "C04", "xFant", 1, 60, O, e.xFant, "Razão Social ou Nome");
        const TenderEmit& end = e.EnderEmit;
        g.wGrupo("enderEmit", "C05");
        g.wCampo(tcStr, "C06", "xLgr", 2, 60, M, end.xLgr, "Logradouro");
        g.wCampo(tcStr, "C07", "nro", 1, 60, M, xml::executarAjusteTagNro(m_opcoes.AjustarTagNro, end.nro), "Número");
        g.wCampo(tcStr, "C08", "xCpl", 1, 60, O, end.xCpl, "Complemento (Endereço)");
        g.wCampo(tcStr, "C09", "xBairro", 2, 60, M, end.xBairro, "Bairro");
        g.wCampo(tcStr, "C10", "xMun", 2, 60, M, end.xMun, "Nome do Município");
        g.wCampo(tcInt, "C11", "CEP", 8, 8, M, end.CEP, "CEP");
        g.wGrupo("/enderEmit");
        std::string ie = xml::somenteNumeros(e.IE);
        // Fills the digits up to 12 places with spaces on the right: "123.456.789" becomes
        // "123456789" and three spaces. An empty IE is not padded, as the spaces would make a
        // missing registration look like content. The result is written as tcStrOrig, unlike the
        // tcStr fields around it.
        if (!ie.empty() && ie.size() < 12) ie.append(12 - ie.size(), ' ');
        g.wCampo(tcStrOrig, "C12", "IE", 2, 14, M, ie, "Inscrição Estadual");
        g.wCampo(tcStr, "C13", "IM", 1, 15, O, e.IM, "Inscrição Municipal");
    }
    g.wGrupo("/emit");
}

void TCFeCancW::gerarInfAdic(bool completo) {
    const auto& notas = m_canc.InfAdic.obsFisco;
    // Without notes the group is left out altogether; with notes, a request gets an empty infAdic.
    if (notas.empty()) return;
    auto& g = m_gerador;
    g.wGrupo("infAdic", "Z01");
    if (completo) {
        // One alert covers the excess; the loop still writes every note.
        if (notas.size() > 10) {
            g.wAlerta("Z03", "obsFisco", "Observações de interesse do fisco",
                      "Número de ocorrências maior que o máximo permitido - Máximo 10");
        }
        for (const TobsFiscoCollectionItem& nota : notas) {
            // The trimmed name is both written and measured, so blanks around it do not count
            // towards the limit of 20.
            const std::string campo(base::trim(nota.xCampo));
            g.wGrupo("obsFisco xCampo=\"" + xml::escaparAtributo(campo) + "\"", "Z03");
            // xCampo is an attribute inside the group's text and passes through no wCampo call, so
            // its size is checked here. The length is in characters, not bytes: "Observação"
            // counts 10 although it takes 12 bytes.
            if (base::utf8Length(campo) > 20) {
                g.wAlerta("Z04", "xCampo", "Identificação do Campo", xml::kMsgTamanhoMaior);
            } else if (campo.empty()) {
                g.wAlerta("Z04", "xCampo", "Identificação do Campo", xml::kMsgNenhumValor);
            }
            g.wCampo(tcStr, "Z05", "xTexto", 1, 60, M, nota.xTexto, "Conteúdo do Campo");
            g.wGrupo("/obsFisco");
        }
    }
    g.wGrupo("/infAdic");
}

} // namespace quillet::cfe
