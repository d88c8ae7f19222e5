// The DANFE on A4 pages, in the layout of the published DANFE manual.
#include "base/TextHelpers.h"
#include "nfe/ChaveAcesso.h"
#include "print/Danfe.h"
#include "print/DanfeCampos.h"
#include "print/Formatos.h"
#include "print/QuadrosA4.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

namespace quillet::print {

namespace {

using namespace a4;

constexpr FontStyle kItem{5.5, false, false};
constexpr FontStyle kItemTitulo{4.5, false, false};
constexpr double kCanhoto = 62;      // the receipt stub with the cut line under it
constexpr double kCabecalho = 128;   // issuer, DANFE box and key
constexpr double kTabelaTitulo = 16; // the items table's column captions
constexpr double kAdicionais = 100;  // the additional data box of the first page
constexpr double kRodape = 10;       // the credit line under the frame
constexpr double kPad = 1.5;

struct Coluna {
    const char* rotulo;
    double largura; // at the reference width; the description takes what is left
    Align alinhamento;
};

constexpr double kLarguraReferencia = 740.8; // 196 mm: A4 with the system's side margins
// Widths hold their values at 5.5 points with the cell's padding: a ten-character code, the NCM,
// 1.000,0000 in the quantity, 99.999,99 in the tax values (9.999,99 in the IBS's, a tenth of a
// percent in 2027), 999.999,99 in the totals, two-digit rates. The IBS and CBS columns took what
// those had to spare and 18 pixels of the description, so rows stay one line high and a page
// holds as many items as before them.
constexpr std::array<Coluna, danfe::kCelulasItem> kColunas{{
    {"CÓDIGO PRODUTO", 44, Align::Left},
    {"DESCRIÇÃO DO PRODUTO / SERVIÇO", 0, Align::Left},
    {"NCM/SH", 35, Align::Center},
    {"O/CST", 30, Align::Center},
    {"CFOP", 20, Align::Center},
    {"UN", 22, Align::Center},
    {"QUANT.", 38, Align::Right},
    {"VALOR UNIT.", 40, Align::Right},
    {"VALOR TOTAL", 42, Align::Right},
    {"VALOR DESC.", 34, Align::Right},
    {"B.CÁLC. ICMS", 40, Align::Right},
    {"VALOR ICMS", 34, Align::Right},
    {"VALOR IPI", 34, Align::Right},
    {"ALÍQ. ICMS", 22, Align::Right},
    {"ALÍQ. IPI", 22, Align::Right},
    {"V. IBS", 32, Align::Right},
    {"V. CBS", 36, Align::Right},
}};

class DanfeA4 final : public PaginasA4 {
public:
    DanfeA4(const nfe::TNFe& n, const DanfeConfig& c, const QPaintDevice& device, QSizeF area)
        : m_n(n), m_c(c), m_m(&device), m_w(area.width()), m_h(area.height()) {
        if (!c.logo.empty()) m_logo.load(QString::fromStdString(c.logo.string()));
        larguras();
        const Quadros q(m_m, nullptr);
        m_avisos = avisos(m_n, m_c);
        m_adicionais = q.quebrar(danfe::informacoesComplementares(m_n), kTextoPequeno, m_w * 0.65 - 2 * kPad);
        for (const auto& det : m_n.Det)
            m_linhas.push_back(linhaItem(q, det));
        paginar(q);
    }

    int paginas() const override { return static_cast<int>(m_paginas.size()); }

    void pintar(QPainter& painter, int pagina) const override {
        const Quadros q(m_m, &painter);
        const Pagina& p = m_paginas.at(static_cast<std::size_t>(pagina));
        double y = 0;
        if (pagina == 0) y = canhoto(q, y);
        y = cabecalho(q, y, pagina);
        y = blocoAvisos(q, y);
        if (pagina == 0) {
            y = destinatario(q, y);
            y = fatura(q, y);
            y = impostos(q, y);
            y = reforma(q, y);
            y = transporte(q, y);
        }
        const bool continuacao = p.primeiraLinha < p.fimLinha;
        const double fimItens = pagina == 0   ? m_h - kRodape - kTituloSecao - kAdicionais
                                : continuacao ? y + alturaItens(p)
                                              : m_h - kRodape;
        if (pagina == 0 || p.primeiroItem < p.fimItem) y = itens(q, y, fimItens, p, pagina > 0);
        if (pagina == 0) {
            adicionais(q, fimItens, kAdicionais, 0, std::min<qsizetype>(m_capacidade, m_adicionais.size()),
                       "DADOS ADICIONAIS", true);
        } else if (continuacao) {
            adicionais(q, y + 2, alturaAdicionais(p.fimLinha - p.primeiraLinha), p.primeiraLinha, p.fimLinha,
                       "DADOS ADICIONAIS (CONTINUAÇÃO)", false);
        }
        q.linha(qs(m_c.sistema), FontStyle{5, false, false, true}, 0, m_h - kRodape + 2, m_w, Align::Right);
    }

private:
    struct LinhaItem {
        std::array<QStringList, kColunas.size()> celulas;
        double altura = 0;
    };
    struct Pagina {
        std::size_t primeiroItem = 0, fimItem = 0;
        qsizetype primeiraLinha = 0, fimLinha = 0; // additional data continued on this page
    };

    void larguras() {
        const double escala = m_w / kLarguraReferencia;
        double fixas = 0;
        for (const Coluna& c : kColunas)
            fixas += c.largura * escala;
        double x = 0;
        for (std::size_t i = 0; i < kColunas.size(); ++i) {
            const double w = kColunas[i].largura > 0 ? kColunas[i].largura * escala : m_w - fixas;
            m_x[i] = x;
            m_larguraColuna[i] = w;
            x += w;
        }
    }

    LinhaItem linhaItem(const Quadros& q, const nfe::TDetCollectionItem& det) const {
        const auto valores = danfe::valoresItem(det, m_n.Emit.CRT, m_c.mostrarNumeroCano);
        LinhaItem l;
        int maior = 1;
        for (std::size_t i = 0; i < kColunas.size(); ++i) {
            l.celulas[i] = q.quebrar(valores[i], kItem, m_larguraColuna[i] - 2 * kPad);
            maior = std::max(maior, static_cast<int>(l.celulas[i].size()));
        }
        l.altura = maior * q.alturaLinha(kItem) + 3;
        return l;
    }

    double alturaItens(const Pagina& p) const {
        double h = kTituloSecao + kTabelaTitulo;
        for (std::size_t i = p.primeiroItem; i < p.fimItem; ++i)
            h += m_linhas[i].altura;
        return h;
    }

    // The box of `linhas` continued lines, without its section title.
    double alturaAdicionais(qsizetype linhas) const {
        const Quadros q(m_m, nullptr);
        return q.alturaLinha(kRotulo) + static_cast<double>(linhas) * q.alturaLinha(kTextoPequeno) + 4;
    }

    // The items in order, each page taking as many as fit; then the additional data that did not
    // fit the first page's box, after the last item or on pages of their own.
    void paginar(const Quadros& q) {
        double topo1 = cabecalho(q, kCanhoto, 0);
        topo1 = transporte(q, reforma(q, impostos(q, fatura(q, destinatario(q, blocoAvisos(q, topo1))))));
        const double fim1 = m_h - kRodape - kTituloSecao - kAdicionais;
        const double topoN = blocoAvisos(q, cabecalho(q, 0, 1));
        const double fimN = m_h - kRodape;
        const double lh = q.alturaLinha(kTextoPequeno);
        m_capacidade =
            static_cast<qsizetype>(std::max(0.0, std::floor((kAdicionais - q.alturaLinha(kRotulo) - 4) / lh)));

        m_paginas.push_back({});
        double y = topo1 + kTituloSecao + kTabelaTitulo;
        double fim = fim1;
        for (std::size_t i = 0; i < m_linhas.size(); ++i) {
            Pagina& atual = m_paginas.back();
            const bool vazia = atual.primeiroItem == atual.fimItem && m_paginas.size() > 1;
            if (y + m_linhas[i].altura > fim && !vazia) {
                m_paginas.push_back({i, i, 0, 0});
                y = topoN + kTituloSecao + kTabelaTitulo;
                fim = fimN;
            }
            m_paginas.back().fimItem = i + 1;
            y += m_linhas[i].altura;
        }
        qsizetype resto = m_capacidade;
        const qsizetype total = m_adicionais.size();
        if (resto >= total) return;
        // Continuation of the additional data: on the last page of items (not the first, whose box
        // is full), then on pages of their own.
        if (m_paginas.size() == 1) {
            m_paginas.push_back({m_linhas.size(), m_linhas.size(), 0, 0});
            y = topoN + 2;
        } else {
            y += 2;
        }
        while (resto < total) {
            const double livre = fimN - y - (kTituloSecao + q.alturaLinha(kRotulo) + 4);
            const auto cabem = static_cast<qsizetype>(std::max(0.0, std::floor(livre / lh)));
            if (cabem < 1) {
                m_paginas.push_back({m_linhas.size(), m_linhas.size(), 0, 0});
                y = topoN + 2;
                continue;
            }
            Pagina& p = m_paginas.back();
            p.primeiraLinha = resto;
            p.fimLinha = std::min(total, resto + cabem);
            resto = p.fimLinha;
            if (resto < total) {
                m_paginas.push_back({m_linhas.size(), m_linhas.size(), 0, 0});
                y = topoN + 2;
            }
        }
    }

    double canhoto(const Quadros& q, double y) const {
        const double direita = 112;
        const double esquerda = m_w - direita;
        const nfe::TNFe& n = m_n;
        std::string texto = "RECEBEMOS DE " + std::string(base::trim(n.Emit.xNome)) +
                            " OS PRODUTOS E/OU SERVIÇOS CONSTANTES DA NOTA FISCAL ELETRÔNICA INDICADA AO LADO. "
                            "EMISSÃO: " +
                            formatarData(n.Ide.dhEmi) + " VALOR TOTAL: R$ " + formatarValor(n.Total.ICMSTot.vNF);
        if (!base::trim(n.Dest.xNome).empty()) {
            texto += " DESTINATÁRIO: " + std::string(base::trim(n.Dest.xNome));
            const std::string endereco = danfe::enderecoCompleto(n.Dest.EnderDest);
            if (!endereco.empty()) texto += " - " + endereco;
        }
        q.caixa(QRectF(0, y, esquerda, 28));
        q.texto(texto, FontStyle{5.5, false, false}, kPad, y + 1, esquerda - 2 * kPad);
        q.campo(QRectF(0, y + 28, esquerda * 0.25, kLinha), "DATA DE RECEBIMENTO", "");
        q.campo(QRectF(esquerda * 0.25, y + 28, esquerda * 0.75, kLinha), "IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR",
                "");
        const QRectF caixaNumero(esquerda, y, direita, 28 + kLinha);
        q.caixa(caixaNumero);
        double ty = y + 6;
        q.linha(QStringLiteral("NF-e"), FontStyle{10, true, false}, esquerda, ty, direita, Align::Center);
        ty += q.alturaLinha(FontStyle{10, true, false}) + 2;
        q.linha(qs("Nº " + danfe::numeroNota(n.Ide.nNF)), kValorNegrito, esquerda, ty, direita, Align::Center);
        ty += q.alturaLinha(kValorNegrito);
        q.linha(qs("SÉRIE " + danfe::serie(n.Ide.serie)), kValorNegrito, esquerda, ty, direita, Align::Center);
        q.linhaHorizontal(0, m_w, y + 28 + kLinha + 5, 0.6, true);
        return y + kCanhoto;
    }

    double cabecalho(const Quadros& q, double y, int pagina) const {
        const double wEmit = m_w * 0.40, wDanfe = m_w * 0.17, xChave = wEmit + wDanfe, wChave = m_w - xChave;
        emitente(q, QRectF(0, y, wEmit, kCabecalho));
        caixaDanfe(q, QRectF(wEmit, y, wDanfe, kCabecalho), pagina);

        const nfe::TNFe& n = m_n;
        const std::string chave = danfe::chave(n);
        q.caixa(QRectF(xChave, y, wChave, kCabecalho));
        if (nfe::ChaveAcesso::ler(chave)) q.codigoBarras(QRectF(xChave + 6, y + 5, wChave - 12, 42), chave);
        q.campo(QRectF(xChave, y + 52, wChave, kLinha), "CHAVE DE ACESSO", formatarChave(chave), Align::Center,
                FontStyle{7.5, true, false});
        q.texto("Consulta de autenticidade no portal nacional da NF-e www.nfe.fazenda.gov.br/portal ou no site da "
                "Sefaz Autorizadora",
                kValor, xChave + 4, y + 52 + kLinha + 8, wChave - 8, Align::Center);

        y += kCabecalho;
        q.campo(QRectF(0, y, xChave, kLinha), "NATUREZA DA OPERAÇÃO", base::trim(n.Ide.natOp));
        const auto protocolo = danfe::protocolo(n);
        q.campo(QRectF(xChave, y, wChave, kLinha), protocolo.rotulo, protocolo.texto, Align::Center,
                protocolo.destaque ? kValorNegrito : kValor);
        y += kLinha;
        const double terco = m_w / 3;
        const std::string& uf = n.Emit.EnderEmit.UF;
        q.campo(QRectF(0, y, terco, kLinha), "INSCRIÇÃO ESTADUAL", formatarIE(n.Emit.IE, uf));
        q.campo(QRectF(terco, y, terco, kLinha), "INSCRIÇÃO ESTADUAL DO SUBST. TRIB.", formatarIE(n.Emit.IEST, uf));
        q.campo(QRectF(2 * terco, y, m_w - 2 * terco, kLinha), "CNPJ / CPF", formatarCnpjCpf(n.Emit.CNPJCPF));
        return y + kLinha;
    }

    void emitente(const Quadros& q, const QRectF& r) const {
        q.caixa(r);
        q.linha(QStringLiteral("IDENTIFICAÇÃO DO EMITENTE"), kRotulo, r.left() + kPad, r.top() + 0.5, r.width(),
                Align::Left);
        double x = r.left() + 4, largura = r.width() - 8;
        if (!m_logo.isNull()) {
            // The logo keeps its proportions in the left third of the box.
            QSizeF tamanho = m_logo.size();
            tamanho.scale(QSizeF(r.width() * 0.3, r.height() - 16), Qt::KeepAspectRatio);
            const QRectF alvo(r.left() + 4, r.top() + (r.height() - tamanho.height()) / 2, tamanho.width(),
                              tamanho.height());
            q.imagem(alvo, m_logo);
            x = alvo.right() + 4;
            largura = r.right() - 4 - x;
        }
        const nfe::TEmit& e = m_n.Emit;
        const FontStyle nome{9, true, false};
        std::vector<std::string> linhas = danfe::enderecoEmitente(e);
        linhas.push_back(danfe::regimeTributario(e.CRT));
        double h = q.alturaLinha(nome) * static_cast<double>(q.quebrar(base::trim(e.xNome), nome, largura).size());
        for (const auto& l : linhas)
            h += q.alturaLinha(kValor) * static_cast<double>(q.quebrar(l, kValor, largura).size());
        double y = r.top() + std::max(10.0, (r.height() - h) / 2);
        y += q.texto(base::trim(e.xNome), nome, x, y, largura, Align::Center);
        for (const auto& l : linhas)
            y += q.texto(l, kValor, x, y, largura, Align::Center);
    }

    void caixaDanfe(const Quadros& q, const QRectF& r, int pagina) const {
        q.caixa(r);
        if (!q.pintando()) return;
        const double x = r.left(), w = r.width();
        double y = r.top() + 4;
        q.linha(QStringLiteral("DANFE"), FontStyle{13, true, false}, x, y, w, Align::Center);
        y += q.alturaLinha(FontStyle{13, true, false});
        y += q.texto("DOCUMENTO AUXILIAR DA NOTA FISCAL ELETRÔNICA", kTextoPequeno, x + 3, y, w - 6, Align::Center);
        y += 4;
        const double lh = q.alturaLinha(kValor);
        q.linha(QStringLiteral("0 - ENTRADA"), kValor, x + 6, y, w, Align::Left);
        q.linha(QStringLiteral("1 - SAÍDA"), kValor, x + 6, y + lh, w, Align::Left);
        const QRectF tipo(x + w - 24, y + 1, 16, 2 * lh - 2);
        q.caixa(tipo);
        q.linha(QString::number(m_n.Ide.tpNF), FontStyle{10, true, false}, tipo.left(),
                tipo.top() + (tipo.height() - q.alturaLinha(FontStyle{10, true, false})) / 2, tipo.width(),
                Align::Center);
        y += 2 * lh + 5;
        q.linha(qs("Nº " + danfe::numeroNota(m_n.Ide.nNF)), FontStyle{8, true, false}, x, y, w, Align::Center);
        y += q.alturaLinha(FontStyle{8, true, false});
        q.linha(qs("SÉRIE " + danfe::serie(m_n.Ide.serie)), FontStyle{8, true, false}, x, y, w, Align::Center);
        y += q.alturaLinha(FontStyle{8, true, false});
        q.linha(qs("FOLHA " + std::to_string(pagina + 1) + "/" + std::to_string(m_paginas.size())), kValor, x, y, w,
                Align::Center);
    }

    static std::vector<std::pair<std::string, bool>> avisos(const nfe::TNFe& n, const DanfeConfig& c) {
        std::vector<std::pair<std::string, bool>> out; // text, red
        if (c.cancelada || nfeCancelada(n)) out.emplace_back("NF-e CANCELADA", true);
        if (nfeDenegada(n)) {
            out.emplace_back("USO DENEGADO - " + std::string(base::trim(n.procNFe.xMotivo)) + " - SEM VALOR FISCAL",
                             true);
        }
        if (n.Ide.tpAmb == 2) out.emplace_back("NF-e EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL", false);
        if (n.Ide.tpEmis != 1) out.emplace_back(danfe::avisoContingencia(n), false);
        return out;
    }

    double blocoAvisos(const Quadros& q, double y) const {
        if (m_avisos.empty()) return y;
        const FontStyle f{9, true, false};
        double h = 2;
        for (const auto& [t, vermelho] : m_avisos)
            h += q.quebrar(t, f, m_w - 8).size() * q.alturaLinha(f);
        h += 2;
        q.caixa(QRectF(0, y + 2, m_w, h), 0.9);
        double ty = y + 4;
        for (const auto& [t, vermelho] : m_avisos)
            ty += q.texto(t, f, 4, ty, m_w - 8, Align::Center, vermelho ? QColor(0xC0, 0, 0) : QColor(Qt::black));
        return y + 2 + h;
    }

    double destinatario(const Quadros& q, double y) const {
        const nfe::TDest& d = m_n.Dest;
        const nfe::TEndereco& e = d.EnderDest;
        y += q.secao(0, y, "DESTINATÁRIO / REMETENTE");
        const std::string documento = !base::trim(d.idEstrangeiro).empty() ? std::string(base::trim(d.idEstrangeiro))
                                                                           : formatarCnpjCpf(d.CNPJCPF);
        linhaDeCampos(
            q, y,
            {{0.55, "NOME / RAZÃO SOCIAL", std::string(base::trim(d.xNome))},
             {0.25, "CNPJ / CPF",
              base::trim(d.CNPJCPF).empty() && base::trim(d.idEstrangeiro).empty() ? std::string() : documento},
             {0.20, "DATA DA EMISSÃO", formatarData(m_n.Ide.dhEmi)}});
        y += kLinha;
        linhaDeCampos(q, y,
                      {{0.45, "ENDEREÇO", danfe::logradouro(e)},
                       {0.25, "BAIRRO / DISTRITO", std::string(base::trim(e.xBairro))},
                       {0.10, "CEP", formatarCepNFe(e.CEP)},
                       {0.20, "DATA DA SAÍDA/ENTRADA", formatarData(m_n.Ide.dhSaiEnt)}});
        y += kLinha;
        linhaDeCampos(q, y,
                      {{0.35, "MUNICÍPIO", std::string(base::trim(e.xMun))},
                       {0.20, "FONE / FAX", formatarTelefone(e.fone)},
                       {0.05, "UF", std::string(base::trim(e.UF))},
                       {0.20, "INSCRIÇÃO ESTADUAL", formatarIE(d.IE, e.UF)},
                       {0.20, "HORA DA SAÍDA/ENTRADA", formatarHora(m_n.Ide.dhSaiEnt)}});
        return y + kLinha;
    }

    double fatura(const Quadros& q, double y) const {
        const nfe::TCobr& c = m_n.Cobr;
        const bool temFatura = !base::trim(c.Fat.nFat).empty() || !c.Fat.vLiq.isZero() || !c.Fat.vOrig.isZero();
        if (!temFatura && c.Dup.empty()) return y;
        y += q.secao(0, y, "FATURA / DUPLICATAS");
        const double lh = q.alturaLinha(kTextoPequeno);
        if (temFatura) {
            const std::string t = "FATURA: " + std::string(base::trim(c.Fat.nFat)) + "    VALOR ORIGINAL: R$ " +
                                  formatarValor(c.Fat.vOrig) + "    DESCONTO: R$ " + formatarValor(c.Fat.vDesc) +
                                  "    VALOR LÍQUIDO: R$ " + formatarValor(c.Fat.vLiq);
            q.caixa(QRectF(0, y, m_w, lh + 4));
            q.linha(qs(t), kTextoPequeno, kPad, y + 2, m_w - 2 * kPad, Align::Left);
            y += lh + 4;
        }
        constexpr int kPorLinha = 6;
        const double w = m_w / kPorLinha, h = 3 * lh + 4;
        for (std::size_t i = 0; i < c.Dup.size(); ++i) {
            const double x = static_cast<double>(i % kPorLinha) * w;
            const double ty = y + static_cast<double>(i / kPorLinha) * h;
            const nfe::TDup& d = c.Dup[i];
            q.caixa(QRectF(x, ty, w, h));
            q.linha(qs("Núm.: " + std::string(base::trim(d.nDup))), kTextoPequeno, x + kPad, ty + 2, w, Align::Left);
            q.linha(qs("Venc.: " + formatarData(d.dVenc)), kTextoPequeno, x + kPad, ty + 2 + lh, w, Align::Left);
            q.linha(qs("Valor: R$ " + formatarValor(d.vDup)), kTextoPequeno, x + kPad, ty + 2 + 2 * lh, w, Align::Left);
        }
        const auto linhas = (c.Dup.size() + kPorLinha - 1) / kPorLinha;
        return y + static_cast<double>(linhas) * h;
    }

    double impostos(const Quadros& q, double y) const {
        const nfe::TICMSTot& t = m_n.Total.ICMSTot;
        y += q.secao(0, y, "CÁLCULO DO IMPOSTO");
        const auto v = [](base::Money m) { return formatarValor(m); };
        linhaDeValores(q, y,
                       {{"BASE DE CÁLC. DO ICMS", v(t.vBC)},
                        {"VALOR DO ICMS", v(t.vICMS)},
                        {"BASE DE CÁLC. ICMS S.T.", v(t.vBCST)},
                        {"VALOR DO ICMS SUBST.", v(t.vST)},
                        {"V. IMP. IMPORTAÇÃO", v(t.vII)},
                        {"V. ICMS UF REMET.", v(t.vICMSUFRemet)},
                        {"V. FCP UF DEST.", v(t.vFCPUFDest)},
                        {"VALOR DO PIS", v(t.vPIS)},
                        {"V. TOTAL PRODUTOS", v(t.vProd)}});
        y += kLinha;
        linhaDeValores(q, y,
                       {{"VALOR DO FRETE", v(t.vFrete)},
                        {"VALOR DO SEGURO", v(t.vSeg)},
                        {"DESCONTO", v(t.vDesc)},
                        {"OUTRAS DESPESAS", v(t.vOutro)},
                        {"VALOR TOTAL IPI", v(t.vIPI)},
                        {"V. ICMS UF DEST.", v(t.vICMSUFDest)},
                        {"V. TOT. TRIB.", v(t.vTotTrib)},
                        {"VALOR DA COFINS", v(t.vCOFINS)},
                        {"V. TOTAL DA NOTA", v(t.vNF)}},
                       true);
        return y + kLinha;
    }

    // The tax reform's totals. The box prints on every NF-e, with zeros when the document has no
    // IBS/CBS (an older one, a Simples one before its start day): the reader finds the same form
    // every time, and the first page holds the same number of items whatever the document.
    double reforma(const Quadros& q, double y) const {
        const danfe::TotaisReforma t = danfe::totaisReforma(m_n);
        y += q.secao(0, y, "TOTAL DO IBS/CBS/IS");
        linhaDeValores(q, y,
                       {{"BASE DE CÁLC. IBS/CBS", t.base},
                        {"VALOR DO IBS UF", t.ibsUF},
                        {"VALOR DO IBS MUNICIPAL", t.ibsMun},
                        {"VALOR TOTAL DO IBS", t.ibs},
                        {"VALOR TOTAL DA CBS", t.cbs},
                        {"VALOR DO IS", t.is},
                        {"VALOR TOTAL IBS/CBS/IS", t.total}},
                       true);
        return y + kLinha;
    }

    double transporte(const Quadros& q, double y) const {
        const nfe::TTransp& t = m_n.Transp;
        const nfe::TTransporta& tr = t.Transporta;
        y += q.secao(0, y, "TRANSPORTADOR / VOLUMES TRANSPORTADOS");
        linhaDeCampos(q, y,
                      {{0.34, "NOME / RAZÃO SOCIAL", std::string(base::trim(tr.xNome))},
                       {0.18, "FRETE POR CONTA", danfe::modalidadeFrete(t.modFrete)},
                       {0.10, "CÓDIGO ANTT", ""},
                       {0.10, "PLACA DO VEÍCULO", ""},
                       {0.05, "UF", ""},
                       {0.23, "CNPJ / CPF", formatarCnpjCpf(tr.CNPJCPF)}});
        y += kLinha;
        linhaDeCampos(q, y,
                      {{0.44, "ENDEREÇO", std::string(base::trim(tr.xEnder))},
                       {0.28, "MUNICÍPIO", std::string(base::trim(tr.xMun))},
                       {0.05, "UF", std::string(base::trim(tr.UF))},
                       {0.23, "INSCRIÇÃO ESTADUAL", formatarIE(tr.IE, tr.UF)}});
        y += kLinha;
        const danfe::Volumes vol = danfe::volumes(t);
        linhaDeCampos(q, y,
                      {{0.12, "QUANTIDADE", vol.quantidade},
                       {0.18, "ESPÉCIE", vol.especie},
                       {0.18, "MARCA", vol.marca},
                       {0.18, "NUMERAÇÃO", vol.numeracao},
                       {0.17, "PESO BRUTO", vol.pesoBruto},
                       {0.17, "PESO LÍQUIDO", vol.pesoLiquido}});
        return y + kLinha;
    }

    double itens(const Quadros& q, double y, double fim, const Pagina& p, bool continuacao) const {
        y += q.secao(0, y,
                     continuacao ? "DADOS DOS PRODUTOS / SERVIÇOS (CONTINUAÇÃO)" : "DADOS DOS PRODUTOS / SERVIÇOS");
        const QRectF area(0, y, m_w, fim - y);
        marcas(q, area);
        q.caixa(area);
        // Column captions, "O/CSOSN" for an issuer of the Simples Nacional.
        for (std::size_t i = 0; i < kColunas.size(); ++i) {
            std::string rotulo = kColunas[i].rotulo;
            if (i == 3 && (m_n.Emit.CRT == 1 || m_n.Emit.CRT == 4)) rotulo = "O/CSOSN";
            q.texto(rotulo, kItemTitulo, m_x[i] + 1, y + 2, m_larguraColuna[i] - 2, Align::Center);
        }
        q.linhaHorizontal(0, m_w, y + kTabelaTitulo);
        for (std::size_t i = 1; i < kColunas.size(); ++i)
            q.linhaVertical(m_x[i], y, fim);
        double ly = y + kTabelaTitulo;
        const double lh = q.alturaLinha(kItem);
        for (std::size_t k = p.primeiroItem; k < p.fimItem; ++k) {
            const LinhaItem& l = m_linhas[k];
            for (std::size_t i = 0; i < kColunas.size(); ++i) {
                for (qsizetype j = 0; j < l.celulas[i].size(); ++j) {
                    q.linha(l.celulas[i][j], kItem, m_x[i] + kPad, ly + 1.5 + lh * static_cast<double>(j),
                            m_larguraColuna[i] - 2 * kPad, kColunas[i].alinhamento);
                }
            }
            ly += l.altura;
            if (k + 1 < p.fimItem && q.pintando()) q.linhaHorizontal(0, m_w, ly, 0.25);
        }
        return fim;
    }

    void marcas(const Quadros& q, const QRectF& area) const {
        QStringList linhas;
        QColor cor(0xE4, 0xE4, 0xE4);
        if (m_c.cancelada || nfeCancelada(m_n)) {
            linhas << QStringLiteral("CANCELADA");
            cor = QColor(0xF4, 0xC8, 0xC8);
        } else if (nfeDenegada(m_n)) {
            linhas << QStringLiteral("USO DENEGADO");
            cor = QColor(0xF4, 0xC8, 0xC8);
        } else if (m_n.Ide.tpAmb == 2) {
            linhas << QStringLiteral("SEM VALOR FISCAL");
        }
        q.marcaDagua(area, linhas, cor);
    }

    // The section title at `y`, then the boxes `altura` high holding lines [de, ate).
    void adicionais(const Quadros& q, double y, double altura, qsizetype de, qsizetype ate, std::string_view titulo,
                    bool comFisco) const {
        y += q.secao(0, y, titulo);
        const double wInf = comFisco ? m_w * 0.65 : m_w;
        q.campo(QRectF(0, y, wInf, altura), "INFORMAÇÕES COMPLEMENTARES", "");
        if (comFisco) q.campo(QRectF(wInf, y, m_w - wInf, altura), "RESERVADO AO FISCO", "");
        double ly = y + q.alturaLinha(kRotulo) + 1;
        for (qsizetype i = de; i < ate; ++i) {
            q.linha(m_adicionais[i], kTextoPequeno, kPad, ly, wInf - 2 * kPad, Align::Left);
            ly += q.alturaLinha(kTextoPequeno);
        }
    }

    struct Campo {
        double fracao;
        const char* rotulo;
        std::string valor;
    };

    void linhaDeCampos(const Quadros& q, double y, std::initializer_list<Campo> campos) const {
        double x = 0;
        std::size_t i = 0;
        for (const Campo& c : campos) {
            const bool ultimo = ++i == campos.size();
            const double w = ultimo ? m_w - x : m_w * c.fracao;
            q.campo(QRectF(x, y, w, kLinha), c.rotulo, c.valor);
            x += w;
        }
    }

    void linhaDeValores(const Quadros& q, double y, std::initializer_list<std::pair<const char*, std::string>> campos,
                        bool ultimoNegrito = false) const {
        const double w = m_w / static_cast<double>(campos.size());
        double x = 0;
        std::size_t i = 0;
        for (const auto& [rotulo, valor] : campos) {
            const bool ultimo = ++i == campos.size();
            q.campo(QRectF(x, y, ultimo ? m_w - x : w, kLinha), rotulo, valor, Align::Right,
                    ultimo && ultimoNegrito ? kValorNegrito : kValor);
            x += w;
        }
    }

    const nfe::TNFe& m_n;
    const DanfeConfig& m_c;
    QtTextMeasure m_m;
    double m_w, m_h;
    QImage m_logo;
    std::array<double, kColunas.size()> m_x{}, m_larguraColuna{};
    std::vector<std::pair<std::string, bool>> m_avisos;
    QStringList m_adicionais;
    qsizetype m_capacidade = 0;
    std::vector<LinhaItem> m_linhas;
    std::vector<Pagina> m_paginas;
};

} // namespace

std::unique_ptr<PaginasA4> paginasDanfe(const nfe::TNFe& nfe, const DanfeConfig& config, const QPaintDevice& device,
                                        QSizeF area) {
    return std::make_unique<DanfeA4>(nfe, config, device, area);
}

} // namespace quillet::print
