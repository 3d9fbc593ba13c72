#include "app/ApplicationSetup.h"

#include <memory>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QTranslator>

#include "common/UserFolders.h"

namespace app {

QString desktopId() {
    return QStringLiteral(REMESSA_APP_ID);
}

void prepareRuntimeDirectory() {
    // Without XDG_RUNTIME_DIR (su, sudo, ssh -X) Qt warns at start, then uses this very
    // folder; naming it first keeps Qt's checks on it (owner, mode 0700) and no warning.
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) return;
    const QString name = QFile::decodeName(common::userName().c_str());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(QDir::tempPath() + QStringLiteral("/runtime-") + name));
}

void chooseEventDispatcher() {
    // Every log line serves the pending events: Qt's own dispatcher does that in about
    // half the time of GLib's main loop, which prepares and checks all its sources first.
    // A setting of the operator's own stays as it is.
    if (qEnvironmentVariableIsSet("QT_NO_GLIB")) return;
    qputenv("QT_NO_GLIB", "1");
}

QIcon applicationIcon() {
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/%1x%1/apps/%2.png").arg(size).arg(desktopId()), QSize(size, size));
    return icon;
}

bool installQtTranslations(QApplication& application) {
    // Built in, not looked up under the build machine's prefix, which a Windows program
    // does not have. Qt asks the last installed first, so our own file fills the gaps.
    for (const char* name : {"qtbase_pt_BR", "qt-extra_pt_BR"}) {
        auto translator = std::make_unique<QTranslator>();
        if (!translator->load(QStringLiteral(":/translations/%1.qm").arg(QLatin1String(name)))) return false;
        if (!QApplication::installTranslator(translator.get())) return false;
        translator.release()->setParent(&application);  // the application owns it from here
    }
    return true;
}

QStringList carriedFontFamilies() {
    // Only a build that carries a face has :/fonts (Windows'); elsewhere the system's serve.
    // Registered once, at the first call; Qt keeps them for the application's life.
    static const QStringList families = [] {
        QStringList found;
        const QDir fonts(QStringLiteral(":/fonts"));
        for (const QString& name : fonts.entryList(QDir::Files))
            found += QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFont(fonts.filePath(name)));
        return found;
    }();
    return families;
}

void setUpApplication(QApplication& application) {
    carriedFontFamilies();
    QApplication::setWindowIcon(applicationIcon());
    QGuiApplication::setDesktopFileName(desktopId());
    installQtTranslations(application);
}

}  // namespace app
