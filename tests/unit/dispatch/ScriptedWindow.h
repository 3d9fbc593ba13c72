#pragma once
// A WindowPort that answers from a script and keeps, in order, everything the send did to it.
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dispatch/WindowPort.h"

namespace dispatch::test {

class ScriptedWindow : public WindowPort {
public:
    std::optional<std::filesystem::path> fileAnswer;
    // Runs inside every log line, where the real window dispatches its events.
    std::function<void(const std::string&)> onLogLine;

    std::vector<std::string> log;
    std::vector<std::string> messages;
    // Log lines, "[Button1 off]"/"[Button1 on]" and "[box] text" as they happened.
    std::vector<std::string> trace;
    std::map<Control, bool> enabled{{Control::Button1, true}};
    int fileDialogs = 0;

    void logLine(const std::string& message) override {
        log.push_back(message);
        trace.push_back(message);
        if (onLogLine) onLogLine(message);
    }
    void showMessage(const std::string& text) override {
        messages.push_back(text);
        trace.push_back("[box] " + text);
    }
    bool askConfirmation(const std::string&) override { return false; }
    // The UTF-8 question: answered from the queue, Cancel when it is empty.
    std::vector<Answer> questionAnswers;
    std::vector<std::string> questions;
    Answer askYesNoCancel(const std::string& text) override {
        questions.push_back(text);
        trace.push_back("[question] " + text);
        if (questionAnswers.empty()) return Answer::Cancel;
        const Answer answer = questionAnswers.front();
        questionAnswers.erase(questionAnswers.begin());
        return answer;
    }
    // The Sim/Não question: answered from the queue, Não when it is empty.
    std::vector<bool> simNaoAnswers;
    bool askSimNao(const std::string& text) override {
        questions.push_back(text);
        trace.push_back("[question] " + text);
        if (simNaoAnswers.empty()) return false;
        const bool answer = simNaoAnswers.front();
        simNaoAnswers.erase(simNaoAnswers.begin());
        return answer;
    }
    bool stopAsked = false;
    bool stopRequested() const override { return stopAsked; }
    std::optional<std::filesystem::path> chooseFile() override {
        ++fileDialogs;
        return fileAnswer;
    }
    void setEnabled(Control control, bool on) override {
        enabled[control] = on;
        trace.push_back(std::string("[") + name(control) + (on ? " on]" : " off]"));
    }

private:
    static const char* name(Control control) {
        switch (control) {
            case Control::Button1: return "Button1";
            case Control::Button2: return "Button2";
            case Control::Button4: return "Button4";
            case Control::Button5: return "Button5";
            case Control::CheckBox1: return "CheckBox1";
            case Control::Grid: return "Grid";
        }
        return "?";
    }
};

}  // namespace dispatch::test
