#pragma once
#include <string>
#include <string_view>

#include <QString>

namespace app {

// The text of the default error box: the message, with a full stop appended when
// it is not empty and its last byte sorts after "." (so "!", ")", "." and a blank
// get none). Exception messages are Windows-1252 bytes.
std::string errorBoxText(std::string_view message);

// The application title before the window retitles itself: the executable's file
// name without folder, cut at its first ".", every letter after the first lower-cased.
QString defaultApplicationTitle(const QString& executablePath);

}  // namespace app
