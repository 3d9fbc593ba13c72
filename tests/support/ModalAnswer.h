#pragma once
// Answers a real modal dialog from inside the event loop it runs: `answer` gets the
// dialog as soon as one is open, and answered() says whether one ever was.
#include <functional>
#include <utility>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

namespace testing_support {

class ModalAnswer {
public:
    // What happens to the dialog once `answer` has run: left to `answer`, or rejected.
    enum class Then { Leave, Reject };

    explicit ModalAnswer(std::function<void(QWidget*)> answer, Then then = Then::Leave)
        : answer_(std::move(answer)), then_(then) {
        poll();
    }
    // Polls through timers that capture this: neither copied nor moved.
    ModalAnswer(const ModalAnswer&) = delete;
    ModalAnswer& operator=(const ModalAnswer&) = delete;

    bool answered() const { return answered_; }

private:
    void poll() {
        QTimer::singleShot(10, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                answered_ = true;
                answer_(modal);
                if (auto* dialog = qobject_cast<QDialog*>(modal); dialog && then_ == Then::Reject) dialog->reject();
            } else if (++polls_ < 500) {
                poll();
            }
        });
    }

    std::function<void(QWidget*)> answer_;
    Then then_;
    bool answered_ = false;
    int polls_ = 0;
};

}  // namespace testing_support
