#pragma once
// A SendPort that answers from a script and keeps, in order, everything the send did to it.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dispatch/SchedulePort.h"

namespace dispatch::test {

class ScriptedWindow : public SchedulePort {
public:
    std::optional<std::filesystem::path> fileAnswer;
    // Runs inside every log line, where the real window dispatches its events.
    std::function<void(const std::string&)> onLogLine;

    std::vector<std::string> log;
    std::vector<std::string> messages;
    std::vector<std::string> errors;  // the error boxes of the tool's own notices
    // Log lines, "[Button1 off]"/"[Button1 on]" and "[box] text" as they happened.
    std::vector<std::string> trace;
    // The start control of the send this port drives, as the window names it.
    std::string startButton = "Button1";
    bool sendAvailable = true;
    int fileDialogs = 0;

    void logLine(common::Cp1252View message) override {
        log.emplace_back(message.bytes());
        trace.push_back(log.back());
        if (onLogLine) onLogLine(log.back());
    }
    void showMessage(common::Cp1252View text) override {
        messages.emplace_back(text.bytes());
        trace.push_back("[box] " + messages.back());
    }
    void showError(common::Cp1252View text) override {
        errors.emplace_back(text.bytes());
        trace.push_back("[error box] " + errors.back());
    }
    // The UTF-8 question: answered from the queue, Cancel when it is empty.
    std::vector<Answer> questionAnswers;
    std::vector<std::string> questions;
    Answer askYesNoCancel(common::Cp1252View text) override {
        questions.emplace_back(text.bytes());
        trace.push_back("[question] " + questions.back());
        if (questionAnswers.empty()) return Answer::Cancel;
        const Answer answer = questionAnswers.front();
        questionAnswers.erase(questionAnswers.begin());
        return answer;
    }
    // The Sim/Não question: answered from the queue, Não when it is empty.
    std::vector<bool> simNaoAnswers;
    bool askSimNao(common::Cp1252View text) override {
        questions.emplace_back(text.bytes());
        trace.push_back("[question] " + questions.back());
        if (simNaoAnswers.empty()) return false;
        const bool answer = simNaoAnswers.front();
        simNaoAnswers.erase(simNaoAnswers.begin());
        return answer;
    }
    // The scheduled mode's captions: "[file] ..." and "[count] ...", in order.
    std::vector<std::string> captions;
    void showChosenFile(common::Cp1252View caption) override {
        captions.push_back("[file] " + std::string(caption.bytes()));
    }
    void showScheduleCount(common::Cp1252View caption) override {
        captions.push_back("[count] " + std::string(caption.bytes()));
    }
    bool confirmation = false;
    bool askConfirmation(common::Cp1252View) override { return confirmation; }
    // Every progress call, in order.
    std::vector<std::int64_t> progress;
    void progressed(std::int64_t recipients) override { progress.push_back(recipients); }
    bool stopAsked = false;
    bool stopRequested() const override { return stopAsked; }
    std::optional<std::filesystem::path> chooseFile() override {
        ++fileDialogs;
        return fileAnswer;
    }
    void setSendAvailable(bool on) override {
        sendAvailable = on;
        trace.push_back("[" + startButton + (on ? " on]" : " off]"));
    }
};

}  // namespace dispatch::test
