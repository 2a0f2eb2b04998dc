#pragma once
// The file description of a Windows executable, read from its version resource: the first
// language and code-page pair of "\VarFileInfo\Translation", then the text
// "\StringFileInfo\<language><codepage>\FileDescription" (four lower-case hexadecimal digits
// each). The file's bytes are untrusted: every offset and length is checked, and anything that
// does not hold together yields no description.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace qkal::settings {

// Executables larger than this are not looked at for their description.
inline constexpr uintmax_t kMaxVersionFileSize = uintmax_t{4} * 1024u * 1024u * 1024u;

// The description held by the bytes of a PE file; nothing when there is none (or it is empty).
std::optional<std::u16string> FileDescriptionOf(std::span<const uint8_t> file);
// The same for a file on disk (mapped, not read whole); nothing when it cannot be read.
std::optional<std::u16string> FileDescriptionOf(const std::filesystem::path& path);

}  // namespace qkal::settings
