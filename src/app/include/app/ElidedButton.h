#pragma once
// A push button whose caption, when wider than the button, is cut in the middle:
// both ends stay, the start of a path and the file name that tells files apart.
#include <QPushButton>

namespace app {

class ElidedButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;

    // The caption as painted: the whole text, or its ends around an ellipsis.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace app
