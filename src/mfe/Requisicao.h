#pragma once

#include <optional>
#include <string>
#include <vector>

// The request files the program writes for the Integrador: one XML element per line, CR LF,
// the frame and indents the Integrador's examples use, in Windows-1252.
namespace quillet::mfe {

enum class Componente { MFe, VFPe };

struct Parametro {
    Parametro(std::string nomeParametro, std::string valorParametro, std::string comentario = {},
              bool ehDocumento = false)
        : nome(std::move(nomeParametro)), valor(std::move(valorParametro)), comentarioTipo(std::move(comentario)),
          documento(ehDocumento) {}
    std::string nome;
    std::string valor;          // UTF-8 here; written in Windows-1252, XML-escaped
    std::string comentarioTipo; // "int" or "string" writes <!--int--> before the value
    bool documento = false;     // a document: the bytes go unchanged inside CDATA
};

struct Requisicao {
    int identificador = 0;
    Componente componente = Componente::MFe;
    std::string metodo;
    std::optional<std::string> chaveAcessoValidador; // VFP-e requests carry it in a constructor
    std::vector<Parametro> parametros;
};

// The file's bytes. Values are XML-escaped ("<", "&" and ">" cannot break or change the
// request); a document payload that holds "]]>" is split over two CDATA sections.
[[nodiscard]] std::string textoRequisicao(const Requisicao& requisicao);

// The file a sale request of `identificador` goes in: "EnviarVenda<identificador>.xml".
[[nodiscard]] std::string arquivoEnviarVenda(int identificador);

} // namespace quillet::mfe
