#include <QApplication>

#include "app/QtDialogs.h"
#include "app/TForm1.h"

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    app::QtDialogs dialogs;
    app::TForm1 form(dialogs);
    form.show();
    return application.exec();
}
