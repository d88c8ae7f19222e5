#pragma once

// NF-e and NFC-e made the way the workflows make them: a TNFe filled by the nfe layer's test
// builders, written, signed with the test certificate (with the NFC-e's QR code and consultation
// address), wrapped with an authorization protocol into an nfeProc and read back from that text,
// as a reprint reads the saved file.
#include "nfe/Apoio.h"
#include "nfe/Assinador.h"
#include "nfe/NFeR.h"
#include "nfe/NotasFiscais.h"

#include <gtest/gtest.h>

#include <string>

namespace quillet::print::teste {

using nfe::teste::dataHora;
using nfe::teste::dinheiro;

// What the authority answers, put in protNFe; an empty nProt leaves the document without one.
struct Protocolo {
    std::string nProt = "135260000123456";
    int cStat = 100;
    std::string xMotivo = "Autorizado o uso da NF-e";
    base::DateTime dhRecbto = dataHora(2026, 12, 15, 10, 15, 20);
};

// The signed document text wrapped in nfeProc with `p` (or returned alone without a protocol).
inline std::string comProtocolo(const std::string& assinado, const std::string& chave, const Protocolo& p) {
    if (p.nProt.empty()) return assinado;
    const std::string dh = p.dhRecbto.toIso() + "-03:00";
    return "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">" + assinado +
           "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP_NFCE_PL_009_V400</verAplic><chNFe>" + chave +
           "</chNFe><dhRecbto>" + dh + "</dhRecbto><nProt>" + p.nProt +
           "</nProt><digVal>AAAAAAAAAAAAAAAAAAAAAAAAAAA=</digVal><cStat>" + std::to_string(p.cStat) +
           "</cStat><xMotivo>" + p.xMotivo + "</xMotivo></infProt></protNFe></nfeProc>";
}

// A document of `modelo` built by `preencher` (on the NotaFiscal's model, after the
// configuration's settings were applied by Add), signed, protocolled and read back. `ajustar`
// changes the component's configuration first (environment, emission form, QR version).
struct NotaAssinada {
    nfe::TNFe nfe;   // as read back from `xml`
    std::string xml; // the file's text: nfeProc, or the signed NFe without a protocol
    std::string chave;
};

template <typename Ajustar, typename Preencher>
NotaAssinada assinar(int modelo, const std::filesystem::path& pasta, Ajustar ajustar, Preencher preencher,
                     const Protocolo& protocolo = {}) {
    nfe::TNFeComponent componente;
    nfe::teste::configurar(componente, modelo, pasta);
    componente.Configuracoes.Salvar = false;
    ajustar(componente.Configuracoes);
    nfe::NotaFiscal& nota = componente.NotasFiscais.Add();
    preencher(nota.NFe);
    nota.GerarXML();
    const auto assinado = nota.Assinar();
    EXPECT_TRUE(assinado) << assinado.error();
    NotaAssinada out;
    out.chave = nota.NFe.infNFe.ID.substr(3);
    out.xml = comProtocolo(nota.XMLOriginal, out.chave, protocolo);
    nfe::TNFeR(out.nfe).lerXml(out.xml);
    return out;
}

// An authorized NFC-e of `itens` items in homologação (the nfe layer's cash and card sale).
inline NotaAssinada nfceAutorizada(const std::filesystem::path& pasta, int itens = 2) {
    return assinar(
        65, pasta, [](nfe::TConfiguracoesNFe&) {}, [itens](nfe::TNFe& n) { nfe::teste::preencherNFCe(n, itens); });
}

// An authorized NF-e of `itens` items to a contributor in Pernambuco.
inline NotaAssinada nfeAutorizada(const std::filesystem::path& pasta, int itens = 3) {
    return assinar(
        55, pasta, [](nfe::TConfiguracoesNFe&) {}, [itens](nfe::TNFe& n) { nfe::teste::preencherNFe(n, itens); });
}

// A registered cancellation of the document `chave` (procEventoNFe), its request signed with the
// test certificate; `cStat` is the authority's answer to it.
inline std::string eventoCancelamento(const std::string& chave, int cStat = 135,
                                      const std::string& xMotivo = "Evento registrado e vinculado a NF-e") {
    const auto certificado = nfe::Certificado::carregarPfx(nfe::teste::certificados().aes(), nfe::teste::kSenha);
    EXPECT_TRUE(certificado) << certificado.error();
    const auto pedido = nfe::assinarXml(nfe::teste::envEventoCancelamento(chave), "infEvento", *certificado);
    EXPECT_TRUE(pedido) << pedido.error();
    // The signed evento, as the authority returns it inside procEventoNFe (whose root declares the
    // same namespace the request's did).
    const auto inicio = pedido->find("<evento ");
    const auto fim = pedido->find("</evento>") + 9;
    const std::string evento = pedido->substr(inicio, fim - inicio);
    return "<procEventoNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\">" + evento +
           "<retEvento versao=\"1.00\"><infEvento Id=\"ID135260000999999\"><tpAmb>2</tpAmb><verAplic>SP_EVENTOS_PL_100"
           "</verAplic><cOrgao>35</cOrgao><cStat>" +
           std::to_string(cStat) + "</cStat><xMotivo>" + xMotivo + "</xMotivo><chNFe>" + chave +
           "</chNFe><tpEvento>110111</tpEvento><xEvento>Cancelamento registrado</xEvento><nSeqEvento>1</nSeqEvento>"
           "<dhRegEvento>2026-12-15T10:21:00-03:00</dhRegEvento><nProt>135260000999999</nProt></infEvento>"
           "</retEvento></procEventoNFe>";
}

} // namespace quillet::print::teste
