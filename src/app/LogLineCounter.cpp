#include "app/LogLineCounter.h"

#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace app {

LogLineCounter::LogLineCounter(QPlainTextEdit& view) : QObject(&view), view_(view)
{
    // The view lays its text out again at the viewport's width when that changes.
    view_.viewport()->installEventFilter(this);
}

bool LogLineCounter::eventFilter(QObject*, QEvent* event)
{
    if (event->type() == QEvent::Resize) {
        const auto* resize = static_cast<QResizeEvent*>(event);
        if (resize->size().width() != resize->oldSize().width())
            widthChanged_ = true;
    }
    return false;
}

int LogLineCounter::linesOf(const QTextBlock& block) const
{
    // QPlainTextEdit always lays its document out with this layout.
    static_cast<QPlainTextDocumentLayout*>(view_.document()->documentLayout())->ensureBlockLayout(block);
    return block.layout()->lineCount();
}

void LogLineCounter::recount()
{
    lines_ = 0;
    for (QTextBlock block = view_.document()->firstBlock(); block.isValid(); block = block.next())
        lines_ += linesOf(block);
}

int LogLineCounter::count()
{
    const QTextDocument& document = *view_.document();
    // An empty view has one empty block, which is no line of the log.
    if (document.isEmpty()) {
        lines_ = 0;
        countedBlocks_ = 0;
    } else if (widthChanged_ || document.blockCount() < countedBlocks_) {
        recount();
        countedBlocks_ = document.blockCount();
    } else {
        for (QTextBlock block = document.findBlockByNumber(countedBlocks_); block.isValid(); block = block.next())
            lines_ += linesOf(block);
        countedBlocks_ = document.blockCount();
    }
    widthChanged_ = false;
    return lines_;
}

}  // namespace app
