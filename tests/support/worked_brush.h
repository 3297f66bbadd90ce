#pragma once
// The worked brush, and what the whole pipeline makes of it, entry for entry: one fixture for
// the engine, the batch tool and its brush files alike. Rows run y = 0..4, each x = 0..6; the
// centre point is (0.5, 0.5).

#include <cstdint>
#include <vector>

namespace bt::test {

using AlphaRows = std::vector<std::vector<int>>;

// 7 x 5 entries: 255 for x 1..5 and y 1..3, else 0.
inline const AlphaRows kWorkedBrush = {{0, 0, 0, 0, 0, 0, 0},
                                       {0, 255, 255, 255, 255, 255, 0},
                                       {0, 255, 255, 255, 255, 255, 0},
                                       {0, 255, 255, 255, 255, 255, 0},
                                       {0, 0, 0, 0, 0, 0, 0}};

// The levels as after the load: centre opaque (255), edge clear (0).
inline const AlphaRows kWorkedSoftnessZero = {{0, 0, 0, 0, 0, 0, 0},
                                              {0, 0, 0, 0, 0, 0, 0},
                                              {0, 0, 135, 216, 216, 134, 0},
                                              {0, 0, 134, 216, 215, 133, 0},
                                              {0, 0, 0, 0, 0, 0, 0}};
inline const AlphaRows kWorkedSoftnessOne = {{0, 0, 0, 0, 0, 0, 0},
                                             {0, 135, 176, 189, 189, 175, 0},
                                             {0, 134, 175, 189, 188, 174, 0},
                                             {0, 134, 175, 189, 188, 174, 0},
                                             {0, 0, 0, 0, 0, 0, 0}};

// The opposite levels: centre clear, edge opaque.
inline const AlphaRows kWorkedEdgeOpaqueSoftnessZero = {{0, 0, 0, 0, 0, 0, 0},
                                                        {0, 255, 255, 255, 255, 255, 0},
                                                        {0, 255, 120, 39, 39, 121, 0},
                                                        {0, 255, 121, 39, 40, 122, 0},
                                                        {0, 0, 0, 0, 0, 0, 0}};

// Before the blur and the brush's own alpha (the first four stages), the opposite levels
// leave the outside of the shape opaque.
inline const AlphaRows kWorkedEdgeOpaqueComposed = {{255, 255, 255, 255, 255, 255, 255},
                                                    {255, 255, 255, 255, 255, 255, 255},
                                                    {255, 255, 120, 39, 39, 121, 255},
                                                    {255, 255, 121, 39, 40, 122, 255},
                                                    {255, 255, 255, 255, 255, 255, 255}};
inline const AlphaRows kWorkedEdgeOpaqueSoftnessOne = {{0, 0, 0, 0, 0, 0, 0},
                                                       {0, 240, 216, 192, 192, 216, 0},
                                                       {0, 225, 177, 129, 129, 177, 0},
                                                       {0, 225, 177, 129, 129, 177, 0},
                                                       {0, 0, 0, 0, 0, 0, 0}};

// The rows one after another, as a file's bytes hold them.
inline std::vector<uint8_t> Flattened(const AlphaRows& rows) {
  std::vector<uint8_t> bytes;
  for (const std::vector<int>& row : rows) {
    for (int entry : row) bytes.push_back(static_cast<uint8_t>(entry));
  }
  return bytes;
}

}  // namespace bt::test
