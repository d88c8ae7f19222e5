#include "base/TextHelpers.h"
#include "print/Danfce.h"
#include "print/DanfcePartes.h"
#include "print/Formatos.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quillet::print {

using namespace danfce;

namespace {

// The decimals an item is printed with: the receipt's setting, or more when the document holds
// more, so that 1.235 kg never prints as 1,24 (the customer checks the sum against the line).
CasasDecimais casasDoItem(const nfe::TProd& p, CasasDecimais casas) {
    if (casas.formato != CasasDecimais::Formato::Inteiro) return casas;
    int q = 0;
    for (std::int64_t raw = p.qCom.raw(); q < 4 && raw % 10000 != 0; ++q)
        raw *= 10;
    casas.qCom = std::max(casas.qCom, q);
    int v = 0;
    while (v < 10) {
        const double escala = std::pow(10.0, v);
        if (std::fabs(std::nearbyint(p.vUnCom * escala) - p.vUnCom * escala) < 1e-6) break;
        ++v;
    }
    casas.vUnCom = std::max(casas.vUnCom, v);
    return casas;
}

constexpr FontStyle kTexto = px(9);
constexpr FontStyle kTextoNegrito = px(9, true);
constexpr FontStyle kLateral = px(8);
constexpr FontStyle kLateralNegrito = px(8, true);

TextBlock texto(std::string t, FontStyle f, Align a = Align::Center) {
    return TextBlock{std::move(t), f, a};
}

RowBlock linha(std::string rotulo, std::string valor, FontStyle f = kTexto) {
    return RowBlock{std::move(rotulo), std::move(valor), f, f};
}

std::string tresDigitos(int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%03d", n);
    return buf;
}

std::string noveDigitos(int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%09d", n);
    return buf;
}

bool positivo(base::Money v) {
    return v.raw() > 0;
}

// The document carries IBS/CBS when its items carry the group: the totals group goes with them.
bool temIbsCbs(const nfe::TNFe& n) {
    return std::any_of(n.Det.begin(), n.Det.end(),
                       [](const nfe::TDetCollectionItem& d) { return !base::trim(d.Imposto.IBSCBS.CST).empty(); });
}

// Everything the consumer and number block says, in order, for the block above the QR code or
// for the panel beside it.
struct Identificacao {
    std::string consumidor, nome, endereco;
    std::string numero, serie, emissao, via;
    std::string protocolo, autorizacao;
    std::vector<std::string> contingencia;
    std::vector<std::string> mensagens; // homologação and the authority's message
};

Identificacao identificacao(const nfe::TNFe& n, const DanfceConfig& config) {
    Identificacao id;
    const bool identificado = consumidorIdentificado(n.Dest);
    id.consumidor = identificacaoConsumidor(n.Dest, "Id. Estrangeiro: ");
    if (identificado) id.nome = std::string(base::trim(n.Dest.xNome));
    const std::string endereco = enderecoConsumidor(n.Dest);
    if (!base::trim(endereco).empty()) id.endereco = endereco;
    id.numero = "NFC-e nº " + noveDigitos(n.Ide.nNF) + " ";
    id.serie = "Série " + tresDigitos(n.Ide.serie) + " ";
    id.emissao = formatarDataHoraNFe(n.Ide.dhEmi);
    const bool comProtocolo = !base::trim(n.procNFe.nProt).empty();
    if (!comProtocolo) id.via = std::string(" Via ") + (config.viaConsumidor ? "Consumidor" : "Empresa");
    if (comProtocolo) {
        id.protocolo = "Protocolo de Autorização: " + std::string(base::trim(n.procNFe.nProt));
        if (!n.procNFe.dhRecbto.isZero())
            id.autorizacao = "Data de Autorização " + formatarDataHoraNFe(n.procNFe.dhRecbto);
    }
    if (pendenteContingencia(n)) id.contingencia = {std::string(kContingencia), std::string(kPendente)};
    if (n.Ide.tpAmb == 2) id.mensagens = {std::string(kHomologacao), std::string(kSemValorFiscal)};
    if (!base::trim(n.procNFe.xMsg).empty()) id.mensagens.emplace_back(base::trim(n.procNFe.xMsg));
    return id;
}

std::string juntarLinhas(const std::vector<std::string>& linhas) {
    std::string out;
    for (const auto& l : linhas)
        out += (out.empty() ? "" : "\n") + l;
    return out;
}

class Venda {
public:
    Venda(const nfe::TNFe& n, const DanfceConfig& c, const TextMeasure& m)
        : m_n(n), m_c(c), m_m(m), m_r(novoDanfce(c, titulo(n, c, false))), m_largura(m_r.contentWidth()),
          m_resumido(c.resumido || !c.imprimeItens) {}

    Receipt montar() {
        cabecalho();
        m_r.blocks.emplace_back(texto("DOCUMENTO AUXILIAR DA NOTA FISCAL DE CONSUMIDOR ELETRÔNICA", px(7, true)));
        ambiente();
        if (!m_resumido) {
            m_r.blocks.emplace_back(
                TextBlock{espacar("#|Cód|Descrição|Qtd|Un|Vl Unit.|Vl Total", m_largura - 10, kTextoNegrito, m_m),
                          kTextoNegrito, Align::Right});
            for (const nfe::TDetCollectionItem& det : m_n.Det)
                item(det);
            m_r.blocks.emplace_back(GapBlock{2});
        }
        totais();
        chaveDeAcesso();
        const Identificacao id = identificacao(m_n, m_c);
        if (!m_c.imprimeQRCodeLateral) consumidorENumero(id);
        mensagens(id);
        qrCode(id);
        rodape();
        return std::move(m_r);
    }

private:
    void cabecalho() {
        HeaderBlock h;
        h.logo = m_c.logo;
        h.logoWidth = m_c.tamanhoLogoWidth;
        h.logoHeight = m_c.tamanhoLogoHeight;
        h.stretch = !m_c.expandeLogoMarca;
        h.center = true;
        h.lateral = m_c.imprimeLogoLateral;
        h.leftWhenLogo = true;
        const nfe::TEmit& e = m_n.Emit;
        if (m_c.imprimeNomeFantasia && !base::trim(e.xFant).empty())
            h.lines.push_back(texto(std::string(base::trim(e.xFant)), px(12, true)));
        h.lines.push_back(texto("CNPJ: " + formatarCnpj(e.CNPJCPF) + " " + std::string(base::trim(e.xNome)), kTexto));
        if (const std::string endereco = enderecoEmitente(e); !endereco.empty())
            h.lines.push_back(texto(endereco, kTexto));
        m_r.blocks.emplace_back(std::move(h));
    }

    void ambiente() {
        std::vector<std::string> linhas;
        if (m_n.Ide.tpAmb == 2) linhas = {std::string(kHomologacao), std::string(kSemValorFiscal)};
        if (pendenteContingencia(m_n)) {
            linhas.emplace_back(kContingencia);
            linhas.emplace_back(kPendente);
        }
        // A contingency document already authorized has nothing to say here: no empty grey band.
        if (linhas.empty()) return;
        TextBlock b = texto(juntarLinhas(linhas), kTextoNegrito);
        b.shaded = true;
        m_r.blocks.emplace_back(std::move(b));
    }

    std::string codigo(const nfe::TProd& p) const {
        const std::string_view ean = base::trim(p.cEAN);
        if (m_c.imprimeCodigoEan && !ean.empty() && ean != "SEM GTIN") return std::string(ean);
        return std::string(base::trim(p.cProd));
    }

    std::string adicionais(const nfe::TDetCollectionItem& det) const {
        const std::string_view inf = base::trim(det.infAdProd);
        if (!m_c.exibeInforAdicProduto || inf.empty()) return {};
        const std::string separador = m_c.quebraLinhaEmDetalhamentos ? "\n" : " - ";
        std::string out = separador;
        for (char ch : inf) {
            if (ch == ';')
                out += separador;
            else
                out.push_back(ch);
        }
        return out;
    }

    void item(const nfe::TDetCollectionItem& det) {
        const nfe::TProd& p = det.Prod;
        const FontStyle& f = m_c.fonteLinhaItem;
        const std::string numero = tresDigitos(det.nItem) + " " + codigo(p) + " ";
        const CasasDecimais casas = casasDoItem(p, m_c.casasDecimais);
        const std::string qtd = formatarQuantidade(p.qCom, casas);
        const std::string un(base::trim(p.uCom));
        const std::string preco = formatarValorUnitario(p.vUnCom, false, casas);
        const std::string valor = formatarValor(p.vProd);
        if (m_c.imprimeEmUmaLinha) {
            const std::string l = numero + "[DesProd] " + qtd + " " + un + " X " + preco + " " + valor;
            m_r.blocks.emplace_back(TextBlock{ajustarDescricao(l, p.xProd, m_largura, f, m_m), f, Align::Center});
        } else {
            const std::string l1 = m_c.imprimeEmDuasLinhas
                                       ? ajustarDescricao(numero + "[DesProd]", p.xProd, m_largura, f, m_m)
                                       : numero + std::string(base::trim(p.xProd)) + adicionais(det);
            m_r.blocks.emplace_back(TextBlock{l1, f, Align::Left});
            const std::string l2 = "|" + qtd + "|" + un + " X " + preco + "|" + valor;
            m_r.blocks.emplace_back(TextBlock{espacar(l2, m_largura - 10, f, m_m), f, Align::Right});
        }
        if (m_c.imprimeDescAcrescItem) descontosDoItem(p);
    }

    void descontosDoItem(const nfe::TProd& p) {
        std::vector<RowBlock> linhas;
        if (positivo(p.vDesc))
            linhas.push_back(linha("Desconto", formatarMascara(p.vDesc, "-,0.00"), m_c.fonteLinhaItem));
        if (positivo(p.vFrete)) linhas.push_back(linha("Frete", formatarMascara(p.vFrete, "+,0.00")));
        if (positivo(p.vSeg + p.vOutro))
            linhas.push_back(linha("Acréscimo", formatarMascara(p.vSeg + p.vOutro, "+,0.00"), m_c.fonteLinhaItem));
        if (linhas.empty()) return;
        // The last line also carries the item's net value.
        RowBlock& ultima = linhas.back();
        ultima.left += " " + ultima.right;
        ultima.right = "Valor Líquido " + formatarValor(p.vProd - p.vDesc + p.vFrete + p.vSeg + p.vOutro);
        for (auto& l : linhas)
            m_r.blocks.emplace_back(std::move(l));
    }

    void totais() {
        const nfe::TICMSTot& t = m_n.Total.ICMSTot;
        m_r.blocks.emplace_back(
            linha("QTD. TOTAL DE ITENS", tresDigitos(static_cast<int>(m_n.Det.size())), kTextoNegrito));
        m_r.blocks.emplace_back(linha("VALOR TOTAL R$", formatarValor(t.vProd), kTextoNegrito));
        if (positivo(t.vDesc)) m_r.blocks.emplace_back(linha("Descontos R$", "-" + formatarValor(t.vDesc)));
        if (positivo(t.vFrete)) m_r.blocks.emplace_back(linha("Frete R$", "+" + formatarValor(t.vFrete)));
        if (positivo(t.vSeg + t.vOutro))
            m_r.blocks.emplace_back(linha("Acréscimos R$", "+" + formatarValor(t.vSeg + t.vOutro)));
        if (positivo(t.vFrete + t.vSeg + t.vOutro) || positivo(t.vDesc))
            m_r.blocks.emplace_back(linha("VALOR A PAGAR R$", formatarValor(t.vNF), kTextoNegrito));
        m_r.blocks.emplace_back(linha("FORMA DE PAGAMENTO", "Valor Pago"));
        for (const nfe::TDetPag& pag : m_n.pag.detPag)
            m_r.blocks.emplace_back(linha(descricaoPagamento(pag, m_c), formatarValor(pag.vPag)));
        const base::Money troco = m_n.pag.vTroco.isZero() ? m_c.vTroco : m_n.pag.vTroco;
        if (positivo(troco)) m_r.blocks.emplace_back(linha("Troco R$", formatarValor(troco)));
    }

    void chaveDeAcesso() {
        m_r.blocks.emplace_back(GapBlock{3});
        m_r.blocks.emplace_back(texto("Consulte pela Chave de Acesso em", kTextoNegrito));
        TextBlock url = texto(urlConsulta(m_n, m_c), px(13));
        url.shrinkToFit = true;
        url.minPoints = 5;
        m_r.blocks.emplace_back(std::move(url));
        if (m_n.Ide.tpEmis == 1 && m_n.procNFe.cStat == 0) {
            TextBlock b = texto(std::string(kNaoEnviada), kTextoNegrito);
            b.color = kVermelho;
            m_r.blocks.emplace_back(std::move(b));
        } else {
            // The key keeps to one line, also on a 58 mm roll.
            TextBlock b = texto(formatarChave(chave(m_n)), kTexto);
            b.shrinkToFit = true;
            b.minPoints = 5;
            m_r.blocks.emplace_back(std::move(b));
        }
    }

    void consumidorENumero(const Identificacao& id) {
        m_r.blocks.emplace_back(GapBlock{3});
        m_r.blocks.emplace_back(texto(id.consumidor, kTextoNegrito));
        if (!id.nome.empty()) m_r.blocks.emplace_back(texto(id.nome, kTexto));
        if (!id.endereco.empty()) m_r.blocks.emplace_back(texto(id.endereco, kTexto));
        m_r.blocks.emplace_back(texto(id.numero + id.serie + id.emissao + id.via, kTextoNegrito));
        if (!id.protocolo.empty()) m_r.blocks.emplace_back(texto(id.protocolo, kTexto));
        if (!id.autorizacao.empty()) m_r.blocks.emplace_back(texto(id.autorizacao, kTexto));
        if (!id.contingencia.empty()) m_r.blocks.emplace_back(texto(juntarLinhas(id.contingencia), kTextoNegrito));
    }

    void mensagens(const Identificacao& id) {
        if (m_c.nfeCancelada) m_r.blocks.emplace_back(texto(std::string(kCancelada), kTextoNegrito));
        if (!m_c.imprimeQRCodeLateral && !id.mensagens.empty())
            m_r.blocks.emplace_back(texto(juntarLinhas(id.mensagens), kTexto));
    }

    void qrCode(const Identificacao& id) {
        m_r.blocks.emplace_back(GapBlock{3});
        QrBlock qr;
        qr.text = textoQrCode(m_n, m_c);
        qr.bom = false;
        qr.size = 137;
        if (m_c.imprimeQRCodeLateral) {
            qr.size = 144;
            qr.lateral = true;
            auto l = [&](const std::string& t, FontStyle f) {
                if (!t.empty()) qr.top.emplace_back(TextBlock{t, f, Align::Left});
            };
            l(id.consumidor, kLateralNegrito);
            l(id.nome, kLateralNegrito);
            l(id.endereco, kLateral);
            l(id.numero, kLateral);
            l(id.serie, kLateral);
            l(id.emissao, kLateral);
            l(base::trim(id.via).empty() ? std::string() : std::string(base::trim(id.via)), kLateral);
            l(id.protocolo, kLateralNegrito);
            l(id.autorizacao, kLateralNegrito);
            l(juntarLinhas(id.contingencia), kLateralNegrito);
            l(juntarLinhas(id.mensagens), kLateral);
        }
        m_r.blocks.emplace_back(std::move(qr));
    }

    void rodape() {
        std::vector<std::string> obs;
        if (m_c.imprimeInfContr) {
            for (const nfe::TObs& o : m_n.InfAdic.obsCont)
                obs.push_back(o.xCampo + ": " + o.xTexto);
        }
        if (!base::trim(m_n.InfAdic.infCpl).empty()) obs.emplace_back(base::trim(m_n.InfAdic.infCpl));
        if (!obs.empty()) {
            std::string t = juntarLinhas(obs);
            std::replace(t.begin(), t.end(), ';', '\n');
            m_r.blocks.emplace_back(GapBlock{3});
            m_r.blocks.emplace_back(texto(t, kTexto));
        }
        tributos();
        TextBlock sistema = texto(m_c.sistema, px(8, true, true), Align::Right);
        // Eight blanks after the credit keep it off the paper's right edge.
        sistema.padRight = m_m.width("        ", sistema.font);
        m_r.blocks.emplace_back(std::move(sistema));
        if (m_c.espacoFinal > 0) m_r.blocks.emplace_back(GapBlock{static_cast<double>(m_c.espacoFinal)});
    }

    void tributos() {
        // The tax reform's amounts are the document's own (not the approximate table's): they print
        // whatever the approximate-taxes setting, and only on a document that has them.
        if (temIbsCbs(m_n)) {
            const nfe::TIBSCBSTot& r = m_n.Total.IBSCBSTot;
            m_r.blocks.emplace_back(linha("IBS R$", formatarValor(r.gIBS.vIBS)));
            m_r.blocks.emplace_back(linha("CBS R$", formatarValor(r.gCBS.vCBS)));
        }
        const base::Money soma = m_c.vTribFed + m_c.vTribEst + m_c.vTribMun;
        const base::Money vTotTrib = m_n.Total.ICMSTot.vTotTrib;
        std::string t;
        if (m_c.imprimeTributos == ImprimeTributos::Separadamente && positivo(soma)) {
            t = "Tributos Incidentes Lei Federal 12.741/12 - Total R$ " + formatarValor(soma) + " Federal R$ " +
                formatarValor(m_c.vTribFed) + " Estadual R$ " + formatarValor(m_c.vTribEst) + " Municipal R$ " +
                formatarValor(m_c.vTribMun);
        } else if (m_c.imprimeTributos != ImprimeTributos::Nenhum && positivo(vTotTrib)) {
            t = "Tributos Totais Incidentes(Lei Federal 12.741/12): R$ " + formatarValor(vTotTrib);
        }
        if (!t.empty()) m_r.blocks.emplace_back(texto(t, kTexto));
    }

    const nfe::TNFe& m_n;
    const DanfceConfig& m_c;
    const TextMeasure& m_m;
    Receipt m_r;
    double m_largura;
    bool m_resumido;
};

} // namespace

Receipt danfceVenda(const nfe::TNFe& nfce, const DanfceConfig& config, const TextMeasure& measure) {
    return Venda(nfce, config, measure).montar();
}

} // namespace quillet::print
