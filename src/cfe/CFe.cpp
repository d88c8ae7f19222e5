/*
 * Converts one coupon between the model and its bytes: writing runs a TCFeW and passes its text
 * through bytesDoDocumento, reading decodes with textoParaLeitura and runs a TCFeR. The file
 * methods sit on these two paths. XMLOriginal links them: while it is filled, asXMLString and
 * saveToFile use it as it stands, so a model changed after a read or write needs gerarXML before
 * its changes show.
 */
#include "cfe/CFe.h"

#include "cfe/CFeBytes.h"
#include "cfe/CFeR.h"
#include "cfe/CFeW.h"

namespace quillet::cfe {

void TCFe::clear() {
    infCFe = {};
    ide = {};
    Emit = {};
    clearSessao();
}

void TCFe::clearSessao() {
    XMLOriginal.clear();
    NomeArquivo.clear();
    ide.cNF = 0;
    ide.nCFe = 0;
    ide.setDhEmi({});
    ide.cDV = 0;
    ide.assinaturaQRCODE.clear();
    Dest = {};
    Entrega = {};
    Det.clear();
    Total = {};
    Pagto.Clear();
    InfAdic = {};
    obsFisco.clear();
    signature.clear();
}

std::string TCFe::gerarXML(bool apenasTagsAplicacao, std::vector<std::string>* alertas) {
    TCFeW escritor(*this);
    auto& o = escritor.gerador().opcoes();
    o.retirarAcentos = RetirarAcentos;
    o.retirarEspacos = RetirarEspacos;
    o.identarXML = IdentarXML;
    o.tamanhoIdentacao = TamanhoIdentacao;
    escritor.opcoes().AjustarTagNro = AjustarTagNro;
    escritor.gerarXml(apenasTagsAplicacao);
    if (alertas) *alertas = escritor.gerador().listaDeAlertas();
    XMLOriginal = bytesDoDocumento(escritor.gerador().arquivoFormatoXML());
    return XMLOriginal;
}

const std::string& TCFe::asXMLString() {
    if (XMLOriginal.empty()) gerarXML(false);
    return XMLOriginal;
}

void TCFe::setXMLString(std::string bytes) {
    TCFeR leitor(*this);
    leitor.leitor().setArquivo(textoParaLeitura(bytes));
    leitor.lerXml();
    // Kept after the read because TCFeR clears the model, XMLOriginal included, for a coupon with
    // nserieSAT. loadFromFile sets NomeArquivo last for the same reason.
    XMLOriginal = std::move(bytes);
}

bool TCFe::loadFromFile(const std::filesystem::path& arquivo) {
    setXMLString(lerBytesDoArquivo(arquivo));
    NomeArquivo = arquivo.string();
    return true;
}

bool TCFe::saveToFile(const std::filesystem::path& arquivo) {
    gravarBytesNoArquivo(arquivo, asXMLString());
    NomeArquivo = arquivo.string();
    return true;
}

} // namespace quillet::cfe
