#include "config/SettingsKeys.h"

#include <stdexcept>

namespace quillet::config {
namespace {

using T = KeyType;
using O = KeyOwner;
using SV = std::string_view;

constexpr SV kAmbiente[] = {"Produção", "Homologação"};
constexpr SV kModeloImp[] = {"Detalhada", "Normal"};
constexpr SV kRegime[] = {"Simples", "Normal"};
constexpr SV kImpressao[] = {"Tela", "Impressora"};
constexpr SV kSimNao[] = {"Sim", "Não"};
constexpr SV kVersaoDF[] = {"Versao 200", "Versao 300", "Versao 310", "Versao 400"};
constexpr SV kFormaEmissao[] = {"Normal", "Contingencia", "SCAN", "DPEC", "FSDA", "SVCAN", "SVCRS", "SVCSP", "OffLine"};
constexpr SV kTagsRejeicao[] = {"fgtNunca", "fgtSempre", "fgtSomenteHomologacao", "fgtSomenteProducao"};
constexpr SV kVersaoQRCode[] = {"Versão 2", "Versão 3"};
constexpr SV kSSLLib[] = {"libNone", "libOpenSSL", "libCapicom", "libCapicomSoap", "libWinCrypt", "libCustom"};
constexpr SV kCryptLib[] = {"cryNone", "cryOpenSSL", "cryCapicom", "cryWinCrypt"};
constexpr SV kHttpLib[] = {"httpNone", "httpWinINet", "httpWinHttp", "httpOpenSSL", "httpNative"};
constexpr SV kXmlSignLib[] = {"xsNone", "xsXmlSec", "xsMsXml", "xsMsXmlCapicom", "xsLibXml2"};
constexpr SV kSSLType[] = {"LT_all",     "LT_SSLv2",   "LT_SSLv3",   "LT_TLSv1",
                           "LT_TLSv1_1", "LT_TLSv1_2", "LT_TLSv1_3", "LT_SSHv2"};

// The Integrador's own folders where it is installed (on Windows, where the state's program puts
// them); elsewhere folders of the program folder, which the simulator serves.
#ifdef _WIN32
constexpr SV kIntegradorInput = "C:/Integrador/Input/";
constexpr SV kIntegradorOutput = "C:/Integrador/Output";
#else
constexpr SV kIntegradorInput = "Integrador/Input";
constexpr SV kIntegradorOutput = "Integrador/Output";
#endif

// clang-format off
const KeyDef kTable[] = {
    {Key::ChaveValidador, "Contribuinte", "ChaveValidador", T::Text, "", true, false, O::Screen, "Chave Acesso Validador"},
    {Key::CnpjContribuite, "Contribuinte", "CnpjContribuite", T::Text, "", false, true, O::Screen, "Cnpj Contribuite"},
    {Key::InscEstCont, "Contribuinte", "InscEstCont", T::Text, "", false, true, O::Screen, "Insc. Estadual"},
    {Key::CodigoAtivacao, "Contribuinte", "CodigoAtivacao", T::Text, "", true, false, O::Screen, "Código de Ativação"},
    {Key::CodigoVinculacao, "Contribuinte", "CodigoVinculacao", T::Text, "", false, false, O::Screen, "Código de Vinculação"},
    {Key::Estado, "Contribuinte", "Estado", T::Text, "", false, false, O::Screen, "UF"},

    {Key::CnpjSoft, "Configuracoes", "CnpjSoft", T::Text, kCnpjSoftPadrao, false, true, O::Screen, "Cnpj Soft"},
    {Key::Ambiente, "Configuracoes", "Ambiente", T::Index, "0", false, false, O::Screen, "Ambiente", kAmbiente},
    {Key::ModeloImp, "Configuracoes", "ModeloImp", T::Index, "0", false, false, O::Screen, "Modelo de Impressão", kModeloImp},
    {Key::RegTributario, "Configuracoes", "RegTributario", T::Index, "0", false, false, O::Screen, "Regime Tributário", kRegime},
    {Key::Impressao, "Configuracoes", "Impressao", T::Index, "0", false, false, O::Screen, "Impressão", kImpressao},
    {Key::CaminhoImpressora, "Configuracoes", "CaminhoImpressora", T::Text, "", false, false, O::Screen, "Impressora / Spool para Cupom"},
    {Key::edtLarguraBobina, "Configuracoes", "edtLarguraBobina", T::Text, "290", false, false, O::Screen, "Largura Bobina"},
    {Key::edtToken, "Configuracoes", "edtToken", T::Text, "", true, false, O::Screen, "Token"},
    {Key::edtdefWSDL, "Configuracoes", "edtdefWSDL", T::Text, "", false, false, O::Screen, "defWSDL"},
    {Key::edtdefURL, "Configuracoes", "edtdefURL", T::Text, "", false, false, O::Screen, "defURL"},
    {Key::VerificarCertificadoERP, "Configuracoes", "VerificarCertificadoERP", T::Boolean, "1", false, false, O::Screen, "Verificar certificado HTTPS do ERP"},
    {Key::SiteSoftwareHouse, "Configuracoes", "SiteSoftwareHouse", T::Text, "", false, false, O::Screen, "Site da Software House (extrato)"},

    {Key::CODESTABELECIMENTO, "POS", "CODESTABELECIMENTO", T::Text, "1", false, false, O::Screen, "Código Estabelecimento"},
    {Key::CHAVEREQUISICAO, "POS", "CHAVEREQUISICAO", T::Text, "", true, false, O::Screen, "Chave Requisição"},
    {Key::SERIEPOS, "POS", "SERIEPOS", T::Text, "", false, false, O::Screen, "Série POS"},
    {Key::MULTPAG, "POS", "MULTPAG", T::Index, "0", false, false, O::Screen, "Mult Pagamento", kSimNao},
    {Key::CONTROLEANTIFRAUDE, "POS", "CONTROLEANTIFRAUDE", T::Index, "0", false, false, O::Screen, "Controle Fraude", kSimNao},

    {Key::edtEmitCNPJ, "Emitente", "edtEmitCNPJ", T::Text, "", false, true, O::Screen, "Cnpj Contribuite"},
    {Key::edtEmitIE, "Emitente", "edtEmitIE", T::Text, "", false, true, O::Screen, "Insc. Estadual"},
    {Key::RazaoSocial, "Emitente", "RazaoSocial", T::Text, "", false, false, O::Screen, "Razão Social"},
    {Key::Fantasia, "Emitente", "Fantasia", T::Text, "", false, false, O::Screen, "Fantasia"},
    {Key::Fone, "Emitente", "Fone", T::Text, "", false, false, O::Screen, "Fone"},
    {Key::CEP, "Emitente", "CEP", T::Text, "", false, false, O::Screen, "CEP"},
    {Key::Logradouro, "Emitente", "Logradouro", T::Text, "", false, false, O::Screen, "Logradouro"},
    {Key::Numero, "Emitente", "Numero", T::Text, "", false, false, O::Screen, "Número"},
    {Key::Complemento, "Emitente", "Complemento", T::Text, "", false, false, O::Screen, "Complemento"},
    {Key::Bairro, "Emitente", "Bairro", T::Text, "", false, false, O::Screen, "Bairro"},
    {Key::CodCidade, "Emitente", "CodCidade", T::Text, "", false, false, O::Screen, "Cód. Cidade"},
    {Key::Cidade, "Emitente", "Cidade", T::Text, "", false, false, O::Screen, "Cidade"},

    {Key::VersaoDF, "Geral", "VersaoDF", T::Index, "0", false, false, O::Screen, "Versão Documento Fiscal", kVersaoDF},
    {Key::cbSincronoNfe, "Geral", "cbSincronoNfe", T::Boolean, "0", false, false, O::Screen, "Síncrono NFCe"},
    {Key::FormaEmissao, "Geral", "FormaEmissao", T::Index, "0", false, false, O::Screen, "Forma de Emissão", kFormaEmissao},
    {Key::cbGeracaoTagsRejeicao, "Geral", "cbGeracaoTagsRejeicao", T::Index, "0", false, false, O::Screen, "Força Geração das Tags:", kTagsRejeicao},
    {Key::RetirarAcentos, "Geral", "RetirarAcentos", T::Boolean, "1", false, false, O::Screen, "Retirar Acentos dos XMLs enviados"},
    {Key::Salvar, "Geral", "Salvar", T::Boolean, "0", false, false, O::Screen, "Salvar Arquivos em Pastas Separadas"},
    {Key::PastaMensal, "Geral", "PastaMensal", T::Boolean, "0", false, false, O::Screen, "Criar Pastas Mensalmente"},
    {Key::SalvarPathEvento, "Geral", "SalvarPathEvento", T::Boolean, "0", false, false, O::Screen, "Salvar Arqs de Eventos"},
    {Key::SepararPorCNPJ, "Geral", "SepararPorCNPJ", T::Boolean, "0", false, false, O::Screen, "Separar Arqs pelo CNPJ do Certificado"},
    {Key::cbNFe, "Geral", "cbNFe", T::Boolean, "0", false, false, O::Screen, "Habilitar Nota Fiscal NFe"},
    {Key::cbNFCe, "Geral", "cbNFCe", T::Boolean, "0", false, false, O::Screen, "Habilitar Cupom Fiscal NFCe"},
    {Key::CheckBox1, "Geral", "CheckBox1", T::Boolean, "0", false, false, O::Screen, "Modulo Teste"},
    {Key::edtSeqNfe, "Geral", "edtSeqNfe", T::Integer, "0", false, false, O::Screen, "NF-e"},
    {Key::edtSeqNfce, "Geral", "edtSeqNfce", T::Integer, "0", false, false, O::Screen, "NFC-e"},
    // The series each till issues in: two tills of one CNPJ need series of their own, or the
    // second one's numbers are the first one's.
    {Key::SerieNFCe, "Geral", "SerieNFCe", T::Integer, "1", false, false, O::Screen, "Série da NFC-e"},
    {Key::SerieNFe, "Geral", "SerieNFe", T::Integer, "1", false, false, O::Screen, "Série da NF-e"},
    {Key::edtCodToken, "Geral", "edtCodToken", T::Text, "", false, false, O::Screen, "Código"},
    {Key::edtNumToken, "Geral", "edtNumToken", T::Text, "", true, false, O::Screen, "Número Token"},
    {Key::LogoMarca, "Geral", "LogoMarca", T::Text, "", false, false, O::Screen, "Logo Marca"},
    {Key::cbProdLinha2, "Geral", "cbProdLinha2", T::Boolean, "0", false, false, O::Screen, "Produtos na Linha 2"},

    {Key::SSLLib, "Certificado", "SSLLib", T::Index, "2", false, false, O::Screen, "SSLLib", kSSLLib},
    {Key::CryptLib, "Certificado", "CryptLib", T::Index, "2", false, false, O::Screen, "CryptLib", kCryptLib},
    {Key::HttpLib, "Certificado", "HttpLib", T::Index, "1", false, false, O::Screen, "HttpLib", kHttpLib},
    {Key::XmlSignLib, "Certificado", "XmlSignLib", T::Index, "3", false, false, O::Screen, "XMLSignLib", kXmlSignLib},
    {Key::Caminho, "Certificado", "Caminho", T::Text, "", false, false, O::Screen, "Caminho do Certificado A1"},
    {Key::NumSerie, "Certificado", "NumSerie", T::Text, "", false, false, O::Screen, "Número de Série"},
    {Key::Senha, "Certificado", "Senha", T::Text, "", true, false, O::Screen, "Senha"},

    {Key::SSLType, "WebService", "SSLType", T::Index, "4", false, false, O::Screen, "SSLType", kSSLType},
    {Key::SalvarSOAP, "WebService", "SalvarSOAP", T::Boolean, "0", false, false, O::Screen, "Salvar envelope SOAP"},
    {Key::AjustarAut, "WebService", "AjustarAut", T::Boolean, "0", false, false, O::Screen, "Ajustar Automaticamente prop. \"Aguardar\""},
    {Key::Aguardar, "WebService", "Aguardar", T::Text, "5000", false, false, O::Screen, "Aguardar"},
    {Key::Tentativas, "WebService", "Tentativas", T::Text, "10", false, false, O::Screen, "Tentativas"},
    {Key::Intervalo, "WebService", "Intervalo", T::Text, "3000", false, false, O::Screen, "Intervalo"},
    {Key::TimeOut, "WebService", "TimeOut", T::Text, "60000", false, false, O::Screen, "TimeOut"},

    {Key::PathSalvarNFe, "Arquivos", "PathSalvarNFe", T::Folder, "Notas/NFe/Emitidas", false, false, O::Screen, "Pasta Arquivos NFe"},
    {Key::PathSchemasNFe, "Arquivos", "PathSchemasNFe", T::Folder, "Notas/Schemas", false, false, O::Screen, "Schemas"},
    {Key::PathCanNFe, "Arquivos", "PathCanNFe", T::Folder, "Notas/NFe/Canceladas", false, false, O::Screen, "Pasta Arquivos Cancelamento"},
    {Key::PathCCeNFe, "Arquivos", "PathCCeNFe", T::Folder, "Notas/NFe/CC", false, false, O::Screen, "Pasta Arquivos CC-e - Carta de Correção"},
    {Key::PathInuNFe, "Arquivos", "PathInuNFe", T::Folder, "Notas/NFe/Inutiliza", false, false, O::Screen, "Pasta Arquivos Inutilização"},
    {Key::PathEvento, "Arquivos", "PathEvento", T::Folder, "Notas/NFe/Eventos", false, false, O::Screen, "Pasta Arquivos Eventos"},
    {Key::PathSalvarNFCe, "Arquivos", "PathSalvarNFCe", T::Folder, "Notas/NFCe/Emitidas", false, false, O::Screen, "Pasta Arquivos NFCe"},
    {Key::PathCanNFCe, "Arquivos", "PathCanNFCe", T::Folder, "Notas/NFCe/Canceladas", false, false, O::Screen, "Pasta Arquivos Cancelamento"},
    {Key::PathInuNFCe, "Arquivos", "PathInuNFCe", T::Folder, "Notas/NFCe/Inutiliza", false, false, O::Screen, "Pasta Arquivos Inutilização"},
    {Key::PathEventoNFCe, "Arquivos", "PathEventoNFCe", T::Folder, "Notas/NFCe/Eventos", false, false, O::Screen, "Pasta Arquivos Eventos"},

    {Key::cbSerCano, "Diversos", "cbSerCano", T::Boolean, "0", false, false, O::Screen, "Mostrar N. Séria do Cano"},
    {Key::edtob1, "Diversos", "edtob1", T::Text, "", false, false, O::Screen, "Observações da Nota (1)"},
    {Key::edtob2, "Diversos", "edtob2", T::Text, "", false, false, O::Screen, "Observações da Nota (2)"},
    {Key::edtob3, "Diversos", "edtob3", T::Text, "", false, false, O::Screen, "Observações da Nota (3)"},
    {Key::edtob4, "Diversos", "edtob4", T::Text, "", false, false, O::Screen, "Observações da Nota (4)"},
    {Key::edtob5, "Diversos", "edtob5", T::Text, "", false, false, O::Screen, "Observações da Nota (5)"},
    {Key::edtob6, "Diversos", "edtob6", T::Text, "", false, false, O::Screen, "Observações da Nota (6)"},
    // The NFC-e's QR code: version 2 (with the CSC) or 3 (since September 2025, no CSC online).
    {Key::VersaoQRCode, "Diversos", "VersaoQRCode", T::Index, "1", false, false, O::Screen, "Versão do QR Code da NFC-e", kVersaoQRCode},
    // The tax reform's IBS and CBS, which normal-regime issuers must write on every item (2026: test
    // rates, not added to vNF), and the Simples Nacional from the day below. Rates in percent.
    {Key::CSTIBSCBS, "Diversos", "CSTIBSCBS", T::Text, "000", false, false, O::Screen, "CST do IBS/CBS"},
    {Key::cClassTrib, "Diversos", "cClassTrib", T::Text, "000001", false, false, O::Screen, "Classificação Tributária do IBS/CBS"},
    {Key::pCBS, "Diversos", "pCBS", T::Text, "0.90", false, false, O::Screen, "CBS 2026 (%)"},
    {Key::pIBSUF, "Diversos", "pIBSUF", T::Text, "0.10", false, false, O::Screen, "IBS estadual 2026 (%)"},
    {Key::pIBSMun, "Diversos", "pIBSMun", T::Text, "0.00", false, false, O::Screen, "IBS municipal 2026 (%)"},
    // The Simples Nacional writes the groups on documents issued from this day (dd/mm/aaaa; empty:
    // never): required from 1 January 2027 (the rejection for their absence is suspended). A
    // setting, so that a postponed date needs no new release.
    {Key::InicioIBSCBSSimples, "Diversos", "InicioIBSCBSSimples", T::Text, "01/01/2027", false, false, O::Screen, "Simples Nacional: IBS/CBS a partir de"},
    // The rates of each year of the transition (pCBS, pIBSUF and pIBSMun above are 2026's), by the
    // year of the document's issue. 2027 and 2028: IBS 0.05 % + 0.05 %; the CBS of those years had
    // no published value, and later years none at all: an empty rate stops the sale rather than
    // let it go out at a guessed one.
    {Key::pCBS2027, "Diversos", "pCBS2027", T::Text, "", false, false, O::Screen, "CBS 2027 (%)"},
    {Key::pIBSUF2027, "Diversos", "pIBSUF2027", T::Text, "0.05", false, false, O::Screen, "IBS estadual 2027 (%)"},
    {Key::pIBSMun2027, "Diversos", "pIBSMun2027", T::Text, "0.05", false, false, O::Screen, "IBS municipal 2027 (%)"},
    {Key::pCBS2028, "Diversos", "pCBS2028", T::Text, "", false, false, O::Screen, "CBS 2028 (%)"},
    {Key::pIBSUF2028, "Diversos", "pIBSUF2028", T::Text, "0.05", false, false, O::Screen, "IBS estadual 2028 (%)"},
    {Key::pIBSMun2028, "Diversos", "pIBSMun2028", T::Text, "0.05", false, false, O::Screen, "IBS municipal 2028 (%)"},
    {Key::pCBS2029, "Diversos", "pCBS2029", T::Text, "", false, false, O::Screen, "CBS 2029 (%)"},
    {Key::pIBSUF2029, "Diversos", "pIBSUF2029", T::Text, "", false, false, O::Screen, "IBS estadual 2029 (%)"},
    {Key::pIBSMun2029, "Diversos", "pIBSMun2029", T::Text, "", false, false, O::Screen, "IBS municipal 2029 (%)"},
    {Key::pCBS2030, "Diversos", "pCBS2030", T::Text, "", false, false, O::Screen, "CBS 2030 (%)"},
    {Key::pIBSUF2030, "Diversos", "pIBSUF2030", T::Text, "", false, false, O::Screen, "IBS estadual 2030 (%)"},
    {Key::pIBSMun2030, "Diversos", "pIBSMun2030", T::Text, "", false, false, O::Screen, "IBS municipal 2030 (%)"},
    {Key::pCBS2031, "Diversos", "pCBS2031", T::Text, "", false, false, O::Screen, "CBS 2031 (%)"},
    {Key::pIBSUF2031, "Diversos", "pIBSUF2031", T::Text, "", false, false, O::Screen, "IBS estadual 2031 (%)"},
    {Key::pIBSMun2031, "Diversos", "pIBSMun2031", T::Text, "", false, false, O::Screen, "IBS municipal 2031 (%)"},
    {Key::pCBS2032, "Diversos", "pCBS2032", T::Text, "", false, false, O::Screen, "CBS 2032 (%)"},
    {Key::pIBSUF2032, "Diversos", "pIBSUF2032", T::Text, "", false, false, O::Screen, "IBS estadual 2032 (%)"},
    {Key::pIBSMun2032, "Diversos", "pIBSMun2032", T::Text, "", false, false, O::Screen, "IBS municipal 2032 (%)"},
    {Key::pCBS2033, "Diversos", "pCBS2033", T::Text, "", false, false, O::Screen, "CBS 2033 (%)"},
    {Key::pIBSUF2033, "Diversos", "pIBSUF2033", T::Text, "", false, false, O::Screen, "IBS estadual 2033 (%)"},
    {Key::pIBSMun2033, "Diversos", "pIBSMun2033", T::Text, "", false, false, O::Screen, "IBS municipal 2033 (%)"},
    // PIS and COFINS end with 2027: from that day the documents keep the groups, the layout still
    // requires them, charging nothing under this CST ("08", sem incidência, unless the
    // accountant says otherwise).
    {Key::CSTPISCOFINS, "Diversos", "CSTPISCOFINS", T::Text, "08", false, false, O::Screen, "CST do PIS/COFINS sem cobrança"},
    {Key::InicioSemPISCOFINS, "Diversos", "InicioSemPISCOFINS", T::Text, "01/01/2027", false, false, O::Screen, "PIS/COFINS sem cobrança a partir de"},
    // An NFC-e from this total on (R$) names its consumer, or the authority refuses it.
    {Key::LimiteConsumidorNFCe, "Diversos", "LimiteConsumidorNFCe", T::Text, "10000.00", false, false, O::Screen, "NFC-e: consumidor identificado a partir de (R$)"},
    // How long after its authorization an NFC-e may still be cancelled (minutes): the period the
    // authorities give, within which the NF-e a customer asks for replaces the sale's NFC-e.
    {Key::PrazoCancelamentoNFCe, "Diversos", "PrazoCancelamentoNFCe", T::Integer, "30", false, false, O::Screen, "NFC-e: prazo de cancelamento (minutos)"},

    // Each state's internal ICMS rate (%), which the interstate sale to a consumer who pays no ICMS
    // (DIFAL) owes the destination. The defaults are the modal rates public tables gave for 2026;
    // states change them by law, so the shop's accountant keeps them here.
    {Key::ICMSInternoAC, "ICMSInterno", "ICMSInternoAC", T::Text, "19", false, false, O::Screen, "AC"},
    {Key::ICMSInternoAL, "ICMSInterno", "ICMSInternoAL", T::Text, "20", false, false, O::Screen, "AL"},
    {Key::ICMSInternoAP, "ICMSInterno", "ICMSInternoAP", T::Text, "18", false, false, O::Screen, "AP"},
    {Key::ICMSInternoAM, "ICMSInterno", "ICMSInternoAM", T::Text, "20", false, false, O::Screen, "AM"},
    {Key::ICMSInternoBA, "ICMSInterno", "ICMSInternoBA", T::Text, "20.5", false, false, O::Screen, "BA"},
    {Key::ICMSInternoCE, "ICMSInterno", "ICMSInternoCE", T::Text, "20", false, false, O::Screen, "CE"},
    {Key::ICMSInternoDF, "ICMSInterno", "ICMSInternoDF", T::Text, "20", false, false, O::Screen, "DF"},
    {Key::ICMSInternoES, "ICMSInterno", "ICMSInternoES", T::Text, "17", false, false, O::Screen, "ES"},
    {Key::ICMSInternoGO, "ICMSInterno", "ICMSInternoGO", T::Text, "19", false, false, O::Screen, "GO"},
    {Key::ICMSInternoMA, "ICMSInterno", "ICMSInternoMA", T::Text, "23", false, false, O::Screen, "MA"},
    {Key::ICMSInternoMT, "ICMSInterno", "ICMSInternoMT", T::Text, "17", false, false, O::Screen, "MT"},
    {Key::ICMSInternoMS, "ICMSInterno", "ICMSInternoMS", T::Text, "17", false, false, O::Screen, "MS"},
    {Key::ICMSInternoMG, "ICMSInterno", "ICMSInternoMG", T::Text, "18", false, false, O::Screen, "MG"},
    {Key::ICMSInternoPA, "ICMSInterno", "ICMSInternoPA", T::Text, "19", false, false, O::Screen, "PA"},
    {Key::ICMSInternoPB, "ICMSInterno", "ICMSInternoPB", T::Text, "20", false, false, O::Screen, "PB"},
    {Key::ICMSInternoPR, "ICMSInterno", "ICMSInternoPR", T::Text, "19.5", false, false, O::Screen, "PR"},
    {Key::ICMSInternoPE, "ICMSInterno", "ICMSInternoPE", T::Text, "20.5", false, false, O::Screen, "PE"},
    {Key::ICMSInternoPI, "ICMSInterno", "ICMSInternoPI", T::Text, "22.5", false, false, O::Screen, "PI"},
    {Key::ICMSInternoRJ, "ICMSInterno", "ICMSInternoRJ", T::Text, "20", false, false, O::Screen, "RJ"},
    {Key::ICMSInternoRN, "ICMSInterno", "ICMSInternoRN", T::Text, "20", false, false, O::Screen, "RN"},
    {Key::ICMSInternoRS, "ICMSInterno", "ICMSInternoRS", T::Text, "17", false, false, O::Screen, "RS"},
    {Key::ICMSInternoRO, "ICMSInterno", "ICMSInternoRO", T::Text, "19.5", false, false, O::Screen, "RO"},
    {Key::ICMSInternoRR, "ICMSInterno", "ICMSInternoRR", T::Text, "20", false, false, O::Screen, "RR"},
    {Key::ICMSInternoSC, "ICMSInterno", "ICMSInternoSC", T::Text, "17", false, false, O::Screen, "SC"},
    {Key::ICMSInternoSP, "ICMSInterno", "ICMSInternoSP", T::Text, "18", false, false, O::Screen, "SP"},
    {Key::ICMSInternoSE, "ICMSInterno", "ICMSInternoSE", T::Text, "20", false, false, O::Screen, "SE"},
    {Key::ICMSInternoTO, "ICMSInterno", "ICMSInternoTO", T::Text, "20", false, false, O::Screen, "TO"},

    // Where the Integrador exchanges its files. Not on any screen: only written by hand, so a
    // program folder that moves keeps following its own Integrador folders.
    {Key::PastaInput, "Integrador", "PastaInput", T::Folder, kIntegradorInput, false, false, O::None, "Pasta de entrada do Integrador"},
    {Key::PastaOutput, "Integrador", "PastaOutput", T::Folder, kIntegradorOutput, false, false, O::None, "Pasta de saída do Integrador"},
    // The NFC-e reaches the tax authority through the Integrador instead of HTTPS. Off: the state
    // that had the route (Ceará) switched its Integrador off in 2022.
    {Key::NFCePeloIntegrador, "Integrador", "NFCePeloIntegrador", T::Boolean, "0", false, false, O::None, "NFC-e pelo Integrador"},

    // The index of a host of the mailing window's list, or a host the person typed, by name.
    {Key::edtServidor, "Email", "edtServidor", T::Text, "2", false, false, O::Mail, "Servidor / Host"},
    {Key::edtUserName, "Email", "edtUserName", T::Text, "", false, false, O::Mail, "UserName"},
    {Key::edtPassword, "Email", "edtPassword", T::Text, "", true, false, O::Mail, "Password"},
    {Key::edtEmial, "Email", "edtEmial", T::Text, "", false, false, O::Mail, "Email"},
    {Key::edtPorta, "Email", "edtPorta", T::Text, "587", false, false, O::Mail, "Porta"},
    {Key::edtContador, "Email", "edtContador", T::Text, "", false, false, O::Mail, "Email do Contador"},
    {Key::edtRemetente, "Email", "edtRemetente", T::Text, "", false, false, O::Mail, "Remetente"},
    {Key::cbFechar, "Email", "cbFechar", T::Boolean, "0", false, false, O::Mail, "Fechar Automaticamente"},
    {Key::cbConfirmacao, "Email", "cbConfirmacao", T::Boolean, "0", false, false, O::Mail, "Confirmação de Recebimento"},
    {Key::cbAutentic, "Email", "cbAutentic", T::Boolean, "0", false, false, O::Mail, "Requer Autenticação"},
    {Key::cbSSL, "Email", "cbSSL", T::Boolean, "0", false, false, O::Mail, "Autenticação SSL"},
};
// clang-format on

static_assert(std::size(kTable) == kKeyCount, "every key needs its row");

} // namespace

std::optional<ChavesReforma> chavesDaReforma(int ano) {
    static constexpr ChavesReforma kAnos[] = {
        {Key::pCBS, Key::pIBSUF, Key::pIBSMun},
        {Key::pCBS2027, Key::pIBSUF2027, Key::pIBSMun2027},
        {Key::pCBS2028, Key::pIBSUF2028, Key::pIBSMun2028},
        {Key::pCBS2029, Key::pIBSUF2029, Key::pIBSMun2029},
        {Key::pCBS2030, Key::pIBSUF2030, Key::pIBSMun2030},
        {Key::pCBS2031, Key::pIBSUF2031, Key::pIBSMun2031},
        {Key::pCBS2032, Key::pIBSUF2032, Key::pIBSMun2032},
        {Key::pCBS2033, Key::pIBSUF2033, Key::pIBSMun2033},
    };
    static_assert(std::size(kAnos) == kUltimoAnoReforma - kPrimeiroAnoReforma + 1);
    if (ano < kPrimeiroAnoReforma || ano > kUltimoAnoReforma) return std::nullopt;
    return kAnos[ano - kPrimeiroAnoReforma];
}

std::span<const KeyDef> keyTable() {
    return kTable;
}

// Finds the row by subscript, then checks that it belongs to the key. The static_assert above
// proves only the number of rows, so two rows in the wrong places still compile and are caught
// here: Ambiente is the eighth row, so its enumerator must have the value 7. The exception points
// to a mistake in the table, not to bad input. A new key needs its enumerator and its row at the
// same position. Pass only real enumerators, as the row is read before the check.
const KeyDef& keyDef(Key key) {
    const KeyDef& def = kTable[static_cast<std::size_t>(key)];
    if (def.key != key) throw std::logic_error("tabela de chaves fora de ordem");
    return def;
}

} // namespace quillet::config
