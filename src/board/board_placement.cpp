#include "board/board_placement.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

namespace mentovo {
namespace {

double to_i32(double v) {
  if (std::isnan(v)) return 0;
  constexpr double lo = std::numeric_limits<std::int32_t>::min();
  constexpr double hi = std::numeric_limits<std::int32_t>::max();
  return v < lo ? lo : v > hi ? hi : v;
}

}  // namespace

bool rects_overlap(const Rect& a, const Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

bool same_frame(const Rect& a, const Rect& b) {
  return std::abs(a.x - b.x) <= 1 && std::abs(a.y - b.y) <= 1 && std::abs(a.w - b.w) <= 1 &&
         std::abs(a.h - b.h) <= 1;
}

std::optional<Rect> board_rect(const Rect& app, double scale, BoardSize size,
                               const std::optional<Rect>& panel) {
  if (app.w < 300 || app.h < 220) return std::nullopt;
  const double f = scale;
  // fmin takes the first term when the second is not a number.
  Rect board;
  board.w = std::fmin(size.width * f, app.w - 24 * f);
  board.h = std::fmin(size.height * f, app.h - 24 * f);
  board.x = to_i32(std::round(app.x + app.w - board.w - 16 * f));
  board.y = to_i32(std::round(app.y + app.h - board.h - 16 * f));
  // The panel never moves; the board steps aside.
  if (panel && rects_overlap(board, *panel)) {
    board.x = to_i32(std::round(panel->x - board.w - std::trunc(12 * f)));
    if (board.x < std::trunc(app.x) + 8) board.x = to_i32(std::round(app.x + 16 * f));
  }
  return board;
}

BoardSize board_size_for(std::string_view size) {
  if (size == "s") return {380, 260};
  if (size == "l") return {960, 620};
  return {600, 400};
}

bool is_board_size_letter(std::string_view size) {
  return size == "s" || size == "m" || size == "l";
}

}  // namespace mentovo
