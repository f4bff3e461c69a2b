// What a host lends a control so that it can show itself: a drawing context while it paints,
// and a site for the lifetime of the control (modal dialogs, requests to repaint).
//
// A DrawContext is valid only during the Draw call it was passed to; the control keeps no
// pointer to it. The HostSite is reference counted: the control AddRefs it in SetSite and
// releases it when the host sets another site (or none) or the control goes away.
// Colours are 0x00BBGGRR values (red in the low byte), as the system's colour values are.
#pragma once

#include <cstdint>
#include <string_view>

#include "result.h"
#include "unknown.h"

namespace component {

using Color = std::uint32_t;

inline constexpr Color kColorWhite = 0x00FFFFFFu;
inline constexpr Color kColorBlack = 0x00000000u;

struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

class DrawContext {
 public:
  virtual void FillRect(const Rect& rect, Color color) = 0;
  // Writes `text` with its top-left corner at (x, y), in the context's current font and colours.
  virtual void DrawText(int x, int y, std::u16string_view text) = 0;

 protected:
  ~DrawContext() = default;
};

class HostSite : public Unknown {
 public:
  // Shows a modal dialog with a title and a text and returns once the user closed it. A host
  // without a screen may answer at once. S_OK when shown.
  virtual HRESULT ShowModalDialog(std::u16string_view title, std::u16string_view text) = 0;
  // Asks the host to call Draw again soon.
  virtual void Invalidate() = 0;
};

}  // namespace component
