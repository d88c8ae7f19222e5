#pragma once

#include "base/Fixed4.h"
#include "sale/Pedido.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The sale being processed, as four in-memory tables: the sale row, its items, its payments and
// its customer. Texts are UTF-8 holding only characters of Windows-1252, each at most its field's
// width in characters (the widths below); amounts are doubles, the quantity is fixed4.
namespace quillet::sale {

struct Venda {
    int venda = 0;
    int reimpressao = 0;
    int caixa = 0;
    int mesa = 0;
    std::string cpfCnpj;
    std::string regime;
    std::string cliente;
    std::string situacao;
    std::string pagamento;
    int parcelas = 0;
    std::string pagamentos2;
    int parcelas2 = 0;
    double comissao = 0;
    std::string obs;
    std::string nnfe;
    std::string chave;
    std::string idFila;
    std::string autorizacao;
    std::string codigoPk;
    std::string nomePos;
    std::string respostaFiscal;
    std::string codIdentificador;
    std::string situacaoNfe;
    std::string bin;
    std::string dataExpiracao;
    std::string ultimosQuatrosDigitos;
    int codigoPagamento = 0;
    std::string chaveCancelamento;
    std::string bandeira;
    std::string bandeira2;
    double valorPgto1 = 0;
    double valorPgto2 = 0;
    double valorTotal = 0;
    double descontos = 0;
    double valorPagamento = 0;
    double percDescontos = 0;
    std::string chaveCupom;
};

struct Item {
    std::string codigo;
    std::string descricao;
    std::string ncm;
    std::string cfop;
    std::string cst;
    std::string unidade;
    double icms = 0;
    double pis = 0;
    double cofins = 0;
    std::string origem;
    std::string csosn;
    base::Fixed4 quantidade;
    double valor = 0;
    double total = 0;
    double descontos = 0;
    std::string armaCano;
    std::string armaSerie;
    std::string armaTipo;
    std::string armaDescr;
};

struct Pagamento {
    // The method as the ERP wrote it ("PIX", "VALE REFEICAO"...): what the NFC-e and the NF-e
    // declare; `codigo` only tells card from cash, as the MF-e knows them.
    std::string metodo;
    std::string codigo;
    std::string descricao;
    double valor = 0;
    std::string codigoPk;
    std::string tipo;
    std::string bandeira;
    int ordem = 0;
};

struct Cliente {
    std::string status;
    std::string razao;
    std::string cnpj;
    std::string estadual;
    std::string endereco;
    int numero = 0;
    std::string complemento;
    std::string cidade;
    std::string estado;
    std::string bairro;
    std::string cep;
    std::string codMunicipio;
    std::string codPais;
    std::string chavedanfe;
};

// Field widths in characters of Windows-1252, by table; a longer text is cut on store.
namespace width {
namespace venda {
inline constexpr std::size_t CpfCnpj = 20, Regime = 1, Cliente = 60, Situacao = 3, Pagamento = 30, Pagamentos2 = 30,
                             Obs = 100, NNFE = 20, CHAVE = 45, IDFILA = 20, AUTORIZACAO = 20, CODIGOPK = 20,
                             NOMEPOS = 20, RESPOSTAFISCAL = 50, CODIDENTIFICADOR = 20, SITUACAO_NFE = 50, Bin = 6,
                             DataExpiracao = 10, UltimosQuatrosDigitos = 4, CHAVECANCELAMENTO = 45, Bandeira = 20,
                             Bandeira2 = 20, ChaveCupom = 45;
}
namespace item {
inline constexpr std::size_t Codigo = 15, Descricao = 500, Ncm = 8, Cfop = 5, Cst = 3, Unidade = 3, origem = 2,
                             CSOSN = 3, arma_cano = 50, arma_serie = 50, arma_tipo = 1, arma_descr = 1000;
}
namespace pgto {
inline constexpr std::size_t Codigo = 2, Descricao = 30, CodigoPk = 10, Tipo = 20, Bandeira = 20;
}
namespace cliente {
inline constexpr std::size_t status = 1, razao = 60, cnpj = 20, estadual = 20, endereco = 60, complemento = 30,
                             cidade = 50, estado = 2, bairro = 40, cep = 8, cod_municipio = 7, cod_pais = 4,
                             chavedanfe = 50;
}
} // namespace width

// UTF-8 text cut to `width` characters of Windows-1252 (characters the code page lacks become
// "?"), for flows that write into the tables.
[[nodiscard]] std::string fitField(std::string_view utf8, std::size_t width);

// The four tables plus what the dispatch decides on: the request kind and the NF-e status, each
// with its text as sent. "Closed" means empty.
struct SaleTables {
    std::optional<Venda> rxVenda;
    std::vector<Item> rxItens;
    std::vector<Pagamento> rxPgto; // sorted by `ordem`; the cursor is on the first row
    std::optional<Cliente> rxCliente;
    TipoPedido tipoPedido;
    StatusNfe statusNfe;

    // Empties the tables. The item rows keep their storage for the next sale.
    void close() {
        rxVenda.reset();
        rxItens.clear();
        rxPgto.clear();
        rxCliente.reset();
        tipoPedido = {};
        statusNfe = {};
    }
};

// Calls visit(name, value) for every field of a row in table order, under the field's exact
// name, so the tool's JSON and the window's grids agree on the names.
template <class Visit> void visitFields(const Venda& v, Visit&& visit) {
    visit("Venda", v.venda);
    visit("Reimpressao", v.reimpressao);
    visit("Caixa", v.caixa);
    visit("Mesa", v.mesa);
    visit("CpfCnpj", v.cpfCnpj);
    visit("Regime", v.regime);
    visit("Cliente", v.cliente);
    visit("Situacao", v.situacao);
    visit("Pagamento", v.pagamento);
    visit("Parcelas", v.parcelas);
    visit("Pagamentos2", v.pagamentos2);
    visit("Parcelas2", v.parcelas2);
    visit("Comissao", v.comissao);
    visit("Obs", v.obs);
    visit("NNFE", v.nnfe);
    visit("CHAVE", v.chave);
    visit("IDFILA", v.idFila);
    visit("AUTORIZACAO", v.autorizacao);
    visit("CODIGOPK", v.codigoPk);
    visit("NOMEPOS", v.nomePos);
    visit("RESPOSTAFISCAL", v.respostaFiscal);
    visit("CODIDENTIFICADOR", v.codIdentificador);
    visit("SITUACAO_NFE", v.situacaoNfe);
    visit("Bin", v.bin);
    visit("DataExpiracao", v.dataExpiracao);
    visit("UltimosQuatrosDigitos", v.ultimosQuatrosDigitos);
    visit("CodigoPagamento", v.codigoPagamento);
    visit("CHAVECANCELAMENTO", v.chaveCancelamento);
    visit("Bandeira", v.bandeira);
    visit("Bandeira2", v.bandeira2);
    visit("ValorPgto1", v.valorPgto1);
    visit("ValorPgto2", v.valorPgto2);
    visit("ValorTotal", v.valorTotal);
    visit("Descontos", v.descontos);
    visit("ValorPagamento", v.valorPagamento);
    visit("PercDescontos", v.percDescontos);
    visit("ChaveCupom", v.chaveCupom);
}

template <class Visit> void visitFields(const Item& i, Visit&& visit) {
    visit("Codigo", i.codigo);
    visit("Descricao", i.descricao);
    visit("Ncm", i.ncm);
    visit("Cfop", i.cfop);
    visit("Cst", i.cst);
    visit("Unidade", i.unidade);
    visit("icms", i.icms);
    visit("pis", i.pis);
    visit("cofins", i.cofins);
    visit("origem", i.origem);
    visit("CSOSN", i.csosn);
    visit("Quantidade", i.quantidade);
    visit("Valor", i.valor);
    visit("Total", i.total);
    visit("Descontos", i.descontos);
    visit("arma_cano", i.armaCano);
    visit("arma_serie", i.armaSerie);
    visit("arma_tipo", i.armaTipo);
    visit("arma_descr", i.armaDescr);
}

template <class Visit> void visitFields(const Pagamento& p, Visit&& visit) {
    visit("Codigo", p.codigo);
    visit("Descricao", p.descricao);
    visit("Valor", p.valor);
    visit("CodigoPk", p.codigoPk);
    visit("Tipo", p.tipo);
    visit("Bandeira", p.bandeira);
    visit("Ordem", p.ordem);
}

template <class Visit> void visitFields(const Cliente& c, Visit&& visit) {
    visit("status", c.status);
    visit("razao", c.razao);
    visit("cnpj", c.cnpj);
    visit("estadual", c.estadual);
    visit("endereco", c.endereco);
    visit("numero", c.numero);
    visit("complemento", c.complemento);
    visit("cidade", c.cidade);
    visit("estado", c.estado);
    visit("bairro", c.bairro);
    visit("cep", c.cep);
    visit("cod_municipio", c.codMunicipio);
    visit("cod_pais", c.codPais);
    visit("chavedanfe", c.chavedanfe);
}

} // namespace quillet::sale
