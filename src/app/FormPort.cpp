#include "app/FormPort.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QPushButton>

#include "app/Cp1252Text.h"
#include "app/TForm1.h"
#include "common/Interruption.h"
#include "schedule/ScheduleGrid.h"

namespace app {

void FormPort::logLine(const std::string& message)
{
    QString line = form_.logLineStart(static_cast<qsizetype>(message.size()));
    appendCp1252(line, message);
    form_.appendLogLine(std::move(line));
}

void FormPort::showMessage(const std::string& text)
{
    form_.messageBox(fromCp1252(text));
}

bool FormPort::askConfirmation(const std::string& text)
{
    return form_.confirmationBox(fromCp1252(text));
}

dispatch::Answer FormPort::askYesNoCancel(const std::string& text)
{
    return form_.questionBox(fromCp1252(text));
}

bool FormPort::askSimNao(const std::string& text)
{
    return form_.simNaoBox(fromCp1252(text));
}

bool FormPort::stopRequested() const
{
    return common::stopRequested();
}

std::optional<std::filesystem::path> FormPort::chooseFile()
{
    return form_.openDialog();
}

void FormPort::setEnabled(dispatch::Control control, bool enabled)
{
    if (QWidget* widget = form_.controlWidget(control))
        widget->setEnabled(enabled);
}

std::string FormPort::button2Caption() const
{
    return toCp1252(form_.Button2->text());
}

void FormPort::setButton2Caption(const std::string& caption)
{
    form_.Button2->setText(fromCp1252(caption));
}

void FormPort::setGroupBoxCaption(const std::string& caption)
{
    form_.GroupBox1->setTitle(fromCp1252(caption));
}

void FormPort::processEvents()
{
    QCoreApplication::processEvents();
}

std::int32_t FormPort::qtdDestinos() const
{
    return form_.qtd_destinos;
}

void FormPort::setQtdDestinos(std::int32_t count)
{
    form_.qtd_destinos = count;
}

std::filesystem::path FormPort::arqProgramado() const
{
    return form_.arq_programado;
}

void FormPort::setArqProgramado(const std::filesystem::path& path)
{
    form_.arq_programado = path;
}

std::optional<dispatch::FileFingerprint> FormPort::arqFingerprint() const
{
    return form_.arqFingerprint_;
}

void FormPort::setArqFingerprint(const std::optional<dispatch::FileFingerprint>& fingerprint)
{
    form_.arqFingerprint_ = fingerprint;
}

dispatch::TextConversion FormPort::arqProgramadoConversion() const
{
    return form_.arqConversion_;
}

void FormPort::setArqProgramadoConversion(dispatch::TextConversion conversion)
{
    form_.arqConversion_ = conversion;
}

void FormPort::commitGridEdit()
{
    form_.dxDBGrid1->commitEdit();
}

void FormPort::suspendGridUpdates()
{
    form_.dxDBGrid1->suspendUpdates();
}

void FormPort::resumeGridUpdates()
{
    form_.dxDBGrid1->resumeUpdates();
}

}  // namespace app
