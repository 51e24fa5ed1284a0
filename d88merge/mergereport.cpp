/*
 * Spells an input's zero-based index as letters, last letter first.
 */
#include "d88merge/mergereport.h"

namespace d88merge {

std::string inputName(std::size_t input) {
    constexpr std::size_t Letters = 26;
    std::string name;
    std::size_t n = input + 1;
    while (n > 0) {
        // No digit is zero: index 26 starts as 27 and gives "AA".
        --n;
        name.insert(name.begin(), static_cast<char>('A' + n % Letters));
        n /= Letters;
    }
    return name;
}

}  // namespace d88merge
