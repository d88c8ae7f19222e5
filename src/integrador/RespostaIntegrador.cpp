#include "integrador/RespostaIntegrador.h"

#include "base/TextHelpers.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <fstream>
#include <memory>
#include <sstream>

namespace quillet::integrador {
namespace {

struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};

void coletar(const xmlNode* no, const std::string& caminho, std::map<std::string, std::string>& textos) {
    for (const xmlNode* filho = no->children; filho; filho = filho->next) {
        if (filho->type != XML_ELEMENT_NODE) continue;
        const std::string nome = reinterpret_cast<const char*>(filho->name);
        const std::string aqui = caminho.empty() ? nome : caminho + "/" + nome;
        if (!textos.count(aqui)) {
            xmlChar* conteudo = xmlNodeGetContent(filho);
            textos[aqui] = conteudo ? reinterpret_cast<const char*>(conteudo) : "";
            xmlFree(conteudo);
        }
        coletar(filho, aqui, textos);
    }
}

} // namespace

Result<RespostaIntegrador, std::string> RespostaIntegrador::ler(const std::filesystem::path& arquivo) {
    std::ifstream in(arquivo, std::ios::binary);
    if (!in) return fail("Não foi possível abrir o retorno do Integrador " + arquivo.string());
    std::ostringstream bytes;
    bytes << in.rdbuf();
    auto r = deTexto(bytes.str());
    if (!r) return fail(r.error() + ": " + arquivo.string());
    return r;
}

Result<RespostaIntegrador, std::string> RespostaIntegrador::deTexto(const std::string& documento) {
    if (documento.size() > static_cast<std::size_t>(INT32_MAX))
        return fail(std::string("Retorno do Integrador grande demais"));
    std::unique_ptr<xmlDoc, DocFree> doc(xmlReadMemory(documento.data(), static_cast<int>(documento.size()),
                                                       "retorno.xml", nullptr,
                                                       XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!doc || !xmlDocGetRootElement(doc.get())) return fail(std::string("Retorno do Integrador ilegível"));
    RespostaIntegrador r;
    r.m_documento = documento;
    const xmlNode* raiz = xmlDocGetRootElement(doc.get());
    if (std::string_view(reinterpret_cast<const char*>(raiz->name)) == "Integrador") coletar(raiz, "", r.m_textos);
    return r;
}

std::string RespostaIntegrador::texto(const std::string& caminho) const {
    const auto it = m_textos.find(caminho);
    return it == m_textos.end() ? std::string() : it->second;
}

int RespostaIntegrador::identificador() const {
    return base::parseInteger(base::trim(texto("Identificador/Valor"))).value_or(-1);
}

} // namespace quillet::integrador
