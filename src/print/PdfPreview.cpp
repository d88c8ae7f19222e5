#include "print/PdfPreview.h"

#include "base/LocalTime.h"
#include "base/TextHelpers.h"
#include "config/ProgramFolder.h"
#include "print/Formatos.h"

#include <chrono>
#include <stdexcept>
#include <system_error>

namespace quillet::print {

std::filesystem::path PdfPreview::destino(const ExtratoDocument& doc) const {
    const std::filesystem::path pasta = config::resolvePath(m_home, "pdf");
    if (base::isChaveAcesso(doc.chave())) return pasta / (doc.chave() + ".pdf");
    const auto agora = std::chrono::system_clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(agora.time_since_epoch()).count() % 1000;
    return pasta / (base::formatLocalTime(agora, "extrato-%Y%m%d-%H%M%S") + "-" + std::to_string(ms) + ".pdf");
}

void PdfPreview::operator()(const ExtratoDocument& doc) const {
    const std::filesystem::path arquivo = destino(doc);
    std::error_code ec;
    std::filesystem::create_directories(arquivo.parent_path(), ec);
    if (ec)
        throw std::runtime_error("Não foi possível criar a pasta " + arquivo.parent_path().string() + ": " +
                                 ec.message());
    doc.writePdf(arquivo);
    if (m_log) m_log("Extrato salvo em " + arquivo.string());
}

} // namespace quillet::print
