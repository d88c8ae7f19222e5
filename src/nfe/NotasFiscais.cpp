#include "nfe/NotasFiscais.h"

#include "base/FileIO.h"
#include "nfe/NFeR.h"
#include "nfe/Textos.h"
#include "xml/Erros.h"
#include "xml/TextoXML.h"

namespace quillet::nfe {

NotaFiscal& TNotasFiscais::Add() {
    auto nota = std::make_unique<NotaFiscal>(m_componente);
    const TConfiguracoesNFe& c = m_componente.Configuracoes;
    TNFe& nfe = nota->NFe;
    nfe.Ide.modelo = c.ModeloDF;
    nfe.infNFe.versao = c.VersaoDF;
    nfe.Ide.tpAmb = c.Ambiente;
    nfe.Ide.tpEmis = c.FormaEmissao;
    nfe.Ide.tpImp = c.tpImp;
    nfe.Ide.tpNF = 1;
    nfe.Emit.EnderEmit.cPais = 1058;
    nfe.Emit.EnderEmit.xPais = "BRASIL";
    nfe.Dest.EnderDest.cPais = 1058;
    nfe.Dest.EnderDest.xPais = "BRASIL";
    m_itens.push_back(std::move(nota));
    return *m_itens.back();
}

void TNotasFiscais::GerarNFe() {
    for (auto& n : m_itens)
        n->GerarXML();
}

Result<void, std::string> TNotasFiscais::Assinar() {
    for (auto& n : m_itens) {
        if (auto r = n->Assinar(); !r) return r;
    }
    return {};
}

Result<void, std::string> TNotasFiscais::Validar() {
    for (auto& n : m_itens) {
        if (auto r = n->Validar(); !r) return r;
    }
    return {};
}

Result<bool, std::string> TNotasFiscais::LoadFromFile(const std::filesystem::path& arquivo) {
    std::string bytes;
    try {
        bytes = base::readFileBytes(arquivo);
    } catch (const base::FileError& e) {
        return fail(std::string(e.what()));
    }
    const std::size_t antes = m_itens.size();
    auto r = LoadFromString(bytes);
    for (std::size_t i = antes; i < m_itens.size(); ++i)
        m_itens[i]->NomeArq = arquivo.string();
    return r;
}

std::vector<std::string_view> separarDocumentos(std::string_view texto) {
    auto vazio = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::vector<std::string_view> pecas;
    while (!texto.empty()) {
        std::size_t fim = std::string_view::npos;
        for (const std::string_view marca : {"</nfeProc>", "</procNFe>", "</NFe>"}) {
            const std::size_t p = texto.find(marca);
            if (p != std::string_view::npos) {
                fim = p + marca.size();
                break;
            }
        }
        std::string_view peca = texto.substr(0, fim);
        texto = fim == std::string_view::npos ? std::string_view() : texto.substr(fim);
        while (!peca.empty() && vazio(peca.front()))
            peca.remove_prefix(1);
        while (!peca.empty() && vazio(peca.back()))
            peca.remove_suffix(1);
        if (!peca.empty()) pecas.push_back(peca);
    }
    return pecas;
}

Result<bool, std::string> TNotasFiscais::LoadFromString(std::string_view texto) {
    // Every piece is read before any is appended: a bad one leaves the list as it was.
    std::vector<std::unique_ptr<NotaFiscal>> lidas;
    for (const std::string_view peca : separarDocumentos(texto)) {
        if (peca.find("<infNFe") == std::string_view::npos) continue;
        auto nota = std::make_unique<NotaFiscal>(m_componente);
        try {
            TNFeR leitor(nota->NFe);
            (void)leitor.lerXml(peca);
        } catch (const xml::Error& e) {
            return fail(std::string(e.what()));
        }
        nota->XMLOriginal = std::string(peca);
        if (xml::buscarSemCaixa(nota->XMLOriginal, "<signature") != std::string::npos)
            nota->XMLAssinado = nota->XMLOriginal;
        lidas.push_back(std::move(nota));
    }
    for (auto& nota : lidas)
        m_itens.push_back(std::move(nota));
    return !m_itens.empty();
}

Result<const Certificado*, std::string> TDocSecurity::certificado() {
    if (!m_certificado) {
        const TConfiguracoesNFe& c = m_componente.Configuracoes;
        if (c.ArquivoPFX.empty()) return fail(std::string(textos::kSemCertificado));
        auto carregado = Certificado::carregarPfx(c.ArquivoPFX, c.Senha);
        if (!carregado) return fail(carregado.error());
        m_certificado = std::move(*carregado);
    }
    return &*m_certificado;
}

} // namespace quillet::nfe
