#include "emissao/RegistroVenda.h"

#include "config/ProgramFolder.h"

#include "base/TextHelpers.h"

#include <algorithm>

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
    case CampoRegistro::Sessao:
        return "Sessao";
    case CampoRegistro::Identificador:
        return "Identificador";
    case CampoRegistro::Movimento:
        return "Movimento";
    case CampoRegistro::DataPedido:
        return "DataPedido";
    case CampoRegistro::Autorizacao:
        return "Autorizacao";
    case CampoRegistro::IdFila:
        return "IdFila";
    case CampoRegistro::Bandeira:
        return "Bandeira";
    case CampoRegistro::Protocolo:
        return "Protocolo";
    case CampoRegistro::Motivo:
        return "Motivo";
    case CampoRegistro::Contingencia:
        return "Contingencia";
    case CampoRegistro::Alertas:
        return "Alertas";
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

EstadoRegistro RegistroVenda::estado(const std::filesystem::path& home, TipoRegistro tipo, int venda) {
    if (!existe(home, tipo, venda)) return EstadoRegistro::Ausente;
    const auto r = carregar(home, tipo, venda);
    return r ? r->estado() : EstadoRegistro::Pendente;
}

EstadoRegistro RegistroVenda::estado() const {
    const std::string status(base::trim(ler(CampoRegistro::Status)));
    if (status == "1") return EstadoRegistro::Pendente;
    if (status == "2") return EstadoRegistro::Cancelado;
    if (status == "3") return EstadoRegistro::Denegado;
    return EstadoRegistro::Emitido;
}

namespace {

// The sale numbers that have a record of this kind, in ascending order.
std::vector<int> vendasComRegistro(const std::filesystem::path& home, TipoRegistro tipo) {
    std::vector<int> vendas;
    const std::string inicio = prefixo(tipo);
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(config::resolvePath(home, "Vendas"), ec)) {
        const std::string nome = e.path().filename().string();
        if (nome.size() <= inicio.size() + 4 || !config::equalsNoCase(nome.substr(0, inicio.size()), inicio) ||
            !config::equalsNoCase(nome.substr(nome.size() - 4), ".ini")) {
            continue;
        }
        const std::string numero = nome.substr(inicio.size(), nome.size() - inicio.size() - 4);
        if (!std::all_of(numero.begin(), numero.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
        if (const auto venda = base::parseInteger(numero)) vendas.push_back(*venda);
    }
    std::sort(vendas.begin(), vendas.end());
    return vendas;
}

} // namespace

std::vector<int> RegistroVenda::pendentes(const std::filesystem::path& home, TipoRegistro tipo) {
    std::vector<int> vendas;
    for (int venda : vendasComRegistro(home, tipo)) {
        if (estado(home, tipo, venda) == EstadoRegistro::Pendente) vendas.push_back(venda);
    }
    return vendas;
}

std::optional<int> RegistroVenda::daChave(const std::filesystem::path& home, TipoRegistro tipo,
                                          std::string_view chave) {
    const std::string_view procurada = base::trim(chave);
    if (procurada.empty()) return std::nullopt;
    for (int venda : vendasComRegistro(home, tipo)) {
        const auto r = carregar(home, tipo, venda);
        if (r && base::trim(r->ler(CampoRegistro::Chave)) == procurada) return venda;
    }
    return std::nullopt;
}

RegistroVenda RegistroVenda::pendenteNovo(TipoRegistro tipo, int venda) {
    RegistroVenda r(tipo, venda);
    r.escrever(CampoRegistro::NumeroVenda, std::to_string(venda));
    r.escrever(CampoRegistro::Status, "1");
    return r;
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

Result<void, std::string> RegistroVenda::apagar(const std::filesystem::path& home) const {
    std::error_code ec;
    std::filesystem::remove(caminho(home, m_tipo, m_venda), ec);
    if (ec) return fail("Não foi possível apagar " + caminho(home, m_tipo, m_venda).string() + ": " + ec.message());
    return {};
}

} // namespace quillet::emissao
