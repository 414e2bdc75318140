#pragma once

#include <cstdint>

namespace session {

// A colour by its red, green and blue parts.
struct Colour {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;

  // From a literal written &H00BBGGRR&.
  static constexpr Colour FromLiteral(std::uint32_t bbggrr) {
    return Colour{static_cast<std::uint8_t>(bbggrr & 0xFF),
                  static_cast<std::uint8_t>((bbggrr >> 8) & 0xFF),
                  static_cast<std::uint8_t>((bbggrr >> 16) & 0xFF)};
  }
  constexpr std::uint32_t ToLiteral() const {
    return red | (static_cast<std::uint32_t>(green) << 8) |
           (static_cast<std::uint32_t>(blue) << 16);
  }
  friend constexpr bool operator==(Colour, Colour) = default;
};

inline constexpr Colour kDarkBlue = Colour::FromLiteral(0x00C00000);  // red 0, green 0, blue 192
inline constexpr Colour kRed = Colour::FromLiteral(0x000000FF);       // red 255, green 0, blue 0

}  // namespace session
