#pragma once
// Dialogs for tests: answers are queued before the handler runs, and every box
// is recorded with its title and text. Nothing waits for a user.
#include <deque>
#include <functional>
#include <vector>

#include "app/Dialogs.h"

namespace app {

class ScriptedDialogs : public Dialogs {
public:
    enum class Kind { Message, Confirmation, Question, Error, File };
    // How a test answers the Sim/Não/Cancelar box: a button, or a key as an operator would.
    enum class QuestionKey { Sim, Nao, Cancelar, Enter, Escape, CloseButton };
    struct Box {
        Kind kind;
        QString title;             // empty for the file dialog
        QString text;              // empty for the file dialog
        bool afterClose;           // opened after the window's close was accepted
        QString startFolder = {};  // the file dialog's, as the real one would open in it
    };

    void queueConfirmation(bool yes) { confirmations_.push_back(yes); }
    void queueQuestion(QuestionKey key) { questions_.push_back(key); }
    void queueFile(const QString& path) { files_.push_back(QueuedFile{false, path}); }
    void queueFileCancel() { files_.push_back(QueuedFile{true, QString()}); }

    // Runs while a box is "open", so a test can look at the window at that moment; a
    // dismissOpen() from there closes that box as the real one closes: No, Cancelar, cancelled.
    void setWhileOpen(std::function<void(const Box&)> callback) { whileOpen_ = std::move(callback); }

    const std::vector<Box>& shown() const { return shown_; }
    std::vector<Box> shownOf(Kind kind) const;
    // Confirmations, questions and file choices asked for with nothing queued (answered No / cancelled).
    int unanswered() const { return unanswered_; }
    bool allAnswersUsed() const { return confirmations_.empty() && questions_.empty() && files_.empty(); }
    void clear();

    void message(QWidget* parent, const QString& title, const QString& text) override;
    bool confirm(QWidget* parent, const QString& text) override;
    dispatch::Answer yesNoCancel(QWidget* parent, const QString& title, const QString& text) override;
    // Answered from the same queue as the Sim/Não/Cancelar box: only Sim says yes.
    bool simNao(QWidget* parent, const QString& title, const QString& text) override;
    void error(QWidget* parent, const QString& title, const QString& text) override;

    // What the real box answers to each key: Enter takes the default, Escape and
    // the close button take Cancelar.
    static dispatch::Answer answerOf(QuestionKey key);
    std::optional<QString> chooseFile(QWidget* parent) override;
    void dismissOpen() override;

private:
    struct QueuedFile {
        bool cancelled;
        QString path;
    };
    // Records the box and runs the callback; true when the box was dismissed meanwhile.
    bool record(Kind kind, const QString& title, const QString& text);

    std::deque<bool> confirmations_;
    std::deque<QuestionKey> questions_;
    std::deque<QueuedFile> files_;
    std::vector<Box> shown_;
    std::function<void(const Box&)> whileOpen_;
    int unanswered_ = 0;
    int open_ = 0;            // boxes inside their callback
    bool dismissed_ = false;  // the innermost one was dismissed
};

}  // namespace app
