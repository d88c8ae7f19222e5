#include "emissao/RegistroVenda.h"

#include "config/ProgramFolder.h"

namespace quillet::emissao {
namespace {

const char* secao(TipoRegistro tipo) {
    switch (tipo) {
    case TipoRegistro::CFe:
        return "Venda";
    case TipoRegistro::NFCe:
        return "VendaNFCe";
    case TipoRegistro::NFe:
        return "VendaNfe";
    }
    return "Venda";
}

const char* chaveIni(TipoRegistro tipo, CampoRegistro campo) {
    switch (campo) {
    case CampoRegistro::NumeroVenda:
        return "NumeroVenda";
    case CampoRegistro::Numero:
        return tipo == TipoRegistro::CFe ? "NumeroCupom" : tipo == TipoRegistro::NFCe ? "NumeroNFCe" : "NumeroNfe";
    case CampoRegistro::Chave:
        return "Chave";
    case CampoRegistro::ChaveCancelamento:
        return "ChaveCancelamento";
    case CampoRegistro::Status:
        return "Status";
    case CampoRegistro::XML:
        return "XML";
    }
    return "";
}

const char* prefixo(TipoRegistro tipo) {
    switch (tipo) {
    case TipoRegistro::CFe:
        return "";
    case TipoRegistro::NFCe:
        return "NfCe";
    case TipoRegistro::NFe:
        return "Nfe";
    }
    return "";
}

} // namespace

std::filesystem::path RegistroVenda::caminho(const std::filesystem::path& home, TipoRegistro tipo, int venda) {
    return config::resolvePath(home, std::string("Vendas\\") + prefixo(tipo) + std::to_string(venda) + ".ini");
}

bool RegistroVenda::existe(const std::filesystem::path& home, TipoRegistro tipo, int venda) {
    std::error_code ec;
    return std::filesystem::exists(caminho(home, tipo, venda), ec);
}

Result<RegistroVenda, std::string> RegistroVenda::carregar(const std::filesystem::path& home, TipoRegistro tipo,
                                                           int venda) {
    auto ini = config::IniFile::load(caminho(home, tipo, venda));
    if (!ini) return fail(ini.error());
    RegistroVenda r(tipo, venda);
    r.m_ini = std::move(*ini);
    return r;
}

RegistroVenda RegistroVenda::emitido(TipoRegistro tipo, int venda, std::string_view numero, std::string_view chave,
                                     std::string_view xml) {
    RegistroVenda r(tipo, venda);
    r.escrever(CampoRegistro::NumeroVenda, std::to_string(venda));
    r.escrever(CampoRegistro::Numero, numero);
    r.escrever(CampoRegistro::Chave, chave);
    r.escrever(CampoRegistro::ChaveCancelamento, "");
    r.escrever(CampoRegistro::Status, "0");
    if (tipo == TipoRegistro::NFCe) r.escrever(CampoRegistro::XML, xml);
    return r;
}

std::string RegistroVenda::ler(CampoRegistro campo, std::string_view padrao) const {
    return m_ini.read(secao(m_tipo), chaveIni(m_tipo, campo), padrao);
}

void RegistroVenda::escrever(CampoRegistro campo, std::string_view valor) {
    m_ini.write(secao(m_tipo), chaveIni(m_tipo, campo), valor);
}

Result<void, std::string> RegistroVenda::gravar(const std::filesystem::path& home) const {
    const auto arquivo = caminho(home, m_tipo, m_venda);
    // The record is what keeps the sale from a second document: a "Vendas" folder removed
    // since start-up is made again rather than leaving the sale without one.
    std::error_code ec;
    std::filesystem::create_directories(arquivo.parent_path(), ec);
    return m_ini.save(arquivo);
}

} // namespace quillet::emissao
