#include "print/ImpressoraCups.h"

#include <cups/cups.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace quillet::print {

namespace {

struct DestFree {
    void operator()(cups_dest_t* d) const { cupsFreeDests(1, d); }
};

[[noreturn]] void recusou(const std::string& nome, const std::string& descricao) {
    throw std::runtime_error("A impressora \"" + nome + "\" recusou o " + descricao + ": " + cupsLastErrorString());
}

} // namespace

void enviarParaImpressora(std::string_view pdf, const std::string& nome, const std::string& titulo, int copias,
                          const std::string& descricao) {
    // The job goes through libcups rather than QPrinter: Qt drops the service's answer to the job,
    // so a printer that refuses jobs would look like a receipt printed.
    std::unique_ptr<cups_dest_t, DestFree> dest(
        cupsGetNamedDest(CUPS_HTTP_DEFAULT, nome.empty() ? nullptr : nome.c_str(), nullptr));
    if (!dest) {
        throw std::runtime_error(nome.empty() ? "Nenhuma impressora padrão definida no sistema"
                                              : "Impressora \"" + nome + "\" não encontrada");
    }
    const std::string impressora = dest->name;
    cups_option_t* opcoes = nullptr;
    int nOpcoes = 0;
    if (copias > 1) nOpcoes = cupsAddOption("copies", std::to_string(copias).c_str(), nOpcoes, &opcoes);
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, impressora.c_str(), titulo.c_str(), nOpcoes, opcoes);
    cupsFreeOptions(nOpcoes, opcoes);
    if (job == 0) recusou(impressora, descricao);
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, impressora.c_str(), job, titulo.c_str(), CUPS_FORMAT_PDF, 1) !=
        HTTP_STATUS_CONTINUE) {
        recusou(impressora, descricao);
    }
    if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, pdf.data(), pdf.size()) != HTTP_STATUS_CONTINUE) {
        cupsFinishDocument(CUPS_HTTP_DEFAULT, impressora.c_str());
        recusou(impressora, descricao);
    }
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, impressora.c_str()) > IPP_STATUS_OK_EVENTS_COMPLETE)
        recusou(impressora, descricao);
}

} // namespace quillet::print
