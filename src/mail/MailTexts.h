#pragma once

#include <string>
#include <string_view>

// The mailing's texts that a person reads, defined once so the window, the command line and the
// tests share them.
namespace quillet::mail {

inline constexpr std::string_view kInformeDataInicial = "Informe a Data Inicial";
inline constexpr std::string_view kInformeDataFinal = "Informe a Data Final";
inline constexpr std::string_view kDataInicialPosterior = "A Data Inicial é posterior à Data Final";
inline constexpr std::string_view kInformeDestinatario = "Informe o Destinatário";
inline constexpr std::string_view kEmailInvalido = "Email Inválido";
inline constexpr std::string_view kInformeAssunto = "Informe o Assunto";
inline constexpr std::string_view kEnviandoEmail = "Enviando email!!!!";
inline constexpr std::string_view kAntesDeEnviar = "Antes de Enviar o email: ";
inline constexpr std::string_view kProcessoConcluido = "Processo Concluido";
inline constexpr std::string_view kErroNoEnvio = "Erro no Envio do Email";
inline constexpr std::string_view kErroAoEnviar = "*** Erro ao Enviar o email: ";
inline constexpr std::string_view kTextoPadrao = "\nFavor, conferir o anexo e confirmar o recebimento.";
inline constexpr std::string_view kAssuntoArquivo = "Arquivo XML Ref.: ";
inline constexpr std::string_view kEnvioInterrompido = "Envio interrompido.";

inline std::string textoPastaIlegivel(const std::string& pasta, const std::string& motivo) {
    return "Não foi possível listar a pasta " + pasta + " (" + motivo + ")";
}
inline std::string textoFalhaArquivo(const std::string& zip, const std::string& motivo) {
    return "Não foi possível gravar o arquivo " + zip + " (" + motivo + ")";
}

} // namespace quillet::mail
