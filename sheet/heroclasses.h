#pragma once
// The 41 hero classes with their ZAK property and comments.
#include <cstdint>
#include <string>
#include <vector>

namespace kld {

inline constexpr int32_t kClassCount = 41;
inline constexpr int32_t kBardeIndex = 3;

// Class names in table order (the entries of the class list).
const std::vector<std::string>& heroClassNames();

// The ZAK test: true for a class of the ZAK set; every index outside 0..35
// (including -1 for no class) has no ZAK.
bool zaktest(int32_t index);

// The hint shown in `zakon` for a ZAK value.
const char* zakHint(bool zak);

// The comment shown in `Panel11` for a class index.
const char* classComment(int32_t index);

} // namespace kld
