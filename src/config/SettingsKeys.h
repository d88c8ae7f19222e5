#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

// Every key of CFe.ini the program reads or writes, in one table: the loader, the saver, the
// settings screens and `config dump` all go through it.
namespace quillet::config {

// The enumerators carry the keys' own names so a key is found by the name it has in the file.
enum class Key {
    // Contribuinte
    ChaveValidador,
    CnpjContribuite,
    InscEstCont,
    CodigoAtivacao,
    CodigoVinculacao,
    Estado,
    // Configuracoes
    CnpjSoft,
    Ambiente,
    ModeloImp,
    RegTributario,
    Impressao,
    CaminhoImpressora,
    edtLarguraBobina,
    edtToken,
    edtdefWSDL,
    edtdefURL,
    VerificarCertificadoERP,
    SiteSoftwareHouse,
    // POS
    CODESTABELECIMENTO,
    CHAVEREQUISICAO,
    SERIEPOS,
    MULTPAG,
    CONTROLEANTIFRAUDE,
    // Emitente
    edtEmitCNPJ,
    edtEmitIE,
    RazaoSocial,
    Fantasia,
    Fone,
    CEP,
    Logradouro,
    Numero,
    Complemento,
    Bairro,
    CodCidade,
    Cidade,
    // Geral
    VersaoDF,
    cbSincronoNfe,
    FormaEmissao,
    cbGeracaoTagsRejeicao,
    RetirarAcentos,
    Salvar,
    PastaMensal,
    SalvarPathEvento,
    SepararPorCNPJ,
    cbNFe,
    cbNFCe,
    CheckBox1,
    edtSeqNfe,
    edtSeqNfce,
    SerieNFCe,
    SerieNFe,
    edtCodToken,
    edtNumToken,
    LogoMarca,
    cbProdLinha2,
    // Certificado
    SSLLib,
    CryptLib,
    HttpLib,
    XmlSignLib,
    Caminho,
    NumSerie,
    Senha,
    // WebService
    SSLType,
    SalvarSOAP,
    AjustarAut,
    Aguardar,
    Tentativas,
    Intervalo,
    TimeOut,
    // Arquivos
    PathSalvarNFe,
    PathSchemasNFe,
    PathCanNFe,
    PathCCeNFe,
    PathInuNFe,
    PathEvento,
    PathSalvarNFCe,
    PathCanNFCe,
    PathInuNFCe,
    PathEventoNFCe,
    // Diversos
    cbSerCano,
    edtob1,
    edtob2,
    edtob3,
    edtob4,
    edtob5,
    edtob6,
    VersaoQRCode,
    CSTIBSCBS,
    cClassTrib,
    pCBS,
    pIBSUF,
    pIBSMun,
    InicioIBSCBSSimples,
    pCBS2027,
    pIBSUF2027,
    pIBSMun2027,
    pCBS2028,
    pIBSUF2028,
    pIBSMun2028,
    pCBS2029,
    pIBSUF2029,
    pIBSMun2029,
    pCBS2030,
    pIBSUF2030,
    pIBSMun2030,
    pCBS2031,
    pIBSUF2031,
    pIBSMun2031,
    pCBS2032,
    pIBSUF2032,
    pIBSMun2032,
    pCBS2033,
    pIBSUF2033,
    pIBSMun2033,
    CSTPISCOFINS,
    InicioSemPISCOFINS,
    LimiteConsumidorNFCe,
    PrazoCancelamentoNFCe,
    // ICMSInterno
    ICMSInternoAC,
    ICMSInternoAL,
    ICMSInternoAP,
    ICMSInternoAM,
    ICMSInternoBA,
    ICMSInternoCE,
    ICMSInternoDF,
    ICMSInternoES,
    ICMSInternoGO,
    ICMSInternoMA,
    ICMSInternoMT,
    ICMSInternoMS,
    ICMSInternoMG,
    ICMSInternoPA,
    ICMSInternoPB,
    ICMSInternoPR,
    ICMSInternoPE,
    ICMSInternoPI,
    ICMSInternoRJ,
    ICMSInternoRN,
    ICMSInternoRS,
    ICMSInternoRO,
    ICMSInternoRR,
    ICMSInternoSC,
    ICMSInternoSP,
    ICMSInternoSE,
    ICMSInternoTO,
    // Integrador
    PastaInput,
    PastaOutput,
    NFCePeloIntegrador,
    // Email
    edtServidor,
    edtUserName,
    edtPassword,
    edtEmial,
    edtPorta,
    edtContador,
    edtRemetente,
    cbFechar,
    cbConfirmacao,
    cbAutentic,
    cbSSL,
    Count_
};

inline constexpr std::size_t kKeyCount = static_cast<std::size_t>(Key::Count_);

enum class KeyType {
    Text,    // written as it stands
    Boolean, // "1"/"0"; an integer other than 0 reads as true, a non-integer as the default
    Integer, // decimal; a non-integer (a "0x" prefix marks hex) reads as the default
    Index,   // a selection list's index, read like Integer; -1 means nothing selected
    Folder,  // a folder; the default is relative to the program folder
};

// Who writes a key: the main settings screen, the mailing window, or nobody (kept as found).
enum class KeyOwner { Screen, Mail, None };

struct KeyDef {
    Key key;
    std::string_view section;
    std::string_view name;
    KeyType type;
    std::string_view defaultText; // for Folder: relative to the program folder, "/"-separated
    bool secret = false;
    bool unmasked = false; // written without ( ) - . / _
    KeyOwner owner = KeyOwner::Screen;
    std::string_view caption;                     // the screen control's caption
    std::span<const std::string_view> items = {}; // a selection list's entries
};

// The keys of the tax reform's rates of a year of issue (CBS, state IBS, municipal IBS), one row
// a year from 2026 (whose keys keep their first names) to 2033; std::nullopt for another year.
struct ChavesReforma {
    Key cbs, ibsUF, ibsMun;
};
inline constexpr int kPrimeiroAnoReforma = 2026;
inline constexpr int kUltimoAnoReforma = 2033;
[[nodiscard]] std::optional<ChavesReforma> chavesDaReforma(int ano);

[[nodiscard]] std::span<const KeyDef> keyTable();
[[nodiscard]] const KeyDef& keyDef(Key key);

// The software house's CNPJ written in every CF-e unless the settings name another.
inline constexpr std::string_view kCnpjSoftPadrao = "11222333000181";

} // namespace quillet::config
