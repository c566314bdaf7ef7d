#pragma once
// A deterministic generator of large English-Spanish dictionary files for the engine benchmark:
// realistic English headwords (single words, derived forms and compounds), Spanish translations
// with accents and several alternatives, and extra search text on some entries.

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// Writes `entries` lines "headword TAB translations TAB extra" (UTF-8, LF; extra mostly empty).
// The same seed always gives the same bytes.
void generateDictionary(const std::string& path, int entries, std::uint64_t seed = 510);

// Terms for the timed lookups: words the generator uses, so that every lookup finds records.
std::vector<std::string> lookupTermsLong();  // three letters or more
std::vector<std::string> lookupTermsShort(); // one or two letters

} // namespace bench
