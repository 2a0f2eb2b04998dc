#pragma once

#include <array>
#include <span>

#include "device/Models.h"
#include "ui/skin/ArtCatalog.h"

namespace qkal::ui {

// The two mouse models as the main window draws them: Q-KAL10 for `Short9` devices (12 buttons in
// the user interface), Q-KAL20 for `Long64` devices (18 buttons).
using MouseModel = device::MousePicture;

// The picture of a mouse of this protocol revision, as the model table gives it.
constexpr MouseModel mouseModelFor(int protocolRevision) {
  return device::generationModel(device::generationOf(protocolRevision)).picture;
}

// One button of the picture: its overlay (640 x 400, transparent except over the button; the hit
// region is built from it) and what the button is on the mouse.
struct MouseButtonArt {
  int overlay;
  const char* where;
};

struct MouseModelArt {
  const char* name;
  int picture;                              // 640 x 400, the mouse seen from above
  int pictureDimmed;                        // the same, darkened: a button of it is being edited
  int pictureLit;                           // the same with its lights on
  std::span<const MouseButtonArt> buttons;  // in user-interface order (UI button k)
};

inline constexpr std::array<MouseButtonArt, art::QKal10ButtonGlowCount> qkal10Buttons{{
    {art::QKal10ButtonGlow1 + 0, "left button"},
    {art::QKal10ButtonGlow1 + 1, "right button"},
    {art::QKal10ButtonGlow1 + 2, "wheel click"},
    {art::QKal10ButtonGlow1 + 3, "scroll up (arrow above the wheel)"},
    {art::QKal10ButtonGlow1 + 4, "scroll down (arrow below the wheel)"},
    {art::QKal10ButtonGlow1 + 5, "top button behind the wheel"},
    {art::QKal10ButtonGlow1 + 6, "thumb grid, front row, outer"},
    {art::QKal10ButtonGlow1 + 7, "thumb grid, front row, inner"},
    {art::QKal10ButtonGlow1 + 8, "thumb grid, middle row, outer"},
    {art::QKal10ButtonGlow1 + 9, "thumb grid, middle row, inner"},
    {art::QKal10ButtonGlow1 + 10, "thumb grid, rear row, outer"},
    {art::QKal10ButtonGlow1 + 11, "thumb grid, rear row, inner"},
}};

inline constexpr std::array<MouseButtonArt, art::QKal20ButtonGlowCount> qkal20Buttons{{
    {art::QKal20ButtonGlow1 + 0, "left button"},
    {art::QKal20ButtonGlow1 + 1, "right button"},
    {art::QKal20ButtonGlow1 + 2, "wheel click"},
    {art::QKal20ButtonGlow1 + 3, "wheel tilt left"},
    {art::QKal20ButtonGlow1 + 4, "wheel tilt right"},
    {art::QKal20ButtonGlow1 + 5, "top, upper button behind the wheel (DPI up)"},
    {art::QKal20ButtonGlow1 + 6, "top, lower button behind the wheel (DPI down)"},
    {art::QKal20ButtonGlow1 + 7, "top, mode button"},
    {art::QKal20ButtonGlow1 + 8, "top, round button on the palm (profile)"},
    {art::QKal20ButtonGlow1 + 9, "thumb side, rear (back)"},
    {art::QKal20ButtonGlow1 + 10, "thumb side, front (forward)"},
    {art::QKal20ButtonGlow1 + 11, "thumb side, red sniper button"},
    {art::QKal20ButtonGlow1 + 12, "left edge of the left button, front"},
    {art::QKal20ButtonGlow1 + 13, "left edge of the left button, rear"},
    {art::QKal20ButtonGlow1 + 14, "right flank, front"},
    {art::QKal20ButtonGlow1 + 15, "right flank, rear"},
    {art::QKal20ButtonGlow1 + 16, "scroll down (arrow below the wheel)"},
    {art::QKal20ButtonGlow1 + 17, "scroll up (arrow above the wheel)"},
}};

inline constexpr MouseModelArt qkal10Art{"Q-KAL10", art::QKal10Mouse, art::QKal10MouseDimmed, art::QKal10MouseLit,
                                         qkal10Buttons};
inline constexpr MouseModelArt qkal20Art{"Q-KAL20", art::QKal20Mouse, art::QKal20MouseDimmed, art::QKal20MouseLit,
                                         qkal20Buttons};

constexpr const MouseModelArt& mouseModelArt(MouseModel model) {
  return model == MouseModel::QKal10 ? qkal10Art : qkal20Art;
}

}  // namespace qkal::ui
