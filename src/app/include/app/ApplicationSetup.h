#pragma once
// What the process sets up around the window: its identity on the desktop, its icon
// and Qt's own texts in Brazilian Portuguese.
#include <QIcon>
#include <QString>
#include <QStringList>

class QApplication;

namespace app {

// The name of the desktop entry, the AppStream component and the icon in the theme.
QString desktopId();

// Before the application object exists.
void prepareRuntimeDirectory();
// Before the application object exists: Qt's own event dispatcher rather than GLib's.
void chooseEventDispatcher();

// Once the application object exists: the faces the program carries, icon, desktop
// entry name and translations.
void setUpApplication(QApplication& application);

// The faces built into the program (:/fonts), made known to Qt at the first call: a face
// is carried where the system's own would not render whole, so it comes first.
QStringList carriedFontFamilies();

// The icon of every window, the same drawing the desktop entry shows.
QIcon applicationIcon();

// Loads Qt's Brazilian Portuguese translations (file dialog, standard buttons), which
// the program carries inside it; false only when one of them would not load.
bool installQtTranslations(QApplication& application);

}  // namespace app
