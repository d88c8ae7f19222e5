// The status window's text for each stage of the web-service layer, as the main window shows it
// while an NFC-e or NF-e is sent, asked about or cancelled.
#include "dfe/ObservadorTela.h"

#include "sefaz/Servicos.h"
#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

using namespace quillet;
using sefaz::TStatusNFe;

TEST(ObservadorTela, EachStageShowsItsTextAndIdleHidesTheWindow) {
    const struct {
        TStatusNFe estagio;
        const char* texto;
    } casos[] = {
        {TStatusNFe::stNFeStatusServico, "Verificando Status do servico..."},
        {TStatusNFe::stNFeRecepcao, "Enviando dados da NFCe..."},
        {TStatusNFe::stNFeRetRecepcao, "Recebendo dados da NFCe..."},
        {TStatusNFe::stNFeConsulta, "Consultando NFCe..."},
        {TStatusNFe::stNFeCancelamento, "Enviando cancelamento de NFCe..."},
        {TStatusNFe::stNFeInutilizacao, "Enviando pedido de Inutilização..."},
        {TStatusNFe::stNFeRecibo, "Consultando Recibo de Lote..."},
        {TStatusNFe::stNFeCadastro, "Consultando Cadastro..."},
        {TStatusNFe::stNFeEmail, "Enviando Email..."},
        {TStatusNFe::stNFeCCe, "Enviando Carta de Correção..."},
        {TStatusNFe::stNFeEvento, "Enviando Evento..."},
    };
    test::ScriptedUi ui;
    {
        dfe::ObservadorTela observador(ui);
        for (const auto& c : casos) {
            SCOPED_TRACE(c.texto);
            observador.statusMudou(c.estagio);
            ASSERT_FALSE(ui.statuses.empty());
            EXPECT_EQ(ui.statuses.back(), c.texto);
            EXPECT_EQ(ui.statusHidden, 0) << "a stage follows another without hiding the window";
        }
        observador.statusMudou(TStatusNFe::stIdle);
        EXPECT_EQ(ui.statusHidden, 1);
        EXPECT_EQ(ui.statuses.size(), std::size(casos)) << "idle shows nothing";
        observador.statusMudou(TStatusNFe::stIdle);
        EXPECT_EQ(ui.statusHidden, 1) << "a hidden window is not hidden again";

        // Left showing a stage (a call cut short), the window goes when the observer does.
        observador.statusMudou(TStatusNFe::stNFeConsulta);
    }
    EXPECT_EQ(ui.statusHidden, 2);
}
