#pragma once

#include "engine/UiPort.h"
#include "sale/SaleTables.h"

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace quillet::test {

// A UiPort that records what the engine shows and answers questions from a script.
class ScriptedUi final : public engine::UiPort {
public:
    void messageBox(const std::string& text) override { add(messageBoxes, text); }
    void errorBox(const std::string& text) override { add(errorBoxes, text); }
    void avisoBox(const std::string& text, const std::string& title, engine::Icone) override {
        add(avisos, title + ": " + text);
    }
    engine::Resposta question(const std::string& text, const std::string& title, bool) override {
        std::lock_guard lock(m);
        questions.push_back(title + ": " + text);
        if (answers.empty()) return engine::Resposta::Cancela;
        const auto a = answers.front();
        answers.pop_front();
        return a;
    }
    std::optional<std::string> textInput(const std::string& title, const std::string& prompt) override {
        std::lock_guard lock(m);
        prompts.push_back(title + ": " + prompt);
        if (inputs.empty()) return std::nullopt;
        auto input = inputs.front();
        inputs.pop_front();
        return input;
    }
    std::optional<std::filesystem::path> chooseFile(const engine::FileChoice& choice) override {
        std::lock_guard lock(m);
        choices.push_back(choice);
        return chosenFile;
    }
    void showStatus(const std::string& text) override { add(statuses, text); }
    void hideStatus() override {
        std::lock_guard lock(m);
        ++statusHidden;
    }
    void showWait(const std::string& text) override {
        add(waits, text);
        if (aoEsperar) aoEsperar(text);
    }
    void stepWait() override {}
    void hideWait() override {}
    void logPane(const std::vector<std::string>& lines) override {
        std::lock_guard lock(m);
        pane = lines;
    }
    void event(const std::string& text) override { add(events, text); }
    void showMainWindow() override {
        std::lock_guard lock(m);
        ++windowShown;
    }
    void pollingChanged(bool active) override {
        std::lock_guard lock(m);
        caption = active ? "Desativar" : "Ativar";
    }
    void housekeeping(bool active) override {
        std::lock_guard lock(m);
        lastHousekeeping = active;
        ++housekeepingTicks;
    }
    void saleChanged(const sale::SaleTables& snapshot) override {
        std::lock_guard lock(m);
        lastSnapshotItems = snapshot.rxItens.size();
    }

    std::mutex m;
    // Called as each wait for the Integrador begins, its request already written: what a test
    // makes happen while the till waits.
    std::function<void(const std::string&)> aoEsperar;
    std::deque<engine::Resposta> answers;
    std::deque<std::optional<std::string>> inputs;
    std::optional<std::filesystem::path> chosenFile;
    std::vector<engine::FileChoice> choices;
    std::vector<std::string> prompts;
    std::vector<std::string> messageBoxes, errorBoxes, avisos, waits, questions, statuses, events, pane;
    std::string caption;
    int windowShown = 0;
    int statusHidden = 0;
    int housekeepingTicks = 0;
    bool lastHousekeeping = false;
    std::size_t lastSnapshotItems = 0;

private:
    void add(std::vector<std::string>& list, const std::string& text) {
        std::lock_guard lock(m);
        list.push_back(text);
    }
};

} // namespace quillet::test
