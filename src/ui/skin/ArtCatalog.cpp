#include "ui/skin/ArtCatalog.h"

namespace qkal::ui {
namespace {

constexpr int countNumbers() {
  int n = 0;
  for (const ArtRange& r : artRanges) n += r.last - r.first + 1;
  return n;
}

constexpr auto buildNumbers() {
  std::array<int, countNumbers()> numbers{};
  size_t i = 0;
  for (const ArtRange& r : artRanges) {
    for (int n = r.first; n <= r.last; ++n) numbers[i++] = n;
  }
  return numbers;
}

constexpr auto Numbers = buildNumbers();

constexpr bool ascending() {
  for (size_t i = 1; i < Numbers.size(); ++i) {
    if (Numbers[i] <= Numbers[i - 1]) return false;
  }
  return true;
}
static_assert(ascending(), "art ranges must be sorted and must not overlap");

const ArtRange* rangeOf(int number) {
  for (const ArtRange& r : artRanges) {
    if (number >= r.first && number <= r.last) return &r;
  }
  return nullptr;
}

}  // namespace

std::span<const int> artNumbers() { return Numbers; }

std::optional<QSize> artSize(int number) {
  const ArtRange* r = rangeOf(number);
  if (!r) return std::nullopt;
  return QSize(r->width, r->height);
}

const char* artRole(int number) {
  const ArtRange* r = rangeOf(number);
  return r ? r->role : nullptr;
}

}  // namespace qkal::ui
