#pragma once
// One real Form1 with scripted boxes, and lookups of its controls by name.
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include "app/ScriptedDialogs.h"
#include "app/TForm1.h"

struct WindowFixture {
    // Each window starts without remembered state, and what it saves is thrown away.
    QTemporaryDir configHome;
    bool configHomeSet = qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome.path()));
    app::ScriptedDialogs dialogs;
    app::TForm1 form{dialogs};

    template <typename Widget = QWidget>
    Widget* child(const char* name) {
        auto* widget = form.findChild<Widget*>(QLatin1String(name));
        if (!widget) qFatal("Form1 has no control %s of the expected kind", name);
        return widget;
    }

    bool showAndActivate() {
        form.show();
        form.activateWindow();
        return QTest::qWaitForWindowActive(&form);
    }
};
