#pragma once
// "firmware.ini", shipped with the program: per chip, the ISP access password the boot loader
// expects. The passwords are data, not code, and are never printed, logged or traced.
//
//   [SN8F2288]
//   password=<8 digits>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qkal::firmware {

inline constexpr std::string_view kFirmwareSettingsFileName = "firmware.ini";

// "firmware.ini" in the data folder of the running program (base/DataFolder.h).
std::filesystem::path firmwareSettingsPath();

// The password of `chip` (a chip table name, compared without regard to case) from the file at
// `path`; nothing when the file, the section or the key is missing.
std::optional<std::string> ispPassword(const std::filesystem::path& path, std::string_view chip);

}  // namespace qkal::firmware
