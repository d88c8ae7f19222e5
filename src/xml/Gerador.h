#pragma once

#include "xml/TipoCampo.h"
#include "xml/Valor.h"

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace quillet::xml {

// Options of the writer, with their defaults.
struct TGeradorOpcoes {
    bool identarXML = false;  // every group and field on its own indented line (CR LF ends)
    int tamanhoIdentacao = 3; // blanks per indentation level
    int nivelIdentacao = 0;   // current level, kept by the writer
    std::string formatoAlerta = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";
    bool retirarEspacos = true;            // collapse runs of blanks inside field text
    bool retirarAcentos = true;            // plain letters for accented ones inside field text
    bool suprimirDecimais = false;         // whole decimal values written without decimals
    bool somenteValidar = false;           // check and collect alerts, write nothing
    bool tagVaziaNoFormatoResumido = true; // an empty mandatory field as "<TAG/>"
    char decimalChar = '.';                // separator written in numbers
    std::string quebraLinha;               // what replaces each line break inside field text
};

// Alert messages of the field writer; document writers add their own.
inline constexpr std::string_view kMsgNenhumValor = "Nenhum valor informado";
inline constexpr std::string_view kMsgTamanhoMenor = "Tamanho menor que o mínimo permitido";
inline constexpr std::string_view kMsgTamanhoMaior = "Tamanho maior que o máximo permitido";
inline constexpr std::string_view kMsgConteudoInvalido = "Conteúdo inválido";

// The streaming XML writer every document is written with. It appends text in call order,
// checks each field against its type, size and occurrence, and collects one alert line per
// broken rule instead of failing: a bad field value never throws, the document is still written.
// The only exception is ConversionError for a date value that cannot be written as a date.
//
//   TGerador g;
//   g.wGrupo("ide", "B01");
//   g.wCampo(TTipoCampo::tcInt, "B14", "numeroCaixa", 3, 3, 1, 1, "Número do Caixa"); // <numeroCaixa>001</numeroCaixa>
//   g.wGrupo("/ide");
class TGerador {
public:
    [[nodiscard]] TGeradorOpcoes& opcoes() { return m_opcoes; }
    [[nodiscard]] const TGeradorOpcoes& opcoes() const { return m_opcoes; }

    // The document written so far (UTF-8) and the alerts, in the order raised.
    [[nodiscard]] const std::string& arquivoFormatoXML() const { return m_xml; }
    [[nodiscard]] const std::vector<std::string>& listaDeAlertas() const { return m_alertas; }
    // Starts a new document: empties the text, the alerts, the level path and the level.
    void limpar();

    // Placed before every tag name; empty for every document of the system.
    void setPrefixo(std::string prefixo) { m_prefixo = std::move(prefixo); }
    // "|"-separated tag prefixes left out of the level path shown in alerts, such as
    // "|?xml version|CFe xmlns|infCFe versao|obsCont|obsFisco|".
    void setIgnorarTagNivel(std::string_view lista) { m_ignorarTagNivel = separarLista(lista); }
    // "|"-separated tag prefixes whose end tags lower the indentation by one more level.
    void setIgnorarTagIdentacao(std::string_view lista) { m_ignorarTagIdentacao = separarLista(lista); }

    // "<CFe><ide>": the groups open now, for alerts. IDNivel: upper-cased id of the last group.
    [[nodiscard]] const std::string& tagNivel() const { return m_tagNivel; }
    [[nodiscard]] const std::string& idNivel() const { return m_idNivel; }

    // A group start, or its end when `tag` starts with "/". `tag` is written as given between
    // "<" and ">" and may carry attributes ("det nItem=\"1\"") or end in "/" for an empty element.
    void wGrupo(std::string_view tag, std::string_view id = {}, bool identar = true);

    // One field. `ocorrencias` is 1 for a mandatory field, 0 for an optional one (written only
    // when not empty), negative to skip the call. `min` and `max` are sizes in characters of the
    // formatted text. `parseTextoXML` false writes the text raw (no escaping); `atributo` is put
    // inside the start tag after one blank.
    void wCampo(TTipoCampo tipo, std::string_view id, std::string_view tag, int min, int max, int ocorrencias,
                const Valor& valor, std::string_view descricao = {}, bool parseTextoXML = true,
                std::string_view atributo = {});

    // CNPJ or CPF chosen by the number of digits of `cnpjcpf` (1 to 11: CPF), with check-digit
    // alerts. An empty optional value writes nothing; an empty mandatory one writes "<CNPJ/>".
    void wCampoCNPJCPF(std::string_view id1, std::string_view id2, std::string_view cnpjcpf, bool obrigatorio = true,
                       bool preencheZeros = true);
    // CNPJ (CPF) of a party in country `cPais`: exactly 14 (11) digits for Brazil (1058), an
    // empty element for any other country.
    void wCampoCNPJ(std::string_view id, std::string_view cnpj, int cPais, bool obrigatorio);
    void wCampoCPF(std::string_view id, std::string_view cpf, int cPais, bool obrigatorio);

    // Records one alert in the format of opcoes().formatoAlerta; nothing when `alerta` is blank.
    void wAlerta(std::string_view id, std::string_view tag, std::string_view descricao, std::string_view alerta);

    // Appends text as it is.
    void wTexto(std::string_view texto);

    // Saves the document as one line (CR LF ended) in Windows-1252, replacing the file
    // atomically. Throws base::FileError.
    void salvarArquivo(const std::filesystem::path& caminhoArquivo) const;

private:
    // One group or field: the parts run together, on their own indented line when indenting.
    void escreverLinha(std::initializer_list<std::string_view> partes);
    static std::vector<std::string> separarLista(std::string_view lista);
    [[nodiscard]] std::string textoDeData(TTipoCampo tipo, const Valor& valor, bool& vazio) const;

    TGeradorOpcoes m_opcoes;
    std::string m_xml;
    std::vector<std::string> m_alertas;
    std::string m_prefixo;
    std::vector<std::string> m_ignorarTagNivel;
    std::vector<std::string> m_ignorarTagIdentacao;
    std::string m_tagNivel;
    std::string m_idNivel;
};

} // namespace quillet::xml
