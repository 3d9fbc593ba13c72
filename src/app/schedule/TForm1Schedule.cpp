// Form1's scheduled mode: the handlers of Button2, Button4 and Button5, and the
// captions, file and grid that the scheduled classes reach through SchedulePort.
#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QPushButton>

#include "app/Cp1252Text.h"
#include "app/TForm1.h"
#include "dispatch/SchedulePreparation.h"
#include "dispatch/ScheduledSend.h"
#include "schedule/ScheduleGrid.h"

namespace app {

// Button2, Button4 and Button5 ignore a click served inside a running send.
void TForm1::Button2Click()
{
    if (sendRunning_)
        return;
    dispatch::SchedulePreparation(*this, tmp).Button2Click();
}

void TForm1::Button4Click()
{
    if (sendRunning_)
        return;
    dispatch::SchedulePreparation(*this, tmp).Button4Click();
}

void TForm1::Button5Click()
{
    runSend([this] {
        dispatch::ScheduledSend send(db, *this, tmp, dados, [this] { return apiCredentials(); });
        send.Button5Click();
    });
}

std::string TForm1::button2Caption() const
{
    return toCp1252(Button2->text());
}

void TForm1::setButton2Caption(const std::string& caption)
{
    Button2->setText(fromCp1252(caption));
}

void TForm1::setGroupBoxCaption(const std::string& caption)
{
    GroupBox1->setTitle(fromCp1252(caption));
}

void TForm1::processEvents()
{
    QCoreApplication::processEvents();
}

std::int32_t TForm1::qtdDestinosValue() const
{
    return qtd_destinos;
}

void TForm1::setQtdDestinosValue(std::int32_t count)
{
    qtd_destinos = count;
}

std::filesystem::path TForm1::arqProgramadoPath() const
{
    return std::filesystem::path(QFile::encodeName(arq_programado).toStdString());
}

void TForm1::setArqProgramadoPath(const std::filesystem::path& path)
{
    arq_programado = QFile::decodeName(QByteArray::fromStdString(path.string()));
}

void TForm1::commitGridEdit()
{
    dxDBGrid1->commitEdit();
}

void TForm1::suspendGridUpdates()
{
    dxDBGrid1->suspendUpdates();
}

void TForm1::resumeGridUpdates()
{
    dxDBGrid1->resumeUpdates();
}

}  // namespace app
