#pragma once

// Request files as the till writes them, and what the tests read back from the answers.

#include "base/Cp1252.h"
#include "cfe/CFe.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <openssl/evp.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace quillet::sim::teste {

// One Parametro element. The constructor lets a braced list stop after the value, which gives an
// untyped, escaped parameter, or go on to the type and the CDATA flag.
struct Param {
    Param(std::string n, std::string v, std::string t = {}, bool doc = false)
        : nome(std::move(n)), valor(std::move(v)), tipo(std::move(t)), documento(doc) {}
    std::string nome;
    std::string valor;
    std::string tipo;       // "int", "string" or empty: the type comment
    bool documento = false; // written inside CDATA, bytes unchanged
};

inline std::string escapar(std::string_view v) {
    std::string s;
    for (char c : v) {
        if (c == '&')
            s += "&amp;";
        else if (c == '<')
            s += "&lt;";
        else if (c == '>')
            s += "&gt;";
        else
            s += c;
    }
    return s;
}

// recuo is the indent in spaces; it is cast to an unsigned size, so it must not be negative.
inline std::string blocoParametros(const std::vector<Param>& params, int recuo) {
    const std::string r(static_cast<std::size_t>(recuo), ' ');
    std::string x = r + "<Parametros>\r\n";
    for (const Param& p : params) {
        x += r + "  <Parametro>\r\n" + r + "    <Nome>" + p.nome + "</Nome>\r\n";
        if (!p.tipo.empty()) x += r + "    <!--" + p.tipo + "-->\r\n";
        if (p.documento) {
            std::string doc = p.valor;
            // A CDATA section ends at the first "]]>", so the text is split there: "a]]>b" becomes
            // "a]]]]><![CDATA[>b". The replacement is 15 characters long and contains "]]>"
            // itself; without stepping over it the loop would keep matching its own output.
            for (std::size_t pos = 0; (pos = doc.find("]]>", pos)) != std::string::npos; pos += 15) {
                doc.replace(pos, 3, "]]]]><![CDATA[>");
            }
            x += r + "    <Valor><![CDATA[" + doc + "]]></Valor>\r\n";
        } else {
            // Escaping touches ASCII characters alone, so it can run on the UTF-8 text before the
            // conversion.
            x += r + "    <Valor>" + base::toCp1252(escapar(p.valor)) + "</Valor>\r\n";
        }
        x += r + "  </Parametro>\r\n";
    }
    return x + r + "</Parametros>\r\n";
}

// The request frame: CR LF, two-space indents, Windows-1252 values, the document bytes as given.
inline std::string requisicao(std::string_view id, std::string_view componente, std::string_view metodo,
                              const std::vector<Param>& params, const std::vector<Param>& construtor = {}) {
    std::string x =
        "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\r\n<Integrador>\r\n  <Identificador>\r\n"
        "    <Valor>" +
        escapar(id) +
        "</Valor>\r\n  </Identificador>\r\n"
        "  <Componente Nome=\"" +
        std::string(componente) +
        "\">\r\n"
        "    <Metodo Nome=\"" +
        std::string(metodo) + "\">\r\n";
    if (!construtor.empty()) x += "      <Construtor>\r\n" + blocoParametros(construtor, 8) + "      </Construtor>\r\n";
    return x + blocoParametros(params, 6) + "    </Metodo>\r\n  </Componente>\r\n</Integrador>\r\n";
}

// Written as the till does: a temporary name, then a rename.
inline void depositar(const std::filesystem::path& pasta, const std::string& nome, std::string_view bytes) {
    const auto temp = pasta / (nome + ".tmp");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the rename. The rename replaces an existing file of that name, which lets tests reuse a
    // request name.
    std::ofstream(temp, std::ios::binary) << bytes;
    std::filesystem::rename(temp, pasta / nome);
}

// The text at a path of elements under the root of an XML document; empty when absent.
// `legivel` is false when the bytes do not parse.
inline std::string textoEm(const std::string& xml, std::initializer_list<const char*> caminho,
                           bool* legivel = nullptr) {
    std::unique_ptr<xmlDoc, void (*)(xmlDoc*)> doc(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr,
                                                                 nullptr, XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
                                                   xmlFreeDoc);
    if (legivel) *legivel = doc != nullptr;
    if (!doc) return {};
    const xmlNode* n = xmlDocGetRootElement(doc.get());
    for (const char* nome : caminho) {
        const xmlNode* c = n ? n->children : nullptr;
        while (c &&
               !(c->type == XML_ELEMENT_NODE && std::string_view(reinterpret_cast<const char*>(c->name)) == nome)) {
            c = c->next;
        }
        n = c;
    }
    if (!n) return {};
    std::unique_ptr<xmlChar, void (*)(void*)> t(xmlNodeGetContent(n), xmlFree);
    return t ? reinterpret_cast<const char*>(t.get()) : std::string();
}

inline std::string deBase64(std::string_view texto) {
    std::string saida(texto.size() / 4 * 3 + 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(saida.data()),
                                  reinterpret_cast<const unsigned char*>(texto.data()), static_cast<int>(texto.size()));
    if (n < 0) return {};
    std::size_t tamanho = static_cast<std::size_t>(n);
    for (std::size_t i = texto.size(); i > 0 && texto[i - 1] == '='; --i)
        --tamanho;
    saida.resize(tamanho);
    return saida;
}

inline std::vector<std::string> campos(const std::string& linha) {
    std::vector<std::string> c(1);
    for (char ch : linha) {
        if (ch == '|')
            c.emplace_back();
        else
            c.back() += ch;
    }
    return c;
}

inline base::Money reais(double v) {
    return base::Money::fromDoubleOrZero(v);
}

// The sale data of a Simples Nacional shop, as the till builds it: 2 × 3.50 and 3 × 1.99 with a
// 0.50 item discount, 1.00 off the subtotal, 20.00 in cash, a consumer's CPF.
inline std::string dadosVenda() {
    cfe::TCFe cfe;
    cfe.infCFe.versaoDadosEnt = base::Money::fromRaw(700);
    cfe.ide.CNPJ = "16716114000172";
    cfe.ide.signAC = "SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT";
    cfe.ide.numeroCaixa = 1;
    // The access key is expected to carry this issuer's CNPJ, not ide.CNPJ above.
    cfe.Emit.CNPJ = "08723218000186";
    cfe.Emit.IE = "149626224113";
    cfe.Dest.CNPJCPF = "12345678909";
    const struct {
        const char* codigo;
        const char* descricao;
        double quantidade, preco, desconto;
    } itens[] = {{"001", "PÃO DE QUEIJO", 2, 3.5, 0}, {"002", "CAFÉ 100 ML", 3, 1.99, 0.5}};
    int n = 0;
    for (const auto& i : itens) {
        cfe::TDetCollectionItem& d = cfe.Det.emplace_back();
        d.nItem = ++n;
        d.Prod.cProd = i.codigo;
        d.Prod.xProd = i.descricao;
        d.Prod.NCM = "19059090";
        d.Prod.CFOP = "5102";
        d.Prod.uCom = "UN";
        d.Prod.qCom = reais(i.quantidade);
        d.Prod.vUnCom = i.preco;
        d.Prod.vDesc = reais(i.desconto);
        d.Imposto.ICMS.CSOSN = xml::TCSOSNIcms::csosn102;
        d.Imposto.PIS.CST = xml::TCstPis::pis99;
        d.Imposto.COFINS.CST = xml::TCstCofins::cof99;
    }
    // 12.97 gross less 0.50 and this 1.00 leaves 11.47 to pay, so 20.00 in cash gives 8.53 change.
    // The tests compare these amounts, so a changed price or discount has to be followed there.
    cfe.Total.DescAcrEntr.vDescSubtot = reais(1);
    cfe::TMPCollectionItem& mp = cfe.Pagto.New();
    mp.cMP = xml::TCodigoMP::mpDinheiro;
    mp.vMP = reais(20);
    mp.cAdmC = 999;
    cfe.InfAdic.infCpl = "OBRIGADO E VOLTE SEMPRE!!!";
    return cfe.gerarXML(true);
}

// Constructor block shared by the VFP-e builders below; the MF-e builders send none.
inline const std::vector<Param> kValidador{{"chaveAcessoValidador", "25CFE38D-3B92-46C0-91CA-CFF751A82D3D"}};

inline std::string pedidoVenda(const std::string& id, const std::string& sessao, const std::string& dados) {
    return requisicao(id, "MF-e", "EnviarDadosVenda",
                      {{"numeroSessao", sessao, "int"},
                       {"codigoDeAtivacao", "123456789", "string"},
                       {"dadosVenda", dados, "string", true},
                       {"nrDocumento", id, "string"}});
}

inline std::string pedidoCancelamento(const std::string& sessao, const std::string& chave, const std::string& dados) {
    return requisicao("1234", "MF-e", "CancelarUltimaVenda",
                      {{"numeroSessao", sessao, "int"},
                       {"codigoDeAtivacao", "123456789", "string"},
                       {"chave", chave, "string"},
                       {"dadosCancelamento", dados, "string", true}});
}

inline std::string pedidoPagamento(const std::string& valor) {
    return requisicao("321", "VFP-e", "EnviarPagamento",
                      {{"ChaveRequisicao", "26359854-5698-1365-9856-965478231456"},
                       {"Estabelecimento", "10"},
                       {"SerialPos", "ABC123"},
                       {"Cnpj", "08723218000186"},
                       {"IcmsBase", "0"},
                       {"ValorTotalVenda", valor},
                       {"OrigemPagamento", "PEDIDO N- 1234", "string"},
                       {"HabilitarMultiplosPagamentos", "true"},
                       {"HabilitarControleAntiFraude", "false"},
                       {"CodigoMoeda", "BRL"},
                       {"EmitirCupomNFCE", "false"}},
                      kValidador);
}

// idFila is the IdPagamento from the payment's answer; the Identificador repeats the payment's
// 321.
inline std::string pedidoStatus(const std::string& idFila) {
    return requisicao("321", "VFP-e", "VerificarStatusValidador", {{"idFila", idFila}, {"cnpj", "08723218000186"}},
                      kValidador);
}

inline std::string pedidoRespostaFiscal(const std::string& id) {
    return requisicao(id, "VFP-e", "RespostaFiscal",
                      {{"idFila", "1"},
                       {"ChaveAcesso", "26359854"},
                       {"Nsu", "1"},
                       {"NumerodeAprovacao", "123456"},
                       {"Bandeira", "Visa"},
                       {"Adquirente", ""},
                       {"Cnpj", "08723218000186"},
                       {"ImpressaoFiscal", "Cupom Fiscal Impresso POS"},
                       {"NumeroDocumento", "41"}},
                      kValidador);
}

} // namespace quillet::sim::teste
