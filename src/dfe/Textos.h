#pragma once

#include <string>
#include <string_view>

// What the NFC-e and NF-e workflows say to the shop and to the ERP, defined once so that code
// and tests share the text.
namespace quillet::dfe::textos {

// Result lines.
inline constexpr std::string_view kNfceEmitida = "NFCe emitido com sucesso";
inline constexpr std::string_view kNfeEmitida = "Danfe emitido com sucesso";
inline constexpr std::string_view kReimpresso = "Reimpresso com Sucesso";
inline constexpr std::string_view kCancelado = "Cancelado com Sucesso";
inline constexpr std::string_view kErroMontagem = "Erro na montagem das Informações";
inline constexpr std::string_view kErroValidacao = "Erro na Validação dos Dados";
inline constexpr std::string_view kErroEmissaoNfce = "Erro na Emissão do Documento NFC-e";
inline constexpr std::string_view kDestinatarioBloqueado =
    "Rejeição 305: Destinatário Bloqueado no Estoque junto a Sefaz!";

// What the authority requires of every document of the homologation environment: the NFC-e's
// first item and the recipient's name.
inline constexpr std::string_view kXProdHomologacao =
    "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";
inline constexpr std::string_view kXNomeHomologacao = "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";

// Cancellation justifications, as the authority receives them.
inline constexpr std::string_view kJustificativaNfce = "Cupom Cancelado por Desistencia";
inline constexpr std::string_view kJustificativaNfe = "Cancelamento de Nota Fiscals";
inline constexpr std::string_view kJustificativaBotao = "Cancelamento de Nota Fiscal";

// Status window.
inline constexpr std::string_view kImprimindoCupom = "Imprimindo do Cupom Fiscal...";
inline constexpr std::string_view kImprimindoCancelamento = "Imprimindo Cancelamento do Cupom Fiscal...";
inline constexpr std::string_view kProcessandoRetorno = "Processando Retorno para WebService...";
inline constexpr std::string_view kImprimindoDanfe = "Imprimindo Danfe...";

inline std::string semRegistro(std::string_view modelo) {
    return "Venda sem " + std::string(modelo) + " registrada";
}
inline std::string naoGuardado(std::string_view modelo, const std::string& erro) {
    return "A " + std::string(modelo) + " não foi enviada: não foi possível gravar o registro da venda (" + erro + ")";
}
inline std::string naoImpresso(std::string_view papel, std::string_view modelo, int venda) {
    return "venda " + std::to_string(venda) + ": o " + std::string(papel) + " da " + std::string(modelo) +
           " encontrada depois da venda não foi impresso; reimprima-o pela venda, se for preciso";
}
inline std::string cancelamentoNaoGravado(std::string_view modelo, const std::string& erro) {
    return "A " + std::string(modelo) + " foi cancelada na SEFAZ, mas não foi possível gravar o registro da venda (" +
           erro + ")";
}
inline std::string pendente(std::string_view modelo, const std::string& motivo) {
    return std::string(modelo) + " enviada sem confirmação da SEFAZ (" + motivo +
           "). A situação será consultada pela chave antes de qualquer nova emissão desta venda.";
}
inline std::string denegada(std::string_view modelo, const std::string& motivo) {
    return "Uso denegado da " + std::string(modelo) + ": " + motivo;
}
inline std::string numeroUsado(std::string_view modelo, int numero, const std::string& motivo) {
    return "O número " + std::to_string(numero) + " da " + std::string(modelo) +
           " já pertence a outro documento na SEFAZ (" + motivo + "); a próxima emissão usará outro número";
}
inline std::string numeroPulado(std::string_view modelo, int numero, const std::string& motivo) {
    return "número " + std::to_string(numero) + " da " + std::string(modelo) +
           " já usado por outra chave na SEFAZ (CFe.ini restaurado de uma cópia, ou outro caixa na mesma série?): " +
           "pulado, a venda segue com o próximo. " + motivo;
}
inline constexpr std::string_view kJustificativaSubstituicao =
    "NFC-e cancelada para a emissao da NF-e pedida pelo comprador";
inline std::string nfeDoCupomRecusada(const std::string& chave, const std::string& motivo) {
    return "A SEFAZ não aceita NF-e que referencie cupom fiscal (NFC-e ou CF-e) desde dezembro de 2026, e o cupom " +
           (chave.empty() ? std::string("da venda") : chave) +
           " não pode ser cancelado para dar lugar à NF-e: " + motivo +
           ". Identifique o comprador no próprio cupom, ou cancele o cupom e emita a NF-e numa nova venda.";
}
inline std::string cupomSubstituido(const std::string& numero, const std::string& chave) {
    return "NFC-e " + numero + " (" + chave + ") cancelada e substituída por esta NF-e";
}
inline std::string cupomCanceladoNfeFalhou(const std::string& substituicao, const std::string& motivo) {
    return substituicao.substr(0, substituicao.find(" e substituída")) +
           " para dar lugar à NF-e, mas a NF-e não foi emitida: " + motivo +
           ". A venda será emitida como NF-e quando o ERP a oferecer de novo.";
}
inline std::string autorizadaComAlertas(std::string_view modelo, int numero, const std::string& chave,
                                        const std::string& alertas) {
    return std::string(modelo) + " " + std::to_string(numero) + " (" + chave +
           ") autorizada com alertas da SEFAZ (120): " + alertas;
}
inline std::string canceladaNaSefaz(std::string_view modelo, const std::string& chave) {
    return "A " + std::string(modelo) + " " + chave + " consta como cancelada na SEFAZ";
}
inline std::string jaCancelada(std::string_view modelo, const std::string& chave) {
    return "A " + std::string(modelo) + " desta venda (" + chave +
           ") foi cancelada; uma nova nota precisa de uma nova venda no ERP";
}
inline std::string numeroParaInutilizar(std::string_view modelo, int numero, int venda, const std::string& motivo) {
    return "O número " + std::to_string(numero) + " da " + std::string(modelo) + " (venda " + std::to_string(venda) +
           ") não foi usado e números seguintes já foram emitidos: inutilize-o na SEFAZ. Motivo: " + motivo;
}
inline std::string marcaIncompleta(std::string_view modelo, int venda) {
    return "O registro pendente da " + std::string(modelo) + " da venda " + std::to_string(venda) +
           " não tem número, chave ou XML: o documento não chegou a ser enviado";
}
inline std::string arquivoAusente(const std::string& caminho, const std::string& erro) {
    return "XML do documento não encontrado: " + caminho + " (" + erro + ")";
}
inline std::string chaveInvalida(const std::string& chave) {
    return "Chave de acesso inválida no registro da venda: '" + chave + "'";
}
inline std::string cancelamentoRecusado(const std::string& motivo) {
    return "Cancelamento não aceito: " + motivo;
}
inline std::string cancelamentoIncerto(const std::string& motivo) {
    return "Cancelamento enviado sem confirmação da SEFAZ (" + motivo + "); tente novamente para confirmar";
}
inline std::string emContingencia(std::string_view modelo) {
    return "A " + std::string(modelo) +
           " foi emitida em contingência e ainda não foi autorizada pela SEFAZ: o cancelamento será possível "
           "depois da transmissão";
}
inline std::string contingenciaRejeitada(int numero, const std::string& chave, const std::string& motivo) {
    return "A NFC-e " + std::to_string(numero) + " emitida em contingência (chave " + chave +
           ") foi rejeitada pela SEFAZ: " + motivo +
           ". O XML está em Notas/NFCe/Contingencia/Rejeitadas; corrija e emita um documento substituto.";
}
inline std::string contingenciaAtrasada(const std::string& chave, int horas) {
    return "A NFC-e " + chave + " emitida em contingência há " + std::to_string(horas) +
           " horas ainda não foi transmitida: o prazo da SEFAZ é de 24 horas. Verifique a conexão com a SEFAZ.";
}

} // namespace quillet::dfe::textos
