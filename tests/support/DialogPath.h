#pragma once
// A name as a scripted file dialog gives it, as the file system spells it: the
// form keeps what the dialog chose as a path, and tests compare paths.
#include <filesystem>

#include <QFile>
#include <QString>

namespace testing_support {

inline std::filesystem::path dialogPath(const QString& name) {
    return std::filesystem::path(QFile::encodeName(name).toStdString());
}

}  // namespace testing_support
