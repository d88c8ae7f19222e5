#pragma once

#include <string_view>

// Every message of the web-service layer that a person reads, defined once so that code and tests
// share the text. Passwords, keys and the certificate's private parts never enter any of them.
namespace quillet::sefaz::textos {

// Endpoint lookup.
inline constexpr std::string_view kUrlNaoDefinida = "URL não definida para: ";
inline constexpr std::string_view kServicoNaoDefinido = "Servico não definido para: ";
inline constexpr std::string_view kSoapActionNaoDefinida = "SoapAction não definido para: ";
inline constexpr std::string_view kRedirecionamentoCircular = "Redirecionamento circular detectado: Sessão \"";
inline constexpr std::string_view kSessao = "Sessão \"";
inline constexpr std::string_view kNaoEncontradaNoArquivo = "\", não encontrada no arquivo \"";
inline constexpr std::string_view kNoArquivo = "\" no arquivo \"";
inline constexpr std::string_view kUrlParaServico = "URL para o serviço \"";
inline constexpr std::string_view kNaoEncontradaNaSessao = "\" não encontrada na sessão \"";
inline constexpr std::string_view kArquivoServicos = "NFeServicos.ini";
inline constexpr std::string_view kArquivoServicosIlegivel = "Não foi possível ler o arquivo de serviços ";
inline constexpr std::string_view kEnderecoNFCeSemEstado = "Estado ou ambiente da NFC-e sem endereço ";

// Answers.
inline constexpr std::string_view kErroObterResposta = "Erro ao obter resposta do webservice.";
inline constexpr std::string_view kErroHttp = "O servidor ";
inline constexpr std::string_view kRespondeuHttp = " respondeu com o código HTTP ";
inline constexpr std::string_view kFalhaSoap = " recusou a mensagem (SOAP Fault): ";
inline constexpr std::string_view kPrefixoErro = "ERRO: ";
inline constexpr std::string_view kTrechoResposta = "Trecho da resposta recebida: ";
inline constexpr std::string_view kRespostaGrande = "A resposta de ";
inline constexpr std::string_view kPassouDoLimite = " passou de 1 MB e foi descartada sem ser lida.";

// Authorization.
inline constexpr std::string_view kNenhumaNFe = "ERRO: Nenhuma NF-e adicionada ao Lote";
inline constexpr std::string_view kMaximoNFe =
    "ERRO: Conjunto de NF-e transmitidas (máximo de 50 NF-e) excedido. Quantidade atual: ";
inline constexpr std::string_view kTamanhoExcedido = "Tamanho do XML de Dados superior a 500 Kbytes. Tamanho atual: ";
inline constexpr std::string_view kKbytes = " Kbytes";
inline constexpr std::string_view kDigestValue = "DigestValue do documento ";
inline constexpr std::string_view kNaoConfere = " não confere.";
inline constexpr std::string_view kNotasNaoConfirmadas = "Nota(s) não confirmadas:";
inline constexpr std::string_view kProtocoloSemDocumento =
    "O protocolo recebido não corresponde a nenhum documento do lote: ";
inline constexpr std::string_view kEmProcessamento =
    "O lote continua em processamento na SEFAZ depois de todas as consultas do recibo ";
inline constexpr std::string_view kNFeNaoAssinada = "A NF-e não está assinada: ";
// A protocol not taken: the document may be authorized all the same, and is asked for by its key.
inline constexpr std::string_view kSemProtocoloDoDocumento = "A SEFAZ não devolveu o protocolo do documento ";
inline constexpr std::string_view kProtocoloDeOutraChave = "O protocolo recebido é de outra chave: ";
inline constexpr std::string_view kStatusInvalido = "Código de status inválido no protocolo do documento ";
inline constexpr std::string_view kProtocoloSemDigest = "O protocolo não traz o DigestValue do documento ";
inline constexpr std::string_view kProtocoloSemNumero =
    "Número de protocolo (nProt) ausente ou inválido no protocolo do documento ";
inline constexpr std::string_view kProtocolosRepetidos = "A resposta traz mais de um protocolo para o documento ";

// Protocol query.
inline constexpr std::string_view kNenhumaChave = "ERRO: Nenhuma Nota Fiscal Eletrônica ou Chave Informada!";
inline constexpr std::string_view kChaveInvalida = "Chave de acesso inválida: ";

// Events.
inline constexpr std::string_view kNenhumEvento = "ERRO: Nenhum Evento adicionado ao Lote";
inline constexpr std::string_view kMaximoEventos =
    "ERRO: Conjunto de Eventos transmitidos (máximo de 20) excedido. Quantidade atual: ";
inline constexpr std::string_view kNaoExisteNFe = "Não existe NFe com a chave [";
inline constexpr std::string_view kCarregada = "] carregada";
inline constexpr std::string_view kSemProtocolo = "A NF-e não tem protocolo de autorização para cancelar: ";
inline constexpr std::string_view kJustificativa = "A justificativa do cancelamento deve ter de 15 a 255 caracteres";

// Integrador route.
inline constexpr std::string_view kErroCriarArquivo = "Erro ao criar o arquivo: ";
inline constexpr std::string_view kErroRenomear = "Erro ao renomear o arquivo: ";
inline constexpr std::string_view kPara = " para: ";
inline constexpr std::string_view kSemRespostaIntegrador = "Sem Resposta do Integrador";
inline constexpr std::string_view kSemRespostaIntegradorVazia = "Sem resposta do Integrador";
inline constexpr std::string_view kRespostaIntegradorInvalida = "Resposta do Integrador inválida";
inline constexpr std::string_view kAguardandoIntegrador = "Aguardando a resposta da SEFAZ pelo Integrador.";

// Files.
inline constexpr std::string_view kArquivoNaoGravado = "Arquivo não gravado: ";

} // namespace quillet::sefaz::textos
