#pragma once

#include "print/DocumentoImpresso.h"
#include "print/Receipt.h"

#include <filesystem>
#include <string>

namespace quillet::print {

// One laid-out roll receipt (a CF-e extrato or a DANFCe), a single page exactly as long as its
// content.
class ExtratoDocument final : public DocumentoImpresso {
public:
    // A CF-e extrato: its PDF is named "<key>.pdf" when `chave` is 44 digits.
    ExtratoDocument(Receipt receipt, std::string chave);
    // Another roll paper: `nomeArquivo` is its PDF's name, already made from a checked key (or
    // empty), `descricao` what it is ("DANFCe").
    ExtratoDocument(Receipt receipt, std::string chave, std::string nomeArquivo, std::string descricao);

    [[nodiscard]] const Receipt& receipt() const { return m_receipt; }
    // "CFe-3515_0708_..." or "CFeCan-...", or "<key>-nfe.xml" for a DANFCe.
    [[nodiscard]] const std::string& title() const override { return m_receipt.title; }
    [[nodiscard]] const std::string& chave() const override { return m_chave; }
    [[nodiscard]] std::string nomeArquivo() const override { return m_nomeArquivo; }
    [[nodiscard]] const std::string& descricao() const override { return m_descricao; }

    // A one-page PDF exactly as long as the receipt.
    [[nodiscard]] QByteArray pdf() const override;
    // Draws the receipt on `printer` with the roll's paper size and margins, as one page.
    void print(QPrinter& printer) const override;

private:
    Receipt m_receipt;
    std::string m_chave;
    std::string m_nomeArquivo;
    std::string m_descricao;
};

} // namespace quillet::print
