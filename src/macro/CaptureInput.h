#pragma once
// Events of the platform's input capture as the recorder's key and mouse events, and a feed
// that hands one captured event to a recorder.
//
//   capture->start([&](const platform::InputEvent& e) { post(FeedRecorder(recorder, e)); });
#include <optional>

#include "macro/InputEvents.h"
#include "macro/Recorder.h"
#include "platform/input/InputCapture.h"

namespace qkal::macro {

// Nothing for an event that is no key event.
std::optional<KeyEvent> ToKeyEvent(const platform::InputEvent& event);
// A button transition, a wheel movement or pointer movement (no button bits); nothing for a key.
// `overRecordControls` marks a left button over the editor's own record or stop button.
std::optional<MouseEvent> ToMouseEvent(const platform::InputEvent& event, bool overRecordControls = false);

// Passes the event to the recorder's key or mouse handler.
RecorderOutput FeedRecorder(Recorder& recorder, const platform::InputEvent& event, bool overRecordControls = false);

}  // namespace qkal::macro
