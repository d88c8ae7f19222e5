// The coupon workflows' CF-e half: issue, cancellation and reprint, each with its per-sale record
// under "Vendas" and its result line to the ERP.
#include "base/FileIO.h"
#include "base/TextHelpers.h"
#include "config/IniFile.h"
#include "config/ProgramFolder.h"
#include "config/Settings.h"
#include "engine/Documentos.h"
#include "engine/UiPort.h"
#include "mfe/CfeWorkflows.h"
#include "mfe/LinhasCrLf.h"
#include "sale/SaleTables.h"

#include <stdexcept>

namespace quillet::mfe {

namespace {

std::filesystem::path registro(engine::WorkflowContext& ctx) {
    return config::resolvePath(ctx.home(), "Vendas\\" + std::to_string(ctx.tables().rxVenda->venda) + ".ini");
}

// The XML field of a result line: the file's lines, each followed by CR LF.
std::string textoXml(const std::string& arquivo) {
    return comLinhasCrLf(base::readFileBytes(arquivo));
}

config::IniFile lerRegistro(const std::filesystem::path& caminho) {
    auto ini = config::IniFile::load(caminho);
    if (!ini) throw std::runtime_error(ini.error());
    return std::move(*ini);
}

void gravarRegistro(const config::IniFile& ini, const std::filesystem::path& caminho) {
    if (auto r = ini.save(caminho); !r) throw std::runtime_error(r.error());
}

void postarOuFalhar(engine::WorkflowContext& ctx, const engine::ResultLine& linha) {
    if (auto r = ctx.post(ctx.tables().rxVenda->venda, linha); !r) throw std::runtime_error(r.error());
}

void postarEngolindo(engine::WorkflowContext& ctx, const engine::ResultLine& linha) {
    if (!ctx.post(ctx.tables().rxVenda->venda, linha)) ctx.clearLogPane();
}

} // namespace

bool CfeWorkflows::gerarCupom(engine::WorkflowContext& ctx) {
    if (ctx.settings().nfceEnabled()) return m_indisponivel.gerarCupom(ctx);
    const sale::Venda& venda = *ctx.tables().rxVenda;
    if (!fisco(ctx, std::to_string(venda.venda))) {
        postarEngolindo(ctx, engine::ResultLine::failure(ctx.drvMensagemErro(), venda.autorizacao));
        return false;
    }
    cfe::TCFe cupom;
    cupom.loadFromFile(m_caminhoChave);
    const std::string chave = cupom.infCFe.ID;
    const std::string numero = std::to_string(cupom.ide.nCFe);
    const std::string xml = textoXml(m_caminhoChave);

    // The record first: once it exists the sale is never issued again, even if the post fails.
    config::IniFile ini;
    ini.write("Venda", "NumeroVenda", std::to_string(venda.venda));
    ini.write("Venda", "NumeroCupom", numero);
    ini.write("Venda", "Chave", chave);
    ini.write("Venda", "ChaveCancelamento", "");
    ini.write("Venda", "Status", "0");
    gravarRegistro(ini, registro(ctx));

    postarOuFalhar(ctx, {.numero = numero,
                         .chave = chave,
                         .xml = xml,
                         .autorizacao = venda.autorizacao,
                         .mensagem = "Emitido com Sucesso"});
    return true;
}

bool CfeWorkflows::cancelarCupom(engine::WorkflowContext& ctx) {
    if (ctx.settings().nfceEnabled()) return m_indisponivel.cancelarCupom(ctx);
    const auto caminho = registro(ctx);
    std::error_code ec;
    if (!std::filesystem::exists(caminho, ec)) return false;
    auto ini = lerRegistro(caminho);
    const sale::Venda& venda = *ctx.tables().rxVenda;
    const std::string chave = ini.read("Venda", "Chave", venda.chave);
    ctx.numeroNNfe() = ini.read("Venda", "NumeroCupom", venda.nnfe);
    if (!base::isChaveAcesso(chave)) {
        ctx.drvMensagemErro() = "Chave de acesso inválida no registro da venda: '" + chave + "'";
        return false;
    }
    m_caminhoChave = engine::caminhoAutorizado(ctx.home(), chave).string();
    m_cfe.loadFromFile(m_caminhoChave);
    if (!base::isChaveAcesso(venda.chave)) {
        ctx.drvMensagemErro() = "Chave de acesso inválida na venda: '" + venda.chave + "'";
        return false;
    }
    if (!cancelarVenda(ctx)) return false;

    auto& ui = ctx.ui();
    const engine::StatusShown status(ui, "Imprimindo Cancelamento do Cupom Fiscal...");
    ui.showStatus("Imprimindo do Cupom Fiscal...");
    try {
        imprimirCFeCancelados(ctx, chave);
    } catch (const std::exception& e) {
        // The MF-e has cancelled the coupon: a printing failure must not keep that from the
        // record and from the ERP.
        ui.event(std::string("falha ao imprimir o extrato do cancelamento: ") + e.what());
        m_canc.loadFromFile(engine::caminhoCancelado(ctx.home(), "CFe" + chave));
    }
    const std::string vChave = m_canc.infCFe.chCanc;
    m_caminhoChave = engine::caminhoCancelado(ctx.home(), vChave).string();
    const std::string xml = textoXml(m_caminhoChave);
    ini.write("Venda", "ChaveCancelamento", vChave);
    ini.write("Venda", "Status", "2");
    gravarRegistro(ini, caminho);

    ui.showStatus("Processando Retorno para WebService...");
    postarOuFalhar(ctx, {.numero = venda.nnfe,
                         .chave = vChave,
                         .xml = xml,
                         .autorizacao = venda.autorizacao,
                         .mensagem = "Cancelado com Sucesso"});
    return true;
}

bool CfeWorkflows::reimprimirCupom(engine::WorkflowContext& ctx) {
    if (ctx.settings().nfceEnabled()) return m_indisponivel.reimprimirCupom(ctx);
    const sale::Venda& venda = *ctx.tables().rxVenda;
    const auto caminho = registro(ctx);
    std::error_code ec;
    auto falha = [&](const std::string& mensagem) {
        engine::ResultLine linha = engine::ResultLine::failure(mensagem, venda.autorizacao);
        linha.numero = venda.nnfe;
        postarEngolindo(ctx, linha);
        return false;
    };
    if (!std::filesystem::exists(caminho, ec)) return falha("Erro na Reimpresso, xml não localizado");
    const auto ini = lerRegistro(caminho);
    const std::string chave = ini.read("Venda", "Chave", venda.chave);
    ctx.numeroNNfe() = ini.read("Venda", "NumeroCupom", venda.nnfe);
    if (!base::isChaveAcesso(chave)) return falha("Chave de acesso inválida no registro da venda: '" + chave + "'");

    m_caminhoChave = engine::caminhoAutorizado(ctx.home(), chave).string();
    m_cfe.loadFromFile(m_caminhoChave);
    const std::string vChave = m_cfe.infCFe.ID;
    ctx.imprimirCFe(vChave);
    ctx.ui().hideStatus();

    postarEngolindo(ctx, {.numero = venda.nnfe,
                          .chave = vChave,
                          .xml = textoXml(m_caminhoChave),
                          .autorizacao = venda.autorizacao,
                          .mensagem = "Reimpresso com Sucesso"});
    return true;
}

void CfeWorkflows::gerarNota(engine::WorkflowContext& ctx, const std::string& nfeStatus) {
    m_indisponivel.gerarNota(ctx, nfeStatus);
}

} // namespace quillet::mfe
