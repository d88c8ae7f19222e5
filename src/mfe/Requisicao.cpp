#include "mfe/Requisicao.h"

#include "base/Cp1252.h"
#include "base/XmlEscape.h"

namespace quillet::mfe {
namespace {

std::string escapar(std::string_view texto) {
    return base::escapeXml(texto);
}

// "]]>" would close the section early: end it after "]]" and open a new one before ">".
std::string cdata(std::string_view documento) {
    // For "a]]>b" the match is at 1, so "a]]" is copied, the section is closed and reopened, and
    // the rest ">b" follows: <![CDATA[a]]]]><![CDATA[>b]]>. A reader joins both sections back into
    // the original bytes.
    std::string out = "<![CDATA[";
    std::size_t inicio = 0;
    for (std::size_t p = documento.find("]]>"); p != std::string_view::npos; p = documento.find("]]>", inicio)) {
        out.append(documento.substr(inicio, p + 2 - inicio));
        out += "]]><![CDATA[";
        // The next search starts at the ">" just left over, so the same match cannot be found
        // twice.
        inicio = p + 2;
    }
    out.append(documento.substr(inicio));
    out += "]]>";
    return out;
}

class Linhas {
public:
    void add(int recuo, std::string_view texto) {
        // The indent must not be negative, since the cast would turn it into a huge count.
        m_texto.append(static_cast<std::size_t>(recuo), ' ');
        m_texto.append(texto);
        m_texto += "\r\n";
    }
    // Text already in the file's bytes (a document payload).
    void addBytes(int recuo, std::string_view antes, std::string_view bytes, std::string_view depois) {
        m_texto.append(static_cast<std::size_t>(recuo), ' ');
        m_texto.append(antes);
        m_texto.append(bytes);
        m_texto.append(depois);
        m_texto += "\r\n";
    }
    // Callable only on an rvalue because it moves the buffer out; the object is finished after
    // that.
    std::string texto() && { return std::move(m_texto); }

private:
    std::string m_texto;
};

std::string ansi(std::string_view utf8) {
    return base::toCp1252(utf8);
}

} // namespace

std::string textoRequisicao(const Requisicao& r) {
    // The method name alone selects the payment layout: a declaration without standalone, and one
    // line without indent in the constructor block.
    const bool pagamento = r.metodo == "EnviarPagamento";
    Linhas l;
    l.add(0, pagamento ? R"(<?xml version="1.0" encoding="utf-8"?>)"
                       : R"(<?xml version="1.0" encoding="utf-8" standalone="yes"?>)");
    l.add(0, "<Integrador>");
    l.add(2, "<Identificador>");
    l.add(4, "<Valor>" + std::to_string(r.identificador) + "</Valor>");
    l.add(2, "</Identificador>");
    l.add(2, std::string("<Componente Nome=\"") + (r.componente == Componente::MFe ? "MF-e" : "VFP-e") + "\">");
    l.add(4, "<Metodo Nome=\"" + ansi(escapar(r.metodo)) + "\">");
    // This tests presence, not content: a key that is set but empty still writes the constructor,
    // with an empty Valor.
    if (r.chaveAcessoValidador) {
        l.add(6, "<Construtor>");
        // The payment request's own example has this line flush left.
        l.add(pagamento ? 0 : 8, "<Parametros>");
        l.add(10, "<Parametro>");
        l.add(12, "<Nome>chaveAcessoValidador</Nome>");
        l.add(12, "<Valor>" + ansi(escapar(*r.chaveAcessoValidador)) + "</Valor>");
        l.add(10, "</Parametro>");
        l.add(8, "</Parametros>");
        l.add(6, "</Construtor>");
    }
    l.add(6, "<Parametros>");
    for (const Parametro& p : r.parametros) {
        l.add(8, "<Parametro>");
        l.add(10, "<Nome>" + ansi(escapar(p.nome)) + "</Nome>");
        if (!p.comentarioTipo.empty()) l.add(10, "<!--" + p.comentarioTipo + "-->");
        if (p.documento) {
            // No escaping or conversion happens here, so the caller must supply the document in
            // its final encoding.
            l.addBytes(10, "<Valor>", cdata(p.valor), "</Valor>");
        } else {
            l.add(10, "<Valor>" + ansi(escapar(p.valor)) + "</Valor>");
        }
        l.add(8, "</Parametro>");
    }
    l.add(6, "</Parametros>");
    l.add(4, "</Metodo>");
    l.add(2, "</Componente>");
    l.add(0, "</Integrador>");
    return std::move(l).texto();
}

std::string arquivoEnviarVenda(int identificador) {
    return "EnviarVenda" + std::to_string(identificador) + ".xml";
}

} // namespace quillet::mfe
