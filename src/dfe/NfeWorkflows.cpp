#include "dfe/NfeWorkflows.h"

#include "base/AtomicFile.h"
#include "base/FileIO.h"
#include "base/LocalTime.h"
#include "base/PontoDeParada.h"
#include "base/TextHelpers.h"
#include "config/PastasDocumentos.h"
#include "config/Settings.h"
#include "dfe/Conexao.h"
#include "dfe/Emissao.h"
#include "dfe/MontagemNota.h"
#include "dfe/Numeracao.h"
#include "dfe/Textos.h"
#include "engine/UiPort.h"
#include "nfe/ChaveAcesso.h"
#include "nfe/FusoHorario.h"
#include "sale/Pedido.h"
#include "sale/SaleTables.h"

namespace quillet::dfe {

namespace {

using emissao::CampoRegistro;
using emissao::EstadoRegistro;
using emissao::RegistroVenda;
using emissao::TipoRegistro;
using engine::ResultLine;
using engine::WorkflowOutcome;

constexpr int kModelo = 55;
constexpr int kDestinatarioBloqueado = 305;
// How many numbers one sale may pass over when the authority holds them under other keys.
constexpr int kSaltosDeNumero = 10;
constexpr const char* kFiltroXml = "Arquivos XML (*.XML)|*.XML|Todos os Arquivos (*.*)|*.*";

std::string chaveDe(const nfe::NotaFiscal& n) {
    const std::string& id = n.NFe.infNFe.ID;
    return id.size() > 3 ? id.substr(3) : id;
}

// A failure whose line says `linha` while the person reads `mensagem`.
WorkflowOutcome falhaComLinha(const std::string& mensagem, const std::string& linha, const std::string& autorizacao) {
    return WorkflowOutcome::failed(mensagem, ResultLine::failure(linha, autorizacao), true);
}

} // namespace

WorkflowOutcome NfeWorkflows::executar(engine::WorkflowContext& ctx, const sale::StatusNfe& status) {
    switch (status.operacao()) {
    case sale::StatusNfe::Operacao::Reimprimir:
        return reimprimir(ctx);
    case sale::StatusNfe::Operacao::Cancelar:
        return cancelar(ctx);
    default:
        return emitir(ctx, status);
    }
}

WorkflowOutcome NfeWorkflows::emitir(engine::WorkflowContext& ctx, const sale::StatusNfe& status) {
    const sale::Venda& venda = *ctx.tables().rxVenda;
    const Modelo& modelo = modeloNfe();

    switch (RegistroVenda::estado(ctx.home(), TipoRegistro::NFe, venda.venda)) {
    case EstadoRegistro::Pendente: {
        WorkflowOutcome desfecho;
        if (resolverPendente(ctx, venda.venda, false, desfecho) != Pendencia::Resolvida) return desfecho;
        break;
    }
    case EstadoRegistro::Cancelado: {
        // Its NF-e was cancelled: that is no NF-e to answer with, and another would need the
        // shop to decide on it.
        const auto r = RegistroVenda::carregar(ctx.home(), TipoRegistro::NFe, venda.venda);
        return falha(
            ctx,
            textos::jaCancelada(modelo.nome, r ? std::string(base::trim(r->ler(CampoRegistro::Chave))) : r.error()),
            WorkflowOutcome::Kind::Refused);
    }
    case EstadoRegistro::Emitido: {
        // This sale has its NF-e already: a second one would document it twice. Its line is
        // posted again (the first may have been lost), nothing is issued or printed.
        const auto r = RegistroVenda::carregar(ctx.home(), TipoRegistro::NFe, venda.venda);
        if (!r) return falha(ctx, r.error());
        const std::string chave(base::trim(r->ler(CampoRegistro::Chave)));
        if (chave.size() != 44 || !nfe::ChaveAcesso::ler(chave)) return falha(ctx, textos::chaveInvalida(chave));
        std::string xml;
        try {
            xml = base::readFileBytes(arquivoDoXml(ctx, chave));
        } catch (const base::FileError& e) {
            return falha(ctx, textos::arquivoAusente(arquivoDoXml(ctx, chave).string(), e.what()));
        }
        return WorkflowOutcome::done({.numero = r->ler(CampoRegistro::Numero),
                                      .chave = chave,
                                      .xml = comCrLf(xml),
                                      .autorizacao = {},
                                      .mensagem = std::string(textos::kNfeEmitida)});
    }
    case EstadoRegistro::Denegado: {
        const auto r = RegistroVenda::carregar(ctx.home(), TipoRegistro::NFe, venda.venda);
        return falha(ctx, textos::denegada(modelo.nome, r ? r->ler(CampoRegistro::Motivo) : r.error()),
                     WorkflowOutcome::Kind::Refused);
    }
    case EstadoRegistro::Ausente:
        break;
    }

    // The coupon goes before the NF-e is built: never two documents for one sale.
    std::optional<std::string> cupom;
    if (status == sale::StatusNfe::Operacao::EmitirComReferencia) {
        auto substituido = substituirCupom(ctx);
        if (!substituido) return std::move(substituido.error());
        cupom = std::move(*substituido);
    }
    WorkflowOutcome o = emitirNota(ctx, status);
    if (cupom) {
        if (o.ok()) {
            o.line->mensagem += " - " + *cupom;
        } else {
            o.message = textos::cupomCanceladoNfeFalhou(*cupom, o.message);
            o.line = ResultLine::failure(o.message, venda.autorizacao);
        }
        ctx.ui().event("venda " + std::to_string(venda.venda) + ": " + (o.ok() ? o.line->mensagem : o.message));
    }
    return o;
}

WorkflowOutcome NfeWorkflows::emitirNota(engine::WorkflowContext& ctx, const sale::StatusNfe& status) {
    const sale::Venda& venda = *ctx.tables().rxVenda;
    const Modelo& modelo = modeloNfe();
    // A number the authority finds under another key (a CFe.ini restored from a backup, another
    // till on the same series) is passed over for the next one, within the same sale.
    for (int saltos = 0;; ++saltos) {
        const auto ultimo = Numeracao(ctx, modelo.numeracao).ultimo();
        if (!ultimo) return falha(ctx, ultimo.error());
        config::Settings s = ctx.settings();
        s.setInteger(config::Key::edtSeqNfe, *ultimo);

        Conexao c(ctx, s, kModelo);
        OpcoesMontagem opcoes{ctx.clock().wallNow(), std::nullopt, {}};
        const auto montada = dadosdaNotaFiscal(c.componente, ctx.tables(), s, status, opcoes);
        for (const std::string& aviso : opcoes.avisos)
            ctx.ui().event("venda " + std::to_string(venda.venda) + ": " + aviso);
        if (!montada) {
            const std::string mensagem = "Erro ao montar dados na Nota em \r" + montada.error();
            ctx.ui().messageBox(mensagem);
            // The ERP is told which rule of the authority the sale breaks, not only that it broke one.
            return falhaComLinha(mensagem, std::string(textos::kErroMontagem) + ": " + montada.error(),
                                 venda.autorizacao);
        }
        nfe::NotaFiscal& nota = c.componente.NotasFiscais.Items(0);
        nota.GerarXML();
        if (auto a = nota.Assinar(); !a) return falha(ctx, a.error());
        if (auto v = nota.Validar(); !v) {
            ctx.appendLogPane({v.error()});
            salvarLog(ctx, "Método_Validar-Erro", v.error());
            return falhaComLinha(v.error(), std::string(textos::kErroValidacao), venda.autorizacao);
        }
        ctx.ui().event("venda " + std::to_string(venda.venda) + ": NF-e assinada e validada pelo pacote " +
                       nota.PacoteValidacao.descricao());
        Documento d;
        d.venda = venda.venda;
        d.numero = nota.NFe.Ide.nNF;
        d.chave = chaveDe(nota);
        d.xml = nota.XMLAssinado.empty() ? nota.XMLOriginal : nota.XMLAssinado;

        Emissao emissao(ctx, modelo, c.componente, c.ws);
        if (auto r = emissao.reservar(d); !r) return falha(ctx, r.error());
        const Resultado r = emissao.enviar(d);
        if (r.situacao == Situacao::NumeroUsado && saltos < kSaltosDeNumero) {
            emissao.descartar(d, textos::numeroPulado(modelo.nome, d.numero, r.motivo));
            continue;
        }
        if (r.situacao == Situacao::Rejeitada || r.situacao == Situacao::NaoEnviada) {
            // The authority's reason reaches the ERP; the number goes back for the next NF-e.
            const std::string mensagem =
                r.cStat == kDestinatarioBloqueado ? std::string(textos::kDestinatarioBloqueado) : r.motivo;
            ctx.appendLogPane({mensagem});
            salvarLog(ctx, "Métudo_Enviar-Erro", mensagem);
        }
        WorkflowOutcome o = depoisDoEnvio(ctx, emissao, d, r);
        if (!o.ok() && r.cStat == kDestinatarioBloqueado) {
            o.message = std::string(textos::kDestinatarioBloqueado);
            o.line = ResultLine::failure(o.message, venda.autorizacao);
        }
        return o;
    }
}

Result<std::string, WorkflowOutcome> NfeWorkflows::substituirCupom(engine::WorkflowContext& ctx) {
    const sale::Venda& venda = *ctx.tables().rxVenda;
    std::string chave(base::trim(venda.chaveCupom));
    if (chave.starts_with("CFe") || chave.starts_with("NFe")) chave = std::string(base::trim(chave.substr(3)));
    auto registrar = [&](const std::string& texto) {
        ctx.ui().event("venda " + std::to_string(venda.venda) + ": " + texto);
    };
    auto recusar = [&](const std::string& motivo) {
        const std::string m = textos::nfeDoCupomRecusada(chave, motivo);
        registrar(m);
        return fail(falha(ctx, m, WorkflowOutcome::Kind::Refused));
    };
    const auto lida = nfe::ChaveAcesso::ler(chave);
    if (!lida) return recusar("a chave do cupom não veio na venda ou é inválida ('" + chave + "')");
    if (lida->modelo() != 65) {
        return recusar("o cupom é um documento de modelo " + std::to_string(lida->modelo()) +
                       ", não uma NFC-e deste caixa");
    }
    // The sale's own NFC-e record, else whichever record holds the key.
    std::optional<int> dona;
    if (RegistroVenda::existe(ctx.home(), TipoRegistro::NFCe, venda.venda)) {
        const auto r = RegistroVenda::carregar(ctx.home(), TipoRegistro::NFCe, venda.venda);
        if (r && base::trim(r->ler(CampoRegistro::Chave)) == chave) dona = venda.venda;
    }
    if (!dona) dona = RegistroVenda::daChave(ctx.home(), TipoRegistro::NFCe, chave);
    if (!dona) return recusar("a NFC-e não foi emitida por este caixa (nenhum registro a tem)");
    auto registro = RegistroVenda::carregar(ctx.home(), TipoRegistro::NFCe, *dona);
    if (!registro) return fail(falha(ctx, registro.error()));
    const std::string numero(base::trim(registro->ler(CampoRegistro::Numero)));
    const std::string substituida = textos::cupomSubstituido(numero, chave);
    switch (registro->estado()) {
    case EstadoRegistro::Cancelado:
    case EstadoRegistro::Denegado:
        // Cancelled already (by an earlier offer whose NF-e failed, or by the shop), or denied:
        // the sale has no other valid document, and the NF-e may go.
        return substituida;
    case EstadoRegistro::Pendente:
        return fail(falha(ctx, textos::pendente("NFC-e", "a NFC-e " + chave + " do cupom")));
    case EstadoRegistro::Ausente:
        return recusar("a NFC-e não foi emitida por este caixa (nenhum registro a tem)");
    case EstadoRegistro::Emitido:
        break;
    }
    if (base::trim(registro->ler(CampoRegistro::Contingencia)) == "1") {
        return fail(falha(ctx, textos::emContingencia("NFC-e")));
    }
    const auto arquivo = config::pastaDosXml(ctx.settings(), 65) / (chave + "-nfe.xml");
    std::string xml;
    try {
        xml = base::readFileBytes(arquivo);
    } catch (const base::FileError& e) {
        return fail(falha(ctx, textos::arquivoAusente(arquivo.string(), e.what())));
    }
    // The period runs from the authorization (the document's issue when the protocol has no time).
    nfe::TNFeComponent leitor;
    (void)leitor.NotasFiscais.LoadFromString(xml);
    nfe::DataHora autorizada;
    if (leitor.NotasFiscais.Count() > 0) {
        const nfe::TNFe& n = leitor.NotasFiscais.Items(0).NFe;
        autorizada = n.procNFe.dhRecbto.isZero() ? n.Ide.dhEmi : n.procNFe.dhRecbto;
    }
    const int minutos = ctx.settings().integer(config::Key::PrazoCancelamentoNFCe);
    const auto limite = nfe::instanteDe(autorizada) + std::chrono::minutes(minutos);
    if (autorizada.isZero() || ctx.clock().wallNow() > limite) {
        return recusar(
            "o prazo de cancelamento da NFC-e " + numero + " (" + std::to_string(minutos) +
            " minutos da autorização) terminou" +
            (autorizada.isZero()
                 ? std::string()
                 : " às " +
                       nfe::dataHoraComFuso(nfe::horaNoFuso(limite, autorizada.fuso.value_or(-180))).substr(11, 5)));
    }
    registrar("NFC-e " + numero + " (" + chave + ") sendo cancelada para dar lugar à NF-e pedida pelo comprador");
    const Cancelamento c = cancelarERegistrar(ctx, modeloNfce(), *registro, chave, xml,
                                              std::string(textos::kJustificativaSubstituicao), loteDeCancelamento(ctx));
    if (!c.confirmado) {
        if (c.incerto) return fail(falha(ctx, textos::cancelamentoIncerto(c.motivo)));
        return recusar("a SEFAZ recusou o cancelamento da NFC-e (" + c.motivo + ")");
    }
    // The record says why it was cancelled, should the NF-e not follow at once.
    registro->escrever(CampoRegistro::Motivo,
                       "cancelada para dar lugar à NF-e da venda " + std::to_string(venda.venda));
    (void)registro->gravar(ctx.home());
    return substituida;
}

WorkflowOutcome NfeWorkflows::reimprimir(engine::WorkflowContext& ctx) {
    const sale::Venda& venda = *ctx.tables().rxVenda;
    const auto estado = RegistroVenda::estado(ctx.home(), TipoRegistro::NFe, venda.venda);
    // No line either way: the ERP does not wait for one on a reprint.
    auto semLinha = [](std::string mensagem) {
        WorkflowOutcome o = WorkflowOutcome::failed(std::move(mensagem), std::nullopt);
        return o;
    };
    if (estado != EstadoRegistro::Emitido && estado != EstadoRegistro::Cancelado)
        return semLinha(textos::semRegistro(modeloNfe().nome));
    const auto registro = RegistroVenda::carregar(ctx.home(), TipoRegistro::NFe, venda.venda);
    if (!registro) return semLinha(registro.error());
    const std::string chave(base::trim(registro->ler(CampoRegistro::Chave, venda.chave)));
    if (chave.size() != 44 || !nfe::ChaveAcesso::ler(chave)) return semLinha(textos::chaveInvalida(chave));
    std::string xml;
    try {
        xml = base::readFileBytes(arquivoDoXml(ctx, chave));
    } catch (const base::FileError& e) {
        return semLinha(textos::arquivoAusente(arquivoDoXml(ctx, chave).string(), e.what()));
    }
    imprimir(ctx, xml, estado == EstadoRegistro::Cancelado);
    return WorkflowOutcome{};
}

WorkflowOutcome NfeWorkflows::cancelar(engine::WorkflowContext& ctx) {
    const sale::Venda& venda = *ctx.tables().rxVenda;
    const auto estado = RegistroVenda::estado(ctx.home(), TipoRegistro::NFe, venda.venda);
    if (estado != EstadoRegistro::Emitido && estado != EstadoRegistro::Cancelado)
        return WorkflowOutcome::failed(textos::semRegistro(modeloNfe().nome), std::nullopt);
    auto registro = RegistroVenda::carregar(ctx.home(), TipoRegistro::NFe, venda.venda);
    if (!registro) return falha(ctx, registro.error());
    const std::string chave(base::trim(registro->ler(CampoRegistro::Chave, venda.chave)));
    if (chave.size() != 44 || !nfe::ChaveAcesso::ler(chave)) return falha(ctx, textos::chaveInvalida(chave));
    std::string xml;
    try {
        xml = base::readFileBytes(arquivoDoXml(ctx, chave));
    } catch (const base::FileError& e) {
        return falha(ctx, textos::arquivoAusente(arquivoDoXml(ctx, chave).string(), e.what()));
    }
    Conexao c(ctx, ctx.settings(), kModelo);
    c.componente.NotasFiscais.Clear();
    (void)c.componente.NotasFiscais.LoadFromString(xml);
    std::string nProt, numero;
    if (c.componente.NotasFiscais.Count() > 0) {
        const nfe::TNFe& n = c.componente.NotasFiscais.Items(0).NFe;
        nProt = n.procNFe.nProt;
        numero = std::to_string(n.Ide.nNF);
    }
    const auto linhaCancelada = [&] {
        return WorkflowOutcome::done({.numero = numero,
                                      .chave = {},
                                      .xml = comCrLf(xml),
                                      .autorizacao = nProt,
                                      .mensagem = std::string(textos::kCancelado)});
    };
    if (estado == EstadoRegistro::Cancelado) return linhaCancelada(); // its line may have been lost

    const Cancelamento cancelamento = cancelarNaSefaz(c.ws, chave, nProt, std::string(textos::kJustificativaNfe), 1);
    if (!cancelamento.confirmado) {
        const std::string mensagem = cancelamento.incerto ? textos::cancelamentoIncerto(cancelamento.motivo)
                                                          : textos::cancelamentoRecusado(cancelamento.motivo);
        return WorkflowOutcome::failed(mensagem, ResultLine::failure(mensagem, venda.autorizacao), true,
                                       WorkflowOutcome::Kind::Refused);
    }
    registro->escrever(CampoRegistro::ChaveCancelamento, cancelamento.protocolo);
    registro->escrever(CampoRegistro::Status, "2");
    if (auto w = registro->gravar(ctx.home()); !w)
        ctx.ui().messageBox(textos::cancelamentoNaoGravado("NF-e", w.error()));
    return linhaCancelada();
}

void NfeWorkflows::imprimirDocumento(engine::WorkflowContext& ctx, const std::string& xml) {
    imprimir(ctx, xml, false);
}

void NfeWorkflows::imprimir(engine::WorkflowContext& ctx, const std::string& xml, bool cancelada) {
    auto& ui = ctx.ui();
    const engine::StatusShown status(ui, std::string(textos::kImprimindoDanfe));
    try {
        if (!m_printer) throw std::runtime_error("impressão do DANFE não disponível nesta versão do Quillet");
        nfe::TNFeComponent leitor;
        const auto lido = leitor.NotasFiscais.LoadFromString(xml);
        if (!lido || !*lido) throw std::runtime_error(lido ? "XML sem NF-e" : lido.error());
        nfe::DanfeSetup setup = danfeSetupDe(ctx.settings(), kModelo);
        setup.cancelada = cancelada;
        m_printer->imprimirDANFE(leitor.NotasFiscais.Items(0).NFe, setup);
    } catch (const std::exception& e) {
        ui.event(std::string("falha ao imprimir o DANFE: ") + e.what());
    }
}

void NfeWorkflows::salvarLog(engine::WorkflowContext& ctx, const std::string& nome, const std::string& texto) {
    const int venda = vendaCarregada(ctx, 0).venda;
    (void)base::writeFileAtomically(ctx.home() / (nome + "-Venda-" + std::to_string(venda) + ".txt"), texto + "\r\n",
                                    false);
}

void NfeWorkflows::cancelarArquivo(engine::WorkflowContext& ctx) {
    auto& ui = ctx.ui();
    const auto escolhido = ui.chooseFile({.title = "Selecione a NFE",
                                          .initialFolder = config::pastaDosXml(ctx.settings(), kModelo),
                                          .filter = "Arquivos NFE (*-nfe.XML)|*-nfe.XML|" + std::string(kFiltroXml),
                                          .defaultExtension = "*-nfe.XML"});
    if (!escolhido) return;
    const sale::Venda& venda = vendaCarregada(ctx, 0);
    auto erro = [&](const std::string& mensagem) {
        try {
            ctx.guardarLinha(venda.venda, ResultLine::failure(mensagem, venda.autorizacao));
        } catch (const std::exception& e) {
            ui.event(std::string("linha não guardada: ") + e.what());
        }
        ui.messageBox(mensagem);
        ui.showMainWindow();
    };
    std::string xml;
    try {
        xml = base::readFileBytes(*escolhido);
    } catch (const base::FileError& e) {
        return erro(e.what());
    }
    Conexao c(ctx, ctx.settings(), kModelo);
    c.componente.NotasFiscais.Clear();
    const auto lido = c.componente.NotasFiscais.LoadFromString(xml);
    if (!lido || !*lido) return erro(lido ? std::string("XML sem NF-e: ") + escolhido->string() : lido.error());
    const nfe::NotaFiscal& nota = c.componente.NotasFiscais.Items(0);
    const std::string chave = chaveDe(nota);
    const std::string nProt = nota.NFe.procNFe.nProt;
    const std::string numero = std::to_string(nota.NFe.Ide.nNF);
    const Cancelamento cancelamento = cancelarNaSefaz(c.ws, chave, nProt, std::string(textos::kJustificativaBotao), 1);
    if (!cancelamento.confirmado) {
        return erro(cancelamento.incerto ? textos::cancelamentoIncerto(cancelamento.motivo)
                                         : textos::cancelamentoRecusado(cancelamento.motivo));
    }
    // The record of the sale this NF-e belongs to, when it is one of the program's, says it is
    // cancelled: else a later "2" would answer with a dead NF-e and "3" print it as valid. The
    // button runs between sales, when no sale is loaded, so the record is found by its key.
    std::optional<int> dona;
    if (venda.venda != 0 && RegistroVenda::existe(ctx.home(), TipoRegistro::NFe, venda.venda)) {
        const auto r = RegistroVenda::carregar(ctx.home(), TipoRegistro::NFe, venda.venda);
        if (r && base::trim(r->ler(CampoRegistro::Chave)) == chave) dona = venda.venda;
    }
    if (!dona) dona = RegistroVenda::daChave(ctx.home(), TipoRegistro::NFe, chave);
    if (dona) {
        auto registro = RegistroVenda::carregar(ctx.home(), TipoRegistro::NFe, *dona);
        std::string erroGravacao;
        if (!registro) {
            erroGravacao = registro.error();
        } else {
            registro->escrever(CampoRegistro::ChaveCancelamento, cancelamento.protocolo);
            registro->escrever(CampoRegistro::Status, "2");
            if (auto w = registro->gravar(ctx.home()); !w) erroGravacao = w.error();
        }
        if (!erroGravacao.empty()) ui.messageBox(textos::cancelamentoNaoGravado("NF-e", erroGravacao));
    }
    imprimir(ctx, xml, true);
    try {
        ctx.guardarLinha(venda.venda, {.numero = numero,
                                       .chave = {},
                                       .xml = comCrLf(xml),
                                       .autorizacao = nProt,
                                       .mensagem = std::string(textos::kCancelado)});
    } catch (const std::exception& e) {
        ui.event(std::string("linha não guardada: ") + e.what());
    }
}

void NfeWorkflows::imprimirEvento(engine::WorkflowContext& ctx) {
    auto& ui = ctx.ui();
    const auto pasta = config::pastaDosXml(ctx.settings(), kModelo);
    const auto arquivoNfe = ui.chooseFile(
        {.title = "Selecione a NFE", .initialFolder = pasta, .filter = kFiltroXml, .defaultExtension = "*.XML"});
    if (!arquivoNfe) return;
    const auto arquivoEvento = ui.chooseFile(
        {.title = "Selecione o Evento", .initialFolder = pasta, .filter = kFiltroXml, .defaultExtension = "*.XML"});
    if (!arquivoEvento) return;
    try {
        if (!m_printer) throw std::runtime_error("impressão do evento não disponível nesta versão do Quillet");
        nfe::TNFeComponent leitor;
        const auto lido = leitor.NotasFiscais.LoadFromFile(*arquivoNfe);
        if (!lido || !*lido) throw std::runtime_error(lido ? "XML sem NF-e: " + arquivoNfe->string() : lido.error());
        const std::string evento = base::readFileBytes(*arquivoEvento);
        m_printer->imprimirEvento(leitor.NotasFiscais.Items(0).NFe, evento, danfeSetupDe(ctx.settings(), kModelo));
    } catch (const std::exception& e) {
        ui.messageBox(e.what());
    }
}

void NfeWorkflows::imprimirDanfe(engine::WorkflowContext& ctx) {
    auto& ui = ctx.ui();
    const auto numero = ui.textInput("Impressão de Danfe", "Número da Venda");
    const std::string venda = numero ? std::string(base::trim(*numero)) : std::string();
    if (!venda.empty()) {
        const auto n = base::parseInteger(venda);
        if (!n || !RegistroVenda::existe(ctx.home(), TipoRegistro::NFe, *n)) {
            ui.messageBox("Não há venda registrada com este Número\rInforme o número corretamente ou deixa em brando "
                          "para abrir opção de escolha do xml");
            return;
        }
        const auto registro = RegistroVenda::carregar(ctx.home(), TipoRegistro::NFe, *n);
        const std::string chave = registro ? std::string(base::trim(registro->ler(CampoRegistro::Chave))) : "";
        if (chave.size() != 44 || !nfe::ChaveAcesso::ler(chave)) {
            ui.messageBox(textos::chaveInvalida(chave));
            return;
        }
        try {
            imprimir(ctx, base::readFileBytes(arquivoDoXml(ctx, chave)),
                     registro->estado() == EstadoRegistro::Cancelado);
        } catch (const base::FileError& e) {
            ui.messageBox(e.what());
        }
        return;
    }
    const auto escolhido = ui.chooseFile({.title = "Selecione a NFE",
                                          .initialFolder = config::pastaDosXml(ctx.settings(), kModelo),
                                          .filter = kFiltroXml,
                                          .defaultExtension = "*.XML"});
    if (!escolhido) return;
    std::string xml;
    nfe::TNFeComponent leitor;
    try {
        xml = base::readFileBytes(*escolhido);
        const auto lido = leitor.NotasFiscais.LoadFromString(xml);
        if (!lido || !*lido) throw std::runtime_error(lido ? "XML sem NF-e: " + escolhido->string() : lido.error());
    } catch (const std::exception& e) {
        ui.messageBox(e.what());
        return;
    }
    const std::string nNF = std::to_string(leitor.NotasFiscais.Items(0).NFe.Ide.nNF);
    if (ui.question("Deseja Reimprimir o Danfe de Nº: " + nNF + ".?", "Reimpressão", false) == engine::Resposta::Sim)
        imprimir(ctx, xml, false);
}

void NfeWorkflows::statusServico(engine::WorkflowContext& ctx) {
    const int modelo = ctx.settings().nfceEnabled() ? 65 : 55;
    Conexao c(ctx, ctx.settings(), modelo);
    const sefaz::RetornoStatus r = c.ws.status();
    const std::string texto = comCodigo(r.cStat, r.mensagem.empty() ? r.xMotivo : r.mensagem);
    ctx.ui().event("status do serviço (" + std::string(modelo == 65 ? "NFC-e" : "NF-e") + "): " + texto);
    if (!r.ok()) throw std::runtime_error(texto);
    ctx.ui().messageBox("SEFAZ em operação: " + texto);
}

} // namespace quillet::dfe
