// The print of a registered NF-e event (cancellation, correction letter) on one A4 page.
#include "base/TextHelpers.h"
#include "nfe/ChaveAcesso.h"
#include "print/Danfe.h"
#include "print/DanfeCampos.h"
#include "print/Formatos.h"
#include "print/QuadrosA4.h"
#include "xml/Leitor.h"

#include <QPainter>

#include <stdexcept>

namespace quillet::print {

EventoNFe lerEvento(std::string_view texto) {
    using xml::TTipoCampo;
    xml::TLeitor l;
    l.setArquivo(std::string(texto));
    EventoNFe e;
    if (l.rExtrai(1, "evento").empty() || l.rExtrai(2, "infEvento").empty())
        throw std::runtime_error("O arquivo não contém um evento de NF-e (evento/infEvento)");
    e.cOrgao = l.rCampoInt("cOrgao");
    e.tpAmb = l.rCampoInt("tpAmb");
    e.CNPJCPF = l.rCampoCNPJCPF();
    e.chNFe = l.rCampoStr("chNFe");
    e.dhEvento = l.rCampoData(TTipoCampo::tcDatHor, "dhEvento");
    e.tpEvento = l.rCampoStr("tpEvento");
    e.nSeqEvento = l.rCampoInt("nSeqEvento");
    e.verEvento = l.rCampoStr("verEvento");
    if (!l.rExtrai(3, "detEvento").empty()) {
        e.descEvento = l.rCampoStr("descEvento");
        e.nProtNFe = l.rCampoStr("nProt");
        e.xJust = l.rCampoStr("xJust");
        e.xCorrecao = l.rCampoStr("xCorrecao");
        e.xCondUso = l.rCampoStr("xCondUso");
    }
    if (l.rExtrai(1, "retEvento").empty() || l.rExtrai(2, "infEvento").empty()) {
        throw std::runtime_error("O evento não tem o retorno da SEFAZ (retEvento): o arquivo é um pedido, não um "
                                 "evento registrado");
    }
    e.cStat = l.rCampoInt("cStat");
    e.xMotivo = l.rCampoStr("xMotivo");
    e.xEvento = l.rCampoStr("xEvento");
    e.nProt = l.rCampoStr("nProt");
    e.dhRegEvento = l.rCampoData(TTipoCampo::tcDatHor, "dhRegEvento");
    if (e.cStat != 135 && e.cStat != 136 && e.cStat != 155) {
        throw std::runtime_error("Evento não registrado pela SEFAZ: " + std::to_string(e.cStat) + " - " + e.xMotivo);
    }
    return e;
}

namespace {

using namespace a4;

std::string nomeDoEvento(const EventoNFe& e, int modelo) {
    if (e.tpEvento == "110111") return modelo == 65 ? "CANCELAMENTO DE NFC-e" : "CANCELAMENTO DE NF-e";
    if (e.tpEvento == "110112") return "CANCELAMENTO POR SUBSTITUIÇÃO";
    if (e.tpEvento == "110110") return "CARTA DE CORREÇÃO ELETRÔNICA";
    std::string nome(base::trim(e.descEvento.empty() ? e.xEvento : e.descEvento));
    for (char& c : nome)
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return nome.empty() ? "EVENTO " + e.tpEvento : nome;
}

class EventoPagina final : public PaginasA4 {
public:
    EventoPagina(const nfe::TNFe& n, const EventoNFe& e, const DanfeConfig& c, const QPaintDevice& device, QSizeF area)
        : m_n(n), m_e(e), m_c(c), m_m(&device), m_w(area.width()), m_h(area.height()) {}

    int paginas() const override { return 1; }

    void pintar(QPainter& painter, int) const override {
        const Quadros q(m_m, &painter);
        double y = titulo(q, 0);
        y = documento(q, y + 4);
        y = evento(q, y + 4);
        y = pessoa(q, y + 4, "EMITENTE", m_n.Emit.xNome, m_n.Emit.CNPJCPF, m_n.Emit.IE, m_n.Emit.EnderEmit);
        const nfe::TDest& d = m_n.Dest;
        const std::string documento =
            !base::trim(d.idEstrangeiro).empty() ? std::string(base::trim(d.idEstrangeiro)) : d.CNPJCPF;
        std::string nome(base::trim(d.xNome));
        if (nome.empty() && base::trim(documento).empty()) nome = "CONSUMIDOR NÃO IDENTIFICADO";
        y = pessoa(q, y + 4, "DESTINATÁRIO / REMETENTE", nome, documento, d.IE, d.EnderDest);
        y = textos(q, y + 4);
        q.linha(qs(m_c.sistema), FontStyle{5, false, false, true}, 0, m_h - 8, m_w, Align::Right);
    }

private:
    double titulo(const Quadros& q, double y) const {
        const FontStyle grande{12, true, false};
        q.caixa(QRectF(0, y, m_w, 46));
        q.linha(qs(nomeDoEvento(m_e, m_n.Ide.modelo)), grande, 0, y + 5, m_w, Align::Center);
        q.texto("Não possui valor fiscal. Simples representação do evento indicado abaixo. Consulte a autenticidade "
                "no site da SEFAZ autorizadora.",
                kValor, 8, y + 8 + q.alturaLinha(grande), m_w - 16, Align::Center);
        y += 46;
        if (m_e.tpAmb == 2 || m_n.Ide.tpAmb == 2) {
            const FontStyle f{9, true, false};
            q.caixa(QRectF(0, y + 2, m_w, q.alturaLinha(f) + 4), 0.9);
            q.linha(QStringLiteral("EVENTO REGISTRADO EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL"), f, 0, y + 4, m_w,
                    Align::Center);
            y += q.alturaLinha(f) + 6;
        }
        return y;
    }

    double documento(const Quadros& q, double y) const {
        const nfe::TNFe& n = m_n;
        y += q.secao(0, y, n.Ide.modelo == 65 ? "NOTA FISCAL DE CONSUMIDOR ELETRÔNICA" : "NOTA FISCAL ELETRÔNICA");
        const double w = m_w / 5;
        std::string mesAno = formatarData(n.Ide.dhEmi);
        if (mesAno.size() == 10) mesAno = mesAno.substr(3);
        q.campo(QRectF(0, y, w, kLinha), "MODELO", std::to_string(n.Ide.modelo), Align::Center);
        q.campo(QRectF(w, y, w, kLinha), "SÉRIE", danfe::serie(n.Ide.serie), Align::Center);
        q.campo(QRectF(2 * w, y, w, kLinha), "NÚMERO", danfe::numeroNota(n.Ide.nNF), Align::Center);
        q.campo(QRectF(3 * w, y, w, kLinha), "MÊS / ANO DA EMISSÃO", mesAno, Align::Center);
        q.campo(QRectF(4 * w, y, m_w - 4 * w, kLinha), "DATA DA EMISSÃO", formatarDataHoraNFe(n.Ide.dhEmi),
                Align::Center);
        y += kLinha;
        const std::string chave = danfe::chave(n);
        const double metade = m_w / 2;
        q.campo(QRectF(0, y, metade, 44), "CHAVE DE ACESSO", formatarChave(chave), Align::Center, kValorNegrito);
        q.caixa(QRectF(metade, y, m_w - metade, 44));
        if (nfe::ChaveAcesso::ler(chave)) q.codigoBarras(QRectF(metade + 6, y + 4, m_w - metade - 12, 36), chave);
        return y + 44;
    }

    double evento(const Quadros& q, double y) const {
        const EventoNFe& e = m_e;
        y += q.secao(0, y, "EVENTO");
        const double w = m_w / 6;
        q.campo(QRectF(0, y, w, kLinha), "ÓRGÃO", std::to_string(e.cOrgao), Align::Center);
        q.campo(QRectF(w, y, w, kLinha), "AMBIENTE", e.tpAmb == 1 ? "1 - Produção" : "2 - Homologação", Align::Center);
        q.campo(QRectF(2 * w, y, w, kLinha), "DATA E HORA DO EVENTO", formatarDataHoraNFe(e.dhEvento), Align::Center);
        q.campo(QRectF(3 * w, y, w, kLinha), "TIPO DO EVENTO", e.tpEvento, Align::Center);
        q.campo(QRectF(4 * w, y, w, kLinha), "SEQUÊNCIA DO EVENTO", std::to_string(e.nSeqEvento), Align::Center);
        q.campo(QRectF(5 * w, y, m_w - 5 * w, kLinha), "VERSÃO DO EVENTO", e.verEvento, Align::Center);
        y += kLinha;
        q.campo(QRectF(0, y, m_w * 0.4, kLinha), "DESCRIÇÃO DO EVENTO", e.descEvento);
        q.campo(QRectF(m_w * 0.4, y, m_w * 0.6, kLinha), "STATUS",
                std::to_string(e.cStat) + " - " + std::string(base::trim(e.xMotivo)));
        y += kLinha;
        const double t = m_w / 3;
        q.campo(QRectF(0, y, t, kLinha), "PROTOCOLO DE REGISTRO DO EVENTO", e.nProt, Align::Center, kValorNegrito);
        q.campo(QRectF(t, y, t, kLinha), "DATA E HORA DO REGISTRO", formatarDataHoraNFe(e.dhRegEvento), Align::Center);
        q.campo(QRectF(2 * t, y, m_w - 2 * t, kLinha), "PROTOCOLO DE AUTORIZAÇÃO DA NOTA",
                e.nProtNFe.empty() ? std::string(base::trim(m_n.procNFe.nProt)) : e.nProtNFe, Align::Center);
        return y + kLinha;
    }

    double pessoa(const Quadros& q, double y, std::string_view titulo, std::string_view nome,
                  std::string_view documento, std::string_view ie, const nfe::TEndereco& e) const {
        y += q.secao(0, y, titulo);
        q.campo(QRectF(0, y, m_w * 0.55, kLinha), "NOME / RAZÃO SOCIAL", base::trim(nome));
        q.campo(QRectF(m_w * 0.55, y, m_w * 0.25, kLinha), "CNPJ / CPF",
                base::trim(documento).empty() ? std::string() : formatarCnpjCpf(documento));
        q.campo(QRectF(m_w * 0.80, y, m_w * 0.20, kLinha), "INSCRIÇÃO ESTADUAL", formatarIE(ie, e.UF));
        y += kLinha;
        q.campo(QRectF(0, y, m_w * 0.55, kLinha), "ENDEREÇO", danfe::logradouro(e));
        q.campo(QRectF(m_w * 0.55, y, m_w * 0.30, kLinha), "BAIRRO / DISTRITO", base::trim(e.xBairro));
        q.campo(QRectF(m_w * 0.85, y, m_w * 0.15, kLinha), "CEP", formatarCepNFe(e.CEP));
        y += kLinha;
        q.campo(QRectF(0, y, m_w * 0.55, kLinha), "MUNICÍPIO", base::trim(e.xMun));
        q.campo(QRectF(m_w * 0.55, y, m_w * 0.30, kLinha), "FONE / FAX", formatarTelefone(e.fone));
        q.campo(QRectF(m_w * 0.85, y, m_w * 0.15, kLinha), "UF", base::trim(e.UF));
        return y + kLinha;
    }

    double textos(const Quadros& q, double y) const {
        const auto caixaDeTexto = [&](std::string_view titulo, std::string_view texto, double minimo) {
            y += q.secao(0, y, titulo);
            const double lh = q.alturaLinha(kValor);
            const double h = std::max(minimo, static_cast<double>(q.quebrar(texto, kValor, m_w - 8).size()) * lh + 8);
            q.caixa(QRectF(0, y, m_w, h));
            q.texto(texto, kValor, 4, y + 4, m_w - 8);
            y += h + 4;
        };
        if (!base::trim(m_e.xCorrecao).empty()) {
            caixaDeTexto("CORREÇÃO", base::trim(m_e.xCorrecao), 120);
            if (!base::trim(m_e.xCondUso).empty()) caixaDeTexto("CONDIÇÕES DE USO", base::trim(m_e.xCondUso), 40);
        } else {
            caixaDeTexto("JUSTIFICATIVA", base::trim(m_e.xJust), 80);
        }
        return y;
    }

    const nfe::TNFe& m_n;
    const EventoNFe& m_e;
    const DanfeConfig& m_c;
    QtTextMeasure m_m;
    double m_w, m_h;
};

} // namespace

std::unique_ptr<PaginasA4> paginasEvento(const nfe::TNFe& nfe, const EventoNFe& evento, const DanfeConfig& config,
                                         const QPaintDevice& device, QSizeF area) {
    return std::make_unique<EventoPagina>(nfe, evento, config, device, area);
}

} // namespace quillet::print
