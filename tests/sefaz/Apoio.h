#pragma once

// The tax-authority simulator over real TLS, a program folder that trusts its CA and sends every
// service of São Paulo (homologação) to it, and a component that signs with the test e-CNPJ.

#include "SefazSimulator.h"
#include "nfe/Apoio.h"
#include "nfe/NotasFiscais.h"
#include "sefaz/WebServices.h"
#include "support/Comando.h"
#include "support/FakeClock.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <thread>

namespace quillet::sefaz::teste {

using namespace std::chrono_literals;

// The simulator's certificates, made by gerar-pki.sh once per test program.
struct Pki {
    std::filesystem::path pasta;
    std::filesystem::path operator/(std::string_view nome) const { return pasta / nome; }
};

inline const Pki& pki() {
    static test::TempDir pasta;
    static const Pki p = [] {
        test::executarScript(QUILLET_SEFAZ_PKI, pasta.path());
        return Pki{pasta.path()};
    }();
    return p;
}

// Records what the layer reports.
class Registro final : public Observador {
public:
    void statusMudou(TStatusNFe s) override {
        std::lock_guard t(m);
        estados.push_back(s);
    }
    void aguardando(std::chrono::milliseconds p, int consulta, int maximo) override {
        std::lock_guard t(m);
        pausas.push_back(p);
        ultimaConsulta = consulta;
        maximoConsultas = maximo;
    }
    void registro(const std::string& linha) override {
        std::lock_guard t(m);
        linhas.push_back(linha);
    }
    void inicioEspera(const std::string&) override { ++esperas; }
    void passoEspera() override { ++passos; }
    void fimEspera() override { ++fins; }

    std::mutex m;
    std::vector<TStatusNFe> estados;
    std::vector<std::chrono::milliseconds> pausas;
    std::vector<std::string> linhas;
    int ultimaConsulta = 0, maximoConsultas = 0;
    std::atomic<int> esperas{0}, passos{0}, fins{0};
};

struct OpcoesAmbiente {
    int digitosProtocolo = 15;
    std::string servidor = "servidor"; // the TLS certificate the simulator serves
    int tlsMaxima = 12;                // the newest TLS version it speaks (11: an outdated server)
    // The issue time against the simulator's clock: off, since the fixtures carry fixed dates.
    bool conferirHorario = false;
    int cUF = 35; // the state the simulator plays (São Paulo)
};

// The two letters of a state's IBGE code, as the service table names it.
inline std::string siglaDaUf(int cUF) {
    static const std::pair<int, const char*> kUfs[] = {
        {12, "AC"}, {27, "AL"}, {16, "AP"}, {13, "AM"}, {29, "BA"}, {23, "CE"}, {53, "DF"}, {32, "ES"}, {52, "GO"},
        {21, "MA"}, {51, "MT"}, {50, "MS"}, {31, "MG"}, {15, "PA"}, {25, "PB"}, {41, "PR"}, {26, "PE"}, {22, "PI"},
        {33, "RJ"}, {24, "RN"}, {43, "RS"}, {11, "RO"}, {14, "RR"}, {42, "SC"}, {35, "SP"}, {28, "SE"}, {17, "TO"}};
    for (const auto& [codigo, sigla] : kUfs) {
        if (codigo == cUF) return sigla;
    }
    throw std::invalid_argument("cUF desconhecido: " + std::to_string(cUF));
}

// One simulator and one program folder, for one test.
class Ambiente {
public:
    explicit Ambiente(OpcoesAmbiente o = {}) {
        sefazsim::OpcoesSefazSim s;
        s.certificado = pki() / (o.servidor + ".pem");
        s.chave = pki() / (o.servidor + ".key");
        s.caClientes = nfe::teste::certificados().ca();
        s.assinaturaCertificado = pki() / "assinatura.pem";
        s.assinaturaChave = pki() / "assinatura.key";
        s.schemas = QUILLET_SCHEMAS;
        s.autorizados = dir / "sefaz-autorizados";
        s.digitosProtocolo = o.digitosProtocolo;
        s.tlsMaxima = o.tlsMaxima;
        s.conferirHorario = o.conferirHorario;
        s.cUF = o.cUF;
        sim = std::make_unique<sefazsim::SefazSimulator>(s);
        sim->start();
        test::writeFile(home() / "Certificados/confiaveis/sefaz-teste.pem", test::readFile(pki() / "ca.pem"));
        test::writeFile(home() / "NFeServicos.ini", sim->servicosIni());
    }

    [[nodiscard]] std::filesystem::path home() const { return dir / "home"; }

    // A component of `modelo` signing with `pfx`, saving into home/Notas, and its web services.
    void configurar(nfe::TNFeComponent& c, TConfiguracoesWebServices& ws, int modelo,
                    const std::filesystem::path& pfx = {}) const {
        nfe::teste::configurar(c, modelo, home() / "Notas", pfx);
        c.Configuracoes.EnderecosNFCe = enderecosNFCe(home());
        c.Relogio = &relogio;
        ws.UF = siglaDaUf(sim->opcoes().cUF);
        ws.PastaPrograma = home();
        ws.TimeOut = 10000;
        ws.AguardarConsultaRet = 500;
        ws.IntervaloTentativas = 1000;
        ws.Tentativas = 3;
        ws.PathEvento = home() / "Eventos";
    }

    test::TempDir dir;
    mutable test::FakeClock relogio;
    std::unique_ptr<sefazsim::SefazSimulator> sim;
};

inline constexpr const char* kPrimeiroItemHomologacao =
    "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";
inline constexpr const char* kDestinatarioHomologacao = "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";

// A fixture of the document layer as the authority takes it in homologação: the NFC-e's first item
// and the customer named with the texts it requires there, and the NF-e's interstate ICMS at the
// rate of its goods from São Paulo to Pernambuco (7 %), its total following.
inline void comoAutoridadeAceita(nfe::TNFe& n) {
    if (n.Ide.modelo == 65 && !n.Det.empty()) n.Det.front().Prod.xProd = kPrimeiroItemHomologacao;
    if (!n.Dest.xNome.empty()) n.Dest.xNome = kDestinatarioHomologacao;
    if (n.Ide.idDest != 2) return;
    base::Money vICMS;
    for (nfe::TDetCollectionItem& d : n.Det) {
        nfe::TImposto& imp = d.Imposto;
        if (imp.ICMS.pICMS != base::Money()) {
            imp.ICMS.pICMS = nfe::teste::dinheiro(7);
            imp.ICMS.vICMS = base::Money::fromRaw(imp.ICMS.vBC.raw() * 7 / 100);
        }
        vICMS += imp.ICMS.vICMS;
    }
    n.Total.ICMSTot.vICMS = vICMS;
}

// A signed NFC-e (or NF-e) of number `nNF` from the document layer, as its XML: the fixture as the
// authority takes it, then `ajuste`.
inline std::string assinada(nfe::TNFeComponent& c, int nNF, int cNF = 0,
                            const std::function<void(nfe::TNFe&)>& ajuste = {}) {
    c.NotasFiscais.Clear();
    nfe::NotaFiscal& n = c.NotasFiscais.Add();
    if (c.Configuracoes.ModeloDF == 65) {
        nfe::teste::preencherNFCe(n.NFe);
    } else {
        nfe::teste::preencherNFe(n.NFe);
    }
    comoAutoridadeAceita(n.NFe);
    if (ajuste) ajuste(n.NFe);
    n.NFe.Ide.nNF = nNF;
    n.NFe.Ide.cNF = cNF != 0 ? cNF : (c.Configuracoes.ModeloDF == 65 ? nNF + 40000000 : 0);
    if (auto r = n.Assinar(); !r) throw std::runtime_error(r.error());
    if (auto r = n.Validar(); !r) throw std::runtime_error(r.error());
    const std::string xml = n.XMLAssinado;
    c.NotasFiscais.Clear();
    return xml;
}

} // namespace quillet::sefaz::teste
