#pragma once
// A group box drawn as a Windows form draws one: an etched frame whose top line runs
// through the middle of the caption, the caption breaking it near the left corner.
#include <QGroupBox>

namespace app {

class EtchedGroupBox : public QGroupBox {
    Q_OBJECT
public:
    using QGroupBox::QGroupBox;

    // Where the caption sits, in the box's own coordinates.
    QRect captionRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace app
