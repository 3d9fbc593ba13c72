#pragma once
// Counts the display lines of a word-wrapping log view as the view lays them out.
// Only lines appended since the last count are laid out; everything is counted
// again only after the view's width changed or text was taken away.
#include <QObject>

class QPlainTextEdit;
class QTextBlock;

namespace app {

class LogLineCounter : public QObject {
public:
    explicit LogLineCounter(QPlainTextEdit& view);

    int count();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int linesOf(const QTextBlock& block) const;
    void recount();

    QPlainTextEdit& view_;
    bool widthChanged_ = true;
    int lines_ = 0;
    int countedBlocks_ = 0;  // blocks [0, countedBlocks_) are in lines_
};

}  // namespace app
