#pragma once

// Maps the Windows font families named in code and style sheets to the CJK
// font installed here, so Chinese text renders with the intended weight.
namespace KelvoAnalyst_Fonts {

void installSubstitutions();

} // namespace KelvoAnalyst_Fonts
