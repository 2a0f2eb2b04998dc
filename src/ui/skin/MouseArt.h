#pragma once

#include <array>
#include <span>

#include "device/Models.h"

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
    int picture;        // 640 x 400, the mouse seen from above
    int pictureDimmed;  // the same, darkened: a button of it is being edited
    int pictureLit;     // the same with its lights on
    std::span<const MouseButtonArt> buttons;  // in user-interface order (UI button k)
};

inline constexpr std::array<MouseButtonArt, 12> qkal10Buttons{{
    {404, "left button"},
    {405, "right button"},
    {406, "wheel click"},
    {407, "scroll up (arrow above the wheel)"},
    {408, "scroll down (arrow below the wheel)"},
    {409, "top button behind the wheel"},
    {410, "thumb grid, front row, outer"},
    {411, "thumb grid, front row, inner"},
    {412, "thumb grid, middle row, outer"},
    {413, "thumb grid, middle row, inner"},
    {414, "thumb grid, rear row, outer"},
    {415, "thumb grid, rear row, inner"},
}};

inline constexpr std::array<MouseButtonArt, 18> qkal20Buttons{{
    {416, "left button"},
    {417, "right button"},
    {418, "wheel click"},
    {419, "wheel tilt left"},
    {420, "wheel tilt right"},
    {421, "top, upper button behind the wheel (DPI up)"},
    {422, "top, lower button behind the wheel (DPI down)"},
    {423, "top, mode button"},
    {424, "top, round button on the palm (profile)"},
    {425, "thumb side, rear (back)"},
    {426, "thumb side, front (forward)"},
    {427, "thumb side, red sniper button"},
    {428, "left edge of the left button, front"},
    {429, "left edge of the left button, rear"},
    {430, "right flank, front"},
    {431, "right flank, rear"},
    {432, "scroll down (arrow below the wheel)"},
    {433, "scroll up (arrow above the wheel)"},
}};

inline constexpr MouseModelArt qkal10Art{"Q-KAL10", 400, 401, 449, qkal10Buttons};
inline constexpr MouseModelArt qkal20Art{"Q-KAL20", 402, 403, 451, qkal20Buttons};

constexpr const MouseModelArt& mouseModelArt(MouseModel model) {
    return model == MouseModel::QKal10 ? qkal10Art : qkal20Art;
}

}  // namespace qkal::ui
