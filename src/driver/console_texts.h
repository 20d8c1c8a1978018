// The tool's console texts, as code page 437 bytes.
#pragma once

#include <array>
#include <string_view>

namespace vortalix {

inline constexpr std::array<std::string_view, 5> BANNER{
    "",
    "Vortalix v1.3",
    "Utilidad de conversi\xA2n de imagenes DSK (Brelkin) a 720 (Raw File)",
    "Convierte imagenes de disquete DSK en imagenes raw de 720 KB",
    "",
};

inline constexpr std::string_view USAGE_LINE = "Uso:    VORTALIX  <filename.ext>";
inline constexpr std::string_view DONE_LINE = "Hecho =8-)";

}  // namespace vortalix
