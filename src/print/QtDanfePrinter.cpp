#include "print/QtDanfePrinter.h"

#include "nfe/ChaveAcesso.h"
#include "print/Danfce.h"
#include "print/DanfeCampos.h"
#include "print/ReceiptRenderer.h"

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace quillet::print {

namespace {

void exigirModelo(const nfe::TNFe& n, int modelo) {
    if (n.Ide.modelo == modelo) return;
    if (modelo == 65)
        throw std::runtime_error("O documento não é uma NFC-e (modelo 65): o DANFCe só se imprime de uma NFC-e");
    throw std::runtime_error("O documento não é uma NF-e (modelo 55): o DANFE A4 só se imprime de uma NF-e");
}

// The PDF's name from the document's key, only after the key checks.
std::string nomePelaChave(const nfe::TNFe& n, std::string_view sufixo) {
    const auto chave = nfe::ChaveAcesso::ler(n.infNFe.ID);
    return chave ? chave->texto() + std::string(sufixo) : std::string();
}

bool soDigitos(std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

} // namespace

QtDanfePrinter::QtDanfePrinter(DanfceConfig danfce, DanfeConfig danfe, PreviewDocumento preview)
    : m_danfce(std::move(danfce)), m_danfe(std::move(danfe)), m_preview(std::move(preview)) {}

ExtratoDocument QtDanfePrinter::montarDanfce(const nfe::TNFe& nfce, const DanfceConfig& config) {
    exigirModelo(nfce, 65);
    // Layout decisions measure text at 96 dpi; every device then draws at the same scale.
    const QtTextMeasure measure;
    return ExtratoDocument(danfceVenda(nfce, config, measure), danfe::chave(nfce), nomePelaChave(nfce, "-nfe.pdf"),
                           "DANFCe");
}

ExtratoDocument QtDanfePrinter::montarDanfceCancelamento(const nfe::TNFe& nfce, const DanfceConfig& config) {
    exigirModelo(nfce, 65);
    return ExtratoDocument(danfceCancelamento(nfce, config), danfe::chave(nfce),
                           nomePelaChave(nfce, "-cancelado-nfe.pdf"), "DANFCe");
}

DocumentoA4 QtDanfePrinter::montarDanfe(const nfe::TNFe& nfe, const DanfeConfig& config) {
    exigirModelo(nfe, 55);
    auto nota = std::make_shared<const nfe::TNFe>(nfe);
    auto cfg = std::make_shared<const DanfeConfig>(config);
    return DocumentoA4(
        [nota, cfg](const QPaintDevice& device, QSizeF area) { return paginasDanfe(*nota, *cfg, device, area); },
        config.margens, danfe::chave(nfe) + "-nfe.xml", danfe::chave(nfe), nomePelaChave(nfe, "-nfe.pdf"), "DANFE");
}

DocumentoA4 QtDanfePrinter::montarEvento(const nfe::TNFe& nfe, std::string_view eventoXml, const DanfeConfig& config) {
    auto evento = std::make_shared<const EventoNFe>(lerEvento(eventoXml));
    const std::string chave = danfe::chave(nfe);
    if (evento->chNFe != chave) {
        throw std::runtime_error("O evento é da chave " + evento->chNFe + ", não do documento escolhido (" + chave +
                                 ")");
    }
    auto nota = std::make_shared<const nfe::TNFe>(nfe);
    auto cfg = std::make_shared<const DanfeConfig>(config);
    char sequencia[8];
    std::snprintf(sequencia, sizeof sequencia, "%02d", evento->nSeqEvento % 100);
    const std::string sufixo = "-evento-" + evento->tpEvento + "-" + sequencia;
    // The event's type comes from the file: it names nothing unless it is the six digits it should be.
    const std::string nome =
        soDigitos(evento->tpEvento) && evento->tpEvento.size() == 6 ? nomePelaChave(nfe, sufixo + ".pdf") : "";
    return DocumentoA4([nota, evento, cfg](const QPaintDevice& device,
                                           QSizeF area) { return paginasEvento(*nota, *evento, *cfg, device, area); },
                       config.margens, chave + sufixo, chave, nome, "evento");
}

void QtDanfePrinter::imprimirDANFCe(const nfe::TNFe& nfce, const nfe::DanfeSetup& setup) {
    const DanfceConfig config = aplicar(m_danfce, setup);
    emitir(montarDanfce(nfce, config), config.mostraPreview, config.impressora, config.numCopias);
}

void QtDanfePrinter::imprimirDANFCeCancelamento(const nfe::TNFe& nfce, const nfe::DanfeSetup& setup) {
    const DanfceConfig config = aplicar(m_danfce, setup);
    emitir(montarDanfceCancelamento(nfce, config), config.mostraPreview, config.impressora, config.numCopias);
}

void QtDanfePrinter::imprimirDANFE(const nfe::TNFe& nfe, const nfe::DanfeSetup& setup) {
    const DanfeConfig config = aplicar(m_danfe, setup);
    emitir(montarDanfe(nfe, config), config.mostraPreview, config.impressora, config.numCopias);
}

void QtDanfePrinter::imprimirEvento(const nfe::TNFe& nfe, std::string_view eventoXml, const nfe::DanfeSetup& setup) {
    const DanfeConfig config = aplicar(m_danfe, setup);
    emitir(montarEvento(nfe, eventoXml, config), config.mostraPreview, config.impressora, config.numCopias);
}

void QtDanfePrinter::emitir(const DocumentoImpresso& doc, bool preview, const std::string& impressora, int copias) {
    if (preview) {
        if (!m_preview) throw std::runtime_error("Visualização do " + doc.descricao() + " indisponível neste programa");
        m_preview(doc);
        return;
    }
    imprimirNaImpressora(doc, impressora, copias);
}

} // namespace quillet::print
