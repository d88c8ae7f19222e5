// The card branch: the payment registered at the validator (VFP-e) before the CF-e, its status,
// and the fiscal answer that links the CF-e to the payment.
#include "base/AtomicFile.h"
#include "base/Clock.h"
#include "base/TextHelpers.h"
#include "config/ProgramFolder.h"
#include "config/Settings.h"
#include "emissao/RegistroVenda.h"
#include "engine/UiPort.h"
#include "engine/Workflows.h"
#include "mfe/CfeWorkflows.h"
#include "mfe/ControleMfe.h"
#include "mfe/EsperaNaTela.h"
#include "mfe/MfeTexts.h"
#include "mfe/Requisicao.h"
#include "sale/SaleTables.h"

#include <clocale>
#include <cmath>
#include <stdexcept>

namespace quillet::mfe {

namespace {

std::string aparado(const config::Settings& s, config::Key k) {
    return std::string(base::trim(s.text(k)));
}

void pendente(engine::WorkflowContext& ctx) {
    ctx.ui().avisoBox("Ficará pendente o enviar pagamento!", "Orvalia", engine::Icone::Informacao);
}

} // namespace

std::string nomeBandeira(const std::string& bandeira) {
    static const std::pair<const char*, const char*> kNomes[] = {
        {"VISA", "Visa"}, {"MASTER", "MasterCard"},         {"AMERICAN", "American Express"},
        {"ELO", "Elo"},   {"DISCOVER", "Discover Network"}, {"HIPER", "Hiper Card"},
    };
    for (const auto& [trecho, nome] : kNomes) {
        if (bandeira.find(trecho) != std::string::npos) return nome;
    }
    return "Visa";
}

// Formats with two decimals and groups the whole part in threes: 1234567.5 with '.' and ','
// becomes "1.234.567,50". The sign is set aside first so that it cannot disturb the grouping.
std::string formatarValor(double valor, char milhar, char decimal) {
    const std::string texto = base::formatFixed(std::fabs(valor), 2).value_or("0.00");
    const std::string inteiro = texto.substr(0, texto.size() - 3);
    std::string out;
    for (std::size_t i = 0; i < inteiro.size(); ++i) {
        // A separator goes in wherever the digits still to come are a multiple of three: for
        // "1234567" before the 2 and before the 5, never in front of the first digit.
        if (i > 0 && (inteiro.size() - i) % 3 == 0) out.push_back(milhar);
        out.push_back(inteiro[i]);
    }
    out.push_back(decimal);
    out += texto.substr(texto.size() - 2);
    // An amount that rounds to zero loses its sign, so -0.004 gives "0,00" rather than "-0,00".
    return (valor < 0 && texto != "0.00" ? "-" : "") + out;
}

// Without a thousands separator, as in the default "C" locale, both characters fall back to the
// Brazilian pair, even if the locale has a decimal point. Otherwise the first byte of each is
// taken.
void separadoresDoSistema(char& milhar, char& decimal) {
    const std::lconv* l = std::localeconv();
    const bool temMilhar = l && l->thousands_sep && *l->thousands_sep;
    if (!temMilhar) {
        milhar = '.';
        decimal = ',';
        return;
    }
    milhar = *l->thousands_sep;
    decimal = l->decimal_point && *l->decimal_point ? *l->decimal_point : ',';
}

void CfeWorkflows::ramoCartao(engine::WorkflowContext& ctx, integrador::Integrador& integrador, OperacaoCfe& op,
                              const sale::Pagamento& cartao) {
    const auto& tables = ctx.tables();
    const int codVenda = tables.rxVenda->venda;
    enviarPagamento(ctx, integrador, op, cartao.valor, codVenda);
    if (op.pagamentoPendente) pendente(ctx);
    const std::string bandeira = nomeBandeira(cartao.bandeira);
    enviarVenda(ctx, integrador, op, codVenda, true, bandeira);
    sale::Venda& venda = *ctx.tables().rxVenda;
    // The fiscal answer names the coupon that covers the payment: without an authorized CF-e
    // there is none to name, and a second attempt would register the payment again.
    if (op.chave && !venda.autorizacao.empty() && venda.respostaFiscal.empty()) {
        const std::string tratado = respostaFiscal(ctx, integrador,
                                                   {.venda = venda.venda,
                                                    .idFila = venda.idFila,
                                                    .chave = venda.chave,
                                                    .autorizacao = venda.autorizacao,
                                                    .bandeira = bandeira,
                                                    .adquirente = venda.nomePos,
                                                    .numeroDocumento = venda.nnfe},
                                                   op.cfe);
        venda.respostaFiscal = sale::fitField(tratado, sale::width::venda::RESPOSTAFISCAL);
    }
}

void CfeWorkflows::enviarPagamento(engine::WorkflowContext& ctx, integrador::Integrador& integrador, OperacaoCfe& op,
                                   double valorVenda, int codVenda) {
    const auto& s = ctx.settings();
    const int sessao = getNumeroSessao(s.iniPath(), ctx.clock(), sessoesPendentes(ctx)); // recorded, not sent
    const int identificador = std::uniform_int_distribution<int>(0, 999)(m_aleatorio);
    char milhar = '.', decimal = ',';
    separadoresDoSistema(milhar, decimal);

    Requisicao r;
    r.identificador = identificador;
    r.componente = Componente::VFPe;
    r.metodo = "EnviarPagamento";
    r.chaveAcessoValidador = s.text(config::Key::ChaveValidador);
    const std::string cnpj = base::retiraMascara(s.text(config::Key::CnpjContribuite));
    r.parametros = {
        {"ChaveRequisicao", aparado(s, config::Key::CHAVEREQUISICAO)},
        {"Estabelecimento", aparado(s, config::Key::CODESTABELECIMENTO)},
        {"SerialPos", aparado(s, config::Key::SERIEPOS)},
        {"Cnpj", cnpj},
        {"IcmsBase", "0"},
        {"ValorTotalVenda", formatarValor(valorVenda, milhar, decimal)},
        {"OrigemPagamento", "PEDIDO N- " + std::to_string(codVenda), "string"},
        {"HabilitarMultiplosPagamentos", s.multPag() == "S" ? "true" : "false"},
        {"HabilitarControleAntiFraude", s.controleAntifraude() == "S" ? "true" : "false"},
        {"CodigoMoeda", "BRL"},
        {"EmitirCupomNFCE", "false"},
    };
    integrador.gravar("EnviarPagamento.xml", textoRequisicao(r), true);
    setControleMfe(s.iniPath(), sessao, identificador, "P", ctx.clock());

    const auto retorno = esperar(ctx, integrador, identificador, integrador::Modo::SP);
    if (retorno.retornoTratado.empty()) {
        ctx.clock().sleepFor(m_tempos.segunda);
        return;
    }
    if (retorno.integradorResposta != "AP") {
        op.pagamentoPendente = true;
        pendente(ctx);
        return;
    }
    sale::Venda& venda = *ctx.tables().rxVenda;
    venda.idFila = sale::fitField(retorno.retornoTratado, sale::width::venda::IDFILA);
    venda.codIdentificador = std::to_string(identificador);
    verificarStatusValidador(ctx, integrador, identificador, retorno.retornoTratado, valorVenda);
}

void CfeWorkflows::verificarStatusValidador(engine::WorkflowContext& ctx, integrador::Integrador& integrador,
                                            int codigoIdentificador, const std::string& idFila, double valor) {
    const auto& s = ctx.settings();
    Requisicao r;
    r.identificador = codigoIdentificador;
    r.componente = Componente::VFPe;
    r.metodo = "VerificarStatusValidador";
    r.chaveAcessoValidador = s.text(config::Key::ChaveValidador);
    r.parametros = {{"idFila", idFila}, {"cnpj", base::retiraMascara(s.text(config::Key::CnpjContribuite))}};
    integrador.gravar("VerificarStatusValidador.xml", textoRequisicao(r), false);

    const auto retorno = esperar(ctx, integrador, codigoIdentificador, integrador::Modo::RSP);
    sale::Venda& venda = *ctx.tables().rxVenda;
    namespace w = sale::width::venda;
    if (!retorno.retornoTratado.empty()) {
        const auto& v = retorno.vRetorno;
        const auto codigo = base::parseInteger(base::trim(v.at(7)));
        if (!codigo)
            throw std::runtime_error("'" + v.at(7) + "' não é um valor inteiro válido (CodigoPagamento do validador)");
        const auto valorPago = base::parseDecimal(base::trim(v.at(8)));
        if (!valorPago)
            throw std::runtime_error("'" + v.at(8) + "' não é um valor numérico válido (ValorPagamento do validador)");
        venda.autorizacao = sale::fitField(retorno.retornoTratado, w::AUTORIZACAO);
        venda.bin = sale::fitField(v.at(1), w::Bin);
        venda.dataExpiracao = sale::fitField(v.at(3), w::DataExpiracao);
        venda.ultimosQuatrosDigitos = sale::fitField(v.at(6), w::UltimosQuatrosDigitos);
        venda.codigoPagamento = *codigo;
        venda.valorPagamento = *valorPago;
        return;
    }
    // No authorization came (or it is still queued): the sale goes on with stand-in values.
    ctx.clock().sleepFor(m_tempos.segunda);
    integrador.apagar("VerificarStatusValidador.xml");
    const auto codigo = base::parseInteger(base::trim(idFila));
    if (!codigo) throw std::runtime_error("'" + idFila + "' não é um valor inteiro válido (fila do validador)");
    venda.autorizacao = "123456";
    venda.bin = "123456";
    venda.dataExpiracao = "12/50";
    venda.ultimosQuatrosDigitos = "1234";
    venda.codigoPagamento = *codigo;
    venda.valorPagamento = valor;
}

std::string CfeWorkflows::respostaFiscal(engine::WorkflowContext& ctx, integrador::Integrador& integrador,
                                         const DadosRespostaFiscal& dados, const cfe::TCFe& cupom) {
    const auto& s = ctx.settings();
    auto& ui = ctx.ui();
    Requisicao r;
    r.identificador = dados.venda;
    r.componente = Componente::VFPe;
    r.metodo = "RespostaFiscal";
    r.chaveAcessoValidador = s.text(config::Key::ChaveValidador);
    r.parametros = {
        {"idFila", dados.idFila},
        {"ChaveAcesso", dados.chave},
        {"Nsu", dados.idFila},
        {"NumerodeAprovacao", dados.autorizacao},
        {"Bandeira", dados.bandeira},
        {"Adquirente", dados.adquirente},
        {"Cnpj", base::retiraMascara(s.text(config::Key::CnpjContribuite))},
        {"ImpressaoFiscal", "Cupom Fiscal Impresso POS"},
        {"NumeroDocumento", dados.numeroDocumento},
    };
    std::string tratado;
    try {
        integrador.gravar("RespostaFiscal.xml", textoRequisicao(r), true);
        tratado = esperar(ctx, integrador, dados.venda, integrador::Modo::RF).retornoTratado;
    } catch (const std::exception& e) {
        const std::string aviso = texts::respostaFiscalNaoEnviada(e.what());
        ui.event("venda " + std::to_string(dados.venda) + ": " + aviso);
        ui.messageBox(aviso);
    }

    const auto arquivo = config::resolvePath(ctx.home(), "XML\\cfe\\Pagamentos") / (dados.chave + ".xml");
    if (auto w = base::writeFileAtomically(arquivo, cupom.XMLOriginal); !w) ui.event("cópia não gravada: " + w.error());
    return tratado;
}

void CfeWorkflows::respostaFiscalRecuperada(engine::WorkflowContext& ctx, const emissao::RegistroVenda& marca,
                                            const OperacaoCfe& op) {
    using emissao::CampoRegistro;
    const std::string autorizacao(base::trim(marca.ler(CampoRegistro::Autorizacao)));
    if (base::trim(marca.ler(CampoRegistro::Movimento)) != "VC" || autorizacao.empty() || !op.chave) return;
    const std::string idFila(base::trim(marca.ler(CampoRegistro::IdFila)));
    if (idFila.empty()) {
        ctx.ui().event("venda " + std::to_string(marca.venda()) + ": " +
                       texts::respostaFiscalNaoEnviada("a marca da venda não guarda a fila do pagamento"));
        return;
    }
    JanelaDeEspera janela(ctx.ui());
    auto integrador = integradorDe(ctx, janela, m_tempos);
    const std::string tratado = respostaFiscal(ctx, integrador,
                                               {.venda = marca.venda(),
                                                .idFila = idFila,
                                                .chave = op.chave->texto(),
                                                .autorizacao = autorizacao,
                                                .bandeira = marca.ler(CampoRegistro::Bandeira, nomeBandeira("")),
                                                .adquirente = {},
                                                .numeroDocumento = std::to_string(op.cfe.ide.nCFe)},
                                               op.cfe);
    ctx.ui().event("venda " + std::to_string(marca.venda()) + ": resposta fiscal do CF-e recuperado: " +
                   (tratado.empty() ? std::string("sem resposta") : tratado));
}

} // namespace quillet::mfe
