#include "sefaz/Configuracao.h"

#include "config/PastasDocumentos.h"
#include "config/Settings.h"
#include "nfe/NotasFiscais.h"

namespace quillet::sefaz {

int versaoTlsMinima(TSSLType tipo) {
    return tipo == TSSLType::LT_TLSv1_3 ? 13 : 12;
}

BibliotecasSeguranca bibliotecasSeguranca() {
    return {};
}

Observador& semObservador() {
    struct Nenhum final : Observador {
        void statusMudou(TStatusNFe) override {}
    };
    static Nenhum nenhum;
    return nenhum;
}

void configurarDeSettings(const config::Settings& s, int modelo, nfe::TNFeComponent& componente,
                          TConfiguracoesWebServices& ws) {
    using config::Key;
    const bool nfce = modelo == 65;
    nfe::TConfiguracoesNFe& c = componente.Configuracoes;
    c.ModeloDF = nfce ? 65 : 55;
    c.tpImp = nfce ? 4 : 1;
    c.Ambiente = s.ambiente() == 0 ? 1 : 2; // "Produção" is the first choice; anything else is a test
    // "Versao 200" ... "Versao 400" by index; any other index leaves the version as it was.
    static constexpr int kVersoes[] = {20000, 30000, 31000, 40000};
    if (const int i = s.integer(Key::VersaoDF); i >= 0 && i < 4) c.VersaoDF = base::Money::fromRaw(kVersoes[i]);
    // The issue-form list is that of tpEmis; the NF-e component always issues normally.
    c.FormaEmissao = nfce ? s.integer(Key::FormaEmissao) + 1 : 1;
    if (c.FormaEmissao < 1 || c.FormaEmissao > 9) c.FormaEmissao = 1;
    c.ArquivoPFX = s.text(Key::Caminho);
    c.Senha = s.text(Key::Senha);
    c.PathSchemas = s.folder(Key::PathSchemasNFe);
    // The folders the workflows and the accountant's archive use too: an empty or relative setting
    // resolves the same way for all of them.
    c.PathSalvar = config::pastaDosXml(s, modelo);
    c.RetirarAcentos = s.flag(Key::RetirarAcentos);
    c.IdCSC = s.text(Key::edtCodToken);
    c.CSC = s.text(Key::edtNumToken);

    ws.UF = s.text(Key::Estado);
    ws.TimeOut = s.timeOut();
    ws.Tentativas = s.tentativas();
    ws.IntervaloTentativas = s.intervalo();
    ws.AguardarConsultaRet = s.aguardar();
    ws.AjustaAguardaConsultaRet = s.flag(Key::AjustarAut);
    ws.SalvarEnvelope = nfce && s.flag(Key::SalvarSOAP);
    ws.SalvarMensagens = true;
    ws.AtualizarXMLCancelado = true;
    ws.SalvarEvento = true;
    ws.PathEvento = config::pastaDosEventos(s, modelo);
    const int tipo = s.integer(Key::SSLType);
    ws.SSLType = tipo >= 0 && tipo <= 7 ? static_cast<TSSLType>(tipo) : TSSLType::LT_TLSv1_2;
    ws.PastaPrograma = s.home();
    ws.UsarIntegrador = nfce && s.flag(Key::NFCePeloIntegrador);
    ws.PastaInputIntegrador = s.folder(Key::PastaInput);
    ws.PastaOutputIntegrador = s.folder(Key::PastaOutput);
}

} // namespace quillet::sefaz
