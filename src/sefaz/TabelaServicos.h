#pragma once

#include "base/Result.h"
#include "nfe/ConfiguracoesNFe.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillet::sefaz {

// Layout and service versions are kept in hundredths: 400 is "4.00", 310 is "3.10".
[[nodiscard]] std::string textoVersao(int centesimos);
// "4.00", "4.0", "4" -> 400; std::nullopt for anything else.
[[nodiscard]] std::optional<int> lerVersao(std::string_view texto);

// The service parameter table: a Windows INI text, built into the program (data/NFeServicos.ini),
// that gives per model, state (or shared authority) and environment the endpoint of each service:
//
//   [NFCe_SP_H]                        model "NFe"/"NFCe", authority, "P" produção / "H" homologação
//   NFeAutorizacao_4.00=https://...    service "_" version: the endpoint
//   WSDL=WSDL                          sections giving, by the same keys, the service namespace
//   SoapAction=SoapAction              and the SOAP action
//   URL-QRCode=https://...             NFC-e: the QR-code and consultation addresses
//   [NFCe_CE_H]
//   Usar=NFCe_SVRS_H                   read that section instead (a state served by SVRS)
//
// Section and key names compare without regard to case. A file NFeServicos.ini in the program
// folder, in the same format, is laid over the built-in table: its keys replace the built-in keys
// of the same section and its sections are added, so a changed endpoint needs no new release.
// Empty values count as absent.
class TabelaServicos {
public:
    // The built-in table alone.
    [[nodiscard]] static const TabelaServicos& embutida();
    // The built-in table with `pastaPrograma`/NFeServicos.ini over it when that file exists.
    // Error (Portuguese, naming the file) when it exists and cannot be read.
    [[nodiscard]] static Result<TabelaServicos, std::string> carregar(const std::filesystem::path& pastaPrograma);
    // A table from INI text (UTF-8 or Windows-1252) named `nomeArquivo` in messages.
    [[nodiscard]] static TabelaServicos deTexto(std::string_view texto, std::string nomeArquivo);
    // Lays the sections and keys of `texto` over this table.
    void sobrepor(std::string_view texto);

    // The name the error texts give the table: "NFeServicos.ini", or the path of the shop's file.
    [[nodiscard]] const std::string& nomeArquivo() const { return m_nomeArquivo; }
    void definirNomeArquivo(std::string nome) { m_nomeArquivo = std::move(nome); }

    struct Endereco {
        std::string url;
        std::string secao;                // where it was found
        std::optional<int> versao;        // the version of the key found; none for the bare key
        std::vector<std::string> caminho; // the sections read, from the first
    };

    // The endpoint of `servico` for `versao`, starting at section `secao`:
    //   1. the key servico_<versao> ("NFeAutorizacao_4.00");
    //   2. else the key servico_<v> with the highest v not above `versao`;
    //   3. else the key `servico` alone;
    //   4. else the section named by Usar, from step 1.
    // Errors, exactly:
    //   Redirecionamento circular detectado: Sessão "X" no arquivo "F"
    //   Sessão "X", não encontrada no arquivo "F"
    //   URL para o serviço "S" não encontrada na sessão "X" no arquivo "F"
    [[nodiscard]] Result<Endereco, std::string> url(std::string_view secao, std::string_view servico, int versao) const;

    // The NFC-e address `entrada` (nfe::kUrlQRCode, nfe::kUrlConsultaNFCe) of a state (IBGE code)
    // in an environment (1 produção, 2 homologação): url() from section NFCe_<UF>_<P|H>, the
    // QR-code version (1.00, 2.00, 3.00) standing in for the service version, so that
    // URL-QRCode_2.00 beats URL-QRCode_1.00 for version 2 and the bare URL-QRCode serves when no
    // versioned key fits. Errors: url()'s, and a code that names no state.
    [[nodiscard]] Result<std::string, std::string> enderecoNFCe(std::string_view entrada, int cUF, int tpAmb,
                                                                int versaoQRCode) const;

    // The value of `chave` in the section named by the key `ponteiro` ("WSDL", "SoapAction") of the
    // first section of `caminho` that has one, with the version rule of url(); std::nullopt when
    // there is none.
    [[nodiscard]] std::optional<std::string> valorIndireto(const std::vector<std::string>& caminho,
                                                           std::string_view ponteiro, std::string_view chave,
                                                           int versao) const;

    // The section's value of a key (first of that name); std::nullopt when absent or empty.
    [[nodiscard]] std::optional<std::string> valor(std::string_view secao, std::string_view chave) const;
    [[nodiscard]] bool temSecao(std::string_view secao) const { return acharSecao(secao) != nullptr; }
    // Every section name, in file order.
    [[nodiscard]] std::vector<std::string> secoes() const;

private:
    struct Secao {
        std::string nome;
        std::vector<std::pair<std::string, std::string>> chaves;
    };
    [[nodiscard]] const Secao* acharSecao(std::string_view nome) const;
    // Steps 1 to 3 inside one section.
    [[nodiscard]] std::optional<std::pair<std::string, std::optional<int>>>
    versionada(const Secao& secao, std::string_view servico, int versao) const;

    std::vector<Secao> m_secoes;
    std::string m_nomeArquivo = "NFeServicos.ini";
};

// The NFC-e addresses for a document component: the table of `pastaPrograma` (the built-in one
// with the shop's NFeServicos.ini over it; the built-in one alone for an empty path), read again
// at each call as the web services read it, so a changed file counts from the next document.
[[nodiscard]] nfe::FonteEnderecosNFCe enderecosNFCe(std::filesystem::path pastaPrograma);

} // namespace quillet::sefaz
