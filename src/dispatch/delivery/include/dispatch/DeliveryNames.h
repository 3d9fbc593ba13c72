#pragma once
// The files of one send in the delivery folder share one name, AAAAMMDD-HHMMSS-<batch
// file name> (-2, -3, ... when taken): its report, pendentes, journal and batch copy.
#include <ctime>
#include <filesystem>
#include <string>

namespace dispatch {

inline constexpr const char* kJournalExtension = ".jornal";
// A journal being made: only ever seen unlocked after a crash before anything went out.
inline constexpr const char* kNewJournalExtension = ".jornal.novo";
// A journal that could not be read whole, kept for whoever checks the store.
inline constexpr const char* kDamagedJournalExtension = ".jornal.danificado";
inline constexpr const char* kCopyExtension = ".remessa";
inline constexpr const char* kReportExtension = ".csv";
inline constexpr const char* kPendentesSuffix = "-pendentes.txt";

// "AAAAMMDD-HHMMSS", the start of every report's and journal's name.
std::string reportStamp(const std::tm& localTime);

// Whether any file of a send named `name` is in `folder`.
bool deliveryNameTaken(const std::filesystem::path& folder, const std::string& name);

// `name` with `suffix`, in `folder`.
std::filesystem::path deliveryFile(const std::filesystem::path& folder, const std::string& name, const char* suffix);

// The base name of a file of the delivery folder with this extension; empty when it has another.
std::string deliveryBase(const std::filesystem::path& file, const char* suffix);

}  // namespace dispatch
