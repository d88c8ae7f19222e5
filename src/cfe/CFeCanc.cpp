/*
 * Carries a cancellation between model, XML and file, and builds the request from an authorized
 * coupon. For a request the order is cfe2CFeCanc, then gerarXML(true): asXMLString and saveToFile
 * write the whole document when XMLOriginal is empty, so they give the request form only once
 * gerarXML(true) has filled it.
 */
#include "cfe/CFeCanc.h"

#include "cfe/CFeBytes.h"
#include "cfe/CFeCancR.h"
#include "cfe/CFeCancW.h"

namespace quillet::cfe {

void TCFeCanc::clear() {
    // The emission date-time of infCFe goes too, so that nothing of an earlier document is left.
    infCFe = {};
    ide = {};
    Emit = {};
    clearSessao();
}

void TCFeCanc::clearSessao() {
    XMLOriginal.clear();
    NomeArquivo.clear();
    ide.cNF = 0;
    ide.nCFe = 0;
    ide.setDhEmi({});
    ide.cDV = 0;
    ide.assinaturaQRCODE.clear();
    Dest = {};
    Total = {};
    InfAdic = {};
    signature.clear();
}

std::string TCFeCanc::gerarXML(bool apenasTagsAplicacao, std::vector<std::string>* alertas) {
    TCFeCancW escritor(*this);
    auto& o = escritor.gerador().opcoes();
    o.retirarAcentos = RetirarAcentos;
    o.retirarEspacos = RetirarEspacos;
    o.identarXML = IdentarXML;
    o.tamanhoIdentacao = TamanhoIdentacao;
    escritor.gerarXml(apenasTagsAplicacao);
    if (alertas) *alertas = escritor.gerador().listaDeAlertas();
    XMLOriginal = bytesDoDocumento(escritor.gerador().arquivoFormatoXML());
    return XMLOriginal;
}

const std::string& TCFeCanc::asXMLString() {
    if (XMLOriginal.empty()) gerarXML(false);
    return XMLOriginal;
}

void TCFeCanc::setXMLString(std::string bytes) {
    TCFeCancR leitor(*this);
    leitor.leitor().setArquivo(textoParaLeitura(bytes));
    leitor.lerXml();
    // TCFeCancR clears the model at the start of lerXml, so the bytes can be kept only after it
    // has run. If it throws, XMLOriginal stays empty.
    XMLOriginal = std::move(bytes);
}

bool TCFeCanc::loadFromFile(const std::filesystem::path& arquivo) {
    setXMLString(lerBytesDoArquivo(arquivo));
    NomeArquivo = arquivo.string();
    return true;
}

bool TCFeCanc::saveToFile(const std::filesystem::path& arquivo) {
    gravarBytesNoArquivo(arquivo, asXMLString());
    NomeArquivo = arquivo.string();
    return true;
}

void cfe2CFeCanc(const TCFe& cupom, TCFeCanc& cancelamento) {
    // Also empties XMLOriginal, so that an earlier document is not returned for the new request.
    cancelamento.clear();
    cancelamento.infCFe.versao = cupom.infCFe.versao.toDouble();
    // The coupon's ID is held without its prefix, so "3515..." becomes "CFe3515..."; an empty ID
    // gives just "CFe".
    cancelamento.infCFe.chCanc = "CFe" + cupom.infCFe.ID;
    // Date and time go into infCFe, not ide; each setter keeps the other half, so the two calls
    // may come in either order.
    cancelamento.infCFe.setDEmi(cupom.ide.dEmi());
    cancelamento.infCFe.setHEmi(cupom.ide.hEmi());
    cancelamento.ide.CNPJ = cupom.ide.CNPJ;
    cancelamento.ide.signAC = cupom.ide.signAC;
    cancelamento.ide.numeroCaixa = cupom.ide.numeroCaixa;
    cancelamento.Dest.CNPJCPF = cupom.Dest.CNPJCPF;
}

} // namespace quillet::cfe
