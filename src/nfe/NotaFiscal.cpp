#include "nfe/NotaFiscal.h"

#include "base/AtomicFile.h"
#include "base/LocalTime.h"
#include "nfe/Assinador.h"
#include "nfe/ChaveAcesso.h"
#include "nfe/Cnpj.h"
#include "nfe/NFeW.h"
#include "nfe/NotasFiscais.h"
#include "nfe/QRCode.h"
#include "nfe/Textos.h"
#include "nfe/Validador.h"
#include "xml/TextoXML.h"

#include <cstdio>

namespace quillet::nfe {
namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kDeclaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

bool temAssinatura(std::string_view xml) {
    return xml::buscarSemCaixa(xml, "<signature") != std::string_view::npos;
}

} // namespace

void NotaFiscal::definirXML(std::string texto) {
    XMLOriginal = std::move(texto);
    XMLAssinado = temAssinatura(XMLOriginal) ? XMLOriginal : std::string();
}

std::string NotaFiscal::GerarXML() {
    const TConfiguracoesNFe& c = m_componente->Configuracoes;
    Tide& ide = NFe.Ide;
    // The key: the issuer's CNPJ, or the CNPJ of avulsa when that group carries one.
    const std::string& doc = NFe.Avulsa.CNPJ.empty() ? NFe.Emit.CNPJCPF : NFe.Avulsa.CNPJ;
    if (ide.cNF == 0) ide.cNF = sortearCodigoNumerico(ide.nNF, m_componente->Sorteio);
    const std::string base =
        montarBaseChave(ide.cUF, ide.dhEmi, doc, ide.modelo, ide.serie, ide.nNF, ide.tpEmis, ide.cNF);
    const int dv = calcularDigitoChave(base);
    NFe.infNFe.ID = "NFe" + base + std::to_string(dv);
    ide.cDV = dv;
    ide.cNF = std::stoi(base.substr(35, 8));

    TNFeWOpcoes opcoes;
    opcoes.RetirarAcentos = c.RetirarAcentos;
    opcoes.RetirarEspacos = c.RetirarEspacos;
    opcoes.FormatoAlerta = c.FormatoAlerta;
    opcoes.ForcarGerarTagRejeicao938 = c.ForcarGerarTagRejeicao938;
    TNFeW escritor(NFe, opcoes);
    (void)escritor.gerarXml();
    Alertas.clear();
    for (const std::string& a : escritor.gerador().listaDeAlertas()) {
        if (!Alertas.empty()) Alertas += kCrLf;
        Alertas += a;
    }
    definirXML(escritor.gerador().arquivoFormatoXML());
    return XMLOriginal;
}

Result<void, std::string> NotaFiscal::Assinar() {
    TNFeComponent& comp = *m_componente;
    const TConfiguracoesNFe& c = comp.Configuracoes;
    auto cert = comp.SSL.certificado();
    if (!cert) return fail(cert.error());
    const Certificado& certificado = **cert;

    if (auto conferido =
            conferirCertificado(certificado, NFe.Emit.CNPJCPF, c.ValidarValidadeCertificado, comp.Relogio->wallNow());
        !conferido)
        return conferido;

    // The NFC-e's state addresses, asked for before anything is signed.
    std::string urlQRCode;
    std::string urlChave;
    if (NFe.Ide.modelo == 65) {
        if (!c.EnderecosNFCe) return fail(std::string(textos::kSemEnderecosNFCe));
        const int versaoQR = versaoQRCodeEfetiva(c.VersaoQRCode, NFe);
        auto qr = c.EnderecosNFCe(kUrlQRCode, NFe.Ide.cUF, NFe.Ide.tpAmb, versaoQR);
        if (!qr) return fail(qr.error());
        urlQRCode = std::move(*qr);
        if (NFe.infNFe.versao.raw() >= 40000) {
            auto consulta = c.EnderecosNFCe(kUrlConsultaNFCe, NFe.Ide.cUF, NFe.Ide.tpAmb, versaoQR);
            if (!consulta) return fail(consulta.error());
            urlChave = std::move(*consulta);
        }
    }

    GerarXML();
    auto assinado = assinarXml(XMLOriginal, "infNFe", certificado);
    if (!assinado) return fail(assinado.error());
    definirXML(std::move(*assinado));
    NFe.signature = lerValoresAssinatura(XMLOriginal);

    if (NFe.Ide.modelo == 65) {
        ParametrosQRCode p;
        p.versao = c.VersaoQRCode;
        p.idCSC = c.IdCSC;
        p.csc = c.CSC;
        p.urlBase = urlQRCode;
        auto qr = gerarQRCode(NFe, p, &certificado);
        if (!qr) return fail(qr.error());
        NFe.infNFeSupl.qrCode = *qr;
        NFe.infNFeSupl.urlChave = urlChave;
        const std::string assinadoAntes = XMLOriginal;
        GerarXML();
        // infNFe was written from the same model, so the signature still holds; make sure.
        if (const auto verificado = verificarAssinaturas(XMLOriginal); !verificado) {
            definirXML(assinadoAntes);
            return fail(std::string(textos::kFalhaAssinatura) + verificado.error());
        }
    }

    if (c.Salvar && !c.SalvarApenasNFeProcessadas) {
        auto salvo = NomeArq.empty() ? GravarXML()
                                     : GravarXML(std::filesystem::path(NomeArq).filename().string(),
                                                 std::filesystem::path(NomeArq).parent_path());
        if (!salvo) return fail(salvo.error());
    }
    return {};
}

Result<void, std::string> NotaFiscal::Validar() {
    const TConfiguracoesNFe& c = m_componente->Configuracoes;
    const std::string& xml = XMLAssinado.empty() ? XMLOriginal : XMLAssinado;
    Validador validador(c.PathSchemas, c.PacoteSchemas);
    const auto r = validador.validarNFe(xml, NFe.infNFe.versao.toFixedString(2));
    if (r) {
        ErroValidacao.clear();
        ErroValidacaoCompleto.clear();
        PacoteValidacao = *r;
        return {};
    }
    PacoteValidacao = {};
    const FalhaValidacao& f = r.error();
    if (f.schemaAusente || f.mensagens.empty()) {
        ErroValidacao = f.mensagem;
        ErroValidacaoCompleto = f.mensagem;
        return fail(f.mensagem);
    }
    ErroValidacao = std::string(textos::kFalhaValidacao) + std::to_string(NFe.Ide.nNF) + std::string(kCrLf) + Alertas;
    ErroValidacaoCompleto = ErroValidacao;
    for (const std::string& m : f.mensagens)
        ErroValidacaoCompleto += std::string(kCrLf) + m;
    return fail(ErroValidacaoCompleto);
}

Result<std::string, std::string> NotaFiscal::NomeArquivo() const {
    const auto chave = ChaveAcesso::ler(NFe.infNFe.ID);
    if (!chave) return fail(std::string(textos::kIdInvalido));
    return chave->texto() + "-nfe.xml";
}

std::filesystem::path NotaFiscal::PastaArquivo() const {
    const TConfiguracoesNFe& c = m_componente->Configuracoes;
    std::filesystem::path pasta = c.PathNFe.empty() ? c.PathSalvar : c.PathNFe;
    if (c.SepararPorCNPJ) {
        const std::string cnpj = limparCnpjCpf(NFe.Emit.CNPJCPF);
        if (!cnpj.empty()) pasta /= cnpj;
    }
    if (c.SepararPorIE) {
        const std::string ie = xml::somenteNumeros(NFe.Emit.IE);
        if (!ie.empty()) pasta /= ie;
    }
    if (c.SepararPorModelo) pasta /= NFe.Ide.modelo == 65 ? "NFCe" : "NFe";
    if (c.SepararPorData != TSepararPorData::sdNenhum) {
        const base::DateTime data = c.EmissaoPathNFe && !NFe.Ide.dhEmi.isZero()
                                        ? static_cast<base::DateTime>(NFe.Ide.dhEmi)
                                        : base::localDateTime(m_componente->Relogio->wallNow());
        if (const auto p = data.decode()) {
            char texto[16];
            switch (c.SepararPorData) {
            case TSepararPorData::sdAno:
                std::snprintf(texto, sizeof texto, "%04d", p->year);
                break;
            case TSepararPorData::sdMes:
                std::snprintf(texto, sizeof texto, "%04d%02d", p->year, p->month);
                break;
            default:
                std::snprintf(texto, sizeof texto, "%04d%02d%02d", p->year, p->month, p->day);
                break;
            }
            pasta /= texto;
        }
    }
    if (c.AdicionarLiteral) pasta /= NFe.Ide.modelo == 65 ? "NFCe" : "NFe";
    return pasta;
}

Result<std::filesystem::path, std::string> NotaFiscal::GravarXML(const std::string& nomeArquivo,
                                                                 const std::filesystem::path& pasta) {
    if (XMLOriginal.empty()) GerarXML();
    std::string nome = nomeArquivo;
    if (nome.empty()) {
        auto calculado = NomeArquivo();
        if (!calculado) return fail(calculado.error());
        nome = *calculado;
    }
    // A name given by the caller is a bare file name: it may not climb out of the folder.
    const std::filesystem::path soNome = std::filesystem::path(nome).filename();
    if (soNome.empty() || soNome != std::filesystem::path(nome) || nome == "." || nome == "..")
        return fail(std::string(textos::kErroAoSalvar) + " nome de arquivo inválido: " + nome);
    const std::filesystem::path destino = (pasta.empty() ? PastaArquivo() : pasta) / soNome;

    std::string bytes;
    // A document that declares itself (or starts with a UTF-8 byte-order mark, as some loaded
    // files do) is written as it is: a declaration in front of either would break it.
    if (XMLOriginal.starts_with("<?xml") || XMLOriginal.starts_with("\xEF\xBB\xBF")) {
        bytes = XMLOriginal;
    } else {
        bytes.reserve(kDeclaracao.size() + XMLOriginal.size());
        bytes.append(kDeclaracao).append(XMLOriginal);
    }
    std::error_code ec;
    if (!destino.parent_path().empty()) std::filesystem::create_directories(destino.parent_path(), ec);
    if (ec) return fail(std::string(textos::kErroAoSalvar) + " " + ec.message());
    if (auto r = base::writeFileAtomically(destino, bytes); !r) {
        return fail(std::string(textos::kErroAoSalvar) + " " + r.error());
    }
    NomeArq = destino.string();
    return destino;
}

} // namespace quillet::nfe
