// The shipped udev rules must give access to exactly the devices the program talks to: every
// product of the device table and the two boot loaders, as hidraw node and as USB device, and
// /dev/uinput. A product added to the table without a rule would be unusable without root; a
// pattern that is too wide would hand other devices of the vendor to the user.
#include <gtest/gtest.h>

#include <fnmatch.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "device/Models.h"

namespace qkal::device {
namespace {
namespace fs = std::filesystem;

const fs::path kRulesFile =
    fs::path(__FILE__).parent_path().parent_path().parent_path() / "packaging" / "70-qkal.rules";

using Match = std::map<std::string, std::string>;  // key (e.g. ATTRS{idVendor}, TAG+) -> value

std::vector<Match> readRules() {
  std::ifstream in(kRulesFile);
  EXPECT_TRUE(in) << kRulesFile;
  std::vector<Match> rules;
  const std::regex pair(R"re(\s*([A-Z]+(?:\{[A-Za-z_]+\})?)\s*(==|\+=|=)\s*"([^"]*)"\s*,?)re");
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    Match m;
    for (std::sregex_iterator it(line.begin(), line.end(), pair), end; it != end; ++it)
      m[(*it)[1].str() + ((*it)[2] == "+=" ? "+" : (*it)[2] == "=" ? "=" : "")] = (*it)[3];
    rules.push_back(m);
  }
  return rules;
}

// udev's glob: fnmatch patterns with '|' between alternatives.
bool udevGlob(const std::string& pattern, const std::string& value) {
  size_t start = 0;
  for (;;) {
    const size_t bar = pattern.find('|', start);
    if (fnmatch(pattern.substr(start, bar - start).c_str(), value.c_str(), 0) == 0) return true;
    if (bar == std::string::npos) return false;
    start = bar + 1;
  }
}

std::string sysfsHex(unsigned id) {
  char text[5];
  std::snprintf(text, sizeof text, "%04x", id);
  return text;
}

using Ids = std::set<std::pair<unsigned, unsigned>>;

// Every (vendor, product) the rules that select `selector` match, with the ID attributes named
// `attr` (ATTRS for a parent's attribute, ATTR for the device's own).
Ids matchedIds(const std::vector<Match>& rules, const std::string& selectorKey, const std::string& selector,
               const std::string& attr) {
  Ids ids;
  for (const Match& m : rules) {
    auto sel = m.find(selectorKey);
    if (sel == m.end() || sel->second != selector) continue;
    EXPECT_EQ(m.count("TAG+"), 1u) << selector << " rule without TAG+=";
    if (m.count("TAG+")) {
      EXPECT_EQ(m.at("TAG+"), "uaccess");
    }
    const std::string vendor = m.count(attr + "{idVendor}") ? m.at(attr + "{idVendor}") : "*";
    const std::string product = m.count(attr + "{idProduct}") ? m.at(attr + "{idProduct}") : "*";
    std::vector<unsigned> vendors, products;
    for (unsigned id = 0; id <= 0xFFFF; ++id) {
      if (udevGlob(vendor, sysfsHex(id))) vendors.push_back(id);
      if (udevGlob(product, sysfsHex(id))) products.push_back(id);
    }
    for (unsigned v : vendors)
      for (unsigned p : products) ids.insert({v, p});
  }
  return ids;
}

// What the code accepts: the device table's products and the boot loaders.
Ids acceptedIds() {
  Ids ids;
  for (unsigned p = 0; p <= 0xFFFF; ++p)
    if (findProduct(kVendorId, static_cast<uint16_t>(p))) ids.insert({kVendorId, p});
  ids.insert({kProgrammingModeVendorId, kProgrammingModeProduct7500});
  ids.insert({kProgrammingModeVendorId, kProgrammingModeProduct7B00});
  return ids;
}

TEST(UdevRules, MatchExactlyTheDevicesTheProgramTalksTo) {
  const std::vector<Match> rules = readRules();
  const Ids accepted = acceptedIds();
  ASSERT_EQ(accepted.size(), kProducts.size() + 2);
  EXPECT_EQ(matchedIds(rules, "KERNEL", "hidraw*", "ATTRS"), accepted) << "hidraw nodes";
  EXPECT_EQ(matchedIds(rules, "SUBSYSTEM", "usb", "ATTR"), accepted) << "USB devices";
}

TEST(UdevRules, GiveTheSeatUinputAndSortBeforeTheUaccessRules) {
  const std::vector<Match> rules = readRules();
  bool uinput = false;
  for (const Match& m : rules)
    if (m.count("KERNEL") && m.at("KERNEL") == "uinput")
      uinput = m.count("TAG+") && m.at("TAG+") == "uaccess" && m.count("OPTIONS+") &&
               m.at("OPTIONS+") == "static_node=uinput";
  EXPECT_TRUE(uinput) << "a uinput rule with TAG+=\"uaccess\" and OPTIONS+=\"static_node=uinput\"";
  // 73-seat-late.rules applies the tag; rules sorting after it come too late.
  EXPECT_LT(kRulesFile.filename().string(), "73-seat-late.rules");
  // Every line of the file is a rule this test understood (no typo in a key hides a match).
  for (const Match& m : rules) EXPECT_FALSE(m.empty());
}

}  // namespace
}  // namespace qkal::device
