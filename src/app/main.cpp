#include <QApplication>

#include "app/ProcessHardening.h"
#include "app/QtDialogs.h"
#include "app/TForm1.h"

int main(int argc, char* argv[])
{
    app::hardenProcess();
    QApplication application(argc, argv);
    app::QtDialogs dialogs;
    app::TForm1 form(dialogs);
    form.show();
    return application.exec();
}
