#pragma once

#include "base/Clock.h"
#include "base/Result.h"
#include "nfe/Certificado.h"
#include "nfe/ConfiguracoesNFe.h"
#include "nfe/NotaFiscal.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillet::nfe {

class TNFeComponent;

// The documents of a text holding several: each ends at the first "</nfeProc>", else
// "</procNFe>", else "</NFe>", and the search goes on in the rest; blanks around each piece are
// trimmed and empty pieces dropped. A text without any of those end tags is one piece.
[[nodiscard]] std::vector<std::string_view> separarDocumentos(std::string_view texto);

// The list of documents of a component.
class TNotasFiscais {
public:
    explicit TNotasFiscais(TNFeComponent& componente) : m_componente(componente) {}

    void Clear() { m_itens.clear(); }
    // A new document whose mod, layout version, tpAmb, tpEmis and tpImp come from the
    // configuration at this moment; tpNF 1; both addresses in country 1058 "BRASIL".
    NotaFiscal& Add();
    [[nodiscard]] std::size_t Count() const { return m_itens.size(); }
    [[nodiscard]] NotaFiscal& Items(std::size_t i) { return *m_itens.at(i); }
    [[nodiscard]] const NotaFiscal& Items(std::size_t i) const { return *m_itens.at(i); }

    // GerarXML, Assinar and Validar on every document in list order; the first failure ends the
    // call and is returned (the documents stay in the list).
    void GerarNFe();
    [[nodiscard]] Result<void, std::string> Assinar();
    [[nodiscard]] Result<void, std::string> Validar();

    // Appends every document of the file (see LoadFromString) with NomeArq set to the path.
    // True when the list is not empty afterwards. The list is not emptied first. Errors: the file
    // cannot be read; a document whose dates cannot be read. On an error nothing is appended.
    [[nodiscard]] Result<bool, std::string> LoadFromFile(const std::filesystem::path& arquivo);
    // Splits the text into documents (separarDocumentos) and appends one NotaFiscal per piece that
    // holds an infNFe, with the piece's bytes as XMLOriginal. A piece that cannot be read fails
    // the whole call and leaves the list as it was.
    [[nodiscard]] Result<bool, std::string> LoadFromString(std::string_view texto);

private:
    TNFeComponent& m_componente;
    std::vector<std::unique_ptr<NotaFiscal>> m_itens;
};

// The security object: loads the certificate on first use and keeps it.
class TDocSecurity {
public:
    explicit TDocSecurity(TNFeComponent& componente) : m_componente(componente) {}

    // The certificate of the configuration (ArquivoPFX with Senha), loaded on first use.
    [[nodiscard]] Result<const Certificado*, std::string> certificado();
    // Uses `c` instead of loading one (a certificate chosen elsewhere).
    void definirCertificado(Certificado c) { m_certificado = std::move(c); }
    // Drops the loaded certificate; the next operation loads it again from the settings.
    void DescarregarCertificado() { m_certificado.reset(); }
    [[nodiscard]] bool carregado() const { return m_certificado.has_value(); }

private:
    TNFeComponent& m_componente;
    std::optional<Certificado> m_certificado;
};

// One fiscal-document component: NFCeComponent (model 65) or NFeComponent (model 55).
class TNFeComponent {
public:
    TNFeComponent() = default;
    TNFeComponent(const TNFeComponent&) = delete;
    TNFeComponent& operator=(const TNFeComponent&) = delete;

    TConfiguracoesNFe Configuracoes;
    TNotasFiscais NotasFiscais{*this};
    TDocSecurity SSL{*this};

    // The clock of the expiry check and of dated folders; the machine's unless a test sets one.
    base::Clock* Relogio = &base::systemClock();
    // Draws cNF; by default a random device. Tests set a fixed sequence.
    std::function<std::uint32_t(std::uint32_t)> Sorteio;
};

} // namespace quillet::nfe
