#pragma once

#include "sefaz/WebServices.h"
#include "sefaz/detalhe/Documentos.h"

#include <string>

namespace quillet::nfe {
class NotaFiscal;
}

namespace quillet::sefaz {

// What the common steps of a call give back to the service that runs them.
struct TWebServices::Execucao {
    Retorno base;            // files written; desfecho and mensagem when nothing can be judged
    bool respondido = false; // `mensagem` holds the answer message
    std::string mensagem;
    std::string versao; // the service version sent
};

// A document of the component's list as it goes into a lot.
struct TWebServices::Documento {
    nfe::NotaFiscal* nota = nullptr;
    detalhe::NFeAssinada assinada;
};

// Sets the component's stage for the length of a scope and goes back to stIdle at its end.
class TWebServices::Etapa {
public:
    Etapa(TWebServices& ws, TStatusNFe s) : m_ws(ws) { m_ws.mudarStatus(s); }
    ~Etapa() { m_ws.mudarStatus(TStatusNFe::stIdle); }
    Etapa(const Etapa&) = delete;
    Etapa& operator=(const Etapa&) = delete;

private:
    TWebServices& m_ws;
};

namespace detalhe {

// The Retorno `base` with what a derived result adds left at its defaults.
template <class R> R comBase(const Retorno& base) {
    R r;
    static_cast<Retorno&>(r) = base;
    return r;
}

inline constexpr std::string_view kCrLf = "\r\n";

} // namespace detalhe

} // namespace quillet::sefaz
