#include "dispatch/DeliveryNames.h"

#include <cstdio>

#include "common/DurableFile.h"
#include "common/PathText.h"

namespace dispatch {

std::string reportStamp(const std::tm& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                  t.tm_min, t.tm_sec);
    return text;
}

std::filesystem::path deliveryFile(const std::filesystem::path& folder, const std::string& name, const char* suffix) {
    return folder / common::pathFromText(common::Utf8View(name + suffix));
}

bool deliveryNameTaken(const std::filesystem::path& folder, const std::string& name) {
    for (const char* suffix : {kReportExtension, kPendentesSuffix, kJournalExtension, kNewJournalExtension,
                               kDamagedJournalExtension, kCopyExtension})
        if (common::pathTaken(deliveryFile(folder, name, suffix))) return true;
    return false;
}

std::string deliveryBase(const std::filesystem::path& file, const char* suffix) {
    const std::string name = common::pathText(file.filename()).bytes();
    const std::string ending = suffix;
    if (name.size() <= ending.size() || !name.ends_with(ending)) return std::string();
    return name.substr(0, name.size() - ending.size());
}

}  // namespace dispatch
