#pragma once

#include "xml/TipoCampo.h"
#include "xml/Valor.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace quillet::xml {

// Reads "1.234,56", "1,234.56" and "1234.56" alike: trimmed, every "." and "," taken as the
// separator and all but the last one dropped. std::nullopt when the text is not a number.
[[nodiscard]] std::optional<double> lerNumeroDecimal(std::string_view texto);

// The string-search reader every document is read with. No tree is built: a group is found by
// its start and end tags, fields and attributes are searched inside the group extracted last.
// It never fails on a missing group or field (the result is empty or zero) and never reads out of
// bounds, whatever the text. Searches run forward once, so reading a document is linear in its
// size. Errors: UnsupportedTypeError for a type it cannot read, ConversionError for a date or
// time text that is not a date or time.
//
//   TLeitor leitor;
//   leitor.setArquivo(xml);
//   if (!leitor.rExtrai(1, "ide").empty()) {
//       int caixa = leitor.rCampoInt("numeroCaixa");
//   }
class TLeitor {
public:
    static constexpr int kNiveis = 12;

    // The whole document (UTF-8); level 0.
    void setArquivo(std::string texto);
    [[nodiscard]] const std::string& arquivo() const { return m_nivel[0]; }
    // Loads a file (a UTF-8 or UTF-16 byte-order mark selects that encoding; otherwise UTF-8
    // where it is valid and Windows-1252 elsewhere) with its lines joined by CR LF.
    // Throws base::FileError.
    void carregarArquivo(const std::filesystem::path& caminhoArquivo);
    void carregarArquivo(std::istream& entrada);

    // The group extracted last, where fields and attributes are searched; setGrupo makes any text
    // the search group (the whole document, for the signature values).
    [[nodiscard]] const std::string& grupo() const { return m_grupo; }
    void setGrupo(std::string texto) { m_grupo = std::move(texto); }
    // The group stored at a level (0 is the whole document); empty for levels out of range.
    [[nodiscard]] const std::string& nivel(int indice) const;

    // The text of the `item`-th group from "<tagInicio>" (or "<tagInicio " / "<tagInicio:") to the
    // end of the first "</tagFim>" after it, right-trimmed, searched inside the group of level
    // `nivel` − 1 and stored at `nivel` (1 to 11) and as the search group. Empty when absent;
    // the level is then emptied too, so nothing below it is read from an older group. Tags are
    // compared with case. Nested groups of the same name are not supported.
    std::string rExtrai(int nivel, std::string_view tagInicio, std::string_view tagFim = {}, int item = 1);

    // A field of the search group, converted by type: tcStr text with entities decoded, tcEsp the
    // raw text, tcInt the digits of the text (0 when none or too many), dates and times by the
    // characters of the written patterns (a date-time zero when empty), decimals with "." or ","
    // (0 when unreadable). Tags are compared without regard to case. With `tagParada`, a field
    // lying behind the stop tag counts as absent.
    [[nodiscard]] Valor rCampo(TTipoCampo tipo, std::string_view tag, std::string_view tagParada = {}) const;
    [[nodiscard]] std::string rCampoStr(std::string_view tag, std::string_view tagParada = {}) const;
    [[nodiscard]] std::string rCampoEsp(std::string_view tag, std::string_view tagParada = {}) const;
    [[nodiscard]] int rCampoInt(std::string_view tag, std::string_view tagParada = {}) const;
    [[nodiscard]] double rCampoDecimal(TTipoCampo tipo, std::string_view tag, std::string_view tagParada = {}) const;
    [[nodiscard]] base::DateTime rCampoData(TTipoCampo tipo, std::string_view tag,
                                            std::string_view tagParada = {}) const;
    // The CNPJ field, or the CPF field when the CNPJ is empty.
    [[nodiscard]] std::string rCampoCNPJCPF(std::string_view tagParada = {}) const;

    // An attribute value of the search group, entity-decoded; empty when absent. The name is
    // searched as `atributo` + "=" (or as given when it ends in "="), else `atributo` + " "; with
    // `tag`, from that tag on when it occurs after the first hit.
    [[nodiscard]] std::string rAtributo(std::string_view atributo, std::string_view tag = {}) const;

    // The same searches on a text the caller holds, without storing anything: for readers that
    // walk the groups of a large document as views of it instead of copies.
    //   extrairGrupo: rExtrai's group (item 1) inside `fonte`; empty when absent.
    //   conteudoDe:   a field's content, trimmed and unconverted (rCampo's text).
    //   campoDe:      rCampo on `grupo`.   atributoDe: rAtributo on `grupo`.
    [[nodiscard]] static std::string_view extrairGrupo(std::string_view fonte, std::string_view tagInicio,
                                                       std::string_view tagFim = {});
    [[nodiscard]] static std::string_view conteudoDe(std::string_view grupo, std::string_view tag,
                                                     std::string_view tagParada = {});
    [[nodiscard]] static Valor campoDe(std::string_view grupo, TTipoCampo tipo, std::string_view tag,
                                       std::string_view tagParada = {});
    [[nodiscard]] static std::string atributoDe(std::string_view grupo, std::string_view atributo,
                                                std::string_view tag = {});

private:
    void guardarNivel(int nivel, std::string texto);

    std::array<std::string, kNiveis> m_nivel;
    std::array<std::uint64_t, kNiveis> m_geracao{};
    std::uint64_t m_contador = 0;
    std::string m_grupo;

    // Where the last rExtrai with item > 1 stopped, so that reading the first, second, ... group
    // of a list walks the text once.
    struct Continuacao {
        int nivel = -1;
        std::uint64_t geracao = 0;
        std::string tagFim;
        int item = 0;
        std::size_t inicio = 0;
    } m_continuacao;
};

} // namespace quillet::xml
