#pragma once
// The tool's fixed date and time formats, whatever the system's regional settings.
#include <QLocale>

namespace app {

inline constexpr char dateFormat[] = "dd/MM/yyyy";
inline constexpr char timeFormat[] = "HH:mm:ss";  // 24-hour clock

// Makes the formats and the "." decimal separator process-wide (QLocale's default).
void fixFormats();

// The language of the names the window shows (months, week days, file types):
// Brazilian Portuguese, as every text of the tool, whatever the system's settings.
QLocale namesLocale();

// While it lives, QLocale's default speaks the names' language, for Qt's own widgets
// that name things through it (the file dialog's type column); the fixed formats
// come back when it ends.
class NamesLocaleScope {
public:
    NamesLocaleScope();
    ~NamesLocaleScope();
    NamesLocaleScope(const NamesLocaleScope&) = delete;
    NamesLocaleScope& operator=(const NamesLocaleScope&) = delete;

private:
    QLocale previous_;
};

}  // namespace app
