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

// What `Panel11` shows for a class without a comment of its own (and at start).
inline constexpr const char* kNoComment = "Kommentar...";

// The comment shown in `Panel11` for a class index: kNoComment for 26 of the 41
// classes.
const char* classComment(int32_t index);

} // namespace kld
