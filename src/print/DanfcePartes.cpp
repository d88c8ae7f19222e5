#include "print/DanfcePartes.h"

#include "base/TextHelpers.h"
#include "nfe/ChaveAcesso.h"
#include "print/Formatos.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>

namespace quillet::print::danfce {

namespace {

std::size_t caracteres(std::string_view s) {
    return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// The first `n` characters of `s`, blank-filled to exactly `n`.
std::string ajustar(std::string_view s, std::size_t n) {
    std::size_t bytes = 0, chars = 0;
    while (bytes < s.size() && chars < n) {
        ++bytes;
        while (bytes < s.size() && (s[bytes] & 0xC0) == 0x80)
            ++bytes;
        ++chars;
    }
    std::string out(s.substr(0, bytes));
    out.append(n - chars, ' ');
    return out;
}

void acrescentar(std::string& out, std::string_view separador, std::string_view valor) {
    const std::string_view v = base::trim(valor);
    if (!v.empty()) out.append(separador).append(v);
}

// The spaced text of exactly `n` characters.
std::string espacado(std::string_view texto, std::size_t n) {
    const auto s = static_cast<std::size_t>(std::count(texto.begin(), texto.end(), '|'));
    if (s == 0) {
        std::string out(texto);
        const std::size_t len = caracteres(out);
        if (len < n) out.append(n - len, ' ');
        return out;
    }
    const std::string_view aparado = base::trim(texto);
    const std::size_t l = caracteres(aparado);
    const std::size_t brancos = n + s > l ? n + s - l : s;
    const std::size_t cada = brancos / s;
    const std::size_t sobra = brancos - s * cada;
    std::string out;
    std::size_t visto = 0;
    for (char c : aparado) {
        if (c != '|') {
            out.push_back(c);
            continue;
        }
        ++visto;
        out.append(cada + (visto > s - sobra ? 1 : 0), ' ');
    }
    return out;
}

} // namespace

Receipt novoDanfce(const DanfceConfig& config, std::string titulo) {
    Receipt r;
    // PDF pages are whole points wide: the layout takes the width the page will really have, so
    // that a line set against the right margin does not end past the paper's edge.
    r.widthMm = std::round(config.larguraPapelMm() / 25.4 * 72) * 25.4 / 72;
    r.marginTopMm = config.margemSuperior;
    r.marginBottomMm = config.margemInferior;
    r.marginLeftMm = config.margemEsquerda;
    r.marginRightMm = config.margemDireita;
    // A 58 mm roll leaves about 210 pixels; below about 40 mm nothing of the layout fits, and a
    // zero or negative width is a setting typed wrong: say so instead of producing an empty page.
    if (r.contentWidth() < 150) {
        throw std::runtime_error("Largura da bobina inválida para o DANFCe: " + std::to_string(config.larguraBobina) +
                                 " pixels");
    }
    r.title = std::move(titulo);
    return r;
}

std::string chave(const nfe::TNFe& nfe) {
    const std::string& id = nfe.infNFe.ID;
    return id.starts_with("NFe") ? id.substr(3) : id;
}

std::string titulo(const nfe::TNFe& nfe, const DanfceConfig& config, bool cancelamento) {
    if (!config.nomeDocumento.empty()) return config.nomeDocumento;
    return chave(nfe) + (cancelamento ? "-cancelado" : "") + "-nfe.xml";
}

std::string enderecoEmitente(const nfe::TEmit& emit) {
    const nfe::TEndereco& e = emit.EnderEmit;
    std::string out(base::trim(e.xLgr));
    acrescentar(out, ", ", e.nro);
    acrescentar(out, " ", e.xCpl);
    acrescentar(out, " ", e.xBairro);
    acrescentar(out, " - ", e.xMun);
    acrescentar(out, " - ", e.UF);
    if (e.CEP > 0) out += " " + formatarCepNFe(e.CEP);
    if (const std::string fone = formatarTelefone(e.fone); !fone.empty()) out += " Fone: " + fone;
    if (!base::trim(emit.IE).empty()) out += " I.E.: " + formatarIE(emit.IE, e.UF);
    return std::string(base::trim(out));
}

std::string enderecoConsumidor(const nfe::TDest& dest) {
    const nfe::TEndereco& e = dest.EnderDest;
    std::string out;
    for (const std::string* parte : {&e.xLgr, &e.nro, &e.xCpl, &e.xBairro, &e.xMun}) {
        if (parte != &e.xLgr) out += ' ';
        out += base::trim(*parte);
    }
    return out;
}

bool consumidorIdentificado(const nfe::TDest& dest) {
    return !base::trim(dest.idEstrangeiro).empty() || !base::trim(dest.CNPJCPF).empty();
}

std::string identificacaoConsumidor(const nfe::TDest& dest, std::string_view estrangeiro) {
    if (const std::string_view id = base::trim(dest.idEstrangeiro); !id.empty())
        return "CONSUMIDOR " + std::string(estrangeiro) + std::string(id);
    const std::string_view doc = base::trim(dest.CNPJCPF);
    if (doc.empty()) return std::string(kNaoIdentificado);
    const auto caracteres =
        std::count_if(doc.begin(), doc.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
    return caracteres < 12 ? "CONSUMIDOR CPF: " + formatarCpf(doc) : "CONSUMIDOR CNPJ: " + formatarCnpj(doc);
}

std::string descricaoTipoPagamento(std::string_view tPag, std::string_view xPag) {
    static constexpr std::pair<std::string_view, std::string_view> kTipos[] = {
        {"01", "Dinheiro"},
        {"02", "Cheque"},
        {"03", "Cartão de Crédito"},
        {"04", "Cartão de Débito"},
        {"05", "Crédito Loja"},
        {"10", "Vale Alimentação"},
        {"11", "Vale Refeição"},
        {"12", "Vale Presente"},
        {"13", "Vale Combustível"},
        {"14", "Duplicata Mercantil"},
        {"15", "Boleto Bancário"},
        {"16", "Deposito Bancário"},
        {"17", "Pagamento Instantâneo (PIX)"},
        {"18", "Transferência Bancária"},
        {"19", "Programa Fidelidade"},
        {"90", "Sem Pagamento"},
        {"98", "Regime Especial NFF"},
        {"99", "Outro"},
    };
    const std::string_view t = base::trim(tPag);
    for (const auto& [codigo, nome] : kTipos) {
        if (codigo == t) return std::string(nome);
    }
    // A kind added to the layout after this table: its own description, else its code.
    const std::string_view x = base::trim(xPag);
    return std::string(x.empty() ? t : x);
}

std::string descricaoPagamento(const nfe::TDetPag& pag, const DanfceConfig& config) {
    static constexpr std::pair<std::string_view, std::string_view> kBandeiras[] = {
        {"01", "Visa"},        {"02", "MasterCard"}, {"03", "AmericanExpress"}, {"04", "Sorocred"},
        {"05", "Diners Club"}, {"06", "Elo"},        {"07", "Hipercard"},       {"08", "Aura"},
        {"09", "Cabal"},       {"99", "Outros"},
    };
    std::string bandeira, autorizacao;
    const std::string_view tPag = base::trim(pag.tPag);
    const bool cartao = tPag == "03" || tPag == "04";
    if (cartao && (pag.card.tpIntegra == 1 || !base::trim(pag.card.cAut).empty())) {
        for (const auto& [codigo, nome] : kBandeiras) {
            if (codigo == base::trim(pag.card.tBand)) bandeira = nome;
        }
        autorizacao = "- Aut: " + std::string(base::trim(pag.card.cAut));
    }
    std::string out;
    if (config.pagamentoTipo) out += descricaoTipoPagamento(pag.tPag, pag.xPag) + " ";
    if (config.pagamentoBandeira) out += bandeira + " ";
    if (config.pagamentoAutorizacao) out += autorizacao;
    return out;
}

std::string textoQrCode(const nfe::TNFe& nfe, const DanfceConfig& config) {
    if (!base::trim(nfe.infNFeSupl.qrCode).empty()) return std::string(base::trim(nfe.infNFeSupl.qrCode));
    auto gerado = nfe::gerarQRCode(nfe, config.qrCode, nullptr);
    if (!gerado) throw std::runtime_error("NFC-e sem QR Code (infNFeSupl): " + gerado.error());
    return *gerado;
}

std::string urlConsulta(const nfe::TNFe& nfe, const DanfceConfig& config) {
    if (!base::trim(nfe.infNFeSupl.urlChave).empty()) return std::string(base::trim(nfe.infNFeSupl.urlChave));
    return std::string(base::trim(config.urlConsulta));
}

bool pendenteContingencia(const nfe::TNFe& nfe) {
    return nfe.Ide.tpEmis != 1 && base::trim(nfe.procNFe.nProt).empty();
}

std::string espacar(std::string_view texto, double largura, const FontStyle& fonte, const TextMeasure& medida) {
    std::size_t n = caracteres(texto);
    // A bound on the widening keeps a width no text could fill from looping for long.
    const std::size_t limite = n + 400;
    while (n < limite && medida.width(espacado(texto, n + 1), fonte) < largura)
        ++n;
    return espacado(texto, n);
}

std::string ajustarDescricao(std::string_view linha, std::string_view descricao, double largura, const FontStyle& fonte,
                             const TextMeasure& medida) {
    constexpr std::string_view kMarca = "[DesProd]";
    if (largura - 40 <= 0) return {};
    const std::size_t p = linha.find(kMarca);
    if (p == std::string_view::npos) return std::string(linha);
    const std::string_view antes = linha.substr(0, p), depois = linha.substr(p + kMarca.size());
    const std::string_view d = base::trim(descricao);
    std::string montada;
    for (std::size_t k = 10; k <= 400; ++k) {
        montada = std::string(antes) + ajustar(d, k) + std::string(depois);
        if (medida.width(montada, fonte) >= largura - 40) break;
    }
    return montada;
}

} // namespace quillet::print::danfce
