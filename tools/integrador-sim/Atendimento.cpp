// What the simulated Integrador answers to one request, faults included.
#include "IntegradorSimulator.h"

#include "Resposta.h"

#include <fstream>

namespace quillet::sim {
namespace {

// The message the MF-e gives with a refusal code.
std::string mensagemPadrao(std::string_view codigo) {
    // Only the ending is compared, so "06001" and "07001" share one message.
    if (codigo.ends_with("001")) return "Código de ativação inválido";
    if (codigo.ends_with("002")) return "SAT ainda não ativado";
    if (codigo.ends_with("010")) return "Erro de validação do conteúdo";
    if (codigo.ends_with("098")) return "SAT em processamento. Tente novamente.";
    return "Erro desconhecido";
}

// Not XML and not UTF-8: what a reader meets when the Integrador leaves a broken file.
std::string lixo() {
    return std::string("\x00\x01\xFF\xFE", 4) + "<<<Integrador \xC3\x28 resposta corrompida" +
           std::string("\x00\x9D\x81", 3);
}

// The answer carries no code; the failure is told by the text alone, which also goes into the
// summary.
Resposta erro(const std::string& identificador, std::string texto) {
    Resposta r;
    r.identificador = identificador;
    r.codigo.clear();
    r.erro = std::move(texto);
    r.resumo = "Erro: " + r.erro;
    return r;
}

} // namespace

std::string IntegradorSimulator::answer(RecordedRequest& record, const Fault& fault) {
    const Requisicao& q = record.request;
    Resposta r;
    if (!record.readError.empty()) {
        r = erro({}, "Arquivo de requisição inválido (" + record.fileName + "): " + record.readError);
    } else if (fault.kind == FaultKind::NoAnswer) {
        record.summary = "sem resposta (falha simulada)";
        return {};
    } else if (fault.kind == FaultKind::Garbage) {
        record.summary = "resposta ilegível (falha simulada)";
        return lixo();
    } else if (fault.kind == FaultKind::Error) {
        r = erro(q.identificador, fault.text.empty() ? "Erro simulado do Integrador" : fault.text);
        r.resumo += " (falha simulada)";
    } else if (componenteDe(q.metodo).empty()) {
        r = erro(q.identificador, "Método desconhecido: " + q.metodo);
    } else if (componenteDe(q.metodo) != q.componente) {
        r = erro(q.identificador, "O componente " + q.componente + " não tem o método " + q.metodo);
    } else if (q.metodo == "EnviarDadosVenda" || q.metodo == "CancelarUltimaVenda") {
        const bool venda = q.metodo == "EnviarDadosVenda";
        RetornoMfe m;
        if (fault.kind == FaultKind::Refusal) {
            const std::string codigo = fault.code.empty() ? (venda ? "06001" : "07001") : fault.code;
            const std::string mensagem = fault.text.empty() ? mensagemPadrao(codigo) : fault.text;
            m.linha = MfeSimulado::linhaRecusa(q, codigo, mensagem);
            m.resumo = codigo + " " + mensagem + " (falha simulada)";
        } else {
            m = venda ? m_mfe.enviarDadosVenda(q, agoraLocal()) : m_mfe.cancelarUltimaVenda(q, agoraLocal());
        }
        m_mfe.lembrarSessao(q, m.linha);
        if (venda && !m.chave.empty() && !m_options.autorizados.empty()) {
            std::ofstream(m_options.autorizados, std::ios::app) << q.parametro("nrDocumento") << ";" << m.chave << "\n";
        }
        r.identificador = q.identificador;
        r.campos = {{"retorno", m.linha}};
        r.resumo = m.resumo;
        if (fault.kind == FaultKind::LostAnswer) r.resumo += " (resposta perdida: falha simulada)";
    } else if (q.metodo == "ConsultarNumeroSessao") {
        const RetornoMfe m = m_mfe.consultarNumeroSessao(q);
        r.identificador = q.identificador;
        r.campos = {{"retorno", m.linha}};
        r.resumo = m.resumo;
    } else if (q.metodo == "EnviarPagamento") {
        r = m_vfpe.enviarPagamento(q);
        if (fault.kind == FaultKind::Refusal) {
            r.codigo = fault.code.empty() ? "NA" : fault.code;
            r.valor = fault.text.empty() ? "Pagamento não aceito" : fault.text;
            r.resumo = r.codigo + " " + r.valor + " (falha simulada)";
        }
    } else if (q.metodo == "VerificarStatusValidador") {
        if (fault.kind == FaultKind::Queue) {
            r.identificador = q.identificador;
            for (const char* campo :
                 {"CodigoAutorizacao", "Bin", "DonoCartao", "DataExpiracao", "InstituicaoFinanceira", "Parcelas",
                  "UltimosQuatroDigitos", "CodigoPagamento", "ValorPagamento", "IdFila", "Tipo"}) {
                r.campos.push_back({campo, ""});
            }
            r.campos[0].valor = "queue";
            r.resumo = "pagamento ainda na fila: queue (falha simulada)";
        } else {
            r = m_vfpe.verificarStatusValidador(q);
        }
    } else {
        r = m_vfpe.respostaFiscal(q);
    }
    for (const Parametro& c : r.campos) {
        if (c.nome == "retorno") record.retorno = c.valor;
    }
    record.summary = r.resumo;
    if (fault.kind == FaultKind::Slow) record.summary += " (lenta: " + std::to_string(fault.delay.count()) + " ms)";
    return r.xml();
}

} // namespace quillet::sim
