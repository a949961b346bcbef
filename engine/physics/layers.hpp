#pragma once
// Named collision layers and the matrix of which layers touch. Each layer is one bit, so a layer
// mask (ray casts, overlap queries) is the OR of (1u << index).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zl::phys {

constexpr int kMaxLayers = 16;  // Box2D filters are 16-bit category/mask words
constexpr uint32_t kAllLayers = 0xFFFFu;

class LayerSettings {
  public:
    // Layer 0 is named "Default"; every pair of layers collides until told otherwise.
    LayerSettings();

    // Names a new layer and returns its index; a name already present returns its index.
    // When all 16 are taken, logs an error and returns 0 (Default).
    int add(std::string_view name);
    // Index of a named layer, or -1 when no layer has that name.
    int index_of(std::string_view name) const;
    // Empty for an index that was never named or is out of range.
    const std::string& name(int index) const;
    int count() const { return count_; }

    // Symmetric: setting (a, b) also sets (b, a). Out-of-range indices log an error.
    void set_collides(int a, int b, bool collides);
    bool collides(int a, int b) const;

    // Box2D filter words for a shape on this layer.
    static uint16_t category_bits(int layer);
    uint16_t mask_bits(int layer) const;
    // Mask of one named layer, 0 (with a logged error) for an unknown name.
    uint32_t mask_of(std::string_view name) const;

    static bool valid_index(int layer) { return layer >= 0 && layer < kMaxLayers; }

  private:
    std::array<std::string, kMaxLayers> names_;
    std::array<uint16_t, kMaxLayers> rows_;  // bit b of rows_[a]: layer a collides with layer b
    int count_ = 0;
};

}  // namespace zl::phys
