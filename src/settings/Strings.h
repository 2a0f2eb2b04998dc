#pragma once
// The localised texts of the user interface: families of texts with English defaults, replaced
// once at start-up by the texts of one section of "language.ini". Callers read a text by family
// and index and never read the language file themselves.
//
//   const StringTable strings = StringTable::load(languageId, appFolder / "language.ini");
//   strings.text(StringFamily::Msg, 10);                // "No device !!"
//   formatTemplate(strings.text(StringFamily::Macro, 5), 20);  // "Wait 20 ms"
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qkal::settings {

class IniDocument;

// In loading order. Indexed families have a key pattern with "%d"; single texts are families
// of one entry (index 0).
enum class StringFamily : uint8_t {
  Type,            // type_str%d, 40: names of the button functions by function type
  Title,           // title_str%d, 20: page and group titles
  BtOrder,         // bt_order_str%d, 16: button names with side and G buttons
  BtLabel,         // bt_label_str%d, 16: button names without side and G buttons
  Upgrade,         // upgrade_str%d, 11: firmware upgrade texts (\r and \n escapes)
  ClickDelay,      // click_delay_str
  AdjustDpi,       // adjust_dpi_str
  CapInput,        // cap_input_str%d, 5 entries, keys 0 to 3 loaded
  Macro,           // macro_str%d, 17: macro instruction templates
  MacroBt,         // macro_bt_str%d, 5: mouse buttons in macro descriptions
  Mouse,           // mouse_str%d, 9: mouse button names of the function list
  Button,          // button_str%d, 40: labels of controls (\n escape)
  ButtonTip,       // button_tip_str%d, 40: tool tips (\n escape)
  Msg,             // msg_str%d, 40: messages, prompts, captions
  Class,           // class_str%d, 6: categories of the function list
  RecordKeyTip,    // record_key_tip_str (rule B)
  AdjustLift,      // adjust_lift_str%d, 10 (rule B)
  RecordOption,    // record_option_str (rule B)
  MacroEditBt,     // macro_edit_bt_str (rule C)
  RecordMove,      // record_move_str1, record_move_str2 (rule B): entries 0 and 1
  Hotkey,          // hotkey_str (rule C)
  HotkeyTip,       // hotkey_tip_str (rule C)
  HotkeyModify,    // hotkey_modify_str (rule C)
  End,             // end_str
  MacroEditorCap,  // macro_editor_cap_str
  Profile,         // profile_str: always "Profile"
  Launch,          // launch_str
  Menu,            // menu_str%d, 2: notification-area menu
  ConsumerKey,     // consumer_key_str%d, 50: names of the consumer-key table's records
  Version,         // version_str
  Firmware,        // firmware_str
};
inline constexpr size_t kStringFamilyCount = 31;

// How a family's keys replace its defaults.
enum class LoadRule : uint8_t {
  A,  // a present key replaces the entry, even with an empty value
  B,  // the key's value or the default replaces the entry
  C,  // a non-empty value replaces the entry; empty or absent keeps the default
};
// Escape sequences a family's values may hold.
enum class Escapes : uint8_t { None, CrLf, LfOnly };

struct FamilyInfo {
  StringFamily family;
  std::u16string_view keyPattern;  // "type_str%d" or "click_delay_str"
  uint16_t size;                   // entries in the table
  uint16_t loadedCount;            // entries the loader reads (from index 0)
  uint16_t firstKeyNumber;         // the number the key of entry 0 carries (1 for record_move_str)
  LoadRule rule;
  Escapes escapes;
  bool indexed;  // the key pattern holds "%d"
};

// Every family, in loading order (the order of StringFamily).
std::span<const FamilyInfo> stringFamilies();
const FamilyInfo& familyInfo(StringFamily family);
// The English default of one entry; empty for an index outside the family.
std::u16string_view defaultText(StringFamily family, size_t index);
// The INI key of one entry ("msg_str10", "hotkey_str", "record_move_str2"); empty for an index
// the loader does not read.
std::u16string keyName(StringFamily family, size_t index);

struct StringKey {
  StringFamily family;
  size_t index;
  friend bool operator==(const StringKey&, const StringKey&) = default;
};
// The entry a language-file key addresses (compared without regard to case), if any.
std::optional<StringKey> findStringKey(std::u16string_view key);

// The longest value the loader takes from the file, in UTF-16 units.
inline constexpr size_t kMaxLanguageValue = 999;

class StringTable {
 public:
  // Every family at its English defaults (and the rule B defaults).
  StringTable();

  // Defaults replaced by section `languageId` of the file; a missing file or section gives the
  // defaults.
  static StringTable load(int languageId, const std::filesystem::path& languageFile);
  static StringTable load(int languageId, const IniDocument& languageFile);

  // The text of one entry; empty for an index outside the family (callers keep indexes within
  // the family's size, this only keeps a wrong index from reading out of bounds).
  std::u16string_view text(StringFamily family, size_t index = 0) const;
  size_t size(StringFamily family) const;

  // Replaces one entry (for tests and for building tables by hand); ignored out of range.
  void set(StringFamily family, size_t index, std::u16string text);

 private:
  void apply(int languageId, const IniDocument& file);
  std::vector<std::vector<std::u16string>> entries_;
};

// The table the program starts with: every default, built once on first use.
const StringTable& defaultStrings();

}  // namespace qkal::settings
