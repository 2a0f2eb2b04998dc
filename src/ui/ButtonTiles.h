#pragma once
// The catalogue of the button settings dialog: every function a button can be given, as a tile
// under its heading, in the order the dialog shows them (the left column's groups, then the
// right column's). The dialog places the tiles; this table says what they are.
#include <QtCore/QString>

#include <span>

#include "device/ButtonFunctions.h"
#include "settings/Strings.h"
#include "ui/Text.h"

namespace qkal::ui {

// What a tile stands for beyond its record.
enum class TileRole { Plain, Keyboard, Macro, DpiFirekey, FireButton };

// Where a tile's text comes from.
enum class TileText {
  Named,         // the fixed text `name`
  FunctionType,  // the name of the record's function type
  Record,        // the record's own display text (consumer keys, launch setting, profiles)
};

struct TileSpec {
  int picture = 0;              // 120 x 120 function picture (art number)
  device::ButtonRecord record;  // what the tile assigns; for the roles, where its editor starts
  TileText source = TileText::Record;
  TextId name = TextId::NoFunction;  // the text of a Named tile
  TileRole role = TileRole::Plain;
  int displayClass = 0;  // 2 for the consumer controls and the sensor's switches
  int width = 182;       // the DPI steps, keyboard and macro tiles are narrower
};

struct TileGroup {
  TextId heading;
  bool rightColumn = false;
  std::span<const TileSpec> tiles;
};

inline constexpr int kTileWidth = 182;
// Where the editors of a fire button and a DPI firekey start: 100 ms, 800 DPI.
inline constexpr uint8_t kDefaultFireInterval = 10;
inline constexpr uint8_t kDefaultFirekeyStep = 16;

// Every group of the catalogue, in the order shown.
std::span<const TileGroup> buttonTileGroups();

// The text a tile shows.
QString tileText(const TileSpec& tile, const settings::StringTable& strings);

}  // namespace qkal::ui
