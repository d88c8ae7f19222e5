/*
 * Runs an IntegradorSimulator for the length of a test and gives the test a synchronous way to use
 * it. enviar drops a file, waits for the handled count to reach the number sent so far and returns
 * the newest record, so requests must go one at a time and through enviar.
 */
#pragma once

// A simulator on two temporary folders, and how the tests talk to it.

#include "IntegradorSimulator.h"
#include "Pedidos.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace quillet::sim::teste {

using namespace std::chrono_literals;

// Fourteen digits, such as 20260305140709 for 5 March 2026, 14:07:09; the date must be one that
// decodes.
inline std::string carimboDe(base::DateTime quando) {
    const auto p = quando.decode().value();
    char t[32];
    std::snprintf(t, sizeof t, "%04d%02d%02d%02d%02d%02d", p.year, p.month, p.day, p.hour, p.minute, p.second);
    return t;
}

class IntegradorSim : public ::testing::Test {
protected:
    void SetUp() override {
        IntegradorSimOptions o;
        o.input = m_dir / "Input";
        o.output = m_dir / "Output";
        o.mfe.primeiroNCFe = 41;
        m_sim = std::make_unique<IntegradorSimulator>(o);
        m_sim->start();
    }

    // Drops a request and waits for the simulator to handle it.
    RecordedRequest enviar(const std::string& nome, const std::string& bytes) {
        depositar(m_dir / "Input", nome, bytes);
        // This check does not stop the test: after a timeout the record returned is an earlier
        // one, or an empty one if there is none.
        EXPECT_TRUE(m_sim->waitHandled(++m_enviados, 5s)) << nome;
        const auto todos = m_sim->requests();
        return todos.empty() ? RecordedRequest{} : todos.back();
    }

    static std::string resposta(const RecordedRequest& r) { return test::readFile(r.responseFile); }
    static std::string retorno(const RecordedRequest& r) { return textoEm(resposta(r), {"Resposta", "retorno"}); }

    // A cash sale answered with 06000, its coupon read back.
    cfe::TCFe vender(const std::string& sessao) {
        const auto r = enviar("EnviarVenda1234.xml", pedidoVenda("1234", sessao, dadosVenda()));
        const auto f = campos(retorno(r));
        EXPECT_EQ(f.size(), 12u);
        EXPECT_EQ(f.at(1), "06000");
        cfe::TCFe cupom;
        cupom.setXMLString(deBase64(f.at(6)));
        return cupom;
    }

    // Declared before m_sim, so the simulator is destroyed while its folders' owner still exists.
    test::TempDir m_dir;
    std::unique_ptr<IntegradorSimulator> m_sim;
    std::size_t m_enviados = 0;
};

} // namespace quillet::sim::teste
