#pragma once

#include <string>
#include <string_view>

namespace pdf::render {

// Size of the box the built-in stamp appearances draw in, origin lower left.
inline constexpr double kStampWidth = 120.0;
inline constexpr double kStampHeight = 31.3;

// The content stream of the built-in appearance of a rubber stamp named
// /Name ("Approved", "Draft", ...); an unknown name gives "Draft".
std::string GetBuiltInStampContent(std::string_view name);

}  // namespace pdf::render
