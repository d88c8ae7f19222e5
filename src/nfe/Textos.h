#pragma once

#include <string_view>

// Every message of the NF-e and NFC-e documents that a person reads, defined once so that code
// and tests share the text. Certificate passwords and keys never enter any of them.
namespace quillet::nfe::textos {

// Saving and naming files.
inline constexpr std::string_view kIdInvalido = "ID Inválido. Impossível Salvar XML";
inline constexpr std::string_view kErroAoSalvar = "Erro ao salvar.";

// Signing.
inline constexpr std::string_view kErroCnpjDocumento = "Erro CNPJ Documento: ";
inline constexpr std::string_view kCnpjDiferente = "O CNPJ do Documento é diferente do CNPJ do Certificado Digital";
inline constexpr std::string_view kCertificadoExpirado = "Data de Validade do Certificado já expirou: ";
inline constexpr std::string_view kCnpjInvalido = "CNPJ inválido";
inline constexpr std::string_view kCnpjTamanho = "o CNPJ deve ter 14 caracteres";
inline constexpr std::string_view kElementoNaoEncontrado = "Elemento a assinar não encontrado no XML: ";
inline constexpr std::string_view kXmlMalFormado = "XML mal formado: ";
inline constexpr std::string_view kFalhaAssinatura = "Falha ao assinar o XML: ";
inline constexpr std::string_view kSemCertificado = "Certificado digital não informado";

// Certificates.
inline constexpr std::string_view kPfxIlegivel = "Não foi possível ler o arquivo do certificado: ";
inline constexpr std::string_view kPfxInvalido = "O arquivo não é um certificado PKCS#12 (PFX): ";
inline constexpr std::string_view kPfxSenha = "Senha do certificado incorreta ou arquivo danificado: ";
inline constexpr std::string_view kPfxSemChave = "O certificado não tem chave privada: ";
inline constexpr std::string_view kCertificadoTls = "O certificado digital não pôde ser usado na conexão segura: ";

// Verifying.
inline constexpr std::string_view kSemAssinatura = "Nenhuma assinatura encontrada no XML";
inline constexpr std::string_view kAssinaturaInvalida = "Assinatura inválida em ";
inline constexpr std::string_view kResumoNaoConfere = "o valor do resumo (DigestValue) não confere";
inline constexpr std::string_view kValorAssinaturaNaoConfere = "o valor da assinatura (SignatureValue) não confere";
inline constexpr std::string_view kReferenciaNaoEncontrada = "o elemento referenciado não existe: ";
inline constexpr std::string_view kAlgoritmoNaoAceito = "algoritmo não aceito: ";
inline constexpr std::string_view kCertificadoAssinaturaInvalido = "o certificado da assinatura não pôde ser lido";

// Schema validation.
inline constexpr std::string_view kNFeNaoEncontrada = "NFe não encontrada no XML";
inline constexpr std::string_view kSemSchemas = "Nenhum arquivo de Schema encontrado na pasta: ";
inline constexpr std::string_view kArquivo = "Arquivo ";
inline constexpr std::string_view kNaoEncontrado = "Não encontrado";
inline constexpr std::string_view kFalhaValidacao = "Falha na validação dos dados da nota: ";
inline constexpr std::string_view kSchemaInvalido = "Falha ao carregar o Schema: ";
inline constexpr std::string_view kDocumentoSemSchema = "Documento sem Schema conhecido: ";
inline constexpr std::string_view kFalhaValidacaoDocumento = "Falha na validação do XML: ";

// QR code.
inline constexpr std::string_view kCscNaoInformado =
    "CSC (Número Token) não informado nas configurações: o QR Code da NFC-e versão 1 e 2 precisa dele";
inline constexpr std::string_view kIdCscNaoInformado =
    "Identificador do CSC (Código Token) não informado nas configurações: o QR Code da NFC-e versão 1 e 2 precisa "
    "dele";
inline constexpr std::string_view kUrlQRCodeNaoEncontrada = "Endereço do QR Code da NFC-e não encontrado para a UF ";
inline constexpr std::string_view kSemEnderecosNFCe =
    "A NFC-e não pode ser assinada: os endereços do QR Code e da consulta (tabela de serviços NFeServicos.ini) não "
    "foram configurados";
inline constexpr std::string_view kQRCodeSemAssinatura =
    "A NFC-e precisa estar assinada para gerar o QR Code (DigestValue vazio)";
inline constexpr std::string_view kQRCodeV3SemCertificado =
    "O QR Code versão 3 de uma NFC-e em contingência off-line precisa do certificado do emitente";

// Loading.
inline constexpr std::string_view kNenhumDocumento = "Nenhuma NF-e encontrada no arquivo: ";
inline constexpr std::string_view kChaveInvalida = "Chave de acesso inválida: ";

} // namespace quillet::nfe::textos
