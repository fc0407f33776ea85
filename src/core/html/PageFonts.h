#pragma once

namespace zarvic::core {

// The fonts of every page the program shows, generated or from resources/ (COMMONCSS.css, the
// templates and the help pages spell the same stacks): the look stays the same on a machine
// without the first font, and no page falls back to the browser's serif default.
namespace PageFonts {
// Running text.
inline constexpr char text[] = R"(Tahoma, "DejaVu Sans", Verdana, Arial, sans-serif)";
// Text whose columns matter: plain-text documents.
inline constexpr char monospace[] =
    R"("DejaVu Sans Mono", "Liberation Mono", Consolas, "Courier New", monospace)";
} // namespace PageFonts

} // namespace zarvic::core
