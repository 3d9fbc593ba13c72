#include "app/ScriptedDialogs.h"

namespace app {

std::vector<ScriptedDialogs::Box> ScriptedDialogs::shownOf(Kind kind) const {
    std::vector<Box> result;
    for (const Box& box : shown_)
        if (box.kind == kind) result.push_back(box);
    return result;
}

// Leaves the whileOpen_ hook and the accepted-close flag as they are, so a close accepted earlier
// still governs later boxes.
void ScriptedDialogs::clear() {
    confirmations_.clear();
    questions_.clear();
    files_.clear();
    shown_.clear();
    unanswered_ = 0;
}

bool ScriptedDialogs::record(Kind kind, const QString& title, const QString& text) {
    shown_.push_back(Box{kind, title, text, closeAccepted()});
    dismissed_ = false;
    if (whileOpen_) {
        ++open_;
        const Box box = shown_.back();
        whileOpen_(box);
        --open_;
    }
    const bool dismissed = dismissed_;
    dismissed_ = false;
    return dismissed;
}

void ScriptedDialogs::dismissOpen() {
    if (open_ > 0) dismissed_ = true;
}

void ScriptedDialogs::message(QWidget*, const QString& title, const QString& text) {
    record(Kind::Message, title, text);
}

bool ScriptedDialogs::confirm(QWidget*, const QString& text) {
    // After an accepted close the real dialogs ask nothing: no box, and No.
    if (closeAccepted()) return false;
    if (record(Kind::Confirmation, QStringLiteral("Information"), text)) return false;
    if (confirmations_.empty()) {
        ++unanswered_;
        return false;
    }
    const bool yes = confirmations_.front();
    confirmations_.pop_front();
    return yes;
}

dispatch::Answer ScriptedDialogs::answerOf(QuestionKey key) {
    switch (key) {
        case QuestionKey::Sim:
        case QuestionKey::Enter: return dispatch::Answer::Yes;
        case QuestionKey::Nao: return dispatch::Answer::No;
        case QuestionKey::Cancelar:
        case QuestionKey::Escape:
        case QuestionKey::CloseButton: return dispatch::Answer::Cancel;
    }
    return dispatch::Answer::Cancel;
}

dispatch::Answer ScriptedDialogs::yesNoCancel(QWidget*, const QString& title, const QString& text) {
    if (record(Kind::Question, title, text) || closeAccepted()) return dispatch::Answer::Cancel;
    if (questions_.empty()) {
        ++unanswered_;
        return dispatch::Answer::Cancel;
    }
    const QuestionKey key = questions_.front();
    questions_.pop_front();
    return answerOf(key);
}

bool ScriptedDialogs::simNao(QWidget*, const QString& title, const QString& text) {
    if (record(Kind::Question, title, text) || closeAccepted()) return false;
    if (questions_.empty()) {
        ++unanswered_;
        return false;
    }
    const QuestionKey key = questions_.front();
    questions_.pop_front();
    // Enter takes the default, Não; Escape and the close button answer Não too.
    return key == QuestionKey::Sim;
}

void ScriptedDialogs::error(QWidget*, const QString& title, const QString& text) {
    record(Kind::Error, title, text);
}

std::optional<QString> ScriptedDialogs::chooseFile(QWidget*) {
    if (closeAccepted()) return std::nullopt;
    const bool dismissed = record(Kind::File, QString(), QString());
    shown_.back().startFolder = startFolder();
    if (dismissed) return std::nullopt;
    if (files_.empty()) {
        ++unanswered_;
        return std::nullopt;
    }
    const QueuedFile answer = files_.front();
    files_.pop_front();
    if (answer.cancelled) return std::nullopt;
    return answer.path;
}

}  // namespace app
