#include "print/PdfPreview.h"

#include "base/LocalTime.h"
#include "config/ProgramFolder.h"

#include <cctype>
#include <chrono>
#include <stdexcept>
#include <system_error>

namespace quillet::print {

std::filesystem::path PdfPreview::destino(const DocumentoImpresso& doc) const {
    const std::filesystem::path pasta = config::resolvePath(m_home, "pdf");
    if (const std::string nome = doc.nomeArquivo(); !nome.empty()) return pasta / nome;
    std::string prefixo = doc.descricao();
    for (char& c : prefixo)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto agora = std::chrono::system_clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(agora.time_since_epoch()).count() % 1000;
    return pasta / (prefixo + base::formatLocalTime(agora, "-%Y%m%d-%H%M%S") + "-" + std::to_string(ms) + ".pdf");
}

void PdfPreview::operator()(const DocumentoImpresso& doc) const {
    const std::filesystem::path arquivo = destino(doc);
    std::error_code ec;
    std::filesystem::create_directories(arquivo.parent_path(), ec);
    if (ec)
        throw std::runtime_error("Não foi possível criar a pasta " + arquivo.parent_path().string() + ": " +
                                 ec.message());
    doc.writePdf(arquivo);
    std::string rotulo = doc.descricao();
    if (!rotulo.empty()) rotulo[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(rotulo[0])));
    if (m_log) m_log(rotulo + " salvo em " + arquivo.string());
}

} // namespace quillet::print
