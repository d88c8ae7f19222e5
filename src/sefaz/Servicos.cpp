#include "sefaz/Servicos.h"

namespace quillet::sefaz {

std::string_view textoDoStatus(TStatusNFe status) {
    switch (status) {
    case TStatusNFe::stIdle:
        return {};
    case TStatusNFe::stNFeStatusServico:
        return "Verificando Status do servico...";
    case TStatusNFe::stNFeRecepcao:
        return "Enviando dados da NFCe...";
    case TStatusNFe::stNFeRetRecepcao:
        return "Recebendo dados da NFCe...";
    case TStatusNFe::stNFeConsulta:
        return "Consultando NFCe...";
    case TStatusNFe::stNFeCancelamento:
        return "Enviando cancelamento de NFCe...";
    case TStatusNFe::stNFeInutilizacao:
        return "Enviando pedido de Inutilização...";
    case TStatusNFe::stNFeRecibo:
        return "Consultando Recibo de Lote...";
    case TStatusNFe::stNFeCadastro:
        return "Consultando Cadastro...";
    case TStatusNFe::stNFeEmail:
        return "Enviando Email...";
    case TStatusNFe::stNFeCCe:
        return "Enviando Carta de Correção...";
    case TStatusNFe::stNFeEvento:
        return "Enviando Evento...";
    }
    return {};
}

const DadosServico& dados(Servico servico) {
    static const DadosServico kStatus{"NfeStatusServico",
                                      "TNFeStatusServico",
                                      "consStatServ",
                                      "consStatServ",
                                      "retConsStatServ",
                                      "NFeStatusServico4",
                                      "nfeStatusServicoNF",
                                      "NfeStatusServico2Soap12",
                                      TStatusNFe::stNFeStatusServico,
                                      false};
    static const DadosServico kAutorizacao{"NFeAutorizacao",
                                           "TNFeAutorizacao",
                                           "enviNFe",
                                           "enviNFe",
                                           "retEnviNFe",
                                           "NFeAutorizacao4",
                                           "nfeAutorizacaoLote",
                                           "NfeAutorizacaoLote12",
                                           TStatusNFe::stNFeRecepcao,
                                           true};
    static const DadosServico kRetAutorizacao{"NFeRetAutorizacao",
                                              "TNFeRetAutorizacao",
                                              "consReciNFe",
                                              "consReciNFe",
                                              "retConsReciNFe",
                                              "NFeRetAutorizacao4",
                                              "nfeRetAutorizacaoLote",
                                              "NfeRetAutorizacaoLote12",
                                              TStatusNFe::stNFeRetRecepcao,
                                              false};
    static const DadosServico kConsulta{"NfeConsultaProtocolo",
                                        "TNFeConsulta",
                                        "consSitNFe",
                                        "consSitNFe",
                                        "retConsSitNFe",
                                        "NFeConsultaProtocolo4",
                                        "nfeConsultaNF",
                                        "NfeConsulta2Soap12",
                                        TStatusNFe::stNFeConsulta,
                                        false};
    static const DadosServico kEvento{
        "RecepcaoEvento",     "TNFeEnvEvento",     "envEvento",      "envEventoCancNFe",      "retEnvEvento",
        "NFeRecepcaoEvento4", "nfeRecepcaoEvento", "RecepcaoEvento", TStatusNFe::stNFeEvento, true};
    switch (servico) {
    case Servico::StatusServico:
        return kStatus;
    case Servico::Autorizacao:
        return kAutorizacao;
    case Servico::RetAutorizacao:
        return kRetAutorizacao;
    case Servico::ConsultaProtocolo:
        return kConsulta;
    case Servico::RecepcaoEvento:
        return kEvento;
    }
    return kStatus;
}

bool processado(int cStat) {
    return autorizado(cStat) || cStat == 110 || cStat == 301 || cStat == 302 || cStat == 303;
}

bool autorizado(int cStat) {
    return cStat == 100 || cStat == 120 || cStat == 150;
}

bool cancelado(int cStat) {
    return cStat == 101 || cStat == 135 || cStat == 151 || cStat == 155;
}

bool eventoRegistrado(int cStat) {
    return cStat == 135 || cStat == 136 || cStat == 155;
}

bool eventoVinculado(int cStat) {
    return cStat == 135 || cStat == 155;
}

} // namespace quillet::sefaz
