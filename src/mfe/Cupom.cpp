// The coupon workflows' CF-e half: issue, cancellation and reprint, each with its per-sale record
// under "Vendas" and its result line to the ERP.
#include "base/FileIO.h"
#include "config/IniFile.h"
#include "config/ProgramFolder.h"
#include "config/Settings.h"
#include "engine/UiPort.h"
#include "mfe/CfeWorkflows.h"
#include "sale/SaleTables.h"

#include <stdexcept>

namespace quillet::mfe {

namespace {

std::filesystem::path registro(engine::WorkflowContext& ctx) {
    return config::resolvePath(ctx.home(), "Vendas\\" + std::to_string(ctx.tables().rxVenda->venda) + ".ini");
}

// The XML field of a result line: the file's lines, each followed by CR LF.
std::string textoXml(const std::filesystem::path& arquivo) {
    const std::string bytes = base::readFileBytes(arquivo);
    std::string out;
    std::size_t inicio = 0;
    for (std::size_t i = 0; i <= bytes.size(); ++i) {
        if (i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\n') continue;
        if (i == bytes.size() && inicio == i) break; // no empty line after the last line end
        out.append(bytes, inicio, i - inicio);
        out += "\r\n";
        if (i < bytes.size() && bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        inicio = i + 1;
    }
    return out;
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
        engine::ResultLine linha = engine::ResultLine::failure(ctx.drvMensagemErro(), venda.autorizacao);
        postarEngolindo(ctx, linha);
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

    engine::ResultLine linha;
    linha.numero = numero;
    linha.chave = chave;
    linha.xml = xml;
    linha.autorizacao = venda.autorizacao;
    linha.mensagem = "Emitido com Sucesso";
    postarOuFalhar(ctx, linha);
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
    if (!isChaveAcesso(chave)) {
        ctx.drvMensagemErro() = "Chave de acesso inválida no registro da venda: '" + chave + "'";
        return false;
    }
    m_caminhoChave = (config::resolvePath(ctx.home(), "XML\\cfe\\Autorizados") / (chave + ".xml")).string();
    m_cfe.loadFromFile(m_caminhoChave);
    if (!isChaveAcesso(venda.chave)) {
        ctx.drvMensagemErro() = "Chave de acesso inválida na venda: '" + venda.chave + "'";
        return false;
    }
    if (!cancelarVenda(ctx)) return false;

    auto& ui = ctx.ui();
    ui.showStatus("Imprimindo Cancelamento do Cupom Fiscal...");
    struct Esconde {
        engine::UiPort& ui;
        ~Esconde() { ui.hideStatus(); }
    } esconde{ui};
    ui.showStatus("Imprimindo do Cupom Fiscal...");
    try {
        imprimirCFeCancelados(ctx, chave);
    } catch (const std::exception& e) {
        // The MF-e has cancelled the coupon: a printing failure must not keep that from the
        // record and from the ERP.
        ui.event(std::string("falha ao imprimir o extrato do cancelamento: ") + e.what());
        m_canc.loadFromFile(config::resolvePath(ctx.home(), "XML\\cfe\\Cancelados") / ("CFe" + chave + ".xml"));
    }
    const std::string vChave = m_canc.infCFe.chCanc;
    m_caminhoChave = (config::resolvePath(ctx.home(), "XML\\cfe\\Cancelados") / (vChave + ".xml")).string();
    const std::string xml = textoXml(m_caminhoChave);
    ini.write("Venda", "ChaveCancelamento", vChave);
    ini.write("Venda", "Status", "2");
    gravarRegistro(ini, caminho);

    ui.showStatus("Processando Retorno para WebService...");
    engine::ResultLine linha;
    linha.numero = venda.nnfe;
    linha.chave = vChave;
    linha.xml = xml;
    linha.autorizacao = venda.autorizacao;
    linha.mensagem = "Cancelado com Sucesso";
    postarOuFalhar(ctx, linha);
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
    if (!isChaveAcesso(chave)) return falha("Chave de acesso inválida no registro da venda: '" + chave + "'");

    m_caminhoChave = (config::resolvePath(ctx.home(), "XML\\cfe\\Autorizados") / (chave + ".xml")).string();
    m_cfe.loadFromFile(m_caminhoChave);
    const std::string vChave = m_cfe.infCFe.ID;
    ctx.imprimirCFe(vChave);
    ctx.ui().hideStatus();

    engine::ResultLine linha;
    linha.numero = venda.nnfe;
    linha.chave = vChave;
    linha.xml = textoXml(m_caminhoChave);
    linha.autorizacao = venda.autorizacao;
    linha.mensagem = "Reimpresso com Sucesso";
    postarEngolindo(ctx, linha);
    return true;
}

void CfeWorkflows::gerarNota(engine::WorkflowContext& ctx, const std::string& nfeStatus) {
    m_indisponivel.gerarNota(ctx, nfeStatus);
}

} // namespace quillet::mfe
