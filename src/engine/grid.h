#pragma once
// Grid<T>: a two-dimensional array indexed (x, y) with both bounds inclusive, 0..MaxX() and
// 0..MaxY(), x varying fastest: entry (x, y) lies at offset x + y * Columns().
//
//   BrushPlane a(6, 4);   // 7 x 5 entries, all 0
//   a(6, 4) = 255;
//
// A default-constructed grid has no entries (Columns() and Rows() are 0). Each grid owns its
// storage; copies are deep.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace bt {

template <typename T>
class Grid {
 public:
  Grid() = default;
  Grid(int32_t maxX, int32_t maxY, T fill = T{})
      : columns_(maxX + 1),
        rows_(maxY + 1),
        data_(static_cast<size_t>(columns_) * static_cast<size_t>(rows_), fill) {
    assert(maxX >= 0 && maxY >= 0);
  }

  int32_t Columns() const { return columns_; }
  int32_t Rows() const { return rows_; }
  int32_t MaxX() const { return columns_ - 1; }
  int32_t MaxY() const { return rows_ - 1; }
  bool Empty() const { return data_.empty(); }
  size_t Size() const { return data_.size(); }

  T& operator()(int32_t x, int32_t y) {
    assert(Contains(x, y));
    return data_[Offset(x, y)];
  }
  const T& operator()(int32_t x, int32_t y) const {
    assert(Contains(x, y));
    return data_[Offset(x, y)];
  }
  bool Contains(int32_t x, int32_t y) const {
    return x >= 0 && y >= 0 && x < columns_ && y < rows_;
  }

  T* Row(int32_t y) { return data_.data() + static_cast<size_t>(y) * columns_; }
  const T* Row(int32_t y) const { return data_.data() + static_cast<size_t>(y) * columns_; }
  std::span<T> Data() { return data_; }
  std::span<const T> Data() const { return data_; }

  // Gives the grid new bounds with every entry set to fill, reusing the storage when the
  // entry count allows.
  void Reset(int32_t maxX, int32_t maxY, T fill = T{}) {
    columns_ = maxX + 1;
    rows_ = maxY + 1;
    data_.assign(static_cast<size_t>(columns_) * static_cast<size_t>(rows_), fill);
  }

  bool operator==(const Grid&) const = default;

 private:
  size_t Offset(int32_t x, int32_t y) const {
    return static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(columns_);
  }
  int32_t columns_ = 0;
  int32_t rows_ = 0;
  std::vector<T> data_;
};

using BrushPlane = Grid<uint8_t>;
using ProfileIndexMap = Grid<uint8_t>;

}  // namespace bt
