#include "host/ProfileSwitcher.h"

#include <algorithm>

#include "base/Utf.h"

namespace qkal::host {

std::u16string ExecutableFileName(std::string_view executablePath) {
  const size_t slash = executablePath.rfind('/');
  return toUtf16(slash == std::string_view::npos ? executablePath : executablePath.substr(slash + 1));
}

bool EntryNamesFile(std::u16string_view entryPath, std::u16string_view fileName) {
  if (fileName.empty() || entryPath.size() < fileName.size() || !entryPath.ends_with(fileName)) return false;
  if (entryPath.size() == fileName.size()) return true;
  const char16_t before = entryPath[entryPath.size() - fileName.size() - 1];
  return before == u'/' || before == u'\\';
}

std::optional<int> MatchingProfile(std::u16string_view fileName, const settings::AppEntries& apps,
                                   const device::DeviceSettings& model) {
  if (fileName.empty()) return std::nullopt;
  const int count = std::min({model.profileCount, device::kMaxProfiles, settings::kAppEntryCount});
  for (int p = 0; p < count; ++p) {
    const auto& entry = apps[static_cast<size_t>(p)];
    if (model.profiles[static_cast<size_t>(p)].profileSkip != 0 || entry.enabled != 1) continue;
    if (EntryNamesFile(entry.path, fileName)) return p;
  }
  return std::nullopt;
}

std::optional<int> ProfileSwitcher::check(const settings::AppEntries& apps, const device::DeviceSettings& model) {
  const platform::WindowId window = foreground_.activeWindow();
  if (window == 0 || window == last_) return std::nullopt;
  last_ = window;
  const std::optional<std::string> executable = foreground_.executablePath(window);
  if (!executable) return std::nullopt;
  const std::optional<int> p = MatchingProfile(ExecutableFileName(*executable), apps, model);
  if (!p || *p == model.currentProfile) return std::nullopt;
  return p;
}

}  // namespace qkal::host
