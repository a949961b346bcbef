/*
 * Keeps up to 16 named collision layers with one 16-bit row of collision bits each, and turns them
 * into the category and mask words that Box2D filters compare. Names are given out in order, so
 * indices below the count are named, while the rows cover all 16 indices from the start. Lookups
 * go by name or index, and a bad index or name falls back to Default, an empty value or 0.
 */
#include "engine/physics/layers.hpp"

#include "engine/core/log.hpp"

namespace zl::phys {

LayerSettings::LayerSettings() {
    rows_.fill(0xFFFFu);
    names_[0] = "Default";
    count_ = 1;
}

int LayerSettings::add(std::string_view name) {
    if (int existing = index_of(name); existing >= 0) return existing;
    if (name.empty()) {
        log::error("physics layers: empty layer name, using Default");
        return 0;
    }
    if (count_ >= kMaxLayers) {
        log::error("physics layers: no room for layer '{}' (at most {}), using Default", name,
                   kMaxLayers);
        return 0;
    }
    names_[count_] = std::string(name);
    return count_++;
}

int LayerSettings::index_of(std::string_view name) const {
    for (int i = 0; i < count_; ++i)
        if (names_[i] == name) return i;
    return -1;
}

const std::string& LayerSettings::name(int index) const {
    static const std::string empty;
    return valid_index(index) ? names_[index] : empty;
}

void LayerSettings::set_collides(int a, int b, bool collides) {
    if (!valid_index(a) || !valid_index(b)) {
        log::error("physics layers: set_collides({}, {}) out of range 0..{}", a, b, kMaxLayers - 1);
        return;
    }
    // Switching off a = 1, b = 3 clears bit 3 in row 1 (0xFFF7) and bit 1 in row 3 (0xFFFD). Both
    // rows must change, because collides() and mask_bits() read just one.
    const auto bit_a = static_cast<uint16_t>(1u << a), bit_b = static_cast<uint16_t>(1u << b);
    if (collides) {
        rows_[a] |= bit_b;
        rows_[b] |= bit_a;
    } else {
        rows_[a] &= static_cast<uint16_t>(~bit_b);
        rows_[b] &= static_cast<uint16_t>(~bit_a);
    }
}

bool LayerSettings::collides(int a, int b) const {
    if (!valid_index(a) || !valid_index(b)) return false;
    return (rows_[a] >> b) & 1u;
}

uint16_t LayerSettings::category_bits(int layer) {
    return valid_index(layer) ? static_cast<uint16_t>(1u << layer) : 0;
}

uint16_t LayerSettings::mask_bits(int layer) const {
    return valid_index(layer) ? rows_[layer] : 0;
}

uint32_t LayerSettings::mask_of(std::string_view name) const {
    int i = index_of(name);
    if (i < 0) {
        log::error("physics layers: unknown layer '{}'", name);
        return 0;
    }
    return 1u << i;
}

}  // namespace zl::phys
